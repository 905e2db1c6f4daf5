// Runs scripts through the playground's module under node, as the page does but with the
// whole input given at once: the script's bytes and its input are decoded from code page 936
// with the page's own codec, and what the page's console would show (the script's output, then
// the report of a script error) is encoded back.
// Usage: node module_driver.js BUILD_DIR CASES.json  (writes the results as JSON to stdout)
//   CASES.json: [{"script": base64, "stdin": base64}, ...]
//   result:     [{"stdout": base64, "line": n, "column": n} | {"skip": reason}, ...]
'use strict';
const fs = require('fs');
const path = require('path');

const [buildDir, casesFile] = process.argv.slice(2);
const Cp936 = require(path.join(__dirname, '../../web/cp936.js'));
const createLinescript = require(path.join(buildDir, 'linescript.js'));
const codec = new Cp936(fs.readFileSync(path.join(buildDir, 'cp936.bin')).buffer);
const wasmBinary = fs.readFileSync(path.join(buildDir, 'linescript.wasm'));

// One module for all the scripts, as the page's worker runs one script after another.
async function runOne(module, script, stdin) {
  let output = '';
  let report = null;
  let inputGiven = false;
  module.onOutput = (text) => { output += text; };
  module.onReport = (r) => { report = r; };
  module.waitInput = async () => {
    if (inputGiven) return -1;
    inputGiven = true;
    return stdin.length || -1;
  };
  module.takeInput = (pointer) => module.writeUtf16(stdin, pointer);
  await module.runScript(script);
  const shown = output + (report ? report.report : '');
  return {
    stdout: Buffer.from(codec.encode(shown).bytes).toString('base64'),
    line: report ? report.line : 0,
    column: report ? report.column : 0,
  };
}

async function main() {
  const cases = JSON.parse(fs.readFileSync(casesFile, 'utf8'));
  const results = [];
  const module = await createLinescript({wasmBinary});
  for (const c of cases) {
    const script = codec.decode(Buffer.from(c.script, 'base64'));
    const stdin = codec.decode(Buffer.from(c.stdin, 'base64'));
    if (script.text === undefined) results.push({skip: 'script bytes not valid code page 936'});
    else if (stdin.text === undefined) results.push({skip: 'input bytes not valid code page 936'});
    else results.push(await runOne(module, script.text, stdin.text));
  }
  process.stdout.write(JSON.stringify(results));
}

main().catch((e) => { console.error(e); process.exit(1); });
