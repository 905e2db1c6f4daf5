// The module's recording and web/trace.js's replay under node, where the end-to-end cases do not
// reach: the bound of a trace, input lines and where they were typed, a failing step, the kinds
// of values, the one-line accounts of steps, a run that waits for input in the middle.
// Usage: node trace_test.js BUILD_DIR   (the module's build folder)
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');

const buildDir = path.resolve(process.argv[2]);
const createLinescript = require(path.join(buildDir, 'linescript.js'));
const Trace = require(path.join(__dirname, '../../web/trace.js'));

// Runs `script` recorded (at most `bound` steps), typing `lines` one at a time when asked.
async function record(module, script, lines, bound) {
  const trace = new Trace(script);
  let output = '';
  let report = null;
  const waits = []; // the trace's length and its waiting command each time read waited
  const typed = lines.slice();
  module.onOutput = (text) => { output += text; };
  module.onReport = (r) => { report = r; };
  module.onVariables = null;
  module.onTrace = (piece) => trace.add(piece);
  let line = '';
  module.waitInput = async () => {
    waits.push([trace.length, trace.waitingAt]);
    if (!typed.length) return -1;
    line = typed.shift();
    return line.length;
  };
  module.takeInput = (pointer) => module.writeUtf16(line, pointer);
  const status = await module.runScript(script, bound || 1000000);
  trace.report = report;
  return {trace, output, report, waits, status};
}

const tests = [];
const test = (name, body) => tests.push([name, body]);

test('a trace past its bound says so, and the run goes on to its end', async (module) => {
  const script = 'set i 0\nloop:\nadd i i 1\nif i less_then 100 goto loop\nwriteln i\n';
  const {trace, output} = await record(module, script, [], 10);
  assert.strictEqual(trace.length, 10);
  assert.strictEqual(trace.truncated, true);
  assert.strictEqual(trace.done, true);
  assert.strictEqual(output, '100\n');
  assert.deepStrictEqual(trace.state(10).variables.map((v) => v.value), ['5']);
});

test('a run past the default bound: a million steps in one piece, then the bound', async (m) => {
  const script = 'set i 0\nloop:\nadd i i 1\nif i less_then 600000 goto loop\nwriteln i\n';
  const {trace, output} = await record(m, script, []);
  assert.strictEqual(trace.length, 1000000);
  assert.strictEqual(trace.truncated, true);
  assert.strictEqual(output, '600000\n');
  assert.strictEqual(trace.state(1000000).variables[0].value, '500000');
  assert.strictEqual(trace.state(999999).variables[0].value, '499999');
});

test('input lines are recorded where they were typed, and a wait shows its command', async (m) => {
  const script = 'write "a? "\nread a\nwrite "b? "\nread b c\nwriteln a b c\n';
  const {trace, output, waits} = await record(m, script, ['1\n', '2 3\n']);
  assert.strictEqual(output, 'a? b? 123\n');
  // Each wait comes with the steps before the read, and the read as the waiting command.
  assert.deepStrictEqual(waits, [[1, 1], [3, 3]]);
  assert.deepStrictEqual(trace.inputLines(2), ['1\n']);
  assert.deepStrictEqual(trace.transcript(4, output),
                         [['a? ', false], ['1\n', true], ['b? ', false], ['2 3\n', true]]);
  assert.deepStrictEqual(trace.transcript(1, output), [['a? ', false]]);
  const after = trace.state(4);
  assert.deepStrictEqual(after.variables.map((v) => [v.name, v.value, v.changed]),
                         [['a', '1', false], ['b', '2', true], ['c', '3', true]]);
  assert.strictEqual(trace.explain(4, 'en', output), 'read: b = "2", c = "3"');
});

test('a failing step ends the trace and carries the error', async (module) => {
  const script = 'set a 5\nset b 0\nidiv c a b\nwriteln c\n';
  const {trace, report} = await record(module, script, []);
  assert.strictEqual(trace.length, 3);
  const end = trace.state(3);
  assert.strictEqual(end.failed, true);
  assert.strictEqual(end.ran, 2);
  assert.strictEqual(end.next, -1);
  assert.strictEqual(trace.state(2).failed, false);
  assert.strictEqual(trace.explain(3, 'zh', ''), '出错：' + report.message);
});

