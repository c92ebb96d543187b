// Writes the Player's table of texts as a script of the web page, so that the
// page shows the desktop's texts and has none of its own:
//   node texts.mjs player_texts.h texts.js
import { readFileSync, writeFileSync } from "node:fs";

const [header, out] = process.argv.slice(2);
const source = readFileSync(header, "utf8");
const entry = /inline constexpr std::u16string_view (k\w+) =\s*((?:u"(?:[^"\\]|\\.)*"\s*)+);/g;
const literal = /u"((?:[^"\\]|\\.)*)"/g;
const lines = [];
// A C++ literal's escapes (\r \n \" \\) mean the same in JavaScript.
for (const [, name, literals] of source.matchAll(entry)) {
  lines.push(`  ${name}: "${[...literals.matchAll(literal)].map((m) => m[1]).join("")}",`);
}
if (lines.length === 0) {
  console.error(`texts.mjs: no texts in ${header}`);
  process.exit(1);
}
writeFileSync(out, `"use strict";\n// Made from ${header.split("/").pop()} at build time; do not edit.\n` +
  `const playerTexts = Object.freeze({\n${lines.join("\n")}\n});\n`);
