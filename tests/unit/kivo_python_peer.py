#!/usr/bin/env python3
"""python3's own UTF-8 decoder judges utf_8e_128 on inputs of 1 to 4 bytes.

Strict: the first code point python decodes with "surrogatepass" (the one prefix that decodes
to exactly one character) must be the strict decoder's value and length, and where python
finds none the strict decoder must refuse too. Lenient: where no surrogate form (ED A0..BF)
and no 0xFF occurs, "replace" gives one U+FFFD per error, so the values of the lenient decoder
walking the input must be python's code points.

Inputs: every input of 1 and 2 bytes, every 3-byte input whose last byte is one of a set of
boundary bytes, every 4-byte input made of boundary bytes, and random 3- and 4-byte inputs.
"""
import random
import subprocess
import sys

BOUNDARY = [0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED,
            0xEF, 0xF0, 0xF4, 0xF5, 0xFF]


def inputs():
    for a in range(256):
        yield bytes([a])
    for a in range(256):
        for b in range(256):
            yield bytes([a, b])
    for a in range(256):
        for b in range(256):
            for c in (0x41, 0x80, 0xBF):
                yield bytes([a, b, c])
    for a in BOUNDARY:
        for b in BOUNDARY:
            for c in BOUNDARY:
                for d in BOUNDARY:
                    yield bytes([a, b, c, d])
    rng = random.Random(15)
    for _ in range(50000):
        n = rng.choice((3, 4))
        lead = rng.choice((rng.randrange(0xC0, 0x100), rng.randrange(256)))
        yield bytes([lead] + [rng.choice((rng.randrange(0x80, 0xC0), rng.randrange(256)))
                              for _ in range(n - 1)])


def python_first(b):
    for k in range(1, len(b) + 1):
        try:
            s = b[:k].decode("utf-8", "surrogatepass")
        except UnicodeDecodeError:
            continue
        if len(s) == 1:
            return (ord(s), k)
        return None  # not reached: a shorter prefix would have decoded first
    return None


def has_surrogate_form_or_ff(b):
    if 0xFF in b:
        return True
    return any(b[i] == 0xED and 0xA0 <= b[i + 1] <= 0xBF for i in range(len(b) - 1))


def main():
    probe = sys.argv[1]
    cases = list(inputs())
    stdin = "".join(c.hex() + "\n" for c in cases)
    out = subprocess.run([probe], input=stdin, capture_output=True, text=True, check=True)
    lines = out.stdout.splitlines()
    if len(lines) != len(cases):
        print(f"probe answered {len(lines)} lines for {len(cases)} inputs")
        return 1
    failures = []
    lenient_checked = 0
    for b, line in zip(cases, lines):
        strict_text, lenient_text = line.split("|")
        ours = None
        if strict_text != "-":
            value, length = strict_text.split()
            ours = (int(value, 16), int(length))
        theirs = python_first(b)
        if ours != theirs:
            failures.append(f"{b.hex()}: strict {ours}, python {theirs}")
        if not has_surrogate_form_or_ff(b):
            lenient_checked += 1
            ours_cps = [int(x, 16) for x in lenient_text.split(",")] if lenient_text else []
            theirs_cps = [ord(ch) for ch in b.decode("utf-8", "replace")]
            if ours_cps != theirs_cps:
                failures.append(f"{b.hex()}: lenient {ours_cps}, python {theirs_cps}")
        if len(failures) >= 20:
            break
    if failures:
        print("\n".join(failures))
        return 1
    print(f"{len(cases)} inputs agree with python3 (strict); {lenient_checked} also lenient")
    return 0


if __name__ == "__main__":
    sys.exit(main())
