// The checker in the playground, in headless Chromium: a misspelt command marked while it is
// typed, under its exact columns; the problems list with each line, choosing one moving the
// cursor there; the message on hover and at the caret, in English too; no mark on a clean
// script; a run whatever the checker says, its error in English with the English line under the
// program's message; typing in a 10,000-line script with no long stall of the page (the check
// runs in a worker). Screenshots: build/web-check*.png.
// Usage: node check_test.js PAGE_DIR
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');

const {setEditor, pageSession, waitDone, printed} = require('./page_helpers.js');
const [pageDir] = process.argv.slice(2).map((p) => path.resolve(p));

const session = pageSession(test, pageDir);

async function openPage() {
  const page = await session.openPage();
  await checked(page);
  return page;
}

// Waits until the checker has checked what the editor holds.
async function checked(page) {
  await page.waitForFunction(() => document.body.dataset.check === 'done');
}

function problems(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('#problems-list li'))
    .map((li) => li.querySelector('.problem-item') ?
      li.querySelector('.problem-item').textContent + ' ' + li.querySelector('.check-code').textContent :
      li.textContent));
}

function marks(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('.check-mark')).map((m) => {
    const r = m.getBoundingClientRect();
    return {kind: m.classList.contains('error') ? 'error' : 'warning', text: m.textContent,
            before: m.previousSibling.textContent, left: r.left, top: r.top, bottom: r.bottom};
  }));
}

// Where the character at `column` (from 1) of line `line` stands in the editor, on a line of
// ASCII characters in its monospace font.
function characterAt(page, line, column) {
  return page.evaluate(([l, c]) => {
    const editor = document.getElementById('editor');
    const style = getComputedStyle(editor);
    const probe = document.createElement('span');
    probe.style.fontFamily = style.fontFamily;
    probe.style.fontSize = style.fontSize;
    probe.style.whiteSpace = 'pre';
    probe.style.position = 'absolute'; // not a stretched item of the body's flex box
    probe.textContent = 'x'.repeat(100);
    document.body.appendChild(probe);
    const width = probe.getBoundingClientRect().width / 100;
    probe.remove();
    const box = editor.getBoundingClientRect();
    return {left: box.left + parseFloat(style.paddingLeft) + (c - 1) * width - editor.scrollLeft,
            top: box.top + parseFloat(style.paddingTop) + (l - 1) * parseFloat(style.lineHeight) - editor.scrollTop};
  }, [line, column]);
}

test('a misspelt command is marked while it is typed, at its columns, and listed', async () => {
  const page = await openPage();
  await setEditor(page, '');
  await page.click('#editor');
  await page.keyboard.type('set name 1\n  writln "hi " name\n', {delay: 20});
  await checked(page);
  const found = await marks(page);
  assert.deepStrictEqual(found.map((m) => [m.kind, m.before, m.text]),
                         [['error', '  ', 'writln']]);
  const at = await characterAt(page, 2, 3);
  assert.ok(Math.abs(found[0].left - at.left) < 1.5, `mark at x ${found[0].left}, column 3 at ${at.left}`);
  assert.ok(found[0].top >= at.top - 1 && found[0].bottom <= at.top + 30, 'the mark is on line 2');
  assert.deepStrictEqual(await problems(page), ['错误第 2 行：命令writln不可识别。 LS205']);
  assert.match(await page.textContent('#problems-list .problem-hint'), /writeln/, 'the hint beside it');
  await page.screenshot({path: path.join(pageDir, '..', 'web-check.png')});

  // Fixed: the mark and the problem go.
  await page.click('#editor');
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('End');
  await page.keyboard.press('Home');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.type('e');
  await checked(page);
  assert.strictEqual(await page.inputValue('#editor'), 'set name 1\n  writeln "hi " name\n');
  assert.deepStrictEqual(await marks(page), []);
  assert.deepStrictEqual(await problems(page), ['没有发现问题。']);
  assert.deepStrictEqual(page.problems, []);
  await page.context().close();
});

