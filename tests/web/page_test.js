// The playground page in headless Chromium (Debian's, found on PATH; playwright-core from
// web/node_modules drives it), served by a small static server on the loopback address, as a
// person would use it: examples with typed answers against the native program, the prompt
// before input, Stop on an endless loop (one that floods the console pane too), error reports
// and marks, share links, saved and opened code page 936 files (and what the code page lacks),
// the page without its code page table, and a screenshot after running calc.
// Usage: node page_test.js PAGE_DIR NATIVE_PROGRAM
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');

const REPOSITORY = path.resolve(__dirname, '../..');
const {setEditor, scriptFolder, pageSession, printed, paneText, waitState, waitDone,
       runWithAnswers} = require('./page_helpers.js');
const Cp936 = require(path.join(REPOSITORY, 'web/cp936.js'));
const [pageDir, nativeProgram] = process.argv.slice(2).map((p) => path.resolve(p));
const codec = new Cp936(fs.readFileSync(path.join(pageDir, 'cp936.bin')).buffer);

// The native program run as a user runs it: named NAME.exe beside NAME.txt, in a new session
// (no terminal, so the final key wait returns at once). Returns its output, decoded.
function runNative(scriptBytes, inputText, name = 'prog') {
  const dir = scriptFolder(nativeProgram, name, scriptBytes);
  try {
    const done = spawnSync('setsid', ['./' + name + '.exe'], {
      cwd: dir, input: Buffer.from(codec.encode(inputText).bytes), timeout: 20000,
    });
    assert.strictEqual(done.status, 0, `native program: ${done.stderr}`);
    const decoded = codec.decode(done.stdout);
    assert.ok(decoded.text !== undefined, 'native output is code page 936');
    return decoded.text;
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

const session = pageSession(test, pageDir);

function openPage(url = session.base, viewport = undefined) {
  return session.openPage(url, viewport);
}

const EXAMPLES = [
  ['calc', ['12', '30', '3']],
  ['calc', ['1', '3', '4']],
  ['table', []],
  ['guess', ['7', '50', '25', '0']],
  ['primes', ['30']],
];

test('each bundled example with typed answers shows what the native program prints', async () => {
  const page = await openPage();
  for (const [name, answers] of EXAMPLES) {
    await page.selectOption('#examples', name);
    const bytes = fs.readFileSync(path.join(REPOSITORY, 'examples', name + '.txt'));
    await page.waitForFunction((t) => document.getElementById('editor').value === t,
                               codec.decode(bytes).text);
    await runWithAnswers(page, answers);
    const expected = runNative(bytes, answers.map((a) => a + '\n').join(''), name);
    assert.strictEqual(await printed(page), expected, `${name} ${answers.join(' ')}`);
  }
  assert.deepStrictEqual(page.problems, []);
  await page.context().close();
});

test('a prompt shows before input, and typed lines are echoed', async () => {
  const page = await openPage();
  await page.selectOption('#examples', 'calc');
  await page.waitForFunction(() => document.getElementById('editor').value.startsWith('writeln'));
  await page.click('#run');
  await waitState(page, 'waiting');
  assert.strictEqual(await paneText(page), '简单计算器\n请输入第一个数：');
  await page.fill('#input', '12');
  await page.press('#input', 'Enter');
  await waitState(page, 'waiting');
  assert.strictEqual(await paneText(page), '简单计算器\n请输入第一个数：12\n请输入第二个数：');
  // The end of input: every later read gets empty text, as in the program.
  await page.click('#eof');
  await waitDone(page);
  assert.match(await printed(page), /请选择运算（1 加，2 减，3 乘，4 除）：没有这种运算：\n$/);
  await page.context().close();
});

test('an endless loop is stopped by Stop while the page answers clicks, and a run starts again', async () => {
  const page = await openPage();
  // A loop that writes nothing, and one that floods the console pane with lines.
  for (const loop of ['add i i 1\ngoto loop\n', 'add i i 1\nwriteln "第 " i " 行"\ngoto loop\n']) {
    await setEditor(page, 'writeln "start"\nset i 0\nloop:\n' + loop);
    await page.click('#run');
    await page.waitForFunction(() => document.getElementById('output').textContent.length > 0);
    // The page stays responsive: the language switch works while the loop runs.
    const before = await page.textContent('#run span');
    await page.click('#language', {timeout: 2000});
    assert.notStrictEqual(await page.textContent('#run span'), before);
    await page.click('#language', {timeout: 2000});
    assert.strictEqual(await page.isDisabled('#stop'), false);
    const started = Date.now();
    await page.click('#stop', {timeout: 2000});
    await waitState(page, 'stopped');
    assert.ok(Date.now() - started < 2000, 'Stop ends the run at once');
    // Nothing of the stopped run shows after the page's note.
    await page.waitForTimeout(200);
    assert.match(await paneText(page), /\n（已停止）\n$/);
    await page.waitForSelector('body[data-engine="ready"]');
    await page.waitForFunction(() => !document.getElementById('run').disabled);
    await setEditor(page, 'writeln "again"\n');
    await page.click('#run');
    await waitDone(page);
    assert.strictEqual(await printed(page), 'again\n');
  }
  await page.context().close();
});

test('Ctrl+Enter runs, and long output keeps the console pane scrolled to its end', async () => {
  const page = await openPage();
  await setEditor(page, 'set i 0\nloop:\nadd i i 1\nwriteln "第 " i " 行"\nif i less_then 300 goto loop\n');
  await page.focus('#editor');
  await page.keyboard.press('Control+Enter');
  await waitDone(page);
  assert.match(await printed(page), /第 300 行\n$/);
  const pane = await page.evaluate(() => {
    const p = document.getElementById('pane');
    return {top: p.scrollTop, height: p.clientHeight, full: p.scrollHeight};
  });
  assert.ok(pane.full > 2 * pane.height, 'the output is longer than the pane');
  assert.ok(pane.top + pane.height >= pane.full - 4, `scrolled to ${pane.top} of ${pane.full}`);
  await page.context().close();
});

const ERRORS = [
  // [script, line, column, hint pattern]
  ['writeln "a"\nset a 1\nset b：2\nwriteln b\n', 3, 6, /全角字符/],
  ['set i 1\nif i less_than 10 goto end\nend:\n', 2, 1, /less_then/],
  ['set i 1\nadd j i+1\n', 2, 8, /不是表达式/],
  ['set c -20\n', 1, 7, /负数常量/],
  ['set　a 1\n', 1, 4, /全角字符/],
  ['writeln “你好”\n', 1, 9, /全角字符/],
  ['read a，b\n', 1, 7, /全角字符/],
  ['writeln "你好\nwriteln "再见"\n', 2, 10, /漏了一个引号/],
  ['writeln "abc\n', 1, 9, /结束的引号/],
];

test('a compile error and a run error show the report and mark the line', async () => {
  const page = await openPage();
  for (const [script, line, column, hint] of ERRORS) {
    await setEditor(page, script);
    await page.click('#run');
    await waitDone(page);
    const expected = runNative(Buffer.from(codec.encode(script).bytes), '');
    assert.strictEqual(await printed(page), expected, script);
    const marked = await page.evaluate(() => {
      const e = document.getElementById('editor');
      return {line: Number(e.dataset.errorLine), column: Number(e.dataset.errorColumn),
              gutter: document.querySelector('#gutter .error').textContent,
              mark: !document.getElementById('mark').hidden,
              selection: e.selectionStart, hints: document.getElementById('hints').textContent};
    });
    assert.deepStrictEqual([marked.line, marked.column, marked.gutter, marked.mark],
                           [line, column, String(line), true], script);
    const lineStart = script.split('\n').slice(0, line - 1).join('\n').length + (line > 1 ? 1 : 0);
    assert.strictEqual(marked.selection, lineStart + column - 1);
    assert.match(marked.hints, hint, script);
  }
  // The English switch gives the hint in English; the report stays as the program prints it.
  await page.click('#language');
  assert.match(await page.textContent('#hints'), /closing quote/);
  assert.strictEqual(await printed(page), '遇到不可识别字符："。\n"abc\n\n');
  await page.context().close();
});

test('a share link round-trips a script with Chinese text', async () => {
  const page = await openPage();
  const script = 'writeln "你好，世界！　全角空格、“引号”、€"\n# not a comment\n';
  await setEditor(page, script);
  await page.click('#share');
  const link = await page.inputValue('#share-link');
  assert.match(link, /#code=[A-Za-z0-9_-]+$/);
  // The link shown goes away once the script changes: it no longer holds it.
  await page.type('#editor', 'x');
  assert.strictEqual(await page.isVisible('#share-link'), false);
  const other = await openPage(link);
  assert.strictEqual(await other.inputValue('#editor'), script);
  await other.context().close();
  await page.context().close();
});

test('a saved file decodes as code page 936 to the editor text and the native program runs it', async () => {
  const page = await openPage();
  const script = 'writeln "保存的脚本：€ ÷ ×"\nread a\nwriteln "读到：" a\n';
  await setEditor(page, script);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  const saved = fs.readFileSync(await download.path());
  assert.strictEqual(new TextDecoder('gbk').decode(saved), script); // an outside decoder
  assert.strictEqual(codec.decode(saved).text, script);
  await runWithAnswers(page, ['汉字']);
  assert.strictEqual(runNative(saved, '汉字\n', 'saved'), await printed(page));
  // Open reads it back.
  await setEditor(page, '');
  const file = path.join(os.tmpdir(), 'web-open-test.txt');
  fs.writeFileSync(file, fs.readFileSync(path.join(REPOSITORY, 'examples/guess.txt')));
  await page.setInputFiles('#open', file);
  await page.waitForFunction(() => document.getElementById('editor').value.length > 0);
  assert.strictEqual(await page.inputValue('#editor'),
                     codec.decode(fs.readFileSync(file)).text);
  fs.rmSync(file);
  await page.context().close();
});

test('Save names the characters that code page 936 lacks, and writes each as one "?"', async () => {
  const page = await openPage();
  await setEditor(page, 'writeln "笑😀 雪☃"\n');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  assert.strictEqual(fs.readFileSync(await download.path()).toString('latin1'),
                     Buffer.from(codec.encode('writeln "笑? 雪?"\n').bytes).toString('latin1'));
  await waitState(page, 'unencodable');
  assert.match(await page.textContent('#status'), /有 2 个字符.*：😀 ☃$/);
  await page.context().close();
});

test('without the code page 936 table, Save, Open and the examples say so', async () => {
  const context = await session.browser.newContext();
  await context.route('**/cp936.bin', (route) => route.fulfill({status: 404, body: ''}));
  const problems = [];
  const file = {name: 'a.txt', mimeType: 'text/plain', buffer: Buffer.from('writeln "a"\n')};
  for (const act of [(page) => page.click('#save'), (page) => page.setInputFiles('#open', file),
                     (page) => page.selectOption('#examples', 'calc')]) {
    const page = await context.newPage();
    page.on('pageerror', (e) => problems.push(e.message));
    await page.goto(session.base);
    await page.waitForSelector('body[data-engine="ready"]');
    await act(page);
    await waitState(page, 'loadFailed');
    assert.match(await page.textContent('#status'), /cp936\.bin/);
    await page.close();
  }
  assert.deepStrictEqual(problems, []);
  await context.close();
});

test('a screenshot of the page after running calc, and at phone width', async () => {
  for (const [viewport, name] of [[{width: 1200, height: 800}, 'web-calc.png'],
                                   [{width: 390, height: 844}, 'web-calc-phone.png']]) {
    const page = await openPage(session.base, viewport);
    await page.selectOption('#examples', 'calc');
    await page.waitForFunction(() => document.getElementById('editor').value.startsWith('writeln'));
    await runWithAnswers(page, ['12', '30', '3']);
    const overflow = () => page.evaluate(() => document.documentElement.scrollWidth);
    // Nothing is wider than the screen: after calc, then with a hint and a share link shown,
    // in both languages.
    assert.ok(await overflow() <= viewport.width, `page is ${await overflow()}px wide at ${viewport.width}px`);
    const out = path.join(REPOSITORY, 'build', name);
    await page.screenshot({path: out, fullPage: true});
    console.log(`screenshot: ${out}`);
    await setEditor(page, 'writeln "一个很长的字符串，比手机屏幕宽得多，在编辑器里横向滚动而不是撑宽页面"\nset c -20\n');
    await page.click('#run');
    await waitDone(page);
    await page.click('#share');
    for (const switched of [false, true]) {
      if (switched) await page.click('#language');
      assert.strictEqual(await page.isVisible('#hints'), true);
      assert.strictEqual(await page.isVisible('#share-link'), true);
      assert.ok(await overflow() <= viewport.width, `with a hint, ${await overflow()}px at ${viewport.width}px`);
    }
    assert.deepStrictEqual(page.problems, []);
    await page.context().close();
  }
});
