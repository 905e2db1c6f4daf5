// The language server's figures: its start-up (spawned until initialize is answered), the
// diagnostics of a 10,000-line script after a one-line change (sent until the diagnostics
// arrive), opening the 1,000,000-line straight-line script of bench/run's compile workload
// (time and the server's peak memory), and the .vsix's size.
// Usage: node run.js SERVER [--vsix FILE] [--quick]
'use strict';
const fs = require('fs');
const path = require('path');
const {performance} = require('perf_hooks');
const {Client} = require('../../tests/lsp/lsp_client.js');

const args = process.argv.slice(2);
const server = path.resolve(args[0]);
const quick = args.includes('--quick');
const vsixAt = args.indexOf('--vsix');
const vsix = vsixAt >= 0 ? args[vsixAt + 1] : undefined;

// bench/run's compile workload: eight variables set, a chain of add and minus, one writeln.
function straightLine(lines) {
  const names = 'abcdefgh';
  const out = [...names].map((n, k) => `set ${n} ${k + 1}`);
  for (let k = 0; out.length < lines - 1; k++)
    out.push(`${k % 4 !== 3 ? 'add' : 'minus'} ${names[k % 8]} ${names[(3 * k + 1) % 8]} ${k % 10}`);
  out.push('writeln ' + [...names].join(' " " '));
  return out.join('\n') + '\n';
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (ms) => ms.toFixed(2);

function peakMemoryKiB(pid) {
  const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]);
}

async function startUp(rounds) {
  const times = [];
  for (let r = 0; r < rounds; r++) {
    const begin = performance.now();
    const client = new Client(server);
    await client.initialize();
    times.push(performance.now() - begin);
    await client.stop();
  }
  return times;
}

async function change(lines, rounds) {
  const client = new Client(server);
  await client.initialize();
  const uri = 'file:///bench/change.txt';
  const text = straightLine(lines);
  let begin = performance.now();
  await client.open(uri, text);
  const open = performance.now() - begin;
  const line = Math.floor(lines / 2); // an add or minus line: its constant is the last character
  const column = text.split('\n')[line].length - 1;
  const times = [];
  for (let r = 0; r < rounds; r++) {
    begin = performance.now();
    client.notify('textDocument/didChange', {
      textDocument: {uri, version: r + 2},
      contentChanges: [{range: {start: {line, character: column}, end: {line, character: column + 1}},
                        text: String(r % 10)}],
    });
    await client.diagnostics(uri);
    times.push(performance.now() - begin);
  }
  const memory = peakMemoryKiB(client.child.pid);
  await client.stop();
  return {open, times, memory};
}

async function main() {
  const load = fs.readFileSync('/proc/loadavg', 'utf8').trim();
  const start = await startUp(quick ? 3 : 21);
  console.log(`start-up (spawn to initialize answered), median of ${start.length}: ${fmt(median(start))} ms`);
  const small = await change(quick ? 100 : 10000, quick ? 5 : 51);
  console.log(`${quick ? 100 : 10000} lines: open ${fmt(small.open)} ms; a one-line change to its ` +
              `diagnostics, median of ${small.times.length}: ${fmt(median(small.times))} ms ` +
              `(max ${fmt(Math.max(...small.times))} ms); peak ${(small.memory / 1024).toFixed(1)} MiB`);
  const big = await change(quick ? 1000 : 1000000, quick ? 3 : 5);
  console.log(`${quick ? 1000 : 1000000} lines: open to diagnostics ${fmt(big.open)} ms; a one-line ` +
              `change ${fmt(median(big.times))} ms; server's peak memory ${(big.memory / 1024).toFixed(1)} MiB`);
  if (vsix) console.log(`${path.basename(vsix)}: ${fs.statSync(vsix).size} bytes`);
  console.log(`load average: ${load}`);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
