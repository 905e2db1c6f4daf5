// The playground page: the editor, the console pane, the worker that runs the engine, the
// examples, share links, and code page 936 files for the program.
(function () {
  'use strict';

  // --- Texts of the page, in Chinese and English ---------------------------------------------
  var TEXTS = {
    zh: {
      title: 'linescript 练习场', examples: '示例', pick: '选择示例…', hello: '你好',
      calc: 'calc 计算器', table: 'table 乘法表', guess: 'guess 猜数字', primes: 'primes 素数',
      run: '运行', stop: '停止', share: '分享链接', save: '保存给程序', open: '打开',
      script: '脚本', console: '控制台', eof: '结束输入', input: '输入',
      footer: '脚本在本页中运行，与程序用的是同一个解释器。“保存给程序”下载的文件用代码页 936 编码，程序可以直接运行。',
      loading: '正在载入解释器…', ready: '就绪。', running: '正在运行…', waiting: '等待输入：在控制台中输入一行，按回车。',
      finished: '运行结束。', failed: '脚本出错（第 {line} 行）：{message}', stopped: '已停止。',
      stoppedNote: '（已停止）', endNote: '（输入结束）',
      emptyLine: '（空行：read 跳过空白，仍在等一个词）',
      restarting: '正在重新启动解释器，随后运行…',
      help: '帮助', helpTitle: '帮助', fileName: '文件名', shareLinkLabel: '分享链接',
      editorKeys: 'Tab 输入制表符；先按 Esc 再按 Tab 离开编辑器。',
      openUtf8: '按 UTF-8 打开', openedUtf8: '已按 UTF-8 打开 {name}。“保存给程序”会把它存成代码页 936。',
      utf8File: '{name} 不是代码页 936 文本（第 {offset} 个字节无效），但它是有效的 UTF-8 文本。',
      alsoUtf8: '已按代码页 936 打开 {name}。它也是有效的 UTF-8 文本：如果看到乱码，请按 UTF-8 打开。',
      replaceAsk: '用示例替换编辑器中修改过的脚本吗？（替换后可以按 Ctrl+Z 撤销）',
      copied: '链接已复制，也可以从下面复制：', linkReady: '分享链接（在地址栏中也可看到）：',
      saved: '已保存为 {name}（代码页 936）。把程序复制或改名为 {exe}，放在同一个文件夹里运行。',
      unencodable: '有 {count} 个字符无法用代码页 936 保存，已写成“?”：{chars}',
      opened: '已打开 {name}。', badFile: '{name} 不是代码页 936 文本：第 {offset} 个字节（从 0 数起）无效。',
      loadFailed: '无法载入：{what}', hintTitle: '提示：', language: 'English', languageLang: 'en',
    },
    en: {
      title: 'linescript playground', examples: 'Examples', pick: 'Pick an example…', hello: 'hello',
      calc: 'calc (calculator)', table: 'table (times table)', guess: 'guess (guessing game)',
      primes: 'primes', run: 'Run', stop: 'Stop', share: 'Share link', save: 'Save for the program',
      open: 'Open', script: 'Script', console: 'Console', eof: 'End input', input: 'Input',
      footer: 'Scripts run in this page with the same interpreter as the program. “Save for the program” downloads the script in code page 936, ready for the program to run.',
      loading: 'Loading the interpreter…', ready: 'Ready.', running: 'Running…',
      waiting: 'Waiting for input: type a line in the console and press Enter.',
      finished: 'Finished.', failed: 'Error (line {line}): {message}',
      stopped: 'Stopped.', stoppedNote: '(stopped)', endNote: '(end of input)',
      emptyLine: '(empty line: read skips blanks and still waits for a word)',
      restarting: 'Restarting the interpreter, then running…',
      help: 'Help', helpTitle: 'Help', fileName: 'File name', shareLinkLabel: 'Share link',
      editorKeys: 'Tab types a tab; press Esc, then Tab, to leave the editor.',
      openUtf8: 'Open as UTF-8', openedUtf8: 'Opened {name} as UTF-8. “Save for the program” saves it in code page 936.',
      utf8File: '{name} is not code page 936 text (byte {offset} is not valid), but it is valid UTF-8 text.',
      alsoUtf8: 'Opened {name} as code page 936. It is valid UTF-8 text as well: if it looks garbled, open it as UTF-8.',
      replaceAsk: 'Replace the edited script in the editor with the example? (Ctrl+Z undoes it.)',
      copied: 'Link copied; you can also copy it here:', linkReady: 'Share link (also in the address bar):',
      saved: 'Saved as {name} (code page 936). Copy or rename the program to {exe} in the same folder and run it.',
      unencodable: '{count} character(s) cannot be saved in code page 936 and became “?”: {chars}',
      opened: 'Opened {name}.', badFile: '{name} is not code page 936 text: byte {offset} (from 0) is not valid.',
      loadFailed: 'Cannot load: {what}', hintTitle: 'Hint:', language: '中文', languageLang: 'zh-CN',
    },
  };

  var HELLO = 'writeln "你好，世界！"\nwrite "你叫什么名字？"\nread name\nwriteln "你好，" name "！"\n';

  var $ = function (id) { return document.getElementById(id); };
  var editor = $('editor'), gutter = $('gutter'), mark = $('mark'), output = $('output');
  var pane = $('pane'), inputLine = $('input-line'), input = $('input'), status = $('status');
  var hintsBox = $('hints'), runButton = $('run'), stopButton = $('stop');
  var problem = $('problem'), problemMessage = $('problem-message'), fileNameField = $('file-name');
  var notice = $('notice');

  var language = localStorage.getItem('linescript-language') === 'en' ? 'en' : 'zh';
  // The code page 936 table, fetched when first needed (an example, Save, Open) rather than
  // beside the module at load; after a failure the next use fetches it again.
  var codec = null, codecLoad = null;
  function loadCodec() {
    if (!codecLoad) {
      codecLoad = fetch('cp936.bin').then(function (r) {
        if (!r.ok) throw new Error('cp936.bin ' + r.status);
        return r.arrayBuffer();
      }).then(function (buffer) { codec = new Cp936(buffer); return codec; });
      codecLoad.catch(function () { codecLoad = null; });
    }
    return codecLoad;
  }
  // The script as an example, a file or a link put it in the editor, and the name that goes with
  // it: while the editor still holds that text, Save names the file so and an example replaces
  // it unasked.
  var pristine = '', pristineName = 'script';
  var settingScript = false;
  var statusKey = 'loading', statusArgs = {}, statusProblem = false;
  var lastReport = null;

  function text(key, args) {
    var t = TEXTS[language][key];
    for (var name in args || {}) t = t.split('{' + name + '}').join(args[name]);
    return t;
  }

  function setStatus(key, args, problem) {
    statusKey = key;
    statusArgs = args || {};
    statusProblem = !!problem;
    status.textContent = text(key, statusArgs);
    status.classList.toggle('problem', statusProblem);
    status.dataset.state = key;
  }

  function applyLanguage() {
    document.documentElement.lang = language === 'zh' ? 'zh-CN' : 'en';
    document.title = text('title');
    document.querySelectorAll('[data-i18n]').forEach(function (e) { e.textContent = text(e.dataset.i18n); });
    document.querySelectorAll('[data-i18n-label]').forEach(function (e) {
      e.setAttribute('aria-label', text(e.dataset.i18nLabel));
    });
    document.querySelectorAll('[data-lang]').forEach(function (e) { e.hidden = e.dataset.lang !== language; });
    $('language').textContent = text('language');
    updateFileName();
    $('language').lang = text('languageLang');
    if (noticeKey) $('notice-text').textContent = text(noticeKey, noticeArgs);
    setStatus(statusKey, statusArgs, statusProblem);
    showHints(lastReport);
    if (lastReport && !problem.hidden) showMessage(lastReport);
  }

  // --- Editor: line numbers and the error mark -------------------------------------------------
  // The numbers are drawn again only when the count of lines or the marked line changes: a
  // keystroke in a long script must not redraw ten thousand of them.
  var gutterLines = 0;
  function updateGutter() {
    var lines = editor.value.split(/\r\n|\r|\n/).length;
    if (gutterLines !== lines || gutter.dataset.marked) {
      gutterLines = lines;
      var parts = [];
      var marked = lastReport && !mark.hidden ? lastReport.line : 0;
      for (var i = 1; i <= lines; ++i)
        parts.push(i === marked ? '<span class="error">' + i + '</span>' : String(i));
      gutter.innerHTML = parts.join('\n');
      gutter.dataset.marked = marked ? String(marked) : '';
    }
    gutter.scrollTop = editor.scrollTop;
    placeMark();
  }

  // The editor's line geometry, which the marks over it follow (the step view's and the
  // checker's too): the height of a line, and the top of line `line` (from 1) as it is
  // scrolled now, from the editor's top.
  function lineHeight() {
    return parseFloat(getComputedStyle(editor).lineHeight) || 20;
  }
  function lineTop(line) {
    return (parseFloat(getComputedStyle(editor).paddingTop) || 0) + (line - 1) * lineHeight() -
           editor.scrollTop;
  }

  function placeMark() {
    if (mark.hidden || !lastReport) return;
    mark.style.top = lineTop(lastReport.line) + 'px';
  }

  // The offset in the editor's text of a line and column (both from 1; line ends as the
  // engine counts them: LF, CR LF or CR).
  function offsetOf(textValue, line, column) {
    var offset = 0;
    for (var l = 1; l < line; ++l) {
      var m = /\r\n|\r|\n/g;
      m.lastIndex = offset;
      var found = m.exec(textValue);
      if (!found) return textValue.length;
      offset = found.index + found[0].length;
    }
    return Math.min(offset + column - 1, textValue.length);
  }

  // The message as the program words it; in English, its English line under it.
  function showMessage(report) {
    problemMessage.textContent = report.message;
    var english = $('problem-english');
    english.textContent = report.english || '';
    english.hidden = language !== 'en' || !report.english || report.english === report.message;
  }

  function markError(report) {
    mark.hidden = false;
    showMessage(report);
    problem.hidden = false;
    editor.dataset.errorLine = report.line;
    editor.dataset.errorColumn = report.column;
    var at = offsetOf(editor.value, report.line, report.column);
    editor.focus();
    editor.setSelectionRange(at, at + 1);
    // Bring the line into view.
    var y = (report.line - 1) * lineHeight();
    if (y < editor.scrollTop || y > editor.scrollTop + editor.clientHeight - lineHeight())
      editor.scrollTop = Math.max(0, y - editor.clientHeight / 3);
    gutter.dataset.marked = 'x';
    updateGutter();
  }

  function clearMark() {
    mark.hidden = true;
    problem.hidden = true;
    problemMessage.textContent = '';
    $('problem-english').hidden = true;
    delete editor.dataset.errorLine;
    delete editor.dataset.errorColumn;
    lastReport = null;
    showHints(null);
    gutter.dataset.marked = 'x';
    updateGutter();
  }

  function showHints(report) {
    var hints = report ? LinescriptHints.hintsFor(report.message, lineText(report.line), report.column, editor.value) : [];
    hintsBox.hidden = hints.length === 0;
    hintsBox.textContent = '';
    hints.forEach(function (h) {
      var p = document.createElement('p');
      var title = document.createElement('strong');
      title.textContent = text('hintTitle');
      p.append(title, ' ');
      h[language].forEach(function (part) {
        if (typeof part === 'string') return p.append(part);
        var code = document.createElement('code');
        code.textContent = part.code;
        p.append(code);
      });
      hintsBox.appendChild(p);
    });
  }

  function lineText(line) {
    return editor.value.split(/\r\n|\r|\n/)[line - 1] || '';
  }

  // --- Console pane ----------------------------------------------------------------------------
  // What the pane keeps; older output is dropped. The lines are what each frame lays out again.
  var PANE_LIMIT = 200000; // characters
  var PANE_LINES = 2000;
  var queued = [];
  var drawScheduled = false;
  var reportShown = false; // the pane stays at the report once it is shown

  function append(textValue, kind) {
    queued.push([textValue, kind || '']);
    if (!drawScheduled) {
      drawScheduled = true;
      requestAnimationFrame(draw);
    }
  }

  function draw() {
    drawScheduled = false;
    var atBottom = pane.scrollTop + pane.clientHeight >= pane.scrollHeight - 4;
    // Output that follows output is joined first, so that a frame touches the pane's text once
    // however many pieces came (a flood brings thousands; the text is up to PANE_LIMIT long).
    var runs = [];
    queued.forEach(function (item) {
      var last = runs[runs.length - 1];
      if (last && !last[1] && !item[1]) last[0] += item[0];
      else runs.push([item[0], item[1]]);
    });
    queued = [];
    var fragment = document.createDocumentFragment();
    runs.forEach(function (run, i) {
      var last = output.lastChild;
      if (i === 0 && !run[1] && last && last.nodeType === 1 && !last.className) {
        last.textContent += run[0];
      } else {
        var span = document.createElement('span');
        if (run[1]) span.className = run[1];
        span.textContent = run[0];
        fragment.appendChild(span);
      }
    });
    output.appendChild(fragment);
    var shown = output.textContent;
    var excess = Math.max(shown.length - PANE_LIMIT, startOfLastLines(shown, PANE_LINES));
    while (excess > 0 && output.firstChild) {
      var first = output.firstChild;
      var drop = Math.min(first.textContent.length, excess);
      if (drop === first.textContent.length) output.removeChild(first);
      else first.textContent = first.textContent.slice(drop);
      excess -= drop;
    }
    var report = reportShown ? null : output.querySelector('.report');
    if (report) {
      // An error report shows from its message line on, however much of it follows.
      reportShown = true;
      pane.scrollTop = Math.max(0, report.offsetTop - pane.clientTop - 4);
    } else if (atBottom && !reportShown) {
      pane.scrollTop = pane.scrollHeight;
    }
  }

  // Where the last `count` lines of `textValue` begin; the last is the one it ends in, ended by
  // a line end or not.
  function startOfLastLines(textValue, count) {
    var at = textValue.length;
    if (textValue.charAt(at - 1) === '\n') --at;
    for (var found = 0; found < count; ++found) {
      if (at <= 0) return 0;
      at = textValue.lastIndexOf('\n', at - 1);
      if (at < 0) return 0;
    }
    return at + 1;
  }

  function flushPane() {
    if (drawScheduled || queued.length) draw();
  }

  // --- The worker ------------------------------------------------------------------------------
  var worker = null, workerReady = false, running = false, waiting = false;
  var runWanted = false; // a run asked for while the worker (re)starts
  var focusBeforeRun = null;

  function startWorker() {
    workerReady = false;
    worker = new Worker('worker.js');
    worker.onmessage = onWorkerMessage;
    worker.onerror = function (e) {
      setStatus('loadFailed', {what: e.message || 'worker'}, true);
    };
    updateButtons();
  }

  function onWorkerMessage(event) {
    var m = event.data;
    if (m.type === 'ready') {
      workerReady = true;
      if (statusKey === 'loading') setStatus('ready');
      document.body.dataset.engine = 'ready';
      if (runWanted) {
        runWanted = false;
        updateButtons();
        return run();
      }
    } else if (m.type === 'output') {
      append(m.text);
    } else if (m.type === 'waiting') {
      flushPane(); // the prompt shows before the page says it waits
      waiting = true;
      setStatus('waiting');
      updateButtons();
      input.focus();
    } else if (m.type === 'report') {
      append(m.report, 'report');
      flushPane();
      lastReport = m;
      markError(m);
      showHints(m);
    } else if (m.type === 'done') {
      running = false;
      waiting = false;
      flushPane();
      if (m.status === 0) setStatus('finished');
      else setStatus('failed', lastReport ? {line: lastReport.line, message: lastReport.message} : {}, true);
      document.body.dataset.run = 'done';
      updateButtons();
      restoreFocus();
    }
    updateButtons();
  }

  // When a run ends, focus goes back where the person was when it started (a button disabled
  // meanwhile, the editor), unless an error report took it to the marked line.
  function restoreFocus() {
    var at = document.activeElement;
    if (at && at !== document.body && at.offsetParent !== null && !at.disabled) return;
    var back = focusBeforeRun && focusBeforeRun.isConnected && !focusBeforeRun.disabled &&
               focusBeforeRun.offsetParent !== null ? focusBeforeRun : editor;
    back.focus();
  }

  function updateButtons() {
    runButton.disabled = !workerReady || running;
    stopButton.disabled = !running;
    // The input line only while `read` waits: not during a run that computes or loops.
    inputLine.hidden = !waiting;
  }

  function run() {
    if (running) return;
    if (!workerReady) {
      // Right after Stop the worker starts again: the run follows as soon as it is ready.
      runWanted = true;
      setStatus('restarting');
      return;
    }
    var at = document.activeElement;
    focusBeforeRun = at && at !== document.body && at !== input ? at : focusBeforeRun || editor;
    clearMark();
    output.textContent = '';
    queued = [];
    reportShown = false;
    running = true;
    waiting = false;
    document.body.dataset.run = 'running';
    setStatus('running');
    worker.postMessage({type: 'run', text: editor.value});
    updateButtons();
    input.value = '';
  }

  function stop() {
    if (!running) return;
    // Whatever the ended worker had posted and the page has not yet taken is not for the page
    // (the worker posts output as it comes, so that is at most the last moment's).
    worker.onmessage = worker.onerror = null;
    worker.terminate();
    running = false;
    waiting = false;
    append('\n' + text('stoppedNote') + '\n', 'note');
    flushPane(); // the note shows with the status, not a frame after it
    setStatus('stopped');
    document.body.dataset.run = 'stopped';
    startWorker();
    restoreFocus();
  }

  function sendLine() {
    if (!running) return;
    var line = input.value;
    input.value = '';
    append(line + '\n', 'echo');
    // An empty line gives `read` no word: it goes on waiting, and the console says so.
    if (!line.trim()) append(text('emptyLine') + '\n', 'note');
    waiting = false;
    worker.postMessage({type: 'input', line: line + '\n'});
    setStatus('running');
    updateButtons();
  }

  function sendEnd() {
    if (!running) return;
    append(text('endNote') + '\n', 'note');
    waiting = false;
    worker.postMessage({type: 'eof'});
    updateButtons();
  }

  // --- Examples, share links, files ------------------------------------------------------------
  // A share link shown stays only while it holds the editor's script.
  function dropShareLink() {
    if ($('share-link').hidden) return;
    $('share-link').hidden = true;
    if (statusKey === 'copied' || statusKey === 'linkReady') setStatus('ready');
  }

  // Puts a script in the editor. With `undoable` as an edit of the person's, so that Ctrl+Z
  // brings the text before it back (focus stays where it was).
  function setScript(value, name, undoable) {
    dropShareLink();
    hideNotice();
    var replaced = false;
    settingScript = true;
    if (undoable) {
      var at = document.activeElement;
      editor.focus();
      editor.select();
      replaced = document.execCommand('insertText', false, value) && editor.value === value;
      if (at && at !== editor) at.focus();
    }
    if (!replaced) editor.value = value;
    settingScript = false;
    pristine = value;
    pristineName = name || 'script';
    clearMark();
    editor.setSelectionRange(0, 0);
    editor.scrollTop = 0;
    updateGutter();
    keepScript();
    updateFileName();
    editor.dispatchEvent(new Event('scriptset')); // for the parts of the page that follow the script
  }

  // The person's script survives a reload: it is kept in the browser's storage at each change.
  var STORED = 'linescript-script';
  function keepScript() {
    try {
      localStorage.setItem(STORED, JSON.stringify({text: editor.value, pristine: editor.value === pristine,
                                                   name: pristineName}));
    } catch (e) { /* storage full or off: the script stays in the editor only */ }
  }

  function storedScript() {
    try {
      var kept = JSON.parse(localStorage.getItem(STORED));
      return kept && typeof kept.text === 'string' ? kept : null;
    } catch (e) {
      return null;
    }
  }

  // A link's script in place of the person's own (`own`, as kept; null when the editor holds none
  // of theirs): Ctrl+Z brings theirs back, and theirs stays the kept one until the link's script
  // is changed.
  function showShared(shared, own) {
    setScript(shared, 'script', !!own);
    if (own) {
      try {
        localStorage.setItem(STORED, JSON.stringify(own));
      } catch (e) { /* as in keepScript */ }
    }
  }

  // --- The saved file's name: what the person typed, else the example's or file's name while
  // the editor holds it unchanged, else a name made from the first line, else "script".
  function nameFromFirstLine(value) {
    var first = value.split(/\r\n|\r|\n/).filter(function (l) { return l.trim(); })[0] || '';
    var quoted = /"([^"]+)"/.exec(first);
    var name = (quoted ? quoted[1] : first).replace(/[\\/:*?"<>|\u0000-\u001f]/g, ' ');
    return withoutEndDots(name.replace(/[\s\u3000]+/g, ' ').trim().slice(0, 30));
  }

  // Dots at either end of a name would be dropped on saving (leaving "txt") or hide the file.
  function withoutEndDots(name) {
    return name.replace(/^[\s.]+|[\s.]+$/g, '');
  }

  function defaultFileName() {
    if (editor.value === pristine) return pristineName;
    return nameFromFirstLine(editor.value) || 'script';
  }

  function updateFileName() {
    fileNameField.placeholder = defaultFileName();
  }

  function savedName() {
    return withoutEndDots(fileNameField.value.trim().replace(/\.txt$/i, '')) || defaultFileName();
  }

  // --- A notice with something to do about it (a file that may be UTF-8) ---
  var noticeKey = null, noticeArgs = {}, noticeAction = null;
  function showNotice(key, args, action) {
    noticeKey = key;
    noticeArgs = args;
    noticeAction = action;
    $('notice-text').textContent = text(key, args);
    notice.hidden = false;
  }

  function hideNotice() {
    noticeKey = noticeAction = null;
    notice.hidden = true;
  }

  // The script in the editor differs from what an example or a file put there.
  function edited() {
    return editor.value !== pristine && editor.value.trim() !== '';
  }

  function loadExample(name) {
    var undoable = edited();
    if (undoable && !window.confirm(text('replaceAsk'))) return Promise.resolve();
    if (name === 'hello') return Promise.resolve(setScript(HELLO, 'hello', undoable));
    return Promise.all([loadCodec(), fetch('examples/' + name + '.txt')]).then(function (results) {
      if (!results[1].ok) throw new Error(name + '.txt ' + results[1].status);
      return results[1].arrayBuffer();
    }).then(function (buffer) {
      var decoded = codec.decode(new Uint8Array(buffer));
      if (decoded.text === undefined) throw new Error(name + '.txt');
      setScript(decoded.text, name, undoable);
    }).catch(loadFailed);
  }

  function loadFailed(e) {
    setStatus('loadFailed', {what: e.message}, true);
  }

  function toBase64Url(textValue) {
    var bytes = new TextEncoder().encode(textValue);
    var binary = '';
    for (var i = 0; i < bytes.length; ++i) binary += String.fromCharCode(bytes[i]);
    return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(value) {
    var binary = atob(value.replace(/-/g, '+').replace(/_/g, '/'));
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return new TextDecoder('utf-8', {fatal: true}).decode(bytes);
  }

  function share() {
    history.replaceState(null, '', '#code=' + toBase64Url(editor.value));
    var link = $('share-link');
    link.value = location.href;
    link.hidden = false;
    link.select();
    var done = function (ok) { setStatus(ok ? 'copied' : 'linkReady'); };
    if (navigator.clipboard && window.isSecureContext)
      navigator.clipboard.writeText(location.href).then(function () { done(true); }, function () { done(false); });
    else done(false);
  }

  function scriptFromAddress() {
    // (a link to a step carries more after the script: &step=N, &input=...)
    var m = /^#code=([A-Za-z0-9_-]*)(?:&|$)/.exec(location.hash);
    if (!m) return null;
    try { return fromBase64Url(m[1]); } catch (e) { return null; }
  }

  function save() {
    loadCodec().then(function () {
      var encoded = codec.encode(editor.value);
      var base = savedName();
      var name = base + '.txt';
      var blob = new Blob([encoded.bytes], {type: 'application/octet-stream'});
      var a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name;
      document.body.appendChild(a);
      a.click();
      a.remove();
      setTimeout(function () { URL.revokeObjectURL(a.href); }, 1000);
      if (encoded.unencodable.length) {
        var chars = encoded.unencodable.slice(0, 10).map(function (i) {
          return String.fromCodePoint(editor.value.codePointAt(i)); // a pair stands for one character
        }).join(' ');
        setStatus('unencodable', {count: encoded.unencodable.length, chars: chars}, true);
      } else {
        setStatus('saved', {name: name, exe: base + '.exe'});
      }
    }).catch(loadFailed);
  }

  function open(file) {
    // A file that cannot be read (gone since it was picked, say) is named in the status.
    var read = file.arrayBuffer().catch(function () { throw new Error(file.name); });
    Promise.all([loadCodec(), read]).then(function (results) {
      var bytes = new Uint8Array(results[1]);
      var decoded = codec.decode(bytes);
      var base = file.name.replace(/\.[^.]*$/, '') || 'script';
      // A file from an editor that writes UTF-8: offered to open as such.
      var utf8 = null;
      if (bytes.some(function (b) { return b >= 0x80; })) {
        try { utf8 = new TextDecoder('utf-8', {fatal: true}).decode(bytes); } catch (e) { utf8 = null; }
      }
      var asUtf8 = function () {
        setScript(utf8, base, edited());
        setStatus('openedUtf8', {name: file.name});
      };
      if (decoded.text === undefined) {
        setStatus('badFile', {name: file.name, offset: decoded.badOffset}, true);
        if (utf8 !== null) showNotice('utf8File', {name: file.name, offset: decoded.badOffset}, asUtf8);
        return;
      }
      setScript(decoded.text, base, edited());
      setStatus('opened', {name: file.name});
      if (utf8 !== null && utf8 !== decoded.text) showNotice('alsoUtf8', {name: file.name}, asUtf8);
    }).catch(loadFailed);
  }

  // --- Wiring ----------------------------------------------------------------------------------
  editor.addEventListener('input', function () {
    dropShareLink();
    hideNotice();
    if (!mark.hidden) clearMark();
    updateGutter();
    // The address no longer holds the script once it changes: a reload brings back the kept one.
    if (location.hash && !settingScript) history.replaceState(null, '', location.pathname + location.search);
    keepScript();
    updateFileName();
  });
  editor.addEventListener('scroll', function () { gutter.scrollTop = editor.scrollTop; placeMark(); });
  // Tab types a tab; Esc, then Tab (or Shift+Tab), leaves the editor, as in code editors on the web.
  var tabLeaves = false;
  editor.addEventListener('blur', function () { tabLeaves = false; });
  editor.addEventListener('keydown', function (e) {
    if (e.key === 'Escape') {
      tabLeaves = true;
      return;
    }
    var leave = tabLeaves;
    if (e.key !== 'Shift') tabLeaves = false;
    if (e.key === 'Tab' && !leave && !e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      editor.setRangeText('\t', editor.selectionStart, editor.selectionEnd, 'end');
      updateGutter();
    }
  });
  document.addEventListener('keydown', function (e) {
    if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
      e.preventDefault();
      run();
    }
  });
  runButton.addEventListener('click', run);
  stopButton.addEventListener('click', stop);
  input.addEventListener('keydown', function (e) {
    if (e.key === 'Enter' && !e.ctrlKey && !e.metaKey) {
      e.preventDefault();
      sendLine();
    } else if ((e.key === 'd' || e.key === 'z') && e.ctrlKey) {
      e.preventDefault();
      sendEnd();
    }
  });
  $('eof').addEventListener('click', sendEnd);
  pane.addEventListener('click', function () { if (waiting) input.focus(); });
  $('examples').addEventListener('change', function (e) {
    var name = e.target.value;
    // The menu goes back to its title, so that any example, the same one again too, can be
    // picked next.
    e.target.value = '';
    if (name) loadExample(name);
  });
  $('open-button').addEventListener('click', function () { $('open').click(); });
  $('open-utf8').addEventListener('click', function () { if (noticeAction) noticeAction(); });
  fileNameField.addEventListener('input', updateFileName);
  $('help-button').addEventListener('click', function () {
    var help = $('help');
    help.hidden = !help.hidden;
    $('help-button').setAttribute('aria-expanded', String(!help.hidden));
  });
  $('share').addEventListener('click', share);
  $('save').addEventListener('click', save);
  $('open').addEventListener('change', function (e) {
    if (e.target.files[0]) open(e.target.files[0]);
    e.target.value = '';
  });
  $('language').addEventListener('click', function () {
    language = language === 'zh' ? 'en' : 'zh';
    localStorage.setItem('linescript-language', language);
    applyLanguage();
  });
  window.addEventListener('hashchange', function () {
    var shared = scriptFromAddress();
    if (shared !== null && shared !== editor.value) showShared(shared, edited() ? storedScript() : null);
  });
  window.addEventListener('resize', placeMark);

  // The worker first: the module loads while the page sets itself up (the status says 'loading'
  // from applyLanguage on, until the worker is ready).
  startWorker();
  // A share link first, then the script kept from the last visit, then the greeting.
  var shared = scriptFromAddress(), kept = storedScript();
  if (shared !== null) {
    var own = kept && !kept.pristine && kept.text !== shared ? kept : null;
    if (own) setScript(own.text, own.name || 'script');
    showShared(shared, own);
  } else if (kept) {
    setScript(kept.text, kept.name || 'script');
    if (!kept.pristine) pristine = HELLO;
  } else {
    setScript(HELLO, 'hello');
  }
  applyLanguage();

  // What other parts of the page build on: the editor and its line geometry, the place for
  // panels under it, and the error mark.
  window.LinescriptPage = {
    editor: editor,
    lineHeight: lineHeight,
    lineTop: lineTop,
    panels: $('panels'),
    markError: function (report) { lastReport = report; markError(report); showHints(report); },
    clearMark: clearMark,
    language: function () { return language; },
    toBase64Url: toBase64Url,
    fromBase64Url: fromBase64Url,
  };
})();
