// Hints for learners, shown beside an error report (the report itself stays as the program
// prints it). Each rule looks at the message, at the line the error stands on and at the whole
// script, and names a common cause; the texts, in Chinese and in English, are the one table
// HINTS below. Used by the page, and by the tests under node.
(function (root) {
  'use strict';

  // --- The texts ---------------------------------------------------------------------------
  // Each text is a list of parts: plain text, or {code: text} for text shown as code. '{name}'
  // in either is replaced by the rule's value of that name. Text from the script stays text:
  // the page puts every part in as a text node.
  function c(t) { return {code: t}; }
  var HINTS = {
    fullWidth: {
      zh: ['这是中文输入法打出的{zhName} ', c('{char}'), '。全角字符只能写在字符串（双引号）里，在其他地方请切换到英文输入，换成{zhInstead}。'],
      en: ['This is the {enName} ', c('{char}'), ' that a Chinese input method types. Full-width characters may stand only ' +
           'inside a string (double quotes); elsewhere write {enInstead} instead, typed in English input mode.'],
    },
    openQuote: {
      zh: ['这个双引号后面再也没有双引号了：字符串缺少结束的引号 ', c('"'), '。'],
      en: ['No double quote follows this one: the string lacks its closing quote ', c('"'), '.'],
    },
    chinese: {
      zh: ['汉字只能写在字符串（双引号）里。如果这里本来在字符串中，请检查前面是否漏了一个引号。'],
      en: ['Chinese characters may stand only inside a string (double quotes). If this was meant to be inside one, ' +
           'look for a missing quote before it.'],
    },
    negative: {
      zh: ['数字不能带符号。负数常量要写成字符串：', c('set c "-20"'), '。'],
      en: ['Numbers have no sign in a script. Write a negative constant as a string: ', c('set c "-20"'), '.'],
    },
    expression: {
      zh: ['参数是单个的记号（变量名、数或字符串），不是表达式。先用 ', c('add'), '、', c('minus'), '、', c('mul'),
           ' 等命令算出结果，例如 ', c('add j i 1'), '，再用变量 ', c('j'), '。'],
      en: ['Arguments are single tokens (a name, a number or a string), not expressions. Compute first with ',
           c('add'), ', ', c('minus'), ', ', c('mul'), ' and the like, e.g. ', c('add j i 1'),
           ', then use the variable ', c('j'), '.'],
    },
    ifSymbol: {
      zh: [c('if'), ' 不用符号比较，要用比较词：', c('{symbol}'), ' 应写作 ', c('{word}'), '，例如 ',
           c('if i {word} 10 goto loop'), '。六个比较词是 is、is_not、greater_than、less_then、greater_equal、less_equal。'],
      en: [c('if'), ' compares with words, not symbols: instead of ', c('{symbol}'), ' write ', c('{word}'), ', e.g. ',
           c('if i {word} 10 goto loop'), '. The six words are is, is_not, greater_than, less_then, greater_equal, less_equal.'],
    },
    setEquals: {
      zh: [c('set'), ' 不用等号：变量名和值之间只用空格隔开，写成 ', c('set {name} {value}'), '。'],
      en: [c('set'), ' takes no equals sign: the name and the value are separated by a space alone, ',
           c('set {name} {value}'), '.'],
    },
    comment: {
      zh: ['这门语言没有注释：', c('{start}'), ' 和它后面的文字也被当作脚本来读。请删掉它们；说明文字可以用 ',
           c('writeln'), ' 打印出来，或写在脚本之外。'],
      en: ['The language has no comments: ', c('{start}'), ' and what follows it are read as script too. ' +
           'Delete them; an explanation can be printed with ', c('writeln'), ' or kept outside the script.'],
    },
    operator: {
      zh: ['比较操作 ', c('{op}'), ' 不存在，应写作 ', c('{right}'), '。注意：“小于”的拼写是 ', c('less_then'),
           '（不是 less_than）。'],
      en: ['There is no comparison ', c('{op}'), '; write ', c('{right}'), '. Note that “less than” is spelled ',
           c('less_then'), ' (not less_than).'],
    },
    operatorCase: {
      zh: ['比较操作要用小写字母书写：', c('{right}'), '。'],
      en: ['Comparison operators are written in lower case: ', c('{right}'), '.'],
    },
    labelColon: {
      zh: ['这一行本来是标号吗？标号后面要紧跟一个英文冒号：', c('{name}:'), '。没有冒号，', c('{name}'),
           ' 就被当成了命令。'],
      en: ['Is this line meant to be a label? A label is followed by an ASCII colon: ', c('{name}:'),
           '. Without the colon, ', c('{name}'), ' is taken for a command.'],
    },
    nearCommand: {
      zh: ['没有叫 ', c('{name}'), ' 的命令。是不是 ', c('{right}'), '？命令名区分大小写。'],
      en: ['There is no command ', c('{name}'), '. Did you mean ', c('{right}'), '? Command names are case-sensitive.'],
    },
    nearLabel: {
      zh: ['脚本里没有标号 ', c('{name}'), '。是不是 ', c('{right}'), '？'],
      en: ['The script has no label ', c('{name}'), '. Did you mean ', c('{right}'), '?'],
    },
    noLabel: {
      zh: ['脚本里没有标号 ', c('{name}'), '。标号单独写在一行，后面跟英文冒号：', c('{name}:'), '。'],
      en: ['The script has no label ', c('{name}'), '. A label stands on a line of its own, followed by an ASCII colon: ',
           c('{name}:'), '.'],
    },
    unquoted: {
      zh: ['脚本中没有任何地方给 ', c('{name}'), ' 赋值。如果这是要原样使用的文字，请放在双引号里：', c('"{name}"'),
           '；如果是变量，请先用 ', c('set'), ' 或 ', c('read'), ' 给它一个值。'],
      en: ['Nothing in the script gives ', c('{name}'), ' a value. If this is text to use as it is, put it in double quotes: ',
           c('"{name}"'), '; if it is a variable, give it a value first with ', c('set'), ' or ', c('read'), '.'],
    },
    fullWidthDigit: {
      zh: [c('{value}'), ' 里有全角数字（中文输入法打出的）。请切换到英文输入，输入 ', c('{plain}'), '。'],
      en: [c('{value}'), ' holds full-width digits, as a Chinese input method types them. Switch to English input and type ',
           c('{plain}'), '.'],
    },
    notNumber: {
      zh: ['这里要的是一个数，', c('{value}'), ' 不是数。如果它是 ', c('read'), ' 读进来的，请按提示输入数字。'],
      en: ['A number is needed here, and ', c('{value}'), ' is not one. If it came from ', c('read'),
           ', answer the prompt with a number.'],
    },
    notInteger: {
      zh: [c('idiv'), ' 和 ', c('mod'), ' 只接受整数，', c('{value}'), ' 带有小数部分。'],
      en: [c('idiv'), ' and ', c('mod'), ' take whole numbers only, and ', c('{value}'), ' has a fractional part.'],
    },
    emptyValue: {
      zh: ['这个值是空文本，不是数：输入已经结束，或者变量被设成了空字符串。'],
      en: ['This value is empty text, not a number: the input has ended, or the variable was set to an empty string.'],
    },
  };

  // --- The rules' tables ---------------------------------------------------------------------
  // Full-width characters a Chinese input method types: their names, and what to write instead.
  var FULL_WIDTH = {
    '：': ['全角冒号', '英文冒号 :', 'full-width colon', 'an ASCII colon :'],
    '　': ['全角空格', '普通空格', 'full-width space', 'a plain space'],
    '“': ['中文左引号', '英文双引号 "', 'Chinese opening quotation mark', 'an ASCII double quote "'],
    '”': ['中文右引号', '英文双引号 "', 'Chinese closing quotation mark', 'an ASCII double quote "'],
    '，': ['中文逗号', '空格（参数之间用空格隔开）', 'full-width comma', 'a space (arguments are separated by spaces)'],
    '；': ['中文分号', '空格', 'full-width semicolon', 'a space'],
    '（': ['全角左括号', '英文括号 (', 'full-width opening parenthesis', 'an ASCII parenthesis ('],
    '）': ['全角右括号', '英文括号 )', 'full-width closing parenthesis', 'an ASCII parenthesis )'],
  };

  // Operators people write for the six the language has, as words and as symbols.
  var NEAR_OPERATORS = {
    less_than: 'less_then', lessthan: 'less_then', less: 'less_then', lt: 'less_then',
    greater_then: 'greater_than', greater: 'greater_than', gt: 'greater_than',
    equal: 'is', equals: 'is', eq: 'is', not: 'is_not', isnot: 'is_not', not_equal: 'is_not',
    ne: 'is_not', greater_or_equal: 'greater_equal', ge: 'greater_equal',
    less_or_equal: 'less_equal', le: 'less_equal', less_then_equal: 'less_equal',
    '<': 'less_then', '>': 'greater_than', '=': 'is', '==': 'is', '!=': 'is_not', '<>': 'is_not',
    '>=': 'greater_equal', '<=': 'less_equal', '=<': 'less_equal', '=>': 'greater_equal',
  };

  // The six comparisons of `if`, and every command a script has.
  var OPERATOR_NAMES = ['is', 'is_not', 'greater_than', 'less_then', 'greater_equal', 'less_equal'];
  var COMMANDS = ['set', 'add', 'minus', 'mul', 'div', 'idiv', 'mod', 'if', 'goto', 'exit', 'write', 'writeln', 'read'];
  // Commands whose first argument is the variable they give a value to; `read` gives every one.
  var ASSIGNING = ['set', 'add', 'minus', 'mul', 'div', 'idiv', 'mod'];

  // Messages, as the program prints them: a fixed text before and after a name or value.
  var MESSAGES = [
    ['unknownChar', /^遇到不可识别字符：([\s\S])。$/],
    ['operators', /^if命令支持的比较操作有/],
    ['unknownCommand', /^命令([\s\S]*)不可识别。$/],
    ['noLabel', /^标号([\s\S]*)不存在。$/],
    ['noVariable', /^变量([\s\S]*)不存在。$/],
    ['notNumber', /^([\s\S]*)不是数值。$/],
    ['notInteger', /^([\s\S]*)不是整数。$/],
  ];

  // A table's own entry only: a script's word such as `constructor` is no entry.
  function entry(table, key) {
    return Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;
  }

  function distance(a, b) {
    var row = [];
    for (var j = 0; j <= b.length; ++j) row.push(j);
    for (var i = 1; i <= a.length; ++i) {
      var diagonal = row[0];
      row[0] = i;
      for (j = 1; j <= b.length; ++j) {
        var next = Math.min(row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] === b[j - 1] ? 0 : 1));
        diagonal = row[j];
        row[j] = next;
      }
    }
    return row[b.length];
  }

  // The nearest of `names` to `name` when it is near enough to be a slip (case aside first).
  function nearest(name, names) {
    var best = null, bestDistance = Infinity;
    names.forEach(function (n) {
      var d = n.toLowerCase() === name.toLowerCase() ? 0.5 : distance(name, n);
      if (d < bestDistance && n !== name) { best = n; bestDistance = d; }
    });
    return bestDistance <= Math.min(2, Math.max(1, name.length - 2)) ? best : null;
  }

  function words(line) {
    return line.trim().split(/[ \t]+/);
  }

  function scriptLines(script) {
    return script.split(/\r\n|\r|\n/);
  }

  function labelsOf(script) {
    var labels = [];
    scriptLines(script).forEach(function (l) {
      var m = /^[ \t]*([A-Za-z_][A-Za-z0-9_]*)[ \t]*:/.exec(l);
      if (m) labels.push(m[1]);
    });
    return labels;
  }

  function jumpsTo(script, name) {
    return scriptLines(script).some(function (l) {
      var w = words(l);
      var at = w.indexOf('goto');
      return at >= 0 && w[at + 1] === name && (at === 0 || w[0] === 'if');
    });
  }

  function assigned(script, name) {
    return scriptLines(script).some(function (l) {
      var w = words(l);
      if (w[0] === 'read') return w.indexOf(name, 1) > 0;
      return ASSIGNING.indexOf(w[0]) >= 0 && w[1] === name;
    });
  }

  // --- The rules: each returns [id, values] or nothing -------------------------------------
  function unknownChar(ch, line, column) {
    var before = line.charAt(column - 2), after = line.charAt(column);
    var w = words(line);
    var start = /^[ \t]*(#|\/\/|--|;|')/.exec(line);
    // A comment mark after a command: # anywhere, // (a single / may be a division's).
    var markAfter = ch === '/' && after === '/' ? '//' : ch === '#' ? '#' : null;
    if (start || markAfter) return ['comment', {start: start ? start[1] : markAfter}];
    var named = entry(FULL_WIDTH, ch);
    if (named !== undefined)
      return ['fullWidth', {char: ch, zhName: named[0], zhInstead: named[1], enName: named[2], enInstead: named[3]}];
    if (ch === '"') return ['openQuote', {}];
    if (/[\u4e00-\u9fff]/.test(ch)) return ['chinese', {}];
    if (w[0] === 'if' && '<>=!'.indexOf(ch) >= 0) {
      var symbol = /[<>=!]+/.exec(line.slice(column - 1))[0];
      var word = entry(NEAR_OPERATORS, symbol) || entry(NEAR_OPERATORS, ch) || 'is';
      return ['ifSymbol', {symbol: symbol, word: word}];
    }
    if (w[0] === 'set' && ch === '=') {
      var rest = line.slice(column).trim();
      return ['setEquals', {name: w[1] === '=' || w[1] === undefined ? 'x' : w[1].replace(/=.*/, ''),
                            value: rest === '' ? '0' : rest}];
    }
    if (ch === '-' && /[0-9.]/.test(after) && !/[A-Za-z0-9_]/.test(before)) return ['negative', {}];
    if ('+-*/()=<>%'.indexOf(ch) >= 0) return ['expression', {}];
  }

  function operators(unused, line) {
    var w = words(line);
    var op = w[2] === undefined ? '' : w[2].replace(/^"|"$/g, '');
    var right = entry(NEAR_OPERATORS, op) || entry(NEAR_OPERATORS, op.toLowerCase());
    if (right) return ['operator', {op: op, right: right}];
    if (op !== op.toLowerCase() && OPERATOR_NAMES.indexOf(op.toLowerCase()) >= 0)
      return ['operatorCase', {right: op.toLowerCase()}];
  }

  function unknownCommand(name, line, column, script) {
    if (words(line).length === 1 && jumpsTo(script, name)) return ['labelColon', {name: name}];
    var right = nearest(name, COMMANDS);
    if (right) return ['nearCommand', {name: name, right: right}];
  }

  function noLabel(name, line, column, script) {
    var bare = scriptLines(script).some(function (l) { return l.trim() === name; });
    if (bare) return ['labelColon', {name: name}];
    var right = nearest(name, labelsOf(script));
    if (right) return ['nearLabel', {name: name, right: right}];
    return ['noLabel', {name: name}];
  }

  function noVariable(name, line, column, script) {
    if (!assigned(script, name)) return ['unquoted', {name: name}];
  }

  function fullWidthDigits(value) {
    if (!/[０-９．]/.test(value)) return null;
    var plain = value.replace(/[０-９．]/g, function (d) { return String.fromCharCode(d.charCodeAt(0) - 0xfee0); });
    return ['fullWidthDigit', {value: value, plain: plain}];
  }

  function notNumber(value) {
    if (value === '') return ['emptyValue', {}];
    return fullWidthDigits(value) || ['notNumber', {value: value}];
  }

  function notInteger(value) {
    if (value === '') return ['emptyValue', {}];
    if (/^[ \t]*[0-9]*\.[0-9]*[ \t]*$/.test(value) && /[0-9]/.test(value)) return ['notInteger', {value: value}];
    return fullWidthDigits(value) || ['notNumber', {value: value}];
  }

  var RULES = {
    unknownChar: unknownChar, operators: operators, unknownCommand: unknownCommand, noLabel: noLabel,
    noVariable: noVariable, notNumber: notNumber, notInteger: notInteger,
  };

  function fill(parts, values) {
    var put = function (t) {
      return t.replace(/\{(\w+)\}/g, function (all, name) { return name in values ? values[name] : all; });
    };
    return parts.map(function (p) { return typeof p === 'string' ? put(p) : {code: put(p.code)}; });
  }

  // message: the report's first line; lineText: the script line the error stands on;
  // column: where on it (from 1); script: the whole script (the line alone when not given).
  // Returns [{id, zh, en}] (each text a list of parts), most likely cause first.
  function hintsFor(message, lineText, column, script) {
    lineText = lineText || '';
    script = script === undefined ? lineText : script;
    for (var i = 0; i < MESSAGES.length; ++i) {
      var m = MESSAGES[i][1].exec(message);
      if (!m) continue;
      var found = RULES[MESSAGES[i][0]](m[1] === undefined ? '' : m[1], lineText, column, script);
      if (!found) return [];
      var texts = HINTS[found[0]];
      return [{id: found[0], zh: fill(texts.zh, found[1]), en: fill(texts.en, found[1])}];
    }
    return [];
  }

  var api = {hintsFor: hintsFor, HINTS: HINTS};
  if (typeof module !== 'undefined' && module.exports) module.exports = api;
  else root.LinescriptHints = api;
})(this);
