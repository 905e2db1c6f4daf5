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
      finished: '运行结束。', failed: '脚本出错，已在编辑器中标出出错的行。', stopped: '已停止。',
      stoppedNote: '（已停止）', endNote: '（输入结束）',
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
      finished: 'Finished.', failed: 'The script stopped with an error; its line is marked in the editor.',
      stopped: 'Stopped.', stoppedNote: '(stopped)', endNote: '(end of input)',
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
  var fileName = 'hello';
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
    $('language').textContent = text('language');
    $('language').lang = text('languageLang');
    setStatus(statusKey, statusArgs, statusProblem);
    showHints(lastReport);
  }

  // --- Editor: line numbers and the error mark -------------------------------------------------
  function updateGutter() {
    var lines = editor.value.split(/\r\n|\r|\n/).length;
    if (gutter.childNodes.length !== lines || gutter.dataset.marked) {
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

  function lineHeight() {
    return parseFloat(getComputedStyle(editor).lineHeight) || 20;
  }

  function placeMark() {
    if (mark.hidden || !lastReport) return;
    var top = parseFloat(getComputedStyle(editor).paddingTop) || 0;
    mark.style.top = (top + (lastReport.line - 1) * lineHeight() - editor.scrollTop) + 'px';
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

  function markError(report) {
    mark.hidden = false;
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
    delete editor.dataset.errorLine;
    delete editor.dataset.errorColumn;
    lastReport = null;
    showHints(null);
    gutter.dataset.marked = 'x';
    updateGutter();
  }

  function showHints(report) {
    var hints = report ? LinescriptHints.hintsFor(report.message, lineText(report.line), report.column) : [];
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
    if (atBottom) pane.scrollTop = pane.scrollHeight;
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
  var worker = null, workerReady = false, running = false;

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
    } else if (m.type === 'output') {
      append(m.text);
    } else if (m.type === 'waiting') {
      flushPane(); // the prompt shows before the page says it waits
      setStatus('waiting');
      input.focus();
    } else if (m.type === 'report') {
      append(m.report, 'report');
      lastReport = m;
      markError(m);
      showHints(m);
    } else if (m.type === 'done') {
      running = false;
      flushPane();
      setStatus(m.status === 0 ? 'finished' : 'failed', {}, m.status !== 0);
      document.body.dataset.run = 'done';
    }
    updateButtons();
  }

  function updateButtons() {
    runButton.disabled = !workerReady || running;
    stopButton.disabled = !running;
    inputLine.hidden = !running;
  }

  function run() {
    if (!workerReady || running) return;
    clearMark();
    output.textContent = '';
    queued = [];
    running = true;
    document.body.dataset.run = 'running';
    setStatus('running');
    worker.postMessage({type: 'run', text: editor.value});
    updateButtons();
    input.value = '';
    input.focus();
  }

  function stop() {
    if (!running) return;
    // Whatever the ended worker had posted and the page has not yet taken is not for the page.
    worker.onmessage = worker.onerror = null;
    worker.terminate();
    running = false;
    flushPane();
    append('\n' + text('stoppedNote') + '\n', 'note');
    setStatus('stopped');
    document.body.dataset.run = 'stopped';
    startWorker();
  }

  function sendLine() {
    if (!running) return;
    var line = input.value;
    input.value = '';
    append(line + '\n', 'echo');
    worker.postMessage({type: 'input', line: line + '\n'});
    setStatus('running');
  }

  function sendEnd() {
    if (!running) return;
    append(text('endNote') + '\n', 'note');
    worker.postMessage({type: 'eof'});
  }

  // --- Examples, share links, files ------------------------------------------------------------
  // A share link shown stays only while it holds the editor's script.
  function dropShareLink() {
    if ($('share-link').hidden) return;
    $('share-link').hidden = true;
    if (statusKey === 'copied' || statusKey === 'linkReady') setStatus('ready');
  }

  function setScript(value, name) {
    dropShareLink();
    editor.value = value;
    fileName = name || 'script';
    clearMark();
    editor.scrollTop = 0;
    updateGutter();
  }

  function loadExample(name) {
    if (name === 'hello') return Promise.resolve(setScript(HELLO, 'hello'));
    return Promise.all([loadCodec(), fetch('examples/' + name + '.txt')]).then(function (results) {
      if (!results[1].ok) throw new Error(name + '.txt ' + results[1].status);
      return results[1].arrayBuffer();
    }).then(function (buffer) {
      var decoded = codec.decode(new Uint8Array(buffer));
      if (decoded.text === undefined) throw new Error(name + '.txt');
      setScript(decoded.text, name);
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
    var m = /^#code=([A-Za-z0-9_-]*)$/.exec(location.hash);
    if (!m) return null;
    try { return fromBase64Url(m[1]); } catch (e) { return null; }
  }

  function save() {
    loadCodec().then(function () {
      var encoded = codec.encode(editor.value);
      var name = fileName + '.txt';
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
        setStatus('saved', {name: name, exe: fileName + '.exe'});
      }
    }).catch(loadFailed);
  }

  function open(file) {
    // A file that cannot be read (gone since it was picked, say) is named in the status.
    var read = file.arrayBuffer().catch(function () { throw new Error(file.name); });
    Promise.all([loadCodec(), read]).then(function (results) {
      var decoded = codec.decode(new Uint8Array(results[1]));
      if (decoded.text === undefined) {
        setStatus('badFile', {name: file.name, offset: decoded.badOffset}, true);
        return;
      }
      setScript(decoded.text, file.name.replace(/\.[^.]*$/, '') || 'script');
      setStatus('opened', {name: file.name});
    }).catch(loadFailed);
  }

  // --- Wiring ----------------------------------------------------------------------------------
  editor.addEventListener('input', function () {
    dropShareLink();
    if (!mark.hidden) clearMark();
    updateGutter();
  });
  editor.addEventListener('scroll', function () { gutter.scrollTop = editor.scrollTop; placeMark(); });
  editor.addEventListener('keydown', function (e) {
    if (e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey) {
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
  pane.addEventListener('click', function () { if (running) input.focus(); });
  $('examples').addEventListener('change', function (e) {
    if (e.target.value) loadExample(e.target.value);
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
    if (shared !== null && shared !== editor.value) setScript(shared, 'script');
  });
  window.addEventListener('resize', placeMark);

  // The worker first: the module loads while the page sets itself up (the status says 'loading'
  // from applyLanguage on, until the worker is ready).
  startWorker();
  var shared = scriptFromAddress();
  setScript(shared !== null ? shared : HELLO, shared !== null ? 'script' : 'hello');
  applyLanguage();
})();
