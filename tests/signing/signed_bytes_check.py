#!/usr/bin/env python3
"""Checks the manifest signed bytes against an independent implementation.

Uses only python3 and the openssl command line. It
  1. builds a release with the release builder and verifies the builder's signature over
     signed bytes computed here (openssl pkeyutl -verify -rawin);
  2. signs a manifest here (openssl pkeyutl -sign -rawin) and has the installer's verifier
     (release_builder verify) accept it;
  3. changes one byte at every position of the signed document and checks that the verifier
     accepts exactly the documents whose signed bytes and signature are unchanged.

usage: signed_bytes_check.py <release_builder executable> <scratch folder>
"""
import base64
import datetime
import json
import os
import re
import shutil
import subprocess
import sys

BUILDER = sys.argv[1]
WORK = sys.argv[2]


def run(args, **kw):
    return subprocess.run(args, capture_output=True, **kw)


def json_string(s):
    out = ['"']
    for ch in s:
        c = ord(ch)
        if ch == '"':
            out.append('\\"')
        elif ch == '\\':
            out.append('\\\\')
        elif ch in '\b\t\n\f\r':
            out.append({'\b': '\\b', '\t': '\\t', '\n': '\\n', '\f': '\\f', '\r': '\\r'}[ch])
        elif c < 0x20:
            out.append('\\u%04x' % c)
        else:
            out.append(ch)
    out.append('"')
    return ''.join(out)


RFC3339 = re.compile(r'^(\d{4})-(\d{2})-(\d{2})[Tt](\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?([Zz]|[+-]\d{2}:\d{2})$')


