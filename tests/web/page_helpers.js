// What the page's tests and its benchmark share: a static file server on the loopback address,
// Debian's Chromium, found on PATH and driven by playwright-core (no browser download), the
// editor filled as typing would, and a folder where the native program runs a script as a user
// runs it; and how the tests open the page, run a script in it and read its console.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const {spawnSync} = require('child_process');

const REPOSITORY = path.resolve(__dirname, '../..');
const {chromium} = require(path.join(REPOSITORY, 'web/node_modules/playwright-core'));
const {scriptFolder} = require('./native_program.js');

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.bin': 'application/octet-stream',
  '.txt': 'application/octet-stream', '.md': 'text/plain; charset=utf-8',
};

function serve(directory) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(directory, name === '/' ? 'index.html' : name);
    // Inside the directory only: `/..%2Fweb-calc.png` names build/web-calc.png beside build/web.
    const inside = file.startsWith(path.resolve(directory) + path.sep);
    if (!inside || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, {'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream'});
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function findChromium() {
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], {encoding: 'utf8'}).stdout.trim();
    if (found) return found;
  }
  throw new Error('no chromium on PATH');
}

function launchChromium() {
  return chromium.launch({executablePath: findChromium(), args: ['--no-sandbox']});
}

// Puts `text` in the page's editor, as if it had been typed.
function setEditor(page, text) {
  return page.evaluate((t) => {
    const editor = document.getElementById('editor');
    editor.value = t;
    editor.dispatchEvent(new Event('input'));
  }, text);
}

// A new browser context's page at `url` (the page at `base`), once its engine is ready. What
// goes wrong in it (a script error of the page, a fetch from elsewhere) is in page.problems.
async function openPageAt(browser, base, url = base, viewport = {width: 1200, height: 800}) {
  const context = await browser.newContext({viewport, acceptDownloads: true});
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  // Everything the page loads comes from its own directory: no outside fonts, scripts or styles.
  page.on('request', (r) => {
    if (!r.url().startsWith(base) && !/^(data|blob):/.test(r.url())) problems.push(`fetched ${r.url()}`);
  });
  await page.goto(url);
  await page.waitForSelector('body[data-engine="ready"]');
  page.problems = problems;
  return page;
}

// The page served and Chromium started around one file's tests: session.base and
// session.browser are there once the tests start, and session.openPage(url, viewport) opens the
// page (at session.base by default) in a new context.
function pageSession(test, directory) {
  const session = {
    server: null, browser: null, base: null,
    openPage: (url = session.base, viewport = undefined) => openPageAt(session.browser, session.base, url, viewport),
  };
  test.before(async () => {
    session.server = await serve(directory);
    session.base = `http://127.0.0.1:${session.server.address().port}/`;
    session.browser = await launchChromium();
  });
  test.after(async () => {
    if (session.browser) await session.browser.close();
    if (session.server) session.server.close();
  });
  return session;
}

// What the script printed (the console pane without the echoed input and the page's notes).
function printed(page) {
  return page.evaluate(() => Array.from(document.getElementById('output').childNodes)
    .filter((n) => !(n.classList && (n.classList.contains('echo') || n.classList.contains('note'))))
    .map((n) => n.textContent).join(''));
}

function paneText(page) {
  return page.evaluate(() => document.getElementById('output').textContent);
}

async function waitState(page, state) {
  await page.waitForFunction((s) => document.getElementById('status').dataset.state === s, state);
}

async function waitDone(page) {
  await page.waitForSelector('body[data-run="done"]');
}

// One run in the page, in milliseconds: from the click on Run to the end of the run, as the
// page sees it (the benchmarks' timer).
function timeRun(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const body = document.body;
    const observer = new MutationObserver(() => {
      if (body.dataset.run === 'done') {
        observer.disconnect();
        resolve(performance.now() - started);
      }
    });
    observer.observe(body, {attributes: true});
    const started = performance.now();
    document.getElementById('run').click();
  }));
}

// Runs the script in the editor, typing each answer when the page waits for input.
async function runWithAnswers(page, answers) {
  await page.click('#run');
  for (const answer of answers) {
    await waitState(page, 'waiting');
    await page.fill('#input', answer);
    await page.press('#input', 'Enter');
  }
  await waitDone(page);
}

module.exports = {serve, launchChromium, setEditor, scriptFolder, openPageAt, pageSession, printed, paneText, waitState,
                  waitDone, runWithAnswers, timeRun};