test('choosing a problem moves the cursor to it; the message shows on hover and at the caret', async () => {
  const page = await openPage();
  const script = 'set x 1\nwriteln x\ngoto end\nwriteln "dead"\nend:\nadd y x "a"\nwriteln y\n';
  await setEditor(page, script);
  await checked(page);
  assert.deepStrictEqual(await problems(page), [
    '警告第 4 行：这一行永远不会运行：它前面是goto或exit，中间没有标号。 LS501',
    '错误第 6 行：a不是数值。 LS208',
    '错误第 7 行：变量y不存在。 LS204',
  ]);
  await page.click('#problems-list li:nth-child(2) .problem-item');
  const selection = await page.evaluate(() => {
    const e = document.getElementById('editor');
    return [document.activeElement === e, e.selectionStart, e.selectionEnd];
  });
  const start = script.indexOf('add y');
  assert.deepStrictEqual(selection, [true, start, start + 'add y x "a"'.length]);
  // The caret in the finding: its message, for the keyboard and for a screen reader.
  await page.waitForFunction(() => document.getElementById('editor').dataset.checkTip === 'LS208');
  assert.strictEqual(await page.textContent('#check-tip'), 'a不是数值。 LS208');
  assert.match(await page.getAttribute('#editor', 'aria-describedby'), /check-tip/);

  // Hovering the warning's mark shows its message.
  const mark = await page.evaluateHandle(() => document.querySelector('.check-mark.warning'));
  const box = await mark.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForFunction(() => document.getElementById('editor').dataset.checkTip === 'LS501');
  assert.match(await page.textContent('#check-tip'), /这一行永远不会运行/);
  await page.screenshot({path: path.join(pageDir, '..', 'web-check-hover.png')});

  // In English the English line stands under the exact message.
  await page.click('#language');
  assert.match(await page.textContent('#problems-list li:nth-child(2)'),
               /Line 6: a不是数值。a is not a number\.LS208/);
  // (The English page lays out anew: the mark is looked for again.)
  await page.mouse.move(0, 0);
  const again = await (await page.evaluateHandle(() => document.querySelector('.check-mark.warning'))).boundingBox();
  await page.mouse.move(again.x + again.width / 2, again.y + again.height / 2);
  await page.waitForFunction(() => document.getElementById('editor').dataset.checkTip === 'LS501');
  assert.match(await page.textContent('#check-tip'), /This line can never run/);
  await page.screenshot({path: path.join(pageDir, '..', 'web-check-en.png')});
  await page.click('#language');
  assert.deepStrictEqual(page.problems, []);
  await page.context().close();
});

test('a clean script has no marks, and a script with errors still runs', async () => {
  const page = await openPage();
  await setEditor(page, 'read a\nadd b a 1\nwriteln b\n');
  await checked(page);
  assert.deepStrictEqual(await marks(page), []);
  assert.deepStrictEqual(await problems(page), ['没有发现问题。']);

  // The error lies on a path that never runs: Run runs the script all the same.
  await setEditor(page, 'writeln "ok"\ngoto end\nfoo\nend:\n');
  await checked(page);
  assert.deepStrictEqual((await marks(page)).map((m) => m.text), ['foo', 'foo']);
  await page.click('#run');
  await waitDone(page);
  assert.strictEqual(await printed(page), 'ok\n');
  assert.deepStrictEqual(page.problems, []);
  await page.context().close();
});

test("a run's error in English shows the English line under the program's message", async () => {
  const page = await openPage();
  await setEditor(page, 'set x 1\nwriteln "a" y\n');
  await page.click('#run');
  await waitDone(page);
  assert.strictEqual(await page.textContent('#problem-message'), '变量y不存在。');
  assert.strictEqual(await page.isHidden('#problem-english'), true, 'in Chinese, the message alone');
  await page.click('#language');
  assert.strictEqual(await page.textContent('#problem-english'), 'Variable y does not exist.');
  assert.strictEqual(await page.isVisible('#problem-english'), true);
  await page.screenshot({path: path.join(pageDir, '..', 'web-check-run-en.png')});
  await page.click('#language');
  assert.strictEqual(await page.isHidden('#problem-english'), true);
  assert.deepStrictEqual(page.problems, []);
  await page.context().close();
});

test('typing stays responsive in a 10,000-line script', async () => {
  const page = await openPage();
  const lines = [];
  for (let k = 0; k < 10000; ++k) lines.push(k % 100 === 0 ? `l${k}:` : `add x${k % 7} x${k % 7} ${k}`);
  lines.push('writln x1');
  await setEditor(page, 'set x0 0\nset x1 1\nset x2 2\nset x3 3\nset x4 4\nset x5 5\nset x6 6\n' + lines.join('\n') + '\n');
  await checked(page);
  const listed = await page.evaluate(() => document.getElementById('problems-title').textContent);
  assert.match(listed, /问题（\d+）/);
  // The main thread's tasks while a person types: none long enough to be felt. (The figure of
  // the check itself is the benchmark's, in docs/performance.md.)
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.longTasks.push(e.duration);
    }).observe({type: 'longtask', buffered: false});
  });
  await page.click('#editor');
  await page.keyboard.press('Control+End');
  await page.keyboard.type('writeln x2\nwritln x3\n', {delay: 30});
  await checked(page);
  const found = await marks(page);
  assert.ok(found.some((m) => m.text === 'writln'), 'the new slip is marked');
  const longest = await page.evaluate(() => Math.max(0, ...window.longTasks));
  assert.ok(longest < 500, `a task of ${longest} ms on the page's thread while typing`);
  const ms = Number(await page.getAttribute('#problems', 'data-ms'));
  console.log(`# the worker checked 10,018 lines in ${ms} ms; the longest task while typing: ${longest} ms`);
  assert.deepStrictEqual(page.problems, []);
  await page.context().close();
});