def canonical_date(text):
    m = RFC3339.match(text)
    if not m:
        raise ValueError('not an RFC 3339 date: ' + text)
    y, mo, d, h, mi, s, frac, off = m.groups()
    nanos = int((frac or '0')[:9].ljust(9, '0'))
    t = datetime.datetime(int(y), int(mo), int(d), int(h), int(mi), int(s), tzinfo=datetime.timezone.utc)
    if off not in ('Z', 'z'):
        sign = 1 if off[0] == '+' else -1
        t -= sign * datetime.timedelta(hours=int(off[1:3]), minutes=int(off[4:6]))
    base = t.strftime('%Y-%m-%dT%H:%M:%S')
    if nanos == 0:
        return base + 'Z'
    if nanos % 1000000 == 0:
        return base + '.%03d' % (nanos // 1000000) + 'Z'
    if nanos % 1000 == 0:
        return base + '.%06d' % (nanos // 1000) + 'Z'
    return base + '.%09d' % nanos + 'Z'


def signed_bytes(doc):
    def chunk(c):
        parts = ['"hash":' + json_string(c['hash']), '"offset":%d' % c['offset'], '"length":%d' % c['length']]
        if c.get('compressed_size') is not None:
            parts.append('"compressed_size":%d' % c['compressed_size'])
        return '{' + ','.join(parts) + '}'

    def entry(f):
        names = sorted(f['feature_name'].items(), key=lambda kv: kv[0].encode('utf-8'))
        parts = [
            '"path":' + json_string(f['path']),
            '"checksum":' + json_string(f['checksum']),
            '"file_size":%d' % f['file_size'],
            '"gzip_after_install":' + ('true' if f['gzip_after_install'] else 'false'),
            '"feature_id":' + json_string(f['feature_id']),
            '"feature_name":{' + ','.join(json_string(k) + ':' + json_string(v) for k, v in names) + '}',
            '"requires":[' + ','.join(json_string(r) for r in f['requires']) + ']',
            '"required":' + ('true' if f.get('required', False) else 'false'),
            '"unavailable":' + ('true' if f.get('unavailable', False) else 'false'),
            '"chunks":[' + ','.join(chunk(c) for c in f['chunks']) + ']',
        ]
        return '{' + ','.join(parts) + '}'

    text = ('{"format_version":%d' % doc['format_version'] +
            ',"varnel_version":' + json_string(doc['varnel_version']) +
            ',"platform":' + json_string(doc['platform']) +
            ',"date":' + json_string(canonical_date(doc['date'])) +
            ',"revoked_key_ids":[' + ','.join(json_string(k) for k in doc['revoked_key_ids']) + ']' +
            ',"files":[' + ','.join(entry(f) for f in doc['files']) + ']}')
    return text.encode('utf-8')


def spki_der(raw_public_key):
    return bytes.fromhex('302a300506032b6570032100') + raw_public_key


def openssl_verify(raw_public_key, message, signature):
    pub = os.path.join(WORK, 'pub.der')
    msg = os.path.join(WORK, 'msg.bin')
    sig = os.path.join(WORK, 'sig.bin')
    open(pub, 'wb').write(spki_der(raw_public_key))
    open(msg, 'wb').write(message)
    open(sig, 'wb').write(signature)
    r = run(['openssl', 'pkeyutl', '-verify', '-rawin', '-pubin', '-keyform', 'DER', '-inkey', pub,
             '-in', msg, '-sigfile', sig])
    return r.returncode == 0


def openssl_sign(key_pem, message):
    msg = os.path.join(WORK, 'tosign.bin')
    open(msg, 'wb').write(message)
    r = run(['openssl', 'pkeyutl', '-sign', '-rawin', '-inkey', key_pem, '-in', msg], check=True)
    return r.stdout


def verify_with_installer(manifest_path, public_key_b64):
    r = run([BUILDER, 'verify', '--manifest', manifest_path, '--public-key', public_key_b64])
    return r.returncode, r.stdout.decode(), r.stderr.decode()


failures = []


def check(cond, what):
    if not cond:
        failures.append(what)
        print('FAIL:', what)


def main():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    src = os.path.join(WORK, 'input')
    os.makedirs(os.path.join(src, 'bin'))
    os.makedirs(os.path.join(src, 'docs'))
    open(os.path.join(src, 'bin', 'app.exe'), 'wb').write(b'MZ' + bytes(range(256)) * 3)
    # A path holds no control character (the installer refuses one), so the tab that the
    # signed bytes must escape stands in a feature name.
    open(os.path.join(src, 'docs', 'caf\u00e9 notes.txt'), 'wb').write(b'same bytes ' * 4)
    open(os.path.join(src, 'docs', 'copy.txt'), 'wb').write(b'same bytes ' * 4)
    features = os.path.join(WORK, 'features.txt')
    open(features, 'w', encoding='utf-8').write(
        'feature core required\n'
        'name en Core\nname de Kern\nname en-us Core (US)\nname zh \u6838\u5fc3\n'
        'path bin/\n'
        'feature docs gzip\n'
        'name en "Docs"\t\\ guide\n'
        'requires core\n'
        'path docs/\n')

    # 1. The builder's signature verifies over the bytes computed here.
    keys = os.path.join(WORK, 'keys')
    r = run([BUILDER, 'build', '--input', src, '--features', features, '--version', '1.2.3-rc.1+b.7',
             '--date', '2024-05-01T14:00:00.5+02:00', '--chunk-size', '100', '--revoked-key-id',
             '0011223344556677', '--key-out', keys, '--offline', os.path.join(WORK, 'offline')])
    check(r.returncode == 0, 'release builder build: ' + r.stderr.decode())
    if r.returncode != 0:
        return
    mode = os.stat(os.path.join(keys, 'release.key')).st_mode & 0o777
    check(mode == 0o600, 'the private key file is owner-only: %o' % mode)
    check(sorted(os.listdir(keys)) == ['release.key', 'release.pub'], 'key folder: %r' % os.listdir(keys))
    builder_pub = base64.b64decode(open(os.path.join(keys, 'release.pub')).read().strip(), validate=True)
    manifest_path = os.path.join(WORK, 'offline', 'manifest.json')
    doc_text = open(manifest_path, 'rb').read()
    doc = json.loads(doc_text)
    check(openssl_verify(builder_pub, signed_bytes(doc), base64.b64decode(doc['signature'], validate=True)),
          'openssl verifies the release builder\'s signature over independently computed signed bytes')

    # 2. A manifest signed here is accepted by the installer's verifier.
    key_pem = os.path.join(WORK, 'py-key.pem')
    run(['openssl', 'genpkey', '-algorithm', 'ed25519', '-out', key_pem], check=True)
    der = run(['openssl', 'pkey', '-in', key_pem, '-pubout', '-outform', 'DER'], check=True).stdout
    py_pub_b64 = base64.b64encode(der[-32:]).decode()
    mine = json.loads(doc_text)
    mine['varnel_version'] = '9.8.7'
    mine['date'] = '2025-01-01T00:00:00.000001+00:00'
    mine['revoked_key_ids'].append('8899aabbccddeeff')
    mine['unknown_key'] = {'nested': [1, 2, {'deep': None}]}
    mine['files'][0]['feature_name']['fr'] = 'C\u0153ur\n'
    mine['files'][0].pop('required', None)
    mine['files'][0]['required'] = True
    mine['files'][1]['chunks'][0].pop('compressed_size', None)
    mine['signature'] = base64.b64encode(openssl_sign(key_pem, signed_bytes(mine))).decode()
    mine_path = os.path.join(WORK, 'python-signed.json')
    mine_text = json.dumps(mine, ensure_ascii=False, indent=1).encode('utf-8')
    open(mine_path, 'wb').write(mine_text)
    code, out, err = verify_with_installer(mine_path, py_pub_b64)
    check(code == 0 and out == 'OK\n', 'installer accepts the python-signed manifest: ' + err)
    code, out, err = verify_with_installer(mine_path, base64.b64encode(builder_pub).decode())
    check(code == 1 and 'Release manifest signature verification failed' in err, 'wrong key is refused: ' + err)

    # 3. One changed byte anywhere: accepted exactly when the signed bytes and the signature
    # are unchanged (white space, say), refused otherwise.
    original_signed = signed_bytes(mine)
    mutated_path = os.path.join(WORK, 'mutated.json')
    refused = accepted = 0
    for i in range(len(mine_text)):
        b = mine_text[i]
        if b >= 0x80:
            continue  # keep the text UTF-8; those bytes are covered by the name checks above
        for repl in {ord('0') + (b - ord('0') + 1) % 10 if 0x30 <= b <= 0x39 else b ^ 0x01}:
            mutated = mine_text[:i] + bytes([repl]) + mine_text[i + 1:]
            try:
                parsed = json.loads(mutated)
                same = (signed_bytes(parsed) == original_signed and parsed.get('signature') == mine['signature'])
            except Exception:
                same = False
            open(mutated_path, 'wb').write(mutated)
            code, out, err = verify_with_installer(mutated_path, py_pub_b64)
            if same:
                accepted += 1
                check(code == 0, 'byte %d: unchanged signed bytes must verify: %s' % (i, err))
            else:
                refused += 1
                check(code == 1 and out == '', 'byte %d (%r -> %r) must be refused' % (i, chr(b), chr(repl)))
    print('mutations: %d refused, %d accepted' % (refused, accepted))


main()
if failures:
    print('%d check(s) failed' % len(failures))
    sys.exit(1)
print('all checks passed')
