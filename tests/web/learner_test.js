// The playground as a learner uses it, in headless Chromium: the error message in view, every
// line of a flood reaching the console, no work lost (a reload, an example, the saved file's
// name), the hints for common slips in both languages, the hint in view on a phone, the
// keyboard alone (Esc then Tab, Open, focus rings, focus after a run, Ctrl+Enter after Stop),
// what screen readers are told, the input line only while `read` waits, an empty Enter, a UTF-8
// file, and the help panel. Screenshots of each state at desktop and phone widths go to build/.
// Usage: node learner_test.js PAGE_DIR
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');

const REPOSITORY = path.resolve(__dirname, '../..');
const {setEditor, pageSession, printed, paneText, waitState, waitDone,
       runWithAnswers} = require('./page_helpers.js');
const Cp936 = require(path.join(REPOSITORY, 'web/cp936.js'));
const pageDir = path.resolve(process.argv[2]);
const codec = new Cp936(fs.readFileSync(path.join(pageDir, 'cp936.bin')).buffer);

const DESKTOP = {width: 1200, height: 800};
const PHONE = {width: 390, height: 844};

const session = pageSession(test, pageDir);

function openPage(url = session.base, viewport = DESKTOP) {
  return session.openPage(url, viewport);
}

async function screenshot(page, name) {
  const out = path.join(REPOSITORY, 'build', `web-${name}.png`);
  await page.screenshot({path: out});
  console.log(`screenshot: ${out}`);
}

// Where an element lies against the visible part of the window, and of a scrolled box.
function inView(page, selector, boxSelector) {
  return page.evaluate(([s, b]) => {
    const r = document.querySelector(s).getBoundingClientRect();
    const box = b ? document.querySelector(b).getBoundingClientRect()
                  : {top: 0, bottom: innerHeight, left: 0, right: innerWidth};
    return r.height > 0 && r.top >= box.top - 1 && r.top + 16 <= box.bottom + 1;
  }, [selector, boxSelector]);
}

async function runScript(page, script) {
  await setEditor(page, script);
  await page.click('#run');
  await waitDone(page);
}

test('after a run error and after a compile error in a long script, the message is in view', async () => {
  for (const [viewport, width] of [[DESKTOP, 'desktop'], [PHONE, 'phone']]) {
    const page = await openPage(session.base, viewport);
    // calc answered with a word where it asks for the operation's number.
    await page.selectOption('#examples', 'calc');
    await page.waitForFunction(() => document.getElementById('editor').value.startsWith('writeln'));
    await runWithAnswers(page, ['12', '30', '加']);
    const message = '加不是整数。';
    assert.match(await paneText(page), new RegExp(message));
    assert.strictEqual(await page.textContent('#problem-message'), message);
    assert.match(await page.textContent('#status'), new RegExp(`第 \\d+ 行）：${message}`));
    if (width === 'desktop') assert.ok(await inView(page, '#output .report', '#pane'), 'the report in the pane');
    assert.ok(await inView(page, '#problem-message'), 'the message under the editor');
    await screenshot(page, `run-error-${width}`);

    // A compile error on line 2 of 40 lines: the report is the script from line 2 on.
    const lines = ['writeln "开始"', 'set b：2'];
    for (let i = 3; i <= 40; ++i) lines.push(`writeln "第 ${i} 行"`);
    await runScript(page, lines.join('\n') + '\n');
    assert.match(await page.textContent('#problem-message'), /^遇到不可识别字符：：。$/);
    if (width === 'desktop') {
      assert.ok(await inView(page, '#output .report', '#pane'), 'the report\'s first line in the pane');
      const scrolled = await page.evaluate(() => document.getElementById('pane').scrollTop);
      assert.ok(scrolled < 40, `the pane stays at the report's start, scrolled ${scrolled}px`);
    }
    assert.ok(await inView(page, '#problem-message'), 'the message under the editor');
    assert.ok(await inView(page, '#hints'), 'its hint beside it, with no scrolling');
    await screenshot(page, `compile-error-${width}`);
    assert.deepStrictEqual(page.problems, []);
    await page.context().close();
  }
});

