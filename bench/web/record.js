// Recording a run in the playground's module, under node: steps recorded per second against the
// same run unrecorded, and the trace's size per step (as the module sends it: 20 bytes a step,
// 12 a changed variable, 12 and the text for each new value), for the count loop and for a loop
// that prints and computes on several variables, and what the page's replay keeps of it (the
// JavaScript heap the trace takes, measured after a collection). Rounds alternate the two runs;
// medians.
// Usage: node --expose-gc bench/web/record.js BUILD_DIR [--runs N]   (the module's build folder)
'use strict';
const fs = require('fs');
const path = require('path');

const args = process.argv.slice(2);
const buildDir = path.resolve(args[0]);
const runs = args.includes('--runs') ? Number(args[args.indexOf('--runs') + 1]) : 5;
const createLinescript = require(path.join(buildDir, 'linescript.js'));
const Trace = require(path.join(__dirname, '../../web/trace.js'));

const SCRIPTS = {
  // 999,999 steps: set, then add and if 499,999 times
  count: 'set i 0\nloop:\nadd i i 1\nif i less_then 499999 goto loop\n',
  // 1,000,002 steps: five commands a round, 200,000 rounds, a line of output each 1000
  mixed: 'set i 0\nset s 0\nloop:\nadd i i 1\nmul t i 3\nadd s s t\nmod r i 1000\n' +
         'if r is 0 goto show\nback:\nif i less_then 200000 goto loop\nexit\n' +
         'show:\nwriteln i " " s\ngoto back\n',
};

const median = (values) => {
  const sorted = values.slice().sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const heap = () => { global.gc(); return process.memoryUsage().heapUsed; };

async function timeRun(module, script, record) {
  const trace = record ? new Trace(script) : null;
  const heapBefore = record ? heap() : 0;
  let bytes = 0;
  module.onOutput = () => {};
  module.onReport = () => {};
  module.onVariables = null;
  module.waitInput = async () => -1;
  module.onTrace = trace ? (piece) => {
    if (piece.steps) {
      bytes += piece.steps.byteLength + piece.changes.byteLength + piece.inputs.length * 8;
      for (const value of piece.values) bytes += 12 + 2 * value[0].length;
    }
    trace.add(piece);
  } : null;
  const start = process.hrtime.bigint();
  await module.runScript(script, record ? 1000000 : 0);
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  const kept = record ? heap() - heapBefore : 0;
  return {seconds, steps: trace ? trace.length : 0, bytes, kept, truncated: trace && trace.truncated,
          trace};
}

async function main() {
  const module = await createLinescript({wasmBinary: fs.readFileSync(path.join(buildDir, 'linescript.wasm'))});
  console.log(`node ${process.version}, load average ${fs.readFileSync('/proc/loadavg', 'utf8').trim()}`);
  console.log('script  steps    plain s  recorded s  steps/s recorded  trace bytes/step  page heap bytes/step');
  for (const [name, script] of Object.entries(SCRIPTS)) {
    await timeRun(module, script, false); // warm-up of both
    await timeRun(module, script, true);
    const plain = [], recorded = [];
    let last = null;
    for (let round = 0; round < runs; ++round) {
      const pair = round % 2 ? [true, false] : [false, true];
      for (const record of pair) {
        const result = await timeRun(module, script, record);
        (record ? recorded : plain).push(result.seconds);
        if (record) last = result;
      }
    }
    const seconds = median(recorded);
    console.log(`${name.padEnd(7)} ${String(last.steps).padEnd(8)} ${median(plain).toFixed(3).padStart(7)}` +
                `  ${seconds.toFixed(3).padStart(10)}  ${Math.round(last.steps / seconds).toLocaleString('en').padStart(16)}` +
                `  ${(last.bytes / last.steps).toFixed(1).padStart(16)}` +
                `  ${(last.kept / last.steps).toFixed(1).padStart(20)}${last.truncated ? ' (bounded)' : ''}`);
  }
  console.log(`load average at the end: ${fs.readFileSync('/proc/loadavg', 'utf8').trim()}`);
}

main().catch((e) => { console.error(e); process.exit(1); });
