// The checker in the playground: after a short pause in typing, a worker of its own
// (check-worker.js) checks the editor's script with script::check, and the page marks each
// finding under its exact columns, a red wavy line for an error and a yellow one for a warning,
// with its message on hover and while the caret stands in it; the problems list under the
// editor shows each one with its line, and choosing one moves the cursor there. The hints for
// learners' common slips (hints.js) stand beside the finding they fit. Checking never stops a
// run: Run runs whatever the checker says.
(function () {
  'use strict';

  var TEXTS = {
    zh: {problems: '问题', count: '问题（{count}）', none: '没有发现问题。', line: '第 {line} 行：',
         more: '还有 {count} 个问题没有列出。', error: '错误', warning: '警告', hintTitle: '提示：',
         code: '{code} 的说明'},
    en: {problems: 'Problems', count: 'Problems ({count})', none: 'No problems found.', line: 'Line {line}: ',
         more: '{count} more not listed.', error: 'Error', warning: 'Warning', hintTitle: 'Hint:',
         code: 'About {code}'},
  };
  var PAUSE = 300; // ms without typing before the script is checked
  var LISTED = 200; // the problems list shows at most these; the marks cover all

  var page = window.LinescriptPage;
  var editor = page.editor;
  var holder = editor.parentNode;

  function text(key, args) {
    var t = TEXTS[page.language()][key];
    for (var name in args || {}) t = t.split('{' + name + '}').join(args[name]);
    return t;
  }

  // --- What the checker found ----------------------------------------------------------------
  var worker = new Worker('check-worker.js');
  var sentId = 0, sentText = null, timer = null;
  var findings = [], checkedText = null; // the findings, and the text they are for

  function schedule(delay) {
    clearTimeout(timer);
    document.body.dataset.check = 'pending';
    timer = setTimeout(send, delay);
  }

  function send() {
    sentText = editor.value;
    worker.postMessage({type: 'check', id: ++sentId, text: sentText});
  }

  worker.onmessage = function (event) {
    var m = event.data;
    if (m.type !== 'findings' || m.id !== sentId) return; // a newer text is on its way
    findings = m.findings;
    checkedText = sentText;
    panel.dataset.ms = m.ms.toFixed(1);
    render();
    document.body.dataset.check = editor.value === checkedText ? 'done' : 'pending';
  };

  // The findings hold while the editor holds the text they are for.
  function current() {
    return editor.value === checkedText ? findings : [];
  }

  // --- The marks: one line each over the textarea, only for the lines in view ----------------
  var layer = document.createElement('div');
  layer.className = 'check-layer';
  layer.setAttribute('aria-hidden', 'true');
  holder.insertBefore(layer, editor);
  var tip = document.createElement('div');
  tip.className = 'check-tip';
  tip.id = 'check-tip';
  tip.setAttribute('role', 'status');
  tip.setAttribute('aria-live', 'polite');
  tip.hidden = true;
  holder.appendChild(tip);
  editor.setAttribute('aria-describedby', (editor.getAttribute('aria-describedby') || '') + ' check-tip');

  var lineHeight = page.lineHeight;

  // Where each line of `value` starts, as offsets.
  function lineStarts(value) {
    var starts = [0], re = /\r\n|\r|\n/g, m;
    while ((m = re.exec(value))) starts.push(m.index + m[0].length);
    return starts;
  }

  var marks = []; // [span, finding] of the marks drawn

  function drawMarks() {
    layer.textContent = '';
    marks = [];
    var shown = current();
    if (!shown.length) return;
    var style = getComputedStyle(editor);
    var padTop = parseFloat(style.paddingTop) || 0, padLeft = parseFloat(style.paddingLeft) || 0;
    var height = lineHeight();
    var first = Math.floor(editor.scrollTop / height), last = first + Math.ceil(editor.clientHeight / height) + 1;
    var starts = lineStarts(checkedText);
    var fragment = document.createDocumentFragment();
    shown.forEach(function (f) {
      if (f.line - 1 < first || f.line - 1 > last) return;
      var lineStart = starts[f.line - 1], lineEnd = f.line < starts.length ? starts[f.line] : checkedText.length;
      var lineValue = checkedText.slice(lineStart, lineEnd).replace(/[\r\n]+$/, '');
      var from = f.column - 1;
      var to = Math.min(from + Math.max(f.length, 1), lineValue.length);
      var row = document.createElement('div');
      row.className = 'check-row';
      row.style.top = (padTop + (f.line - 1) * height - editor.scrollTop) + 'px';
      row.style.left = (padLeft - editor.scrollLeft) + 'px';
      var before = document.createElement('span');
      before.textContent = lineValue.slice(0, from);
      var span = document.createElement('span');
      span.className = 'check-mark ' + f.severity;
      // A mark at the line's end (nothing to underline) underlines one blank.
      span.textContent = to > from ? lineValue.slice(from, to) : ' ';
      row.append(before, span);
      fragment.appendChild(row);
      marks.push([span, f]);
    });
    layer.appendChild(fragment);
  }

  // --- The message of a mark, on hover and at the caret --------------------------------------
  var hovered = null;

  function showTip(finding, span) {
    if (!finding) {
      tip.hidden = true;
      tip.textContent = '';
      delete editor.dataset.checkTip;
      return;
    }
    tip.textContent = '';
    tip.className = 'check-tip ' + finding.severity;
    var message = document.createElement('span');
    message.textContent = finding.message + ' ';
    var code = document.createElement('span');
    code.className = 'check-code';
    code.textContent = finding.code;
    tip.append(message, code);
    if (page.language() === 'en') {
      var english = document.createElement('span');
      english.className = 'check-english';
      english.textContent = finding.english;
      tip.append(english);
    }
    tip.hidden = false;
    editor.dataset.checkTip = finding.code;
    var box = holder.getBoundingClientRect();
    var at = span ? span.getBoundingClientRect() : null;
    var top = at ? at.bottom - box.top + 2 : 0;
    var left = at ? Math.max(0, Math.min(at.left - box.left, box.width - tip.offsetWidth)) : 0;
    tip.style.top = top + 'px';
    tip.style.left = left + 'px';
  }

  function markOf(finding) {
    for (var i = 0; i < marks.length; ++i)
      if (marks[i][1] === finding) return marks[i][0];
    return null;
  }

  // The finding the caret stands in (an error before a warning).
  function atCaret() {
    if (document.activeElement !== editor) return null;
    var caret = editor.selectionStart, found = null;
    current().forEach(function (f) {
      if (caret >= f.offset && caret <= f.offset + Math.max(f.length, 1) &&
          (!found || (found.severity === 'warning' && f.severity === 'error')))
        found = f;
    });
    return found;
  }

  function showCaretTip() {
    if (hovered) return;
    var f = atCaret();
    showTip(f, f && markOf(f));
  }

  editor.addEventListener('mousemove', function (e) {
    var found = null, span = null;
    for (var i = 0; i < marks.length; ++i) {
      var r = marks[i][0].getBoundingClientRect();
      if (e.clientX >= r.left && e.clientX <= r.right && e.clientY >= r.top && e.clientY <= r.bottom) {
        found = marks[i][1];
        span = marks[i][0];
        if (found.severity === 'error') break;
      }
    }
    if (found === hovered) return;
    hovered = found;
    if (found) showTip(found, span);
    else showCaretTip();
  });
  editor.addEventListener('mouseleave', function () {
    hovered = null;
    showCaretTip();
  });
  ['keyup', 'click', 'focus', 'select'].forEach(function (name) {
    editor.addEventListener(name, showCaretTip);
  });
  editor.addEventListener('blur', function () { if (!hovered) showTip(null); });

  // --- The problems list ---------------------------------------------------------------------
  var panel = document.createElement('section');
  panel.className = 'problems';
  panel.id = 'problems';
  var heading = document.createElement('h3');
  heading.id = 'problems-title';
  panel.setAttribute('aria-labelledby', 'problems-title');
  var list = document.createElement('ul');
  list.id = 'problems-list';
  var rest = document.createElement('p');
  rest.className = 'problems-more';
  panel.append(heading, list, rest);
  page.panels.appendChild(panel);

  function hintParts(parts, into) {
    parts.forEach(function (part) {
      if (typeof part === 'string') return into.append(part);
      var code = document.createElement('code');
      code.textContent = part.code;
      into.append(code);
    });
  }

  function renderList() {
    var shown = current();
    var language = page.language();
    heading.textContent = shown.length ? text('count', {count: shown.length}) : text('problems');
    list.textContent = '';
    var starts = shown.length ? lineStarts(checkedText) : [];
    shown.slice(0, LISTED).forEach(function (f, k) {
      var item = document.createElement('li');
      item.className = f.severity;
      var button = document.createElement('button');
      button.type = 'button';
      button.className = 'problem-item';
      button.dataset.index = String(k);
      var kind = document.createElement('span');
      kind.className = 'problem-kind';
      kind.textContent = text(f.severity);
      var where = document.createElement('span');
      where.textContent = text('line', {line: f.line});
      var message = document.createElement('span');
      message.className = 'problem-text';
      message.textContent = f.message;
      button.append(kind, where, message);
      if (language === 'en') {
        var english = document.createElement('span');
        english.className = 'check-english';
        english.textContent = f.english;
        button.append(english);
      }
      button.addEventListener('click', function () { moveTo(f); });
      var code = document.createElement('a');
      code.className = 'check-code';
      code.href = 'codes.html#' + f.code.toLowerCase();
      code.target = '_blank';
      code.rel = 'noopener';
      code.textContent = f.code;
      code.setAttribute('aria-label', text('code', {code: f.code}));
      item.append(button, code);
      var lineEnd = f.line < starts.length ? starts[f.line] : checkedText.length;
      var lineValue = checkedText.slice(starts[f.line - 1], lineEnd).replace(/[\r\n]+$/, '');
      LinescriptHints.hintsFor(f.message, lineValue, f.column, checkedText).forEach(function (h) {
        var hint = document.createElement('p');
        hint.className = 'problem-hint';
        var title = document.createElement('strong');
        title.textContent = text('hintTitle');
        hint.append(title, ' ');
        hintParts(h[language], hint);
        item.appendChild(hint);
      });
      list.appendChild(item);
    });
    rest.hidden = shown.length <= LISTED;
    rest.textContent = shown.length > LISTED ? text('more', {count: shown.length - LISTED}) : '';
    if (!shown.length && checkedText !== null) {
      var none = document.createElement('li');
      none.className = 'problems-none';
      none.textContent = text('none');
      list.appendChild(none);
    }
  }

  // Puts the cursor on the finding (its characters selected) and the line in view.
  function moveTo(f) {
    editor.focus();
    editor.setSelectionRange(f.offset, f.offset + Math.max(f.length, 0));
    var height = lineHeight();
    var y = (f.line - 1) * height;
    if (y < editor.scrollTop || y > editor.scrollTop + editor.clientHeight - height)
      editor.scrollTop = Math.max(0, y - editor.clientHeight / 3);
    drawMarks();
    showCaretTip();
  }

  function render() {
    drawMarks();
    renderList();
    showCaretTip();
  }

  // --- Wiring ----------------------------------------------------------------------------------
  editor.addEventListener('input', function () {
    // The marks of the old text go at once; the new one is checked after the pause.
    if (checkedText !== null && editor.value !== checkedText) {
      layer.textContent = '';
      marks = [];
      showTip(null);
    }
    schedule(PAUSE);
  });
  // A script put in the editor by an example, a file or a link is checked at once.
  editor.addEventListener('scriptset', function () { schedule(0); });
  editor.addEventListener('scroll', drawMarks);
  window.addEventListener('resize', drawMarks);
  document.getElementById('language').addEventListener('click', render);
  schedule(0);
})();
