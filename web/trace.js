// Trace: the record of one run, as the module's Recorder sends it (Module.onTrace), and its
// replay: the exact state after any number of steps (variables, output, input taken, position),
// the count of each line's runs, and a one-line account of each step. Step 0 is the state before
// the first command; step n, the state after n commands. Used by the page and, under node, by
// the tests.
'use strict';
(function (root) {
  var NONE = 0xFFFFFFFF;
  var JUMPED = 1, FAILED = 2;
  var CHECKPOINT = 4096; // steps between two saved states
  var IDENTIFIER = 3;
  var KINDS = {zh: ['整数', '小数', '文本'], en: ['whole number', 'number', 'text']};

  function Trace(text) {
    this.text = text || ''; // the script, for the lines of labels
    this.commands = [];
    this.steps = new Uint32Array(1024 * 5);
    this.length = 0; // steps recorded
    this.changes = new Uint32Array(1024 * 3);
    this.changeCount = 0;
    this.values = []; // [text, kind]
    this.names = [];  // by variable id, in order of first change
    this.inputs = []; // [output before it, value id of its text]
    this.waitingAt = -1; // the command that waits for input at the end of the trace
    this.truncated = false;
    this.done = false;
    this.report = null; // set by the page after an error
    this.at = 0;
    this.current = []; // value id of each variable at step `at`, NONE when it does not exist
    this.counts = [];  // runs of each command in steps before `at`
    this.saved = [];   // [current, counts] at every CHECKPOINT steps
  }

  function grown(array, needed) {
    if (needed <= array.length) return array;
    var bigger = new Uint32Array(Math.max(needed, array.length * 2));
    bigger.set(array);
    return bigger;
  }

  // Adds a piece sent by the module.
  Trace.prototype.add = function (piece) {
    if (piece.commands) {
      this.commands = piece.commands;
      this.counts = piece.commands.map(function () { return 0; });
      return;
    }
    var stepCount = piece.steps.length / 5;
    this.steps = grown(this.steps, (this.length + stepCount) * 5);
    this.steps.set(piece.steps, this.length * 5);
    this.length += stepCount;
    this.changes = grown(this.changes, this.changeCount * 3 + piece.changes.length);
    this.changes.set(piece.changes, this.changeCount * 3);
    this.changeCount += piece.changes.length / 3;
    // One at a time: a piece may hold a million values, more than a call's arguments can.
    var k;
    for (k = 0; k < piece.values.length; ++k) this.values.push(piece.values[k]);
    for (k = 0; k < piece.names.length; ++k) {
      this.names.push(piece.names[k]);
      this.current.push(NONE);
    }
    for (k = 0; k < piece.inputs.length; ++k) this.inputs.push(piece.inputs[k]);
    this.waitingAt = piece.waitingAt;
    this.truncated = piece.truncated;
    this.done = piece.done;
  };

  Trace.prototype.command = function (step) { return this.steps[step * 5]; };
  Trace.prototype.flags = function (step) { return this.steps[step * 5 + 4]; };
  function changesOf(trace, step) {
    return [step ? trace.steps[(step - 1) * 5 + 1] : 0, trace.steps[step * 5 + 1]];
  }

  // Moves the replay to step n (0 to length), from the nearer of the saved states and the
  // current one.
  Trace.prototype.seek = function (n) {
    n = Math.max(0, Math.min(this.length, n | 0));
    var base = Math.floor(n / CHECKPOINT);
    if (Math.abs(n - this.at) > n - base * CHECKPOINT && this.saved[base]) {
      this.current = this.saved[base][0].slice();
      while (this.current.length < this.names.length) this.current.push(NONE);
      this.counts = this.saved[base][1].slice();
      this.at = base * CHECKPOINT;
    }
    while (this.at < n) {
      if (this.at % CHECKPOINT === 0 && !this.saved[this.at / CHECKPOINT])
        this.saved[this.at / CHECKPOINT] = [this.current.slice(), this.counts.slice()];
      var range = changesOf(this, this.at);
      for (var c = range[0]; c < range[1]; ++c)
        this.current[this.changes[c * 3]] = this.changes[c * 3 + 2];
      ++this.counts[this.command(this.at)];
      ++this.at;
    }
    while (this.at > n) {
      --this.at;
      var back = changesOf(this, this.at);
      for (var b = back[1] - 1; b >= back[0]; --b)
        this.current[this.changes[b * 3]] = this.changes[b * 3 + 1];
      --this.counts[this.command(this.at)];
    }
    return this;
  };

  // The state after n steps: the variables that exist, in order of first appearance, with the
  // ones the last step changed and their values before it; the output's length and the input
  // lines taken; the command that ran last and the one that runs next (-1: none); the runs of
  // each command so far.
  Trace.prototype.state = function (n) {
    this.seek(n);
    n = this.at;
    var changed = {};
    if (n > 0) {
      var range = changesOf(this, n - 1);
      for (var c = range[0]; c < range[1]; ++c)
        changed[this.changes[c * 3]] = this.changes[c * 3 + 1];
    }
    var variables = [];
    for (var id = 0; id < this.names.length; ++id) {
      var before = changed.hasOwnProperty(id) ? changed[id] : undefined;
      if (this.current[id] === NONE) continue;
      var value = this.values[this.current[id]];
      variables.push({name: this.names[id], value: value[0], kind: value[1],
                      changed: before !== undefined,
                      before: before === undefined || before === NONE ? null
                                                                      : this.values[before][0]});
    }
    var last = n > 0 ? (n - 1) * 5 : -1;
    var next = n < this.length ? this.command(n) : this.waitingAt;
    return {
      step: n,
      total: this.length,
      variables: variables,
      outputLength: last < 0 ? 0 : this.steps[last + 2],
      inputLines: last < 0 ? 0 : this.steps[last + 3],
      ran: last < 0 ? -1 : this.steps[last],
      next: n === this.length && this.failed() ? -1 : next,
      jumped: last >= 0 && (this.steps[last + 4] & JUMPED) !== 0,
      failed: n === this.length && this.failed(),
      counts: this.counts.slice(),
    };
  };

  Trace.prototype.failed = function () {
    return this.length > 0 && (this.flags(this.length - 1) & FAILED) !== 0;
  };

  // The console as it stood after n steps: the output then written, with the input lines
  // taken by then placed where they were typed. Parts are [text, isInput].
  Trace.prototype.transcript = function (n, output) {
    var state = this.state(n);
    var parts = [], at = 0;
    for (var k = 0; k < state.inputLines && k < this.inputs.length; ++k) {
      var where = Math.min(this.inputs[k][0], state.outputLength);
      if (where > at) parts.push([output.slice(at, where), false]);
      at = Math.max(at, where);
      parts.push([this.values[this.inputs[k][1]][0], true]);
    }
    if (state.outputLength > at) parts.push([output.slice(at, state.outputLength), false]);
    return parts;
  };

  // The input lines taken in the first n steps (each with its line end).
  Trace.prototype.inputLines = function (n) {
    var taken = this.state(n).inputLines;
    var lines = [];
    for (var k = 0; k < taken && k < this.inputs.length; ++k)
      lines.push(this.values[this.inputs[k][1]][0]);
    return lines;
  };

  // The line of the label that command `index` jumps to: the label line before the target
  // command (after the command before it), else the target command's own line.
  Trace.prototype.labelLine = function (index) {
    var command = this.commands[index];
    if (!command || command.target < 0) return 0;
    var name = command.args[command.args.length - 1][1];
    var lines = this.text.split(/\r\n|\r|\n/);
    var target = this.commands[command.target];
    var from = command.target > 0 ? this.commands[command.target - 1].line : 0;
    var to = target ? target.line : lines.length;
    var label = new RegExp('^[\\s\\u3000]*' + name + '[\\s\\u3000]*:');
    for (var line = to; line > from; --line)
      if (label.test(lines[line - 1] || '')) return line;
    return target ? target.line : lines.length;
  };

  Trace.prototype.kindName = function (kind, lang) { return KINDS[lang][kind]; };

  var WORDS = {
    zh: {
      is: '等于', is_not: '不等于', greater_than: '大于', less_then: '小于',
      greater_equal: '大于等于', less_equal: '小于等于',
      value: function (name, value) { return name + '（' + value + '）'; },
      compare: function (a, op, b) { return a + (/）$/.test(a) ? '' : ' ') + op + ' ' + b; },
      jump: function (label, line) { return '跳到 ' + label + '（第 ' + line + ' 行）'; },
      taken: function (condition, jump) { return condition + '，条件成立，' + jump; },
      notTaken: function (condition) { return condition + '，条件不成立，继续下一行'; },
      nonZero: function (v) { return v + ' 不为 0'; },
      zero: function (v) { return v + ' 为 0'; },
      exit: 'exit：运行结束',
      prints: function (name, text) { return name + ' 输出 ' + text; },
      printsNothing: function (name) { return name + ' 不输出任何内容'; },
      reads: function (parts) { return 'read：' + parts.join('，'); },
      error: function (message) { return '出错：' + message; },
      other: function (name) { return '命令 ' + name; },
    },
    en: {
      is: 'equals', is_not: 'does not equal', greater_than: 'is greater than',
      less_then: 'is less than', greater_equal: 'is at least', less_equal: 'is at most',
      value: function (name, value) { return name + ' (' + value + ')'; },
      compare: function (a, op, b) { return a + ' ' + op + ' ' + b; },
      jump: function (label, line) { return 'jump to ' + label + ' (line ' + line + ')'; },
      taken: function (condition, jump) { return condition + ': ' + jump; },
      notTaken: function (condition) { return condition + ': false, go on to the next line'; },
      nonZero: function (v) { return v + ' is not 0'; },
      zero: function (v) { return v + ' is 0'; },
      exit: 'exit: the run ends',
      prints: function (name, text) { return name + ' prints ' + text; },
      printsNothing: function (name) { return name + ' prints nothing'; },
      reads: function (parts) { return 'read: ' + parts.join(', '); },
      error: function (message) { return 'error: ' + message; },
      other: function (name) { return 'command ' + name; },
    },
  };
  var SYMBOLS = {add: '+', minus: '-', mul: '×', div: '/', idiv: 'idiv', mod: 'mod'};

  function valueIn(state, name) {
    for (var k = 0; k < state.variables.length; ++k)
      if (state.variables[k].name === name) return state.variables[k].value;
    return undefined;
  }

  // One line about step n (counted from 1: the n-th command that ran), in `lang` ('zh', 'en'):
  // what the command did, from the states before and after it and the recorder's account of
  // its jump. `output` is the run's output, `report` the error's message after a failed run.
  Trace.prototype.explain = function (n, lang, output) {
    if (n < 1 || n > this.length) return '';
    var words = WORDS[lang] || WORDS.en;
    var index = this.command(n - 1);
    var command = this.commands[index];
    var jumped = (this.flags(n - 1) & JUMPED) !== 0;
    var before = this.state(n - 1);
    var after = this.state(n);
    if ((this.flags(n - 1) & FAILED) !== 0)
      return words.error(this.report ? this.report.message : '');
    var args = command.args;
    var operand = function (k) {
      var arg = args[k];
      if (!arg) return '';
      if (arg[0] !== IDENTIFIER) return arg[0] === 2 ? '"' + arg[1] + '"' : arg[1];
      var value = valueIn(before, arg[1]);
      return value === undefined ? arg[1] : words.value(arg[1], value);
    };
    var name = command.name;
    var self = this;
    var jumpText = function () { return words.jump(args[args.length - 1][1], self.labelLine(index)); };
    if (name === 'set') return args[0][1] + ' = ' + operand(1);
    if (SYMBOLS[name])
      return args[0][1] + ' = ' + operand(1) + ' ' + SYMBOLS[name] + ' ' + operand(2) + ' = ' +
             valueIn(after, args[0][1]);
    if (name === 'goto') return jumpText();
    if (name === 'if') {
      var condition = args.length === 3
          ? (jumped ? words.nonZero(operand(0)) : words.zero(operand(0)))
          : words.compare(operand(0), words[args[1][1]] || args[1][1], operand(2));
      return jumped ? words.taken(condition, jumpText()) : words.notTaken(condition);
    }
    if (name === 'exit') return words.exit;
    if (name === 'write' || name === 'writeln') {
      var printed = output.slice(before.outputLength, after.outputLength).replace(/\n$/, '');
      return printed ? words.prints(name, JSON.stringify(printed)) : words.printsNothing(name);
    }
    if (name === 'read')
      return words.reads(args.map(function (arg) {
        return arg[1] + ' = ' + JSON.stringify(valueIn(after, arg[1]) || '');
      }));
    return words.other(name);
  };

  if (typeof module !== 'undefined' && module.exports) module.exports = Trace;
  else root.Trace = Trace;
})(this);
