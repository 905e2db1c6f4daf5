// The page's step view in headless Chromium: the two line marks, the variable changed with its
// old value, the taken and not-taken jump arrows, the step counter and the account of a step,
// a breakpoint reached by Run to breakpoint, playback, input typed while stepping and replayed
// after stepping back, a link to a step (with its input), the error case, the keyboard, and the
// view at phone width. Screenshots of the view go to build/step-desktop.png and
// build/step-phone.png.
// Usage: node step_test.js PAGE_DIR
'use strict';
const assert = require('assert');
const path = require('path');
const {serve, launchChromium, setEditor} = require('./page_helpers');

const pageDir = path.resolve(process.argv[2]);
const buildDir = path.resolve(__dirname, '../../build');

const LOOP = 'set i 0\nset n 3\nloop:\nadd i i 1\nif i less_then n goto loop\nif i is 0 goto loop\n' +
             'writeln "i=" i\n';

async function open(browser, base, options) {
  const context = await browser.newContext(Object.assign({viewport: {width: 1280, height: 900}}, options || {}));
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(base);
  await page.waitForSelector('body[data-engine="ready"]');
  return {page, context, errors};
}

async function startStepping(page, script) {
  await setEditor(page, script);
  await page.click('#step');
  await page.waitForSelector('body[data-step="ready"], body[data-step="recording"]');
}

const view = (page) => page.evaluate(() => {
  const q = (s) => document.querySelector(s);
  const rows = Array.from(document.querySelectorAll('#step-vars tbody tr')).map((tr) => ({
    name: (tr.querySelector('.name') || {}).textContent,
    value: (tr.querySelector('.now') || {}).textContent,
    old: tr.querySelector('del') ? tr.querySelector('del').textContent : null,
    kind: (tr.querySelector('.kind') || {}).textContent,
    changed: tr.classList.contains('changed'),
  }));
  const path = q('.step-arrows path.jump');
  return {
    counter: q('#step-counter').textContent,
    explain: q('#step-explain').textContent,
    ran: q('.step-ran').hidden ? 0 : Number(q('.step-ran').dataset.line),
    next: q('.step-next').hidden ? 0 : Number(q('.step-next').dataset.line),
    arrow: path ? {kind: path.getAttribute('class'), from: Number(q('.step-arrows').dataset.from),
                   to: Number(q('.step-arrows').dataset.to),
                   dashed: getComputedStyle(path).strokeDasharray !== 'none'} : null,
    rows: rows.filter((r) => r.name !== undefined),
    console: q('#output').textContent,
    asking: !q('#input-line').hidden,
    at: Number(document.body.dataset.stepAt),
    counts: Array.from(document.querySelectorAll('.step-count')).map((c) => c.textContent),
    // How far, in pixels, each mark stands from its line's row in the margin, as drawn.
    offsets: ['.step-ran', '.step-next'].map((s) => {
      const mark = q(s);
      if (mark.hidden) return 0;
      const row = document.querySelectorAll('.step-row')[Number(mark.dataset.line) - 1];
      return Math.round(mark.getBoundingClientRect().top - row.getBoundingClientRect().top);
    }),
    state: document.body.dataset.step,
  };
});

async function waitReady(page) {
  await page.waitForSelector('body[data-step="ready"]');
}

const tests = [];
const test = (name, body) => tests.push([name, body]);

test('marks, changed variable, arrows, counter and counts step by step', async ({page}) => {
  await startStepping(page, LOOP);
  await waitReady(page);
  let v = await view(page);
  assert.strictEqual(v.counter, '第 0 步，共 10 步');
  assert.strictEqual(v.ran, 0);
  assert.strictEqual(v.next, 1);
  assert.deepStrictEqual(v.rows, []);
  await page.click('#step-forward');
  v = await view(page);
  assert.strictEqual(v.counter, '第 1 步，共 10 步');
  assert.deepStrictEqual([v.ran, v.next], [1, 2]);
  assert.deepStrictEqual(v.rows, [{name: 'i', value: '0', old: '（不存在）', kind: '整数', changed: true}]);
  assert.strictEqual(v.explain, 'i = 0');
  await page.click('#step-forward');
  await page.click('#step-forward'); // add i i 1
  v = await view(page);
  assert.deepStrictEqual([v.ran, v.next], [4, 5]);
  assert.deepStrictEqual(v.offsets, [0, 0], 'each mark stands on its line');
  assert.deepStrictEqual(v.rows[0], {name: 'i', value: '1', old: '0', kind: '整数', changed: true});
  assert.strictEqual(v.rows[1].changed, false);
  assert.strictEqual(v.explain, 'i = i（0） + 1 = 1');
  await page.click('#step-forward'); // if i less_then n goto loop: taken
  v = await view(page);
  assert.deepStrictEqual([v.ran, v.next], [5, 4]);
  assert.deepStrictEqual(v.arrow, {kind: 'jump taken', from: 5, to: 3, dashed: false});
  assert.strictEqual(v.explain, 'i（1）小于 n（3），条件成立，跳到 loop（第 3 行）');
  assert.strictEqual(v.counts[3], '1×'); // line 4 ran once
  await page.click('#step-end');
  await page.click('#step-back'); // the writeln not yet run; the if i is 0 before it not taken
  v = await view(page);
  assert.strictEqual(v.at, 9);
  assert.deepStrictEqual(v.arrow, {kind: 'jump not-taken', from: 6, to: 3, dashed: true});
  assert.strictEqual(v.explain, 'i（3）等于 0，条件不成立，继续下一行');
  assert.deepStrictEqual(v.counts.slice(3, 6), ['3×', '3×', '1×']);
  await page.click('#step-end');
  v = await view(page);
  assert.strictEqual(v.console, 'i=3\n');
  await page.click('#step-start');
  v = await view(page);
  assert.strictEqual(v.console, '');
  assert.deepStrictEqual(v.rows, []);
});

