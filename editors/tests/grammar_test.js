// The grammar's tests: a snapshot of every bundled example's highlighting (compared with the
// committed one; UPDATE_SNAPSHOTS=1 writes them anew), and a table of assertions, each a line
// and the scope a piece of it must get.
// Usage: node grammar_test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const {loadGrammar, highlight} = require('./highlight.js');

const REPOSITORY = path.resolve(__dirname, '../..');
const SNAPSHOTS = path.join(__dirname, 'snapshots');

let grammar;
test.before(async () => {
  grammar = await loadGrammar();
});

// A snapshot: each line after ">", then one line per token that is not blank: carets under it
// and its scopes after the outermost.
function snapshot(text) {
  const out = [];
  for (const line of highlight(grammar, text)) {
    out.push('>' + line.text);
    for (const token of line.tokens) {
      if (/^[\t ]*$/.test(token.text)) continue;
      out.push('#' + ' '.repeat(token.start) + '^'.repeat(token.text.length) + ' ' +
               token.scopes.slice(1).join(' '));
    }
  }
  return out.join('\n') + '\n';
}

test('snapshots of the bundled examples', () => {
  const examples = fs.readdirSync(path.join(REPOSITORY, 'examples')).filter((f) => f.endsWith('.txt'));
  assert.ok(examples.length >= 4);
  for (const name of examples) {
    const bytes = fs.readFileSync(path.join(REPOSITORY, 'examples', name));
    const text = new TextDecoder('gbk', {fatal: true}).decode(bytes);
    const got = snapshot(text);
    const file = path.join(SNAPSHOTS, name + '.snap');
    if (process.env.UPDATE_SNAPSHOTS === '1') fs.writeFileSync(file, got);
    assert.ok(fs.existsSync(file), `no snapshot ${file} (UPDATE_SNAPSHOTS=1 writes it)`);
    assert.strictEqual(got, fs.readFileSync(file, 'utf8'), name);
  }
});

// [lines, the piece's text, which occurrence of it (from 0), the innermost scope it must have].
const S = (name) => name + '.linescript';
const CASES = [
  [['start:'], 'start', 0, S('entity.name.label')],
  [['start:'], ':', 0, S('punctuation.separator.label')],
  [['  loop : writeln "x"'], 'loop', 0, S('entity.name.label')],
  [['set a 1'], 'set', 0, S('support.function.builtin')],
  [['  mod r a 7'], 'mod', 0, S('support.function.builtin')],
  [['writeln a'], 'writeln', 0, S('support.function.console')],
  [['read name'], 'read', 0, S('support.function.console')],
  [['read name'], 'name', 0, S('variable.other')],
  [['exit'], 'exit', 0, S('keyword.control.exit')],
  [['beep 3'], 'beep', 0, S('entity.name.function.command')],
  [['setx 1'], 'setx', 0, S('entity.name.function.command')],
  [['Write a'], 'Write', 0, S('entity.name.function.command')],
  [['goto loop'], 'goto', 0, S('keyword.control.goto')],
  [['goto loop'], 'loop', 0, S('entity.name.label.reference')],
  [['if n goto loop'], 'if', 0, S('keyword.control.if')],
  [['if n goto loop'], 'n', 0, S('variable.other')],
  [['if n goto loop'], 'goto', 0, S('keyword.control.goto')],
  [['if n goto loop'], 'loop', 0, S('entity.name.label.reference')],
  [['if a less_then b goto next'], 'less_then', 0, S('keyword.operator.comparison')],
  [['if a is_not b goto next'], 'is_not', 0, S('keyword.operator.comparison')],
  [['if a greater_equal 2.5 goto next'], '2.5', 0, S('constant.numeric.float')],
  [['if a less_than b goto next'], 'less_than', 0, S('variable.other')],
  [['if a "is" b goto next'], 'is', 0, S('string.quoted.double')],
  [['set is 1'], 'is', 0, S('variable.other')],
  [['writeln "a" 1 b'], 'a', 0, S('string.quoted.double')],
  [['writeln "a" 1 b'], '"', 0, S('punctuation.definition.string.begin')],
  [['writeln "a" 1 b'], '1', 0, S('constant.numeric.integer')],
  [['set x 007'], '007', 0, S('constant.numeric.integer')],
  [['set x 1.25'], '1.25', 0, S('constant.numeric.float')],
  [['set x 12.'], '12', 0, S('constant.numeric.integer')],
  [['set x 12.'], '.', 0, S('invalid.illegal.character')],
  [['set x .5'], '.', 0, S('invalid.illegal.character')],
  [['set x 123abc'], 'abc', 0, S('variable.other')],
  [['set x -5'], '-', 0, S('invalid.illegal.character')],
  [['writeln "你好，世界" 名'], '你好，世界', 0, S('string.quoted.double')],
  [['writeln "你好" 名'], '名', 0, S('invalid.illegal.character')],
  [['writeln a，b'], '，', 0, S('invalid.illegal.character')],
  [['writeln a；'], '；', 0, S('invalid.illegal.character')],
  [['writeln “a”'], '“', 0, S('invalid.illegal.character')],
  [['writeln a：'], '：', 0, S('invalid.illegal.character')],
  [['writeln\u3000a'], '\u3000', 0, S('invalid.illegal.character')],
  [['set a\u00a01'], '\u00a0', 0, S('invalid.illegal.character')],
  [['set x 1 # note'], '#', 0, S('invalid.illegal.character')],
  [['writeln "one', 'two" x'], 'two', 0, S('string.quoted.double')],
  [['writeln "one', 'two" x'], 'x', 0, S('variable.other')],
  [['writeln "one', 'if x" goto y'], 'if x', 0, S('string.quoted.double')],
  [['writeln "a:b"'], 'a:b', 0, S('string.quoted.double')],
  [['write x:y'], ':', 0, S('punctuation.separator.colon')],
];

test('assertions: the scope of each piece', () => {
  for (const [lines, piece, occurrence, scope] of CASES) {
    const highlighted = highlight(grammar, lines.join('\n'));
    const found = [];
    for (const line of highlighted)
      for (const token of line.tokens)
        if (token.text.includes(piece)) found.push(token);
    const token = found[occurrence];
    const where = `${JSON.stringify(lines)} "${piece}"`;
    assert.ok(token, `${where}: no token`);
    assert.strictEqual(token.scopes[token.scopes.length - 1], scope,
                       `${where}: ${token.scopes.join(' ')}`);
  }
});
