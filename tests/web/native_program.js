// The native program as a user runs it, for the page's tests and benchmarks: a folder with
// NAME.exe (a link to the program) beside NAME.txt, and the program run there in a new session
// (no terminal, so the final key wait returns at once), timed from its start to its end less
// the median time of starting and ending `setsid -w true` the same way. Needs no browser.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// A new folder in which the native program is NAME.exe beside its script NAME.txt; the caller
// removes it.
function scriptFolder(program, name, scriptBytes) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'web-native-'));
  fs.symlinkSync(program, path.join(dir, name + '.exe'));
  fs.writeFileSync(path.join(dir, name + '.txt'), scriptBytes);
  return dir;
}

class Native {
  constructor(program, name, script) {
    this.name = name;
    this.dir = scriptFolder(program, name, script);
    const start = [];
    for (let i = 0; i < 20; ++i) start.push(this.spawn(['true']).seconds);
    this.startSeconds = median(start);
  }
  spawn(argv) {
    const began = process.hrtime.bigint();
    const done = spawnSync('setsid', ['-w', ...argv], {cwd: this.dir, stdio: ['ignore', 'pipe', 'inherit']});
    const seconds = Number(process.hrtime.bigint() - began) / 1e9;
    if (done.status !== 0) throw new Error(`${argv[0]} exited with ${done.status}`);
    return {seconds, stdout: done.stdout};
  }
  run() {
    const done = this.spawn([`./${this.name}.exe`]);
    return {seconds: done.seconds - this.startSeconds, stdout: done.stdout};
  }
  close() { fs.rmSync(this.dir, {recursive: true, force: true}); }
}

module.exports = {median, scriptFolder, Native};