test('the marks and the arrow move with the editor when it scrolls', async ({page}) => {
  // A loop at the end of a long script, so that the editor can scroll while the view is open.
  const filler = Array.from({length: 80}, (_, i) => `set f${i} ${i}`).join('\n');
  await startStepping(page, filler + '\nset i 0\nloop:\nadd i i 1\nif i less_then 2 goto loop\n');
  for (let k = 0; k < 83; ++k) await page.click('#step-forward'); // the if, jump taken
  const where = () => page.evaluate(() => ({
    ran: parseFloat(document.querySelector('.step-ran').style.top),
    next: parseFloat(document.querySelector('.step-next').style.top),
    arrow: document.querySelector('.step-arrows path.jump').getAttribute('d'),
    scroll: document.getElementById('editor').scrollTop,
  }));
  await page.evaluate(() => { document.getElementById('editor').scrollTop = 0; });
  await page.waitForTimeout(100);
  const before = await where();
  await page.evaluate(() => { document.getElementById('editor').scrollTop = 200; });
  await page.waitForTimeout(100);
  const after = await where();
  const moved = after.scroll - before.scroll;
  assert.ok(moved > 0, 'the editor scrolled');
  assert.strictEqual(before.ran - after.ran, moved);
  assert.strictEqual(before.next - after.next, moved);
  assert.notStrictEqual(after.arrow, before.arrow);
});

test('the timeline, the keyboard alone, Run to breakpoint and playback', async ({page}) => {
  await startStepping(page, LOOP);
  await waitReady(page);
  // Keys on the focused controls: → twice, End, Home.
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  assert.strictEqual((await view(page)).at, 2);
  await page.keyboard.press('End');
  assert.strictEqual((await view(page)).at, 10);
  await page.keyboard.press('Home');
  assert.strictEqual((await view(page)).at, 0);
  await page.keyboard.press('F10');
  assert.strictEqual((await view(page)).at, 1);
  // The slider.
  await page.$eval('#step-slider', (s) => { s.value = '7'; s.dispatchEvent(new Event('input')); });
  assert.strictEqual((await view(page)).at, 7);
  // A breakpoint on line 7 (writeln), set by a click in the margin; F8 runs to it.
  await page.click('.step-row:nth-child(7) .step-break');
  await page.keyboard.press('Home');
  await page.keyboard.press('F8');
  let v = await view(page);
  assert.strictEqual(v.next, 7);
  assert.strictEqual(v.at, 9);
  // Playback from the start at 30 steps a second stops at the breakpoint.
  await page.selectOption('#step-speed', '30');
  await page.click('#step-start');
  await page.click('#step-play');
  await page.waitForFunction(() => document.body.dataset.stepAt === '9', null, {timeout: 5000});
  await page.waitForTimeout(200);
  v = await view(page);
  assert.strictEqual(v.at, 9);
  // Esc leaves the view; the editor can be edited again.
  await page.keyboard.press('Escape');
  assert.strictEqual(await page.$eval('#step-view', (e) => e.hidden), true);
  assert.strictEqual(await page.$eval('#editor', (e) => e.readOnly), false);
});

test('input typed while stepping is part of the trace and is not asked again', async ({page}) => {
  await startStepping(page, 'write "a? "\nread a\nadd b a 1\nwriteln b\n');
  await page.waitForFunction(() => document.getElementById('step-counter').textContent.includes('已记录 1 步'));
  await page.click('#step-forward');
  let v = await view(page);
  assert.strictEqual(v.console, 'a? ');
  assert.strictEqual(v.asking, true);
  await page.fill('#input', '41');
  await page.press('#input', 'Enter');
  await waitReady(page);
  await page.click('#step-forward');
  v = await view(page);
  assert.strictEqual(v.console, 'a? 41\n');
  assert.deepStrictEqual(v.rows[0], {name: 'a', value: '41', old: '（不存在）', kind: '整数', changed: true});
  await page.click('#step-end');
  assert.strictEqual((await view(page)).console, 'a? 41\n42\n');
  await page.click('#step-start');
  v = await view(page);
  assert.strictEqual(v.console, '');
  assert.strictEqual(v.asking, false);
  await page.click('#step-forward');
  await page.click('#step-forward');
  v = await view(page);
  assert.strictEqual(v.asking, false);
  assert.strictEqual(v.console, 'a? 41\n');
  assert.strictEqual(v.rows[0].value, '41');
});