test('values have their kinds and the changed one its value before', async (module) => {
  const script = 'set a 7\nset a "7.5"\nset a "x"\nset a ""\n';
  const {trace} = await record(module, script, []);
  const kinds = [1, 2, 3, 4].map((n) => trace.state(n).variables[0].kind);
  assert.deepStrictEqual(kinds, [0, 1, 2, 0]); // empty text counts as an integer, as in the engine
  assert.deepStrictEqual(trace.state(2).variables[0], {name: 'a', value: '7.5', kind: 1,
                                                       changed: true, before: '7'});
  assert.strictEqual(trace.state(1).variables[0].before, null); // it did not exist before
  assert.strictEqual(trace.kindName(1, 'zh'), '小数');
});

test('each step is told in both languages', async (module) => {
  const script = 'set a 5\nset b 7\nadd c a b\nset i 4\nloop:\nif i less_then 10 goto loop2\n' +
                 'loop2:\nif i is 10 goto loop\nif 0 goto loop\nwriteln "hi" c\ngoto end\n' +
                 'end:\nexit\n';
  const {trace, output} = await record(module, script, []);
  const told = (lang) => Array.from({length: trace.length}, (_, k) => trace.explain(k + 1, lang,
                                                                                    output));
  assert.deepStrictEqual(told('zh'), [
    'a = 5', 'b = 7', 'c = a（5） + b（7） = 12', 'i = 4',
    'i（4）小于 10，条件成立，跳到 loop2（第 7 行）',
    'i（4）等于 10，条件不成立，继续下一行',
    '0 为 0，条件不成立，继续下一行',
    'writeln 输出 "hi12"', '跳到 end（第 12 行）', 'exit：运行结束',
  ]);
  assert.deepStrictEqual(told('en').slice(2, 7), [
    'c = a (5) + b (7) = 12', 'i = 4', 'i (4) is less than 10: jump to loop2 (line 7)',
    'i (4) equals 10: false, go on to the next line', '0 is 0: false, go on to the next line',
  ]);
  // How often each command ran, at a step.
  assert.deepStrictEqual(trace.state(5).counts.slice(0, 6), [1, 1, 1, 1, 1, 0]);
});

test('a jump to the next command is told from the condition, not from where it went', async (m) => {
  const script = 'set i 1\nif i is 1 goto next\nnext:\nif i is 2 goto after\nafter:\n';
  const {trace} = await record(m, script, []);
  assert.strictEqual(trace.state(2).jumped, true);
  assert.strictEqual(trace.state(3).jumped, false);
});

test('stepping through a long trace: checkpoints give the states that walking gives', async (m) => {
  const script = 'set i 0\nloop:\nadd i i 1\nif i less_then 20000 goto loop\n';
  const {trace} = await record(m, script, []);
  assert.strictEqual(trace.length, 40001);
  const walked = [];
  for (const n of [40001, 9000, 4096, 12289, 1, 0]) walked.push(JSON.stringify(trace.state(n)));
  const again = new Trace(script);
  again.add({commands: trace.commands});
  // A fresh replay of the same pieces, reached in another order.
  Object.assign(again, {steps: trace.steps, length: trace.length, changes: trace.changes,
                        changeCount: trace.changeCount, values: trace.values, names: trace.names,
                        current: trace.names.map(() => 0xFFFFFFFF), done: true});
  const order = [0, 1, 12289, 4096, 9000, 40001];
  const fresh = order.map((n) => JSON.stringify(again.state(n))).reverse();
  assert.deepStrictEqual(fresh, walked);
  assert.strictEqual(trace.state(9000).variables[0].value, '4500');
});

async function main() {
  const module = await createLinescript({wasmBinary: fs.readFileSync(path.join(buildDir,
                                                                              'linescript.wasm'))});
  let failed = 0;
  for (const [name, body] of tests) {
    try {
      await body(module);
      console.log('ok   ' + name);
    } catch (e) {
      ++failed;
      console.log('FAIL ' + name + '\n' + e.message);
    }
  }
  console.log(`${tests.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
