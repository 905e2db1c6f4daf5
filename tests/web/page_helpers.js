// What the page's tests and its benchmark share: a static file server on the loopback address
// and Debian's Chromium, found on PATH and driven by playwright-core (no browser download).
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const {spawnSync} = require('child_process');

const REPOSITORY = path.resolve(__dirname, '../..');
const {chromium} = require(path.join(REPOSITORY, 'web/node_modules/playwright-core'));

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.bin': 'application/octet-stream',
  '.txt': 'application/octet-stream',
};

function serve(directory) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(directory, name === '/' ? 'index.html' : name);
    if (!file.startsWith(directory) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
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

module.exports = {serve, launchChromium};