test('a link to a step opens the view at that step, with the typed input', async ({page, browser, base}) => {
  await startStepping(page, 'read a\nset b a\nwriteln b\n');
  await page.waitForSelector('#input-line:not([hidden])', {state: 'attached'});
  await page.click('#step-forward');
  await page.fill('#input', '你好');
  await page.press('#input', 'Enter');
  await waitReady(page);
  await page.click('#step-forward');
  await page.click('#step-forward');
  const here = await view(page);
  await page.click('#step-shareStep');
  const address = await page.evaluate(() => location.href);
  assert.match(address, /&step=2&input=/);
  const other = await open(browser, address);
  await waitReady(other.page);
  const there = await view(other.page);
  assert.deepStrictEqual([there.at, there.rows, there.console], [here.at, here.rows, here.console]);
  assert.deepStrictEqual(other.errors, []);
  await other.context.close();
});

test('after an error the trace ends at the failing step, which shows the report', async ({page}) => {
  await startStepping(page, 'set a 5\nset b 0\nidiv c a b\nwriteln c\n');
  await waitReady(page);
  await page.click('#step-end');
  let v = await view(page);
  assert.strictEqual(v.counter, '第 3 步，共 3 步');
  assert.strictEqual(v.ran, 3);
  assert.strictEqual(v.next, 0);
  assert.strictEqual(v.explain, '出错：除数是0。');
  assert.match(v.console, /^除数是0。\nidiv c a b/);
  assert.strictEqual(await page.$eval('.step-ran', (e) => e.classList.contains('failed')), true);
  await page.click('#step-back');
  v = await view(page);
  assert.deepStrictEqual(v.rows.map((r) => [r.name, r.value]), [['a', '5'], ['b', '0']]);
  assert.strictEqual(v.console, '');
});

test('English, and the screenshot at desktop width', async ({page}) => {
  await page.click('#language');
  await startStepping(page, LOOP);
  await waitReady(page);
  for (let k = 0; k < 4; ++k) await page.click('#step-forward');
  await page.click('.step-row:nth-child(7) .step-break');
  let v = await view(page);
  assert.strictEqual(v.counter, 'step 4 of 10');
  assert.strictEqual(v.explain, 'i (1) is less than n (3): jump to loop (line 3)');
  assert.strictEqual(v.rows[0].kind, 'whole number');
  await page.click('#step-forward'); // a changed variable in the picture: add i i 1 again
  v = await view(page);
  assert.strictEqual(v.explain, 'i = i (1) + 1 = 2');
  await page.screenshot({path: path.join(buildDir, 'step-desktop.png'), fullPage: true});
  await page.click('#language');
});

test('at phone width the variable table stands below the editor', async ({browser, base}) => {
  const phone = await open(browser, base, {viewport: {width: 390, height: 844}, deviceScaleFactor: 2,
                                           isMobile: true, hasTouch: true});
  await startStepping(phone.page, LOOP);
  await waitReady(phone.page);
  for (let k = 0; k < 4; ++k) await phone.page.click('#step-forward');
  const boxes = await phone.page.evaluate(() => {
    const box = (s) => document.querySelector(s).getBoundingClientRect();
    return {code: box('#code'), table: box('#step-vars'), width: document.documentElement.scrollWidth};
  });
  assert.ok(boxes.table.top >= boxes.code.bottom, JSON.stringify(boxes));
  assert.ok(boxes.width <= 390, 'the page is ' + boxes.width + ' wide');
  await phone.page.screenshot({path: path.join(buildDir, 'step-phone.png'), fullPage: true});
  assert.deepStrictEqual(phone.errors, []);
  await phone.context.close();
});

async function main() {
  const server = await serve(pageDir);
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launchChromium();
  let failed = 0;
  for (const [name, body] of tests) {
    const opened = await open(browser, base);
    try {
      await body({page: opened.page, browser, base});
      assert.deepStrictEqual(opened.errors, []);
      console.log('ok   ' + name);
    } catch (e) {
      ++failed;
      console.log('FAIL ' + name + '\n' + (e.stack || e.message));
    }
    await opened.context.close();
  }
  await browser.close();
  server.close();
  console.log(`${tests.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => { console.error(e); process.exit(1); });