test('every line of a flood followed by a silent loop reaches the console, before and after Stop', async () => {
  const page = await openPage();
  const COUNT = 10000;
  await setEditor(page, `set i 0\nloop:\nadd i i 1\nwriteln "第 " i " 行"\nif i less_then ${COUNT} goto loop\n` +
                        'spin:\ngoto spin\n');
  await page.click('#run');
  await page.waitForFunction((n) => document.getElementById('output').textContent.endsWith(`第 ${n} 行\n`),
                             COUNT, {timeout: 20000});
  // The pane keeps the last lines: each of them, in order, none missing.
  const tail = async () => {
    const lines = (await printed(page)).split('\n').filter((l) => l);
    return lines.every((l, i) => l === `第 ${COUNT - lines.length + 1 + i} 行`) && lines.length;
  };
  const kept = await tail();
  assert.ok(kept >= 1000, `the last lines, in order: ${kept}`);
  assert.strictEqual(await page.isVisible('#input-line'), false, 'no input line while the script computes');
  await page.click('#stop');
  await waitState(page, 'stopped');
  assert.ok(await tail() >= 1000);
  assert.match(await paneText(page), new RegExp(`第 ${COUNT} 行\\n\\n（已停止）\\n$`));
  // Text without a line end, then a silent loop: it shows while the loop runs.
  await setEditor(page, 'write "答案：" 42\nspin:\ngoto spin\n');
  await page.click('#run');
  await page.waitForFunction(() => document.getElementById('output').textContent.endsWith('答案：42'),
                             null, {timeout: 5000});
  await page.click('#stop');
  await waitState(page, 'stopped');
  await page.context().close();
});

test('the script survives a reload, a share link wins over it, and a changed shared script is kept', async () => {
  const page = await openPage();
  const mine = 'writeln "我的脚本"\n';
  await setEditor(page, mine);
  await page.reload();
  await page.waitForSelector('body[data-engine="ready"]');
  assert.strictEqual(await page.inputValue('#editor'), mine);
  // A link holds another script: it is what the page shows.
  const shared = 'writeln "分享的脚本"\n';
  const link = session.base + '#code=' + Buffer.from(shared).toString('base64url');
  await page.goto(link);
  await page.waitForSelector('body[data-engine="ready"]');
  assert.strictEqual(await page.inputValue('#editor'), shared);
  // Changed, it leaves the address, and a reload brings the change back, not the link's text.
  await page.focus('#editor');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('writeln "改过"\n');
  assert.strictEqual(new URL(page.url()).hash, '');
  await page.reload();
  await page.waitForSelector('body[data-engine="ready"]');
  assert.strictEqual(await page.inputValue('#editor'), shared + 'writeln "改过"\n');
  await page.context().close();
});

test('a share link opened in a new tab over the person\'s own script loses nothing', async () => {
  const page = await openPage();
  const mine = 'writeln "我的脚本"\n';
  await setEditor(page, mine);
  const shared = 'writeln "同学的脚本"\n';
  const link = session.base + '#code=' + Buffer.from(shared).toString('base64url');
  const opened = async (url) => {
    const tab = await page.context().newPage();
    await tab.goto(url);
    await tab.waitForSelector('body[data-engine="ready"]');
    return tab;
  };
  // The link's script is shown, and Ctrl+Z brings the person's back.
  const tab = await opened(link);
  assert.strictEqual(await tab.inputValue('#editor'), shared);
  await tab.focus('#editor');
  await tab.keyboard.press('Control+z');
  assert.strictEqual(await tab.inputValue('#editor'), mine);
  await tab.close();
  // Looked at and left unchanged, the link's script does not take the person's place, whether
  // it opened a new tab or came into the address of the person's.
  await (await opened(link)).close();
  assert.strictEqual(await (await opened(session.base)).inputValue('#editor'), mine);
  await page.goto(link);
  assert.strictEqual(await page.inputValue('#editor'), shared);
  assert.strictEqual(await (await opened(session.base)).inputValue('#editor'), mine);
  await page.context().close();
});

test('an example replaces an edited script only when asked, and Ctrl+Z brings the script back', async () => {
  const page = await openPage();
  const mine = 'writeln "我写的"\n';
  await setEditor(page, mine);
  const asked = [];
  page.on('dialog', (d) => { asked.push(d.message()); d.dismiss(); });
  // One arrow key on the focused menu picks the next example.
  await page.focus('#examples');
  await page.keyboard.press('ArrowDown');
  await page.selectOption('#examples', 'calc');
  await page.waitForTimeout(300);
  assert.ok(asked.length >= 1, 'the page asks');
  assert.match(asked[0], /替换/);
  assert.strictEqual(await page.inputValue('#editor'), mine);
  page.removeAllListeners('dialog');
  page.on('dialog', (d) => d.accept());
  await page.selectOption('#examples', 'table');
  await page.waitForFunction(() => document.getElementById('editor').value.includes('row:'));
  await page.focus('#editor');
  await page.keyboard.press('Control+z');
  assert.strictEqual(await page.inputValue('#editor'), mine);
  // An example not yet changed gives way to the next one without a question.
  page.removeAllListeners('dialog');
  page.on('dialog', (d) => { asked.push('again'); d.accept(); });
  await page.selectOption('#examples', 'calc');
  await page.waitForFunction(() => document.getElementById('editor').value.startsWith('writeln "简单'));
  assert.deepStrictEqual(asked.slice(-1), ['again'], 'asked before the undone script went');
  asked.length = 0;
  await page.selectOption('#examples', 'primes');
  await page.waitForFunction(() => !document.getElementById('editor').value.startsWith('writeln "简单'));
  assert.ok(!asked.includes('again'));
  await page.context().close();
});

