// Runs scripts through the playground's module under node, as the page does but with the
// whole input given at once: the script's bytes and its input are decoded from code page 936
// with the page's own codec, and what the page's console would show (the script's output, then
// the report of a script error) is encoded back. Each script runs twice, plainly and recorded;
// the recorded run's trace (web/trace.js) must replay to the plain run's output and variables,
// start empty at step 0, and give the same state at a step when reached forwards and after
// stepping back; what differs is listed in `replay`.
// Usage: node module_driver.js BUILD_DIR CASES.json  (writes the results as JSON to stdout)
//   CASES.json: [{"script": base64, "stdin": base64}, ...]
//   result:     [{"stdout": base64, "line": n, "column": n, "replay": [problem...],
//                 "steps": n} | {"skip": reason}, ...]
'use strict';
const fs = require('fs');
const path = require('path');

const [buildDir, casesFile] = process.argv.slice(2).map((p) => path.resolve(p));
const Cp936 = require(path.join(__dirname, '../../web/cp936.js'));
const Trace = require(path.join(__dirname, '../../web/trace.js'));
const createLinescript = require(path.join(buildDir, 'linescript.js'));
const codec = new Cp936(fs.readFileSync(path.join(buildDir, 'cp936.bin')).buffer);
const wasmBinary = fs.readFileSync(path.join(buildDir, 'linescript.wasm'));

// One module for all the scripts, as the page's worker runs one script after another.
async function runOne(module, script, stdin, trace) {
  let output = '';
  let report = null;
  let inputGiven = false;
  let variables = null;
  module.onOutput = (text) => { output += text; };
  module.onReport = (r) => { report = r; };
  module.onVariables = (list) => { variables = list; };
  module.onTrace = trace ? (piece) => trace.add(piece) : null;
  module.waitInput = async () => {
    if (inputGiven) return -1;
    inputGiven = true;
    return stdin.length || -1;
  };
  module.takeInput = (pointer) => module.writeUtf16(stdin, pointer);
  await module.runScript(script, trace ? 1000000 : 0);
  const shown = output + (report ? report.report : '');
  return {
    stdout: Buffer.from(codec.encode(shown).bytes).toString('base64'),
    line: report ? report.line : 0,
    column: report ? report.column : 0,
    output, report, variables,
  };
}

const sorted = (list) => JSON.stringify(list.map((v) => [v[0], v[1]]).sort(
  (a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0)));
const shownState = (trace, n, output) =>
  JSON.stringify([trace.state(n), trace.transcript(n, output)]);

// What the recorded run and its replay get wrong against the plain run.
function replayProblems(plain, recorded, trace) {
  const problems = [];
  const same = (what, a, b) => { if (a !== b) problems.push(`${what}: ${a} against ${b}`); };
  same('recorded output', JSON.stringify(recorded.output), JSON.stringify(plain.output));
  same('recorded report', JSON.stringify(recorded.report), JSON.stringify(plain.report));
  same('recorded variables', sorted(recorded.variables || []), sorted(plain.variables || []));
  if (plain.variables === null) return problems; // a compile error: nothing ran
  same('trace ended', trace.done, true);
  same('trace bounded', trace.truncated, false);
  const end = trace.state(trace.length);
  same('variables at the end', sorted(end.variables.map((v) => [v.name, v.value])),
       sorted(plain.variables));
  same('output at the end', JSON.stringify(plain.output.slice(0, end.outputLength)),
       JSON.stringify(plain.output));
  same('failed at the end', end.failed, plain.report !== null);
  const start = trace.state(0);
  same('variables at step 0', start.variables.length, 0);
  same('output at step 0', start.outputLength, 0);
  same('transcript at step 0', trace.transcript(0, plain.output).length, 0);
  // Back N and forward N, from a few steps, the state shown each time the same.
  const length = trace.length;
  for (const at of [length, Math.floor(length / 2), Math.min(length, 5)]) {
    for (const back of [1, 3, at]) {
      if (back > at) continue;
      const ahead = shownState(trace, at, plain.output);
      trace.state(at - back);
      same(`step ${at} again after ${back} back`, shownState(trace, at, plain.output), ahead);
    }
  }
  return problems;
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
    else {
      const plain = await runOne(module, script.text, stdin.text, null);
      const trace = new Trace(script.text);
      const recorded = await runOne(module, script.text, stdin.text, trace);
      results.push({stdout: plain.stdout, line: plain.line, column: plain.column,
                    replay: replayProblems(plain, recorded, trace), steps: trace.length});
    }
  }
  process.stdout.write(JSON.stringify(results));
}

main().catch((e) => { console.error(e); process.exit(1); });
