// The server through the protocol library that the bundled VS Code client is built on
// (vscode-languageserver-protocol over vscode-jsonrpc, from editors/node_modules): its framing,
// its requests and notifications, with the client capabilities VS Code announces for them.
// Usage: node protocol_test.js SERVER
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const {spawn} = require('child_process');
const protocol = require(path.join(__dirname, '../node_modules/vscode-languageserver-protocol/node'));

const server = path.resolve(process.argv[2]);
const URI = 'file:///work/demo.txt';

test('initialize, open, diagnostics, hover, definition, rename, shutdown', async () => {
  const child = spawn(server, ['--stdio'], {stdio: ['pipe', 'pipe', 'inherit']});
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const connection = protocol.createProtocolConnection(
    new protocol.StreamMessageReader(child.stdout), new protocol.StreamMessageWriter(child.stdin));
  const diagnostics = [];
  let arrived;
  connection.onNotification(protocol.PublishDiagnosticsNotification.type, (p) => {
    diagnostics.push(p);
    if (arrived) arrived();
  });
  const next = () => new Promise((resolve) => (arrived = resolve));
  connection.listen();
  try {
    const init = await connection.sendRequest(protocol.InitializeRequest.type, {
      processId: process.pid, rootUri: null, locale: 'en',
      capabilities: {
        general: {positionEncodings: ['utf-16']},
        textDocument: {synchronization: {dynamicRegistration: false}, hover: {contentFormat: ['markdown']},
                       rename: {prepareSupport: true}, publishDiagnostics: {versionSupport: true}},
      },
    });
    assert.strictEqual(init.capabilities.textDocumentSync.change, protocol.TextDocumentSyncKind.Incremental);
    await connection.sendNotification(protocol.InitializedNotification.type, {});
    let got = next();
    await connection.sendNotification(protocol.DidOpenTextDocumentNotification.type, {
      textDocument: {uri: URI, languageId: 'linescript', version: 1,
                     text: 'loop:\nwriteln "你好😀"\nwirteln "x"\ngoto loop\n'},
    });
    await got;
    assert.deepStrictEqual(diagnostics[0].diagnostics.map((d) => [d.code, d.message, d.range.start]),
                           [['LS205', 'Command wirteln is not recognised.', {line: 2, character: 0}]]);
    got = next();
    await connection.sendNotification(protocol.DidChangeTextDocumentNotification.type, {
      textDocument: {uri: URI, version: 2},
      contentChanges: [{range: {start: {line: 2, character: 0}, end: {line: 2, character: 7}}, text: 'writeln'}],
    });
    await got;
    assert.deepStrictEqual(diagnostics[1].diagnostics, []);
    const hover = await connection.sendRequest(protocol.HoverRequest.type,
                                               {textDocument: {uri: URI}, position: {line: 3, character: 6}});
    assert.strictEqual(hover.contents.value, 'Label loop: line 1; jumps that name it: 1.');
    const definition = await connection.sendRequest(protocol.DefinitionRequest.type,
                                                    {textDocument: {uri: URI}, position: {line: 3, character: 6}});
    assert.deepStrictEqual(definition[0].range, {start: {line: 0, character: 0}, end: {line: 0, character: 4}});
    const edit = await connection.sendRequest(protocol.RenameRequest.type,
                                              {textDocument: {uri: URI}, position: {line: 0, character: 1}, newName: 'again'});
    assert.strictEqual(edit.changes[URI].length, 2);
    await assert.rejects(connection.sendRequest(protocol.RenameRequest.type,
                                                {textDocument: {uri: URI}, position: {line: 0, character: 1}, newName: '9'}),
                         (e) => e.code === -32803 && /not a valid label name/.test(e.message));
    await connection.sendRequest(protocol.ShutdownRequest.type);
    await connection.sendNotification(protocol.ExitNotification.type);
    assert.strictEqual(await exited, 0);
  } finally {
    connection.dispose();
    child.kill();
  }
});