test('the saved file is named as the person says, else after the example or the first line', async () => {
  const page = await openPage();
  const saveAs = async () => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
    return download.suggestedFilename();
  };
  await page.selectOption('#examples', 'primes');
  await page.waitForFunction(() => document.getElementById('editor').value.length > 100);
  assert.strictEqual(await saveAs(), 'primes.txt');
  // The example replaced by a program of the person's own: named after its first line.
  await setEditor(page, 'writeln "温度换算"\nread c\n');
  assert.strictEqual(await saveAs(), '温度换算.txt');
  await setEditor(page, 'set i 0\n');
  assert.strictEqual(await saveAs(), 'set i 0.txt');
  await setEditor(page, '\n');
  assert.strictEqual(await saveAs(), 'script.txt');
  // Dots at either end of a name would be dropped on saving, or hide the file: a name of dots
  // alone is no name.
  await setEditor(page, 'writeln "..."\n');
  assert.strictEqual(await saveAs(), 'script.txt');
  await setEditor(page, 'writeln ".温度换算."\n');
  assert.strictEqual(await saveAs(), '温度换算.txt');
  await page.fill('#file-name', '...');
  assert.strictEqual(await saveAs(), '温度换算.txt');
  await page.fill('#file-name', 'temp');
  assert.strictEqual(await saveAs(), 'temp.txt');
  assert.match(await page.textContent('#status'), /temp\.exe/);
  await page.context().close();
});

// [slip, the Chinese hint, the English hint]
const SLIPS = [
  ['wirteln "你好"\n', /是不是 writeln/, /Did you mean writeln/],
  ['set i 0\nloop\nadd i i 1\nif i less_then 3 goto loop\n', /loop:/, /label is followed by an ASCII colon/],
  ['loop:\ngoto lop\n', /是不是 loop/, /Did you mean loop/],
  ['writeln bingo\n', /双引号里："bingo"/, /double quotes: "bingo"/],
  ['set a "３"\nadd b a 1\n', /全角数字.*输入 3/, /full-width digits.*type 3/],
  ['set a "加"\nidiv b a 1\n', /加 不是数/, /加 is not one/],
  ['# 计算\nwriteln "a"\n', /没有注释/, /no comments/],
  ['// 计算\nwriteln "a"\n', /没有注释/, /no comments/],
  ['writeln "a" // 打印\n', /没有注释/, /no comments/],
  ['set i 0\nloop:\nadd i i 1\nif i < 10 goto loop\n', /< 应写作 less_then/, /instead of < write less_then/],
  ['set i 0\nif i == 10 goto end\nend:\n', /== 应写作 is/, /instead of == write is/],
  ['set sum = 0\n', /不用等号.*set sum 0/, /no equals sign.*set sum 0/],
  ['set b：2\n', /全角冒号 ：。.*换成英文冒号 :。/, /full-width colon ：.*an ASCII colon :/],
  ['set i 1\nif i less_than 10 goto end\nend:\n', /less_then/, /less_then/],
];

test('each slip gets its hint, in Chinese and in English', async () => {
  const page = await openPage();
  for (const [script, zh, en] of SLIPS) {
    await runScript(page, script);
    assert.strictEqual(await page.isVisible('#hints'), true, script);
    assert.match(await page.textContent('#hints'), zh, script);
    await page.click('#language');
    assert.match(await page.textContent('#hints'), en, script);
    await page.click('#language');
  }
  await page.context().close();
});

test('a keystroke in a long script leaves the line numbers as they are, and a new line adds one', async () => {
  const page = await openPage();
  await setEditor(page, Array.from({length: 10000}, (_, i) => `writeln "第 ${i + 1} 行"`).join('\n'));
  // The gutter's first node is tagged; typing within a line must keep that very node.
  const tag = () => page.evaluate(() => { document.getElementById('gutter').firstChild.kept = true; });
  const kept = () => page.evaluate(() => document.getElementById('gutter').firstChild.kept === true);
  await tag();
  await page.focus('#editor');
  await page.keyboard.press('Control+Home');
  await page.keyboard.type('x');
  assert.ok(await kept(), 'the numbers were drawn again for a keystroke');
  await page.keyboard.press('Enter');
  assert.match(await page.textContent('#gutter'), /\n10001$/);
  await page.context().close();
});

