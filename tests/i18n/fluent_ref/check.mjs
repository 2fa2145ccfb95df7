// Compares our formatting of every catalogue in resources/locales/ with the reference Fluent
// implementation: @fluent/syntax must find no Junk in any of them, and @fluent/bundle must
// give the same bytes as our lookup for every message, without arguments, with all of them
// and with each one left out (see fluent_dump.cpp for the line format).
// Usage: node check.mjs <fluent_dump executable> <locales folder>
import { execFileSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { FluentBundle, FluentResource } from "@fluent/bundle";
import { parse } from "@fluent/syntax";

const [dump, dir] = process.argv.slice(2);
const problems = [];
const expected = [];

const files = readdirSync(dir).filter((f) => f.endsWith(".ftl")).sort();
for (const file of files) {
  const code = file.slice(0, -".ftl".length);
  const text = readFileSync(join(dir, file), "utf8");

  const ast = parse(text, { withSpans: true });
  for (const entry of ast.body) {
    if (entry.type === "Junk") {
      problems.push(`${file}: the reference parser finds Junk: ${JSON.stringify(entry.content)} ` +
                    entry.annotations.map((a) => a.message).join("; "));
    } else if (entry.type === "Message" && (entry.attributes.length > 0 || entry.value === null)) {
      problems.push(`${file}: ${entry.id.name} has attributes or no value`);
    } else if (entry.type === "Term") {
      problems.push(`${file}: term -${entry.id.name}`);
    }
  }

  const bundle = new FluentBundle(code);
  const errors = bundle.addResource(new FluentResource(text));
  for (const e of errors) problems.push(`${file}: addResource: ${e.message}`);

  const hex = (s) => Buffer.from(s, "utf8").toString("hex");
  for (const entry of ast.body) {
    if (entry.type !== "Message" || entry.value === null) continue;
    const key = entry.id.name;
    const names = [];
    for (const el of entry.value.elements) {
      if (el.type === "Placeable" && el.expression.type === "VariableReference") {
        const n = el.expression.id.name;
        if (!names.includes(n)) names.push(n);
      }
    }
    const message = bundle.getMessage(key);
    const format = (args) => {
      const errs = [];
      return bundle.formatPattern(message.value, args, errs);
    };
    const all = Object.fromEntries(names.map((n) => [n, `<${n}>\u00e9`]));
    expected.push(`${code}\t${key}\tnone\t${hex(format(null))}`);
    expected.push(`${code}\t${key}\tall\t${hex(format(all))}`);
    for (const n of names) {
      const some = { ...all };
      delete some[n];
      expected.push(`${code}\t${key}\twithout:${n}\t${hex(format(some))}`);
    }
  }
}

// Both sides by code, key and case; each case must be there on both and give the same bytes.
const byCase = (lines) => new Map(lines.map((l) => {
  const cut = l.lastIndexOf("\t");
  return [l.slice(0, cut), l.slice(cut + 1)];
}));
const ours = byCase(execFileSync(dump, { encoding: "utf8", maxBuffer: 64 << 20 }).split("\n").filter((l) => l));
const theirs = byCase(expected);
const text = (h) => (h === undefined ? "(not formatted)" : JSON.stringify(Buffer.from(h, "hex").toString("utf8")));
for (const c of new Set([...theirs.keys(), ...ours.keys()])) {
  if (ours.get(c) === theirs.get(c)) continue;
  problems.push(`${c.replaceAll("\t", " ")}: ours ${text(ours.get(c))}, reference ${text(theirs.get(c))}`);
  if (problems.length > 40) break;
}

if (problems.length > 0) {
  for (const p of problems) console.error(p);
  console.error(`${problems.length} difference(s) from the reference implementation`);
  process.exit(1);
}
console.log(`${files.length} catalogue(s), ${theirs.size} formatted texts: identical to the reference; no Junk`);
