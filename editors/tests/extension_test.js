// The packaged extension's code, unpacked from the .vsix and loaded under node with a stand-in
// for the editor's API: the bundled language client loads from the .vsix's own packages,
// activation registers both commands and starts the bundled server for this platform with
// --stdio for linescript documents, and "Run this script" names the program after the script.
// Usage: node extension_test.js FILE.vsix [PROGRAM]   (PROGRAM: the console program to run a
// script with, as the command does)
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const Module = require('module');
const {spawnSync} = require('child_process');

const vsix = path.resolve(process.argv[2]);
const consoleProgram = process.argv[3] && path.resolve(process.argv[3]);
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'linescript-vsix-'));
test.after(() => fs.rmSync(dir, {recursive: true, force: true}));
const unzip = spawnSync('python3', ['-c', 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])',
                                    vsix, dir]);
assert.strictEqual(unzip.status, 0, String(unzip.stderr));
const extensionDir = path.join(dir, 'extension');

// The editor's API: anything asked for is a function that is also a class and an object.
function anything() {
  const f = function () {};
  return new Proxy(f, {
    get: (target, key) => (key === 'prototype' ? target.prototype : key === Symbol.toPrimitive ? () => '' : anything()),
    apply: () => anything(),
    construct: () => anything(),
  });
}
const registered = {};
const warnings = [];
const fakeVscode = new Proxy({
  commands: {registerCommand: (name, fn) => ((registered[name] = fn), {dispose() {}})},
  window: {showWarningMessage: (m) => warnings.push(m), showErrorMessage: (m) => warnings.push(m)},
  workspace: {getConfiguration: () => ({get: () => ''})},
}, {get: (target, key) => (key in target ? target[key] : anything())});

const started = [];
class FakeClient {
  constructor(id, name, server, options) {
    started.push({id, server, options});
  }
  start() {}
  stop() {}
}

let fakeClient = false;
const resolve = Module._resolveFilename;
Module._resolveFilename = function (request, parent, ...rest) {
  if (request === 'vscode') return 'vscode';
  if (fakeClient && request === 'vscode-languageclient/node') return 'fake-languageclient';
  return resolve.call(this, request, parent, ...rest);
};
require.cache.vscode = {id: 'vscode', filename: 'vscode', loaded: true, exports: fakeVscode};
require.cache['fake-languageclient'] = {id: 'fake', filename: 'fake-languageclient', loaded: true,
                                        exports: {LanguageClient: FakeClient}};

test('the bundled language client loads from the .vsix\'s own packages', () => {
  const bundled = require(path.join(extensionDir, 'node_modules/vscode-languageclient/node.js'));
  assert.strictEqual(typeof bundled.LanguageClient, 'function');
});

test('activation registers the commands and starts the bundled server with --stdio', () => {
  fakeClient = true;
  const extension = require(path.join(extensionDir, 'extension.js'));
  const server = path.join(extensionDir, 'server/linux-x64/linescript-lsp');
  fs.chmodSync(server, 0o644); // as an unpacker that drops the mode leaves it
  const context = {subscriptions: [], asAbsolutePath: (p) => path.join(extensionDir, p)};
  extension.activate(context);
  assert.deepStrictEqual(Object.keys(registered).sort(), ['linescript.run', 'linescript.useForFile']);
  assert.deepStrictEqual(warnings, []);
  assert.strictEqual(started.length, 1);
  assert.deepStrictEqual(started[0].server, {command: server, args: ['--stdio']});
  assert.deepStrictEqual(started[0].options.documentSelector, [{language: 'linescript'}]);
  assert.ok(fs.statSync(server).mode & 0o100, 'made executable again');
  const version = spawnSync(server, ['--version']);
  assert.match(String(version.stdout), /^linescript-lsp \d+\.\d+\.\d+/);
});

test('"Run this script" runs the program named after the script, beside it', () => {
  const extension = require(path.join(extensionDir, 'extension.js'));
  const work = fs.mkdtempSync(path.join(dir, 'run-'));
  const program = path.join(work, 'linescript');
  fs.writeFileSync(program, '#!/bin/sh\necho "$0"\n', {mode: 0o755});
  const script = path.join(work, "my calc's.txt");
  fs.writeFileSync(script, 'writeln "x"\n');
  const named = extension.programFor(script, program);
  assert.strictEqual(named, path.join(work, "my calc's.exe"));
  assert.strictEqual(fs.realpathSync(named), fs.realpathSync(program));
  assert.strictEqual(extension.programFor(script, program), named, 'a second run keeps the link');
  // The terminal runs it from its folder, by the full path of its own name.
  const options = extension.terminalOptions(named);
  assert.deepStrictEqual(options, {name: "my calc's.exe", cwd: work, shellPath: named, shellArgs: []});
  const run = spawnSync(options.shellPath, options.shellArgs, {cwd: options.cwd});
  assert.strictEqual(String(run.stdout).trim(), named);
  // Another program of that name is left alone.
  const other = path.join(work, 'other.txt');
  fs.writeFileSync(path.join(work, 'other.exe'), 'not the program');
  assert.throws(() => extension.programFor(other, program), /exists and is not/);
});

test('"Run this script" with the real program runs the script', {skip: !consoleProgram}, () => {
  const extension = require(path.join(extensionDir, 'extension.js'));
  const work = fs.mkdtempSync(path.join(dir, 'real-'));
  const script = path.join(work, 'hello.txt');
  fs.writeFileSync(script, 'set n 6\nmul n n 7\nwriteln "n=" n\n');
  const options = extension.terminalOptions(extension.programFor(script, consoleProgram));
  // In a session of its own, without a terminal, the final key wait returns at once.
  const run = spawnSync('setsid', [options.shellPath, ...options.shellArgs], {cwd: options.cwd});
  assert.strictEqual(run.status, 0, String(run.stderr));
  assert.strictEqual(String(run.stdout), 'n=42\n');
});