test('the keyboard alone: Tab types a tab, Esc then Tab leaves the editor, Open is a button', async () => {
  const page = await openPage();
  await setEditor(page, '');
  await page.focus('#editor');
  await page.keyboard.press('Tab');
  assert.strictEqual(await page.inputValue('#editor'), '\t');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'editor');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  assert.notStrictEqual(await page.evaluate(() => document.activeElement.id), 'editor');
  assert.strictEqual(await page.inputValue('#editor'), '\t');
  await page.focus('#editor');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Shift+Tab');
  assert.notStrictEqual(await page.evaluate(() => document.activeElement.id), 'editor');
  // After Esc another key first: Tab types a tab again.
  await page.focus('#editor');
  await page.keyboard.press('Escape');
  await page.keyboard.press('a');
  await page.keyboard.press('Tab');
  assert.strictEqual(await page.inputValue('#editor'), '\ta\t');
  // Open: reached with Tab from Save, started with Enter.
  await page.focus('#save');
  await page.keyboard.press('Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'open-button');
  assert.strictEqual(await page.evaluate(() => document.activeElement.tagName), 'BUTTON');
  // The browser hands file choosers to the test once it has been told to (one round trip).
  const choosing = page.waitForEvent('filechooser');
  await page.evaluate(() => 0);
  await page.keyboard.press('Enter');
  const chooser = await choosing;
  const file = {name: 'kb.txt', mimeType: 'text/plain', buffer: Buffer.from(codec.encode('writeln "键盘"\n').bytes)};
  await chooser.setFiles(file);
  await page.waitForFunction(() => document.getElementById('editor').value === 'writeln "键盘"\n');
  await page.context().close();
});

test('focus rings show on the editor, the console input and the buttons', async () => {
  const page = await openPage();
  const ring = (selector) => page.evaluate((s) => {
    const style = getComputedStyle(document.querySelector(s));
    return style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0;
  }, selector);
  await page.focus('#editor');
  assert.ok(await ring('#code'), 'the editor\'s frame');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  const id = await page.evaluate(() => document.activeElement.id);
  assert.ok(await ring('#' + id), `${id}, reached with Tab`);
  await setEditor(page, 'read a\n');
  await page.click('#run');
  await waitState(page, 'waiting');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'input');
  assert.ok(await ring('#input'), 'the console input');
  await page.context().close();
});

test('focus stays where the person was when a run ends, and Ctrl+Enter right after Stop runs', async () => {
  const page = await openPage();
  await setEditor(page, 'writeln "a"\n');
  await page.focus('#editor');
  await page.keyboard.press('Control+Enter');
  await waitDone(page);
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'editor');
  await page.focus('#run');
  await page.keyboard.press('Enter');
  await waitDone(page);
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'run');
  // After a read, too: the input line goes, focus comes back to the editor.
  await setEditor(page, 'read a\nwriteln a\n');
  await page.focus('#editor');
  await page.keyboard.press('Control+Enter');
  await waitState(page, 'waiting');
  await page.keyboard.type('x');
  await page.keyboard.press('Enter');
  await waitDone(page);
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'editor');
  // Stop, then at once Ctrl+Enter: the run waits for the new worker and then goes.
  await setEditor(page, 'loop:\ngoto loop\n');
  await page.focus('#editor');
  await page.keyboard.press('Control+Enter');
  await waitState(page, 'running');
  await page.click('#stop');
  await setEditor(page, 'writeln "again"\n');
  await page.focus('#editor');
  await page.keyboard.press('Control+Enter');
  await waitDone(page);
  assert.strictEqual(await printed(page), 'again\n');
  await page.context().close();
});

test('screen readers: the console is a log, the share link and the editor\'s error have names', async () => {
  const page = await openPage();
  assert.strictEqual(await page.getAttribute('#output', 'role'), 'log');
  await page.click('#share');
  assert.match(await page.getAttribute('#share-link', 'aria-label'), /分享链接/);
  await runScript(page, 'writeln "a"\nwriteln b\n');
  const described = await page.evaluate(() => document.getElementById('editor').getAttribute('aria-describedby')
    .split(' ').map((id) => document.getElementById(id).textContent).join(' '));
  assert.match(described, /变量b不存在。/);
  await page.context().close();
});

