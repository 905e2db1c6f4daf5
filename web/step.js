// The step view of the playground (单步 / Step): the script run once, recorded (web/trace.js),
// then walked forwards and backwards. The line that just ran and the line that runs next are
// marked, jumps are drawn in the margin with how often each line ran, the variables show what
// the step changed, breakpoints stop Run to breakpoint and playback, the console shows the run as
// it stood at the step, and a `read` reached waits for a line typed in the console as in a
// plain run. It has a worker of its own; the page gives it its elements (LinescriptPage).
(function () {
  'use strict';

  var TEXTS = {
    zh: {
      step: '单步', start: '到开头', back: '后退', forward: '前进', end: '到结尾',
      toBreak: '运行到断点', play: '播放', pause: '暂停', speed: '速度', shareStep: '分享此步',
      close: '退出单步', counter: '第 {n} 步，共 {m} 步', counterMore: '第 {n} 步，已记录 {m} 步',
      timeline: '时间线', name: '变量', value: '值', kind: '类型', noVariables: '还没有变量。',
      legendRan: '刚运行的行', legendNext: '下一行', legendTaken: '跳转', legendNotTaken: '条件不成立，未跳转',
      legendBreak: '断点（点击行号，或在编辑器中按 F9）', recording: '正在记录运行…', waitingInput: '在控制台中输入一行，按回车，脚本才能继续。',
      truncated: '运行超过了 {m} 步，之后的步骤没有记录，运行已停止。', atStart: '还没有运行任何命令。下一行标有 ▶。',
      finishedRun: '运行结束。', perStep: '步/秒', breakpointOn: '第 {line} 行：断点',
      linkNoInput: '链接装不下运行时输入的内容：到了 read 时请再输入一次。',
      runs: '{count}×', runsTitle: '第 {line} 行运行了 {count} 次', ranLabel: '刚运行', nextLabel: '下一行',
      kinds: ['整数', '小数', '文本'], changedFrom: '原来是', notSet: '（不存在）',
      stepView: '单步运行', variables: '这一步之后的变量',
    },
    en: {
      step: 'Step', start: 'To start', back: 'Back', forward: 'Forward', end: 'To end',
      toBreak: 'Run to breakpoint', play: 'Play', pause: 'Pause', speed: 'Speed', shareStep: 'Share this step',
      close: 'Leave step mode', counter: 'step {n} of {m}', counterMore: 'step {n} of {m} recorded so far',
      timeline: 'Timeline', name: 'Variable', value: 'Value', kind: 'Kind', noVariables: 'No variables yet.',
      legendRan: 'line that just ran', legendNext: 'line that runs next', legendTaken: 'jump taken',
      legendNotTaken: 'condition false, no jump', legendBreak: 'breakpoint (click a line number, or F9 in the editor)',
      recording: 'Recording the run…', waitingInput: 'Type a line in the console and press Enter for the script to go on.',
      truncated: 'The run went past {m} steps; the steps after them were not recorded, and the run was stopped.',
      atStart: 'No command has run yet. The line that runs next is marked ▶.',
      finishedRun: 'The run has ended.', perStep: 'steps/s', breakpointOn: 'line {line}: breakpoint',
      linkNoInput: 'The link cannot hold the input typed during the run: type it again when read asks.',
      runs: '{count}×', runsTitle: 'line {line} ran {count} times', ranLabel: 'ran', nextLabel: 'next',
      kinds: ['whole number', 'number', 'text'], changedFrom: 'was', notSet: '(none)',
      stepView: 'Step through the run', variables: 'Variables after this step',
    },
  };
  var BOUND = 1000000; // steps recorded at most
  var LINK_LIMIT = 8000; // characters of a share link with the typed input in it
  var SPEEDS = [1, 2, 5, 10, 30];

  var page = window.LinescriptPage;
  var $ = function (id) { return document.getElementById(id); };
  var editor = page.editor, code = $('code'), gutter = $('gutter'), textBox = editor.parentNode;
  var output = $('output'), pane = $('pane'), inputLine = $('input-line'), input = $('input');

  function language() { return page.language() === 'en' ? 'en' : 'zh'; }
  function text(key, args) {
    var t = TEXTS[language()][key];
    for (var name in args || {}) t = t.split('{' + name + '}').join(args[name]);
    return t;
  }
  function element(tag, className, content) {
    var e = document.createElement(tag);
    if (className) e.className = className;
    if (content !== undefined) e.textContent = content;
    return e;
  }

  // --- The view's elements -----------------------------------------------------------------
  var stepButton = element('button');
  stepButton.id = 'step';
  stepButton.type = 'button';
  $('run').after(stepButton);

  var view = element('section', 'step-view');
  view.id = 'step-view';
  view.hidden = true;
  var controls = element('div', 'step-controls');
  controls.setAttribute('role', 'toolbar');
  var buttons = {};
  [['start', '|◀', 'Home'], ['back', '◀', '←'], ['forward', '▶', '→'], ['end', '▶|', 'End'],
   ['toBreak', '▶●', 'F8'], ['play', '▷', 'P'], ['shareStep', '↗', ''], ['close', '✕', 'Esc']]
      .forEach(function (b) {
        var button = element('button');
        button.type = 'button';
        button.id = 'step-' + b[0];
        button.dataset.glyph = b[1];
        button.dataset.key = b[2];
        buttons[b[0]] = button;
        controls.appendChild(button);
      });
  var speedLabel = element('label', 'step-speed');
  var speedText = element('span');
  var speed = element('select');
  speed.id = 'step-speed';
  SPEEDS.forEach(function (s) {
    var option = element('option', '', String(s));
    option.value = String(s);
    speed.appendChild(option);
  });
  speed.value = '2';
  speedLabel.append(speedText, ' ', speed);
  controls.insertBefore(speedLabel, buttons.shareStep);
  var slider = element('input');
  slider.type = 'range';
  slider.id = 'step-slider';
  slider.min = '0';
  slider.value = '0';
  var counter = element('p', 'step-counter');
  counter.id = 'step-counter';
  counter.setAttribute('aria-live', 'polite');
  var explain = element('p', 'step-explain');
  explain.id = 'step-explain';
  explain.setAttribute('aria-live', 'polite');
  var note = element('p', 'step-note');
  note.id = 'step-note';
  var legend = element('p', 'step-legend');
  var table = element('table', 'step-vars');
  table.id = 'step-vars';
  var caption = element('caption', 'step-caption');
  table.appendChild(caption);
  var head = element('tr');
  var body = element('tbody');
  var thead = element('thead');
  thead.appendChild(head);
  table.append(thead, body);
  var link = element('input', 'step-link');
  link.readOnly = true;
  link.hidden = true;
  view.append(controls, slider, counter, explain, note, legend, table, link);
  page.panels.appendChild(view);

  // The margin between the line numbers and the text: breakpoints, counts and jump arrows; and
  // the two line marks over the text.
  var margin = element('div', 'step-margin');
  margin.hidden = true;
  var marginRows = element('div', 'step-rows');
  var svgNs = 'http://www.w3.org/2000/svg';
  var arrows = document.createElementNS(svgNs, 'svg');
  arrows.setAttribute('class', 'step-arrows');
  arrows.setAttribute('aria-hidden', 'true');
  arrows.innerHTML = '<defs><marker id="step-head" viewBox="0 0 8 8" refX="7" refY="4" ' +
      'markerWidth="7" markerHeight="7" orient="auto"><path d="M0,0 L8,4 L0,8 z" ' +
      'fill="currentColor"/></marker></defs>';
  margin.append(arrows, marginRows);
  code.insertBefore(margin, textBox);
  var ranMark = element('div', 'step-mark step-ran');
  var nextMark = element('div', 'step-mark step-next');
  ranMark.hidden = nextMark.hidden = true;
  textBox.append(ranMark, nextMark);

  // --- State -------------------------------------------------------------------------------
  var worker = null, trace = null, allOutput = '', report = null, active = false;
  var at = 0, waiting = false, done = false, script = '';
  var breakpoints = {}; // line -> true
  var typed = []; // lines typed during the recording (null: the end of input)
  var fromLink = null; // {step, input: [lines] | null, noInput}
  var playing = null;

  function start() {
    if (!$('stop').disabled) $('stop').click();
    page.clearMark();
    active = true;
    script = editor.value;
    trace = new Trace(script);
    allOutput = '';
    report = null;
    at = 0;
    waiting = done = false;
    typed = [];
    link.hidden = true;
    editor.readOnly = true;
    view.hidden = margin.hidden = false;
    document.body.dataset.step = 'recording';
    if (worker) worker.terminate();
    worker = new Worker('worker.js');
    worker.onmessage = onMessage;
    worker.postMessage({type: 'run', text: script, record: BOUND});
    buildRows();
    render();
    buttons.forward.focus();
  }

  function close() {
    if (!active) return;
    pause();
    active = false;
    if (worker) worker.terminate();
    worker = null;
    editor.readOnly = false;
    view.hidden = margin.hidden = ranMark.hidden = nextMark.hidden = true;
    inputLine.hidden = true;
    delete document.body.dataset.step;
    markGutter();
    editor.focus();
  }

  function onMessage(event) {
    var m = event.data;
    if (m.type === 'trace') {
      trace.add(m.piece);
      if (m.piece.truncated && !m.piece.done && worker) {
        // Past the bound nothing more can be shown: the run is stopped.
        worker.terminate();
        worker = null;
        finish();
      }
      if (m.piece.done) finish();
      if (fromLink && (trace.length >= fromLink.step || done)) {
        at = Math.min(fromLink.step, trace.length);
        fromLink = null;
      }
    } else if (m.type === 'output') {
      allOutput += m.text;
    } else if (m.type === 'waiting') {
      waiting = true;
      if (fromLink && fromLink.input && fromLink.input.length) {
        giveLine(fromLink.input.shift());
        return;
      }
      if (fromLink) { // the link's step lies beyond the input it holds
        at = trace.length;
        fromLink = null;
      }
      if (at === trace.length) pause();
    } else if (m.type === 'report') {
      report = {message: m.message, report: m.report, line: m.line, column: m.column};
      trace.report = report;
    } else if (m.type === 'done') {
      finish();
    }
    render();
  }

  function finish() {
    done = true;
    waiting = false;
    document.body.dataset.step = 'ready';
  }

  function giveLine(line) {
    waiting = false;
    typed.push(line);
    if (worker) worker.postMessage(line === null ? {type: 'eof'} : {type: 'input', line: line});
  }

  // --- Moving ------------------------------------------------------------------------------
  function go(n) {
    at = Math.max(0, Math.min(trace.length, n));
    link.hidden = true;
    render();
  }

  function forward() {
    if (at < trace.length) go(at + 1);
    else if (waiting) input.focus();
  }

  function lineOf(index) {
    return index >= 0 && trace.commands[index] ? trace.commands[index].line : 0;
  }

  // To the first step after this one whose next line has a breakpoint; else to the end.
  function toBreakpoint() {
    for (var n = at + 1; n < trace.length; ++n)
      if (breakpoints[lineOf(trace.command(n))]) return go(n);
    go(trace.length);
  }

  function play() {
    if (playing) return pause();
    playing = setInterval(function () {
      if (at >= trace.length) return pause();
      go(at + 1);
      if (at < trace.length && breakpoints[lineOf(trace.command(at))]) pause();
    }, 1000 / Number(speed.value));
    render();
  }

  function pause() {
    if (!playing) return;
    clearInterval(playing);
    playing = null;
    render();
  }

  // --- Drawing -----------------------------------------------------------------------------
  var lineHeight = page.lineHeight, topOf = page.lineTop;
  function lineCount() { return editor.value.split(/\r\n|\r|\n/).length; }

  function buildRows() {
    marginRows.textContent = '';
    marginRows.style.paddingTop = getComputedStyle(editor).paddingTop;
    var lines = lineCount(), height = lineHeight() + 'px';
    for (var line = 1; line <= lines; ++line) {
      var row = element('div', 'step-row');
      row.style.height = height;
      var dot = element('button', 'step-break');
      dot.type = 'button';
      dot.dataset.line = String(line);
      dot.tabIndex = -1;
      var count = element('span', 'step-count');
      row.append(dot, count);
      marginRows.appendChild(row);
    }
  }

  function toggleBreakpoint(line) {
    if (breakpoints[line]) delete breakpoints[line];
    else breakpoints[line] = true;
    render();
  }

  function placeMark(mark, line) {
    mark.hidden = !line;
    if (line) mark.style.top = topOf(line) + 'px';
  }

  function drawArrow(state) {
    Array.prototype.slice.call(arrows.querySelectorAll('path.jump')).forEach(function (p) { p.remove(); });
    if (state.ran < 0) return;
    var command = trace.commands[state.ran];
    if (!command || command.target < 0 || (command.name !== 'goto' && command.name !== 'if')) return;
    var from = command.line, to = trace.labelLine(state.ran);
    var h = lineHeight(), width = margin.clientWidth;
    var y1 = topOf(from) + h / 2, y2 = topOf(to) + h / 2;
    // Ends beside the margin's signs, bending further out the longer the jump.
    var end = width - 15, bend = end - Math.min(22, 8 + Math.abs(to - from) * 3);
    var path = document.createElementNS(svgNs, 'path');
    path.setAttribute('d', 'M' + end + ',' + y1 + ' C' + bend + ',' + y1 + ' ' + bend + ',' + y2 +
                      ' ' + end + ',' + y2);
    path.setAttribute('class', 'jump ' + (state.jumped ? 'taken' : 'not-taken'));
    path.setAttribute('marker-end', 'url(#step-head)');
    arrows.appendChild(path);
    arrows.dataset.jump = state.jumped ? 'taken' : 'not-taken';
    arrows.dataset.from = String(from);
    arrows.dataset.to = String(to);
  }

  function drawConsole(state) {
    output.textContent = '';
    trace.transcript(at, allOutput).forEach(function (part) {
      output.appendChild(element('span', part[1] ? 'echo' : '', part[0]));
    });
    if (state.failed && report) output.appendChild(element('span', 'report', report.report));
    var asks = waiting && at === trace.length;
    inputLine.hidden = !asks;
    pane.scrollTop = pane.scrollHeight;
  }

  function drawTable(state) {
    head.textContent = '';
    ['name', 'value', 'kind'].forEach(function (k) { head.appendChild(element('th', '', text(k))); });
    body.textContent = '';
    if (!state.variables.length) {
      var empty = element('td', 'step-empty', text('noVariables'));
      empty.colSpan = 3;
      body.appendChild(element('tr')).appendChild(empty);
    }
    state.variables.forEach(function (v) {
      var row = element('tr', v.changed ? 'changed' : '');
      row.appendChild(element('td', 'name', v.name));
      var value = element('td', 'value');
      if (v.changed) {
        var old = element('del', 'old', v.before === null ? text('notSet') : v.before);
        old.title = text('changedFrom');
        value.append(old, ' ');
      }
      value.appendChild(element('span', 'now', v.value));
      row.appendChild(value);
      row.appendChild(element('td', 'kind', text('kinds')[v.kind]));
      body.appendChild(row);
    });
  }

  function drawMargin(state, ranLine, nextLine) {
    var counts = {};
    trace.commands.forEach(function (c, k) { counts[c.line] = (counts[c.line] || 0) + state.counts[k]; });
    if (marginRows.childNodes.length !== lineCount()) buildRows();
    Array.prototype.forEach.call(marginRows.childNodes, function (row, k) {
      var line = k + 1;
      var dot = row.firstChild;
      dot.classList.toggle('on', !!breakpoints[line]);
      dot.setAttribute('aria-pressed', String(!!breakpoints[line]));
      dot.setAttribute('aria-label', text('breakpointOn', {line: line}));
      row.lastChild.textContent = counts[line] ? text('runs', {count: counts[line]}) : '';
      row.lastChild.title = counts[line] ? text('runsTitle', {line: line, count: counts[line]}) : '';
      row.classList.toggle('ran', line === ranLine);
      row.classList.toggle('next', line === nextLine);
    });
    marginRows.style.transform = 'translateY(' + (-editor.scrollTop) + 'px)';
    markGutter();
  }

  // Breakpoints show on the line numbers too, while the view is open.
  function markGutter() {
    Array.prototype.slice.call(gutter.querySelectorAll('.step-bp')).forEach(function (span) {
      span.replaceWith(span.textContent);
    });
    if (!active) return;
    var lines = gutter.textContent.split('\n');
    if (lines.some(function (l, k) { return breakpoints[k + 1]; }))
      gutter.innerHTML = lines.map(function (l, k) {
        return breakpoints[k + 1] ? '<span class="step-bp">' + l + '</span>' : l;
      }).join('\n');
  }

  // The line of the editor's caret.
  function caretLine() {
    return editor.value.slice(0, editor.selectionStart).split(/\r\n|\r|\n/).length;
  }

  function buttonText(button, key) {
    var glyph = element('span', 'glyph', button.dataset.glyph);
    glyph.setAttribute('aria-hidden', 'true');
    button.textContent = '';
    button.append(glyph, ' ' + text(key));
    if (button.dataset.key) {
      button.append(' ', element('kbd', '', button.dataset.key));
      button.setAttribute('aria-keyshortcuts', button.dataset.key.replace('←', 'ArrowLeft')
                              .replace('→', 'ArrowRight').replace('Esc', 'Escape'));
    }
  }

  function render() {
    stepButton.textContent = '';
    stepButton.append(text('step') + ' ', element('kbd', '', 'F10'));
    stepButton.setAttribute('aria-keyshortcuts', 'F10');
    view.setAttribute('aria-label', text('stepView'));
    Object.keys(buttons).forEach(function (k) { buttonText(buttons[k], k === 'play' && playing ? 'pause' : k); });
    speedText.textContent = text('speed') + ' (' + text('perStep') + ')';
    slider.setAttribute('aria-label', text('timeline'));
    caption.textContent = text('variables');
    legend.innerHTML = '';
    [['ran', 'legendRan'], ['next', 'legendNext'], ['taken', 'legendTaken'],
     ['not-taken', 'legendNotTaken'], ['break', 'legendBreak']].forEach(function (l) {
      legend.appendChild(element('span', 'legend-' + l[0], text(l[1])));
    });
    if (!active || !trace) return;
    var state = trace.state(at);
    slider.max = String(trace.length);
    slider.value = String(at);
    counter.textContent = text(done ? 'counter' : 'counterMore', {n: at, m: trace.length});
    explain.textContent = at === 0 ? text('atStart') : trace.explain(at, language(), allOutput);
    explain.classList.toggle('problem', state.failed);
    var notes = [];
    if (!done && !waiting) notes.push(text('recording'));
    if (waiting && at === trace.length) notes.push(text('waitingInput'));
    if (trace.truncated) notes.push(text('truncated', {m: trace.length}));
    if (view.dataset.linkNoInput) notes.push(text('linkNoInput'));
    if (done && at === trace.length && !trace.truncated && !state.failed) notes.push(text('finishedRun'));
    note.textContent = notes.join(' ');
    buttons.start.disabled = buttons.back.disabled = at === 0;
    buttons.forward.disabled = at >= trace.length && !waiting;
    buttons.end.disabled = buttons.toBreak.disabled = at >= trace.length;
    var ranLine = lineOf(state.ran), nextLine = lineOf(state.next);
    placeMark(ranMark, ranLine);
    placeMark(nextMark, nextLine);
    ranMark.classList.toggle('failed', state.failed);
    ranMark.dataset.label = text('ranLabel');
    nextMark.dataset.label = text('nextLabel');
    ranMark.dataset.line = String(ranLine);
    nextMark.dataset.line = String(nextLine);
    document.body.dataset.stepAt = String(at);
    drawArrow(state);
    drawTable(state);
    drawMargin(state, ranLine, nextLine);
    drawConsole(state);
  }

  // What moves when the editor scrolls: the two marks, the jump's arrow and the margin; the rest of
  // the view stays as the step drew it.
  function place() {
    if (!active || !trace) return;
    var state = trace.state(at);
    placeMark(ranMark, lineOf(state.ran));
    placeMark(nextMark, lineOf(state.next));
    drawArrow(state);
    marginRows.style.transform = 'translateY(' + (-editor.scrollTop) + 'px)';
  }

  // --- Share links to a step ---------------------------------------------------------------
  function shareStep() {
    var address = '#code=' + page.toBase64Url(script) + '&step=' + at;
    var lines = typed.slice();
    if (lines.length) {
      var withInput = address + '&input=' + page.toBase64Url(JSON.stringify(lines));
      address = withInput.length <= LINK_LIMIT ? withInput : address + '&input=-';
      if (/&input=-$/.test(address)) view.dataset.linkNoInput = '1';
    }
    history.replaceState(null, '', address);
    link.value = location.href;
    link.hidden = false;
    link.select();
    if (navigator.clipboard && window.isSecureContext) navigator.clipboard.writeText(location.href).catch(function () {});
  }

  function readLink() {
    var m = /^#code=[A-Za-z0-9_-]*&step=(\d+)(?:&input=([A-Za-z0-9_-]+))?$/.exec(location.hash);
    if (!m) return null;
    var found = {step: Number(m[1]), input: null, noInput: false};
    if (m[2] === '-') found.noInput = true;
    else if (m[2]) {
      try { found.input = JSON.parse(page.fromBase64Url(m[2])); } catch (e) { found.noInput = true; }
    }
    return found;
  }

  // --- Wiring ------------------------------------------------------------------------------
  stepButton.addEventListener('click', function () { if (active) forward(); else start(); });
  buttons.start.addEventListener('click', function () { go(0); });
  buttons.back.addEventListener('click', function () { go(at - 1); });
  buttons.forward.addEventListener('click', forward);
  buttons.end.addEventListener('click', function () { go(trace.length); });
  buttons.toBreak.addEventListener('click', toBreakpoint);
  buttons.play.addEventListener('click', play);
  buttons.shareStep.addEventListener('click', shareStep);
  buttons.close.addEventListener('click', close);
  slider.addEventListener('input', function () { go(Number(slider.value)); });
  speed.addEventListener('change', function () { if (playing) { pause(); play(); } });
  marginRows.addEventListener('click', function (e) {
    var line = e.target.dataset && e.target.dataset.line;
    if (line) toggleBreakpoint(Number(line));
  });
  gutter.addEventListener('click', function (e) {
    if (!active) return;
    var line = Math.floor((e.clientY - gutter.getBoundingClientRect().top -
                           (parseFloat(getComputedStyle(gutter).paddingTop) || 0) +
                           gutter.scrollTop) / lineHeight()) + 1;
    if (line >= 1 && line <= lineCount()) toggleBreakpoint(line);
  });
  editor.addEventListener('scroll', place);
  window.addEventListener('resize', function () { if (active) render(); });
  // Another script in the editor, or a plain run, ends the view.
  ['run', 'examples', 'open'].forEach(function (id) {
    $(id).addEventListener(id === 'run' ? 'click' : 'change', close, true);
  });
  window.addEventListener('hashchange', function () { if (!readLink()) close(); });
  $('language').addEventListener('click', function () { render(); });
  input.addEventListener('keydown', function (e) {
    if (!active || !waiting) return;
    if (e.key === 'Enter') {
      e.preventDefault();
      e.stopImmediatePropagation();
      var line = input.value + '\n';
      input.value = '';
      giveLine(line);
      render();
    } else if ((e.key === 'd' || e.key === 'z') && e.ctrlKey) {
      e.preventDefault();
      e.stopImmediatePropagation();
      giveLine(null);
      render();
    }
  }, true);
  $('eof').addEventListener('click', function (e) {
    if (!active || !waiting) return;
    e.stopImmediatePropagation();
    giveLine(null);
    render();
  }, true);
  // Keys: F10 steps (and opens the view), F8 runs to a breakpoint, F9 sets or clears one on the
  // caret's line; outside text fields the arrows, Home, End, P and Esc.
  document.addEventListener('keydown', function (e) {
    if (e.key === 'F10') {
      e.preventDefault();
      return active ? forward() : start();
    }
    if (!active) return;
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) return close();
    var field = e.target === editor || e.target === input || e.target === link ||
                e.target.tagName === 'SELECT' || e.target === slider;
    if (e.key === 'F8') {
      e.preventDefault();
      return toBreakpoint();
    }
    if (e.key === 'F9') {
      e.preventDefault();
      return toggleBreakpoint(caretLine());
    }
    if (field || e.ctrlKey || e.altKey || e.metaKey) {
      if (e.key === 'Escape' && e.target !== editor) close();
      return;
    }
    var action = {ArrowRight: forward, ArrowLeft: function () { go(at - 1); },
                  Home: function () { go(0); }, End: function () { go(trace.length); },
                  p: play, P: play, Escape: close}[e.key];
    if (action) {
      e.preventDefault();
      action();
    }
  });

  fromLink = readLink();
  if (fromLink) {
    if (fromLink.noInput) view.dataset.linkNoInput = '1';
    start();
  }
  render();
})();
