// The page's hints for learners (web/hints.js) under node: which cause each error gets named
// for, and that a word of the script is never taken for an entry of the hint tables.
// Usage: node hints_test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');

const {hintsFor} = require(path.join(__dirname, '../../web/hints.js'));

const UNKNOWN = (c) => `遇到不可识别字符：${c}。`;
const OPERATORS = 'if命令支持的比较操作有is、is_not、greater_than、less_then、greater_equal和less_equal。';

// The hint's Chinese text, its code parts in brackets.
function shown(hint) {
  return hint.zh.map((part) => (typeof part === 'string' ? part : `[${part.code}]`)).join('');
}

test('each common cause gets its hint, and other errors none', () => {
  const CASES = [
    // [message, line, column, the hints' texts, each matched by a pattern]
    [UNKNOWN('：'), 'set b：2', 6, [/全角字符 \[：\].*换成\[:\]/]],
    [UNKNOWN('　'), 'set　a 1', 4, [/全角字符 \[　\].*换成普通空格/]],
    [UNKNOWN('"'), 'writeln "abc', 9, [/结束的引号/]],
    [UNKNOWN('你'), '你好', 1, [/漏了一个引号/]],
    [UNKNOWN('-'), 'set c -20', 7, [/负数常量/]],
    [UNKNOWN('+'), 'add j i+1', 8, [/不是表达式/]],
    [UNKNOWN('-'), 'add j i-1', 8, [/不是表达式/]],
    [UNKNOWN('@'), 'set a @', 7, []],
    [OPERATORS, 'if i less_than 10 goto end', 1, [/\[less_than\] 不存在，应写作 \[less_then\]/]],
    [OPERATORS, 'if i LT 10 goto end', 1, [/\[LT\] 不存在，应写作 \[less_then\]/]],
    [OPERATORS, 'if i "<=" 10 goto end', 1, [/\[<=\] 不存在，应写作 \[less_equal\]/]],
    [OPERATORS, 'if i LESS_THEN 10 goto end', 1, [/小写字母书写：\[less_then\]/]],
    [OPERATORS, 'if i Foo 10 goto end', 1, []],
    [OPERATORS, 'if i', 1, []],
    // Words that name properties every object has are no operators.
    [OPERATORS, 'if i constructor 10 goto end', 1, []],
    [OPERATORS, 'if i __proto__ 10 goto end', 1, []],
    [OPERATORS, 'if i toString 10 goto end', 1, []],
    [OPERATORS, 'if i hasOwnProperty 10 goto end', 1, []],
    ['变量a不存在。', 'writeln a', 1, []],
  ];
  for (const [message, line, column, expected] of CASES) {
    const hints = hintsFor(message, line, column);
    assert.strictEqual(hints.length, expected.length, `${line}: ${JSON.stringify(hints)}`);
    hints.forEach((hint, i) => {
      assert.match(shown(hint), expected[i], line);
      assert.strictEqual(hint.en.length > 0, true, line);
    });
  }
});