test('the input line shows only while read waits, and an empty Enter says what happened', async () => {
  for (const [viewport, width] of [[DESKTOP, 'desktop'], [PHONE, 'phone']]) {
    const page = await openPage(session.base, viewport);
    await setEditor(page, 'set i 0\nloop:\nadd i i 1\nif i less_then 300000000 goto loop\n');
    await page.click('#run');
    await page.waitForTimeout(300);
    assert.strictEqual(await page.isVisible('#input-line'), false);
    await page.click('#stop');
    await setEditor(page, 'write "名字："\nread a\nwriteln "你好，" a\n');
    await page.click('#run');
    await waitState(page, 'waiting');
    assert.strictEqual(await page.isVisible('#input-line'), true);
    await page.press('#input', 'Enter');
    await waitState(page, 'waiting');
    assert.match(await paneText(page), /名字：\n（空行：read 跳过空白，仍在等一个词）\n$/);
    await screenshot(page, `empty-enter-${width}`);
    await page.fill('#input', '小明');
    await page.press('#input', 'Enter');
    await waitDone(page);
    assert.strictEqual(await printed(page), '名字：你好，小明\n');
    assert.strictEqual(await page.isVisible('#input-line'), false);
    await page.context().close();
  }
});

test('a UTF-8 file that is not code page 936 is named so, and opens as UTF-8 when asked', async () => {
  for (const [viewport, width] of [[DESKTOP, 'desktop'], [PHONE, 'phone']]) {
    const page = await openPage(session.base, viewport);
    const script = 'writeln "你好，世界"\n';
    const bytes = Buffer.from(script, 'utf8');
    assert.strictEqual(codec.decode(bytes).text, undefined, 'the file is no code page 936 text');
    const before = await page.inputValue('#editor');
    await page.setInputFiles('#open', {name: 'utf8.txt', mimeType: 'text/plain', buffer: bytes});
    await page.waitForSelector('#notice:not([hidden])');
    assert.match(await page.textContent('#notice'), /utf8\.txt 不是代码页 936 文本.*有效的 UTF-8/);
    assert.strictEqual(await page.inputValue('#editor'), before);
    await screenshot(page, `utf8-notice-${width}`);
    await page.click('#open-utf8');
    assert.strictEqual(await page.inputValue('#editor'), script);
    assert.strictEqual(await page.isVisible('#notice'), false);
    await page.context().close();
  }
});

// The headings that the help's links land on, in the order of the links (null for none).
function linkedHeadings(page, lang) {
  return page.evaluate(async (l) => {
    const found = [];
    for (const a of document.querySelectorAll(`#help [data-lang="${l}"] a`)) {
      const guide = new DOMParser().parseFromString(await (await fetch(a.href)).text(), 'text/html');
      const heading = guide.getElementById(decodeURIComponent(new URL(a.href).hash.slice(1)));
      found.push(heading ? heading.textContent : null);
    }
    return found;
  }, lang);
}

test('the help panel gives the commands and the comparison words, and links the guide\'s pitfalls', async () => {
  for (const [viewport, width] of [[DESKTOP, 'desktop'], [PHONE, 'phone']]) {
    const page = await openPage(session.base, viewport);
    assert.strictEqual(await page.isVisible('#help'), false);
    await page.click('#help-button');
    assert.strictEqual(await page.getAttribute('#help-button', 'aria-expanded'), 'true');
    const help = await page.textContent('#help [data-lang="zh"]');
    for (const word of ['writeln', 'read', 'goto loop', 'loop:', 'less_then', 'is_not', '-4.', '97.88000000000001',
                        'Esc'])
      assert.ok(help.includes(word), word);
    const href = await page.getAttribute('#help [data-lang="zh"] a', 'href');
    // The guide is a page that names its own character set, so any static server shows it
    // right; the links land on the section that explains each shape of printed number, and on
    // the pitfalls chapter.
    const guide = await page.evaluate((h) => fetch(h).then((r) => r.text()), href);
    assert.match(guide, /<meta charset="utf-8">/);
    assert.deepStrictEqual(await linkedHeadings(page, 'zh'), ['整数结果为什么打印成 8.', '浮点数', '8. 常见问题']);
    await screenshot(page, `help-${width}`);
    await page.click('#language');
    assert.strictEqual(await page.isVisible('#help [data-lang="zh"]'), false);
    assert.match(await page.textContent('#help [data-lang="en"]'), /less_then/);
    assert.deepStrictEqual(await linkedHeadings(page, 'en'),
                           ['Why a whole-number result prints as 8.', 'Floating numbers', '8. Common pitfalls (常见问题)']);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(overflow <= viewport.width, `page is ${overflow}px wide`);
    await page.context().close();
  }
});
