// Hints for learners, shown beside an error report (the report itself stays as the program
// prints it). Each rule looks at the message and at the line the error stands on, and names a
// common cause in Chinese and in English. Used by the page, and by the tests under node.
(function (root) {
  'use strict';
  var UNKNOWN = '遇到不可识别字符：';
  var OPERATORS = 'if命令支持的比较操作有';

  // Full-width characters a Chinese input method types, and what the language wants instead.
  var FULL_WIDTH = {
    '：': ':', '　': ' ', '“': '"', '”': '"', '，': ' ', '；': ' ', '（': '(', '）': ')',
  };

  // Operators people write for the six the language has.
  var NEAR_OPERATORS = {
    less_than: 'less_then', lessthan: 'less_then', less: 'less_then', lt: 'less_then',
    greater_then: 'greater_than', greater: 'greater_than', gt: 'greater_than',
    equal: 'is', equals: 'is', eq: 'is', not: 'is_not', isnot: 'is_not', not_equal: 'is_not',
    ne: 'is_not', greater_or_equal: 'greater_equal', ge: 'greater_equal',
    less_or_equal: 'less_equal', le: 'less_equal', less_then_equal: 'less_equal',
    '<': 'less_then', '>': 'greater_than', '=': 'is', '==': 'is', '!=': 'is_not',
    '>=': 'greater_equal', '<=': 'less_equal',
  };

  // A hint is a list of parts: plain text, or {code: text} for text shown as code. Text from the
  // script stays text: the page puts every part in as a text node.
  // The six comparisons of `if`.
  var OPERATOR_NAMES = ['is', 'is_not', 'greater_than', 'less_then', 'greater_equal', 'less_equal'];

  // A table's own entry only: a script's word such as `constructor` is no entry.
  function entry(table, key) {
    return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
  }

  function code(text) {
    return {code: String(text)};
  }

  // message: the report's first line; lineText: the script line the error stands on;
  // column: where on it (from 1). Returns [{zh, en}] (each a list of parts), most likely cause
  // first.
  function hintsFor(message, lineText, column) {
    var hints = [];
    lineText = lineText || '';
    if (message.indexOf(UNKNOWN) === 0) {
      var c = message.charAt(UNKNOWN.length);
      var before = lineText.charAt(column - 2);
      var after = lineText.charAt(column);
      var plain = entry(FULL_WIDTH, c);
      if (plain !== undefined) {
        var instead = plain === ' ' ? (c === '　' ? '普通空格' : '空格') : code(plain);
        var insteadEn = plain === ' ' ? 'a plain space' : code(plain);
        hints.push({
          zh: ['这是中文输入法打出的全角字符 ', code(c), '。全角字符只能写在字符串（双引号）里，' +
               '在其他地方请换成', instead, '：切换到英文输入再输入。'],
          en: ['This is the full-width character ', code(c), ' that a Chinese input method types. ' +
               'Full-width characters may stand only inside a string (double quotes); elsewhere ' +
               'write ', insteadEn, ' instead, typed in English input mode.'],
        });
      } else if (c === '"') {
        hints.push({
          zh: ['这个双引号后面再也没有双引号了：字符串缺少结束的引号 ', code('"'), '。'],
          en: ['No double quote follows this one: the string lacks its closing quote ', code('"'),
               '.'],
        });
      } else if (/[\u4e00-\u9fff]/.test(c)) {
        hints.push({
          zh: ['汉字只能写在字符串（双引号）里。如果这里本来在字符串中，请检查前面是否漏了一个引号。'],
          en: ['Chinese characters may stand only inside a string (double quotes). If this was ' +
               'meant to be inside one, look for a missing quote before it.'],
        });
      } else if (c === '-' && /[0-9.]/.test(after) && !/[A-Za-z0-9_]/.test(before)) {
        hints.push({
          zh: ['数字不能带符号。负数常量要写成字符串：', code('set c "-20"'), '。'],
          en: ['Numbers have no sign in a script. Write a negative constant as a string: ',
               code('set c "-20"'), '.'],
        });
      } else if ('+-*/()=<>%'.indexOf(c) >= 0) {
        hints.push({
          zh: ['参数是单个的记号（变量名、数或字符串），不是表达式。先用 ', code('add'), '、',
               code('minus'), '、', code('mul'), ' 等命令算出结果，例如 ', code('add j i 1'),
               '，再用变量 ', code('j'), '。'],
          en: ['Arguments are single tokens (a name, a number or a string), not expressions. ' +
               'Compute first with ', code('add'), ', ', code('minus'), ', ', code('mul'),
               ' and the like, e.g. ', code('add j i 1'), ', then use the variable ', code('j'),
               '.'],
        });
      }
    } else if (message.indexOf(OPERATORS) === 0) {
      var words = lineText.trim().split(/[ \t]+/);
      var op = words[2] === undefined ? '' : words[2].replace(/^"|"$/g, '');
      var right = entry(NEAR_OPERATORS, op) || entry(NEAR_OPERATORS, op.toLowerCase());
      if (right) {
        hints.push({
          zh: ['比较操作 ', code(op), ' 不存在，应写作 ', code(right), '。注意：“小于”的拼写是 ',
               code('less_then'), '（不是 less_than）。'],
          en: ['There is no comparison ', code(op), '; write ', code(right), '. Note that ' +
               '“less than” is spelled ', code('less_then'), ' (not less_than).'],
        });
      } else if (op !== op.toLowerCase() && OPERATOR_NAMES.indexOf(op.toLowerCase()) >= 0) {
        hints.push({
          zh: ['比较操作要用小写字母书写：', code(op.toLowerCase()), '。'],
          en: ['Comparison operators are written in lower case: ', code(op.toLowerCase()), '.'],
        });
      }
    }
    return hints;
  }

  var api = {hintsFor: hintsFor};
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.LinescriptHints = api;
})(this);
