// What the page's tests and its benchmark share: a static file server on the loopback address,
// Debian's Chromium, found on PATH and driven by playwright-core (no browser download), the
// editor filled as typing would, and a folder where the native program runs a script as a user
// runs it.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');

const REPOSITORY = path.resolve(__dirname, '../..');
const {chromium} = require(path.join(REPOSITORY, 'web/node_modules/playwright-core'));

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

// A new folder in which the native program is NAME.exe beside its script NAME.txt; the caller
// removes it.
function scriptFolder(program, name, scriptBytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'web-native-'));
  fs.symlinkSync(program, path.join(dir, name + '.exe'));
  fs.writeFileSync(path.join(dir, name + '.txt'), scriptBytes);
  return dir;
}

module.exports = {serve, launchChromium, setEditor, scriptFolder};
