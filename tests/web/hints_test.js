// The page's hints for learners (web/hints.js) under node: which cause each error gets named
// for (the line alone, or the whole script where the cause lies elsewhere in it), that each
// text of the table has both languages with the same code parts, and that a word of the script
// is never taken for an entry of the hint tables.
// Usage: node hints_test.js
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');

const {hintsFor, HINTS} = require(path.join(__dirname, '../../web/hints.js'));

const UNKNOWN = (c) => `遇到不可识别字符：${c}。`;
const OPERATORS = 'if命令支持的比较操作有is、is_not、greater_than、less_then、greater_equal和less_equal。';

// The hint's Chinese text, its code parts in brackets.
function shown(hint) {
  return hint.zh.map((part) => (typeof part === 'string' ? part : `[${part.code}]`)).join('');
}

test('each common cause gets its hint, and other errors none', () => {
  const CASES = [
    // [message, line, column, the hints' texts, each matched by a pattern]
    // The look-alike characters are named in words, not set side by side.
    [UNKNOWN('：'), 'set b：2', 6, [/^这是中文输入法打出的全角冒号 \[：\]。.*换成英文冒号 :。$/]],
    [UNKNOWN('：'), 'loop：', 5, [/全角冒号/]],
    [UNKNOWN('　'), 'set　a 1', 4, [/全角空格 \[　\].*换成普通空格/]],
    [UNKNOWN('"'), 'writeln "abc', 9, [/结束的引号/]],
    [UNKNOWN('你'), '你好', 1, [/漏了一个引号/]],
    [UNKNOWN('-'), 'set c -20', 7, [/负数常量/]],
    [UNKNOWN('+'), 'add j i+1', 8, [/不是表达式/]],
    [UNKNOWN('-'), 'add j i-1', 8, [/不是表达式/]],
    [UNKNOWN('@'), 'set a @', 7, []],
    // Symbols where `if` wants its comparison words, an equals sign after `set`.
    [UNKNOWN('<'), 'if i < 10 goto loop', 6, [/不用符号比较.*\[<\] 应写作 \[less_then\]/]],
    [UNKNOWN('='), 'if i == 10 goto end', 6, [/\[==\] 应写作 \[is\]/]],
    [UNKNOWN('>'), 'if i >= 10 goto end', 6, [/\[>=\] 应写作 \[greater_equal\]/]],
    [UNKNOWN('!'), 'if i != 10 goto end', 6, [/\[!=\] 应写作 \[is_not\]/]],
    [UNKNOWN('='), 'set sum = 0', 9, [/不用等号.*\[set sum 0\]/]],
    [UNKNOWN('='), 'add j = i 1', 7, [/不是表达式/]],
    // Comments the language does not have.
    [UNKNOWN('#'), '# 计算总和', 1, [/没有注释.*\[#\]/]],
    [UNKNOWN('/'), '  // sum', 3, [/没有注释.*\[\/\/\]/]],
    [UNKNOWN('/'), 'div a b/2', 8, [/不是表达式/]],
    [UNKNOWN('#'), 'writeln "a" # 打印', 13, [/没有注释.*\[#\]/]],
    [UNKNOWN('/'), 'writeln "a" // 打印', 13, [/没有注释.*\[\/\/\]/]],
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
    // Text without quotes: a name that nothing in the script gives a value.
    ['变量bingo不存在。', 'writeln bingo', 1, [/\["bingo"\]/]],
    ['变量a不存在。', 'writeln a', 1, [], 'writeln a\nset a 1\n'],
    ['变量a不存在。', 'writeln a', 1, [], 'writeln a\nread b a\n'],
    ['变量s不存在。', 'writeln s', 1, [], 'writeln s\nadd s 1 2\n'],
    // Command names: a slip of a command, a label without its colon.
    ['命令wirteln不可识别。', 'wirteln "a"', 1, [/是不是 \[writeln\]/]],
    ['命令Writeln不可识别。', 'Writeln "a"', 1, [/是不是 \[writeln\]/]],
    ['命令loop不可识别。', 'loop', 1, [/标号.*\[loop:\]/], 'set i 0\nloop\nadd i i 1\ngoto loop\n'],
    ['命令loop不可识别。', 'loop', 1, [], 'loop\n'],
    ['命令print不可识别。', 'print "a"', 1, []],
    // Labels: a slip of one, one written without its colon, one that is nowhere.
    ['标号lop不存在。', 'goto lop', 1, [/是不是 \[loop\]/], 'loop:\ngoto lop\n'],
    ['标号loop不存在。', 'goto loop', 1, [/\[loop:\]/], 'loop\ngoto loop\n'],
    ['标号end不存在。', 'goto end', 1, [/没有标号 \[end\].*\[end:\]/], 'loop:\ngoto end\n'],
    // Values that are not numbers: full-width digits, a word, empty text, a fraction for idiv.
    ['３不是数值。', 'add s a 1', 1, [/全角数字.*输入 \[3\]/]],
    ['１２．５不是数值。', 'add s a 1', 1, [/输入 \[12\.5\]/]],
    ['加不是整数。', 'idiv s a 1', 1, [/\[加\] 不是数/]],
    ['abc不是数值。', 'add s a 1', 1, [/\[abc\] 不是数/]],
    ['不是数值。', 'add s a 1', 1, [/空文本/]],
    ['2.5不是整数。', 'mod s a 2', 1, [/只接受整数.*\[2\.5\]/]],
    ['5不是变量。', 'read 5', 1, []],
  ];
  for (const [message, line, column, expected, script] of CASES) {
    const hints = hintsFor(message, line, column, script);
    assert.strictEqual(hints.length, expected.length, `${line}: ${JSON.stringify(hints)}`);
    hints.forEach((hint, i) => {
      assert.match(shown(hint), expected[i], line);
      assert.strictEqual(hint.en.length > 0, true, line);
      assert.doesNotMatch(shown(hint) + JSON.stringify(hint.en), /\{\w+\}/, `${line}: a value left unfilled`);
    });
  }
});

test('each hint text is there in both languages, with the same code parts', () => {
  for (const [id, {zh, en}] of Object.entries(HINTS)) {
    const codes = (parts) => parts.filter((p) => typeof p !== 'string').map((p) => p.code);
    assert.deepStrictEqual(codes(en), codes(zh), id);
    assert.doesNotMatch(en.filter((p) => typeof p === 'string').join(''), /[\u4e00-\u9fff]/, id);
  }
});
