// The language server over standard input and output, driven the way an editor drives it:
// the life cycle, diagnostics as a document is opened, edited and closed, labels, hover,
// completion, signature help, the three position encodings on a line with Chinese text and a
// character beyond 16 bits, and malformed input of every kind.
// Usage: node server_test.js SERVER [--runner PROGRAM] [--check LINESCRIPT_CHECK]
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {spawnSync} = require('child_process');
const {Client} = require('./lsp_client.js');

const args = process.argv.slice(2);
const option = (name) => {
  const i = args.indexOf(name);
  return i < 0 ? undefined : args[i + 1];
};
const SERVER = path.resolve(args[0]);
const RUNNER = option('--runner');
const CHECK = option('--check');
const URI = 'file:///work/demo.txt';
const doc = (uri = URI) => ({textDocument: {uri}});
const at = (line, character, uri = URI) => ({...doc(uri), position: {line, character}});

const SCRIPT = [
  'start:',             // 0
  'set i 0',            // 1
  'loop:',              // 2
  'add i i 1',          // 3
  'writeln "第" i',     // 4
  'if i less_then 3 goto loop', // 5
  'if done goto end',   // 6
  'goto loop',          // 7
  'end:',               // 8
  '',
].join('\n');

// Every server started, so that those a failed test leaves running are ended with the tests.
const clients = [];
test.after(() => clients.forEach((c) => c.kill()));
const newClient = () => {
  const client = new Client(SERVER, RUNNER);
  clients.push(client);
  return client;
};

async function started(params) {
  const client = newClient();
  const result = await client.initialize(params);
  return {client, result};
}

test('initialize, shutdown and exit with code 0', async () => {
  const {client, result} = await started();
  const c = result.capabilities;
  assert.strictEqual(c.positionEncoding, 'utf-16');
  assert.deepStrictEqual(c.textDocumentSync, {openClose: true, change: 2});
  for (const p of ['definitionProvider', 'referencesProvider', 'documentSymbolProvider',
                   'hoverProvider', 'completionProvider', 'signatureHelpProvider', 'renameProvider'])
    assert.ok(c[p], p);
  assert.strictEqual(result.serverInfo.name, 'linescript-lsp');
  assert.strictEqual(await client.stop(), 0);
});

test('exit without shutdown ends with code 1; so does the end of the input', async () => {
  const a = newClient();
  await a.initialize();
  a.notify('exit', null);
  assert.strictEqual(await a.within(a.exited, 'exit'), 1);
  const b = newClient();
  await b.initialize();
  b.child.stdin.end();
  assert.strictEqual(await b.within(b.exited, 'end of input'), 1);
});

test('a clean script has no diagnostics; the checker\'s findings are marked, fixed by a change, ' +
     'cleared on close', async () => {
  const {client} = await started();
  assert.deepStrictEqual((await client.open(URI, 'set a 1\nwriteln a\n')).diagnostics, []);

  const B = 'file:///work/b.txt';
  const marks = await client.open(B, 'set a 1\nwriteln a ：\n', 3);
  assert.strictEqual(marks.version, 3);
  const errors = marks.diagnostics.filter((m) => m.severity === 1);
  assert.deepStrictEqual(errors, [{
    range: {start: {line: 1, character: 10}, end: {line: 1, character: 11}},
    severity: 1, code: 'LS101', source: 'linescript', message: '遇到不可识别字符：：。',
  }]);
  // The line that does not compile reads nothing: a is set and never read, a warning.
  assert.deepStrictEqual(marks.diagnostics.filter((m) => m.severity === 2).map((m) => m.code),
                         ['LS505']);

  // An incremental change: the full-width colon replaced by a string.
  client.notify('textDocument/didChange', {
    textDocument: {uri: B, version: 4},
    contentChanges: [{range: {start: {line: 1, character: 10}, end: {line: 1, character: 11}},
                      text: '"y"'}],
  });
  const fixed = await client.diagnostics(B);
  assert.strictEqual(fixed.version, 4);
  assert.deepStrictEqual(fixed.diagnostics, []);
  // The server's text is the client's: a hover on the command shows it.
  const hover = await client.result('textDocument/hover', at(1, 2, B));
  assert.match(hover.contents.value, /writeln value \.\.\./);

  // Several changes in one notification, applied in order, then a whole-text change.
  client.notify('textDocument/didChange', {
    textDocument: {uri: B, version: 5},
    contentChanges: [
      {range: {start: {line: 0, character: 0}, end: {line: 0, character: 3}}, text: 'sot'},
      {range: {start: {line: 2, character: 0}, end: {line: 2, character: 0}}, text: '12 x\n'},
    ],
  });
  const bad = (await client.diagnostics(B)).diagnostics;
  const byCode = (code) => bad.filter((m) => m.code === code).map((m) => [m.message, m.range.start]);
  assert.deepStrictEqual(byCode('LS205'), [['命令sot不可识别。', {line: 0, character: 0}]]);
  assert.deepStrictEqual(byCode('LS103'), [['12不是一个合法的名称。', {line: 2, character: 0}]]);
  client.notify('textDocument/didChange', {textDocument: {uri: B, version: 6},
                                           contentChanges: [{text: 'exit\n'}]});
  assert.deepStrictEqual((await client.diagnostics(B)).diagnostics, []);

  client.notify('textDocument/didClose', doc(B));
  assert.deepStrictEqual((await client.diagnostics(B)).diagnostics, []);
  const gone = await client.request('textDocument/hover', at(0, 0, B));
  assert.strictEqual(gone.error.code, -32602);
  assert.strictEqual(await client.stop(), 0);
});

test('diagnostics in English when the client\'s locale is English', async () => {
  const {client} = await started({locale: 'en'});
  const marks = (await client.open(URI, 'wirteln "a"\n')).diagnostics;
  assert.deepStrictEqual(marks.map((m) => [m.code, m.message, m.severity]),
                         [['LS205', 'Command wirteln is not recognised.', 1]]);
  assert.deepStrictEqual(marks[0].range, {start: {line: 0, character: 0}, end: {line: 0, character: 7}});
  await client.stop();
});

test('diagnostics are what linescript-check --format json reports for the same text',
     {skip: CHECK ? false : 'no linescript-check given'}, async () => {
  const {client} = await started();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lsp-check-'));
  try {
    const cases = [SCRIPT, 'writeln "x" ：\n', 'wirteln "a"\ngoto nowhere\n',
                   'set a 1\nset a 2\nx:\nx:\n', 'if 1 goto\nadd a "x" 1\n'];
    for (const [k, text] of cases.entries()) {
      const uri = `file:///work/check${k}.txt`;
      const marks = (await client.open(uri, text)).diagnostics;
      const file = path.join(dir, `check${k}.txt`);
      fs.writeFileSync(file, text, 'utf8');
      const run = spawnSync(CHECK, ['--format', 'json', '--encoding', 'utf-8', file]);
      assert.ok(run.status === 0 || run.status === 1, `${CHECK}: ${run.stderr}`);
      const findings = JSON.parse(run.stdout.toString('utf8'));
      const expected = (Array.isArray(findings) ? findings : findings.findings).map((f) => ({
        severity: f.severity === 'error' ? 1 : 2, code: f.code, message: f.message,
        line: f.line - 1, character: f.column - 1,
      }));
      assert.deepStrictEqual(marks.map((m) => ({
        severity: m.severity, code: m.code, message: m.message,
        line: m.range.start.line, character: m.range.start.character,
      })), expected, text);
    }
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
  await client.stop();
});

test('labels: definition, references, rename and document symbols', async () => {
  const {client} = await started();
  await client.open(URI, SCRIPT);
  const loopDefinition = {start: {line: 2, character: 0}, end: {line: 2, character: 4}};
  // From a goto, from an if ... goto, and from the label itself.
  for (const [line, character] of [[7, 6], [5, 24], [5, 22], [2, 2]]) {
    const found = await client.result('textDocument/definition', at(line, character));
    assert.deepStrictEqual(found, [{uri: URI, range: loopDefinition}], `${line}:${character}`);
  }
  // Not on a label: the command, a variable, the keyword goto of an if.
  for (const [line, character] of [[7, 1], [3, 4], [5, 19]])
    assert.strictEqual(await client.result('textDocument/definition', at(line, character)), null);

  const refs = await client.result('textDocument/references',
                                   {...at(7, 6), context: {includeDeclaration: true}});
  assert.deepStrictEqual(refs.map((r) => [r.range.start.line, r.range.start.character]),
                         [[2, 0], [5, 22], [7, 5]]);
  const uses = await client.result('textDocument/references',
                                   {...at(2, 0), context: {includeDeclaration: false}});
  assert.strictEqual(uses.length, 2);

  const edit = await client.result('textDocument/rename', {...at(5, 23), newName: 'again'});
  assert.deepStrictEqual(edit.changes[URI].map((e) => [e.range.start.line, e.range.start.character,
                                                       e.range.end.character, e.newText]),
                         [[2, 0, 4, 'again'], [5, 22, 26, 'again'], [7, 5, 9, 'again']]);
  const prepared = await client.result('textDocument/prepareRename', at(8, 1));
  assert.deepStrictEqual(prepared, {range: {start: {line: 8, character: 0},
                                            end: {line: 8, character: 3}}, placeholder: 'end'});

  // Refused: names that are no label names, a name already taken, a place without a label.
  const refusals = [
    [at(2, 0), '1loop', '1loop不是一个合法的标号名称'],
    [at(2, 0), '循环', '循环不是一个合法的标号名称'],
    [at(2, 0), 'a-b', 'a-b不是一个合法的标号名称'],
    [at(2, 0), '', '不是一个合法的标号名称'],
    [at(2, 0), 'start', 'start标号已经存在。'],
    [at(2, 0), 'end', 'end标号已经存在。'],
    [at(1, 4), 'x', '这里没有可以改名的标号。'],
  ];
  for (const [where, newName, message] of refusals) {
    const answer = await client.request('textDocument/rename', {...where, newName});
    assert.ok(answer.error, newName);
    assert.strictEqual(answer.error.code, -32803);
    assert.ok(answer.error.message.startsWith(message), `${newName}: ${answer.error.message}`);
  }
  const prepareElsewhere = await client.request('textDocument/prepareRename', at(3, 0));
  assert.strictEqual(prepareElsewhere.error.code, -32803);

  // A jump to a label that no line defines: nowhere to go, and the hover says so.
  const U = 'file:///work/u.txt';
  await client.open(U, 'goto nowhere\nif 1 goto nowhere\n');
  assert.deepStrictEqual(await client.result('textDocument/definition', at(0, 6, U)), []);
  assert.strictEqual((await client.result('textDocument/hover', at(1, 12, U))).contents.value,
                     '标号 nowhere：没有定义它的行，有 2 处跳转用到它。');

  const symbols = await client.result('textDocument/documentSymbol', doc());
  assert.deepStrictEqual(symbols.map((s) => [s.name, s.selectionRange.start.line,
                                             s.range.start.line, s.range.end.line]),
                         [['start', 0, 0, 1], ['loop', 2, 2, 7], ['end', 8, 8, 8]]);
  assert.strictEqual(await client.stop(), 0);
});

test('hover: a command, a variable, a label, in Chinese and in English', async () => {
  for (const [locale, texts] of [
    [undefined, {set: '把变量 name 设为 value 的文本，原样不变。', i: '变量 i：在第 2, 4 行设置。',
                 done: '变量 done：本脚本中没有设置它的命令。',
                 loop: '标号 loop：第 3 行，有 2 处跳转用到它。',
                 ifForms: ['if value goto label', 'if value1 operator value2 goto label']}],
    ['en-US', {set: 'Sets the variable name to the text of value, unchanged.',
               i: 'Variable i: set on line 2, 4.', done: 'Variable done: nothing in this script sets it.',
               loop: 'Label loop: line 3; jumps that name it: 2.',
               ifForms: ['if value goto label', 'if value1 operator value2 goto label']}],
  ]) {
    const {client} = await started(locale ? {locale} : {});
    await client.open(URI, SCRIPT + '12 x\n');
    const hover = async (line, character) =>
      (await client.result('textDocument/hover', at(line, character)));
    const set = await hover(1, 0);
    assert.strictEqual(set.contents.kind, 'markdown');
    assert.strictEqual(set.contents.value, '```linescript\nset name value\n```\n' + texts.set);
    assert.deepStrictEqual(set.range, {start: {line: 1, character: 0}, end: {line: 1, character: 3}});
    const ifHover = (await hover(5, 1)).contents.value;
    for (const form of texts.ifForms) assert.ok(ifHover.includes(form), form);
    assert.strictEqual((await hover(4, 13)).contents.value, texts.i); // a read
    assert.strictEqual((await hover(3, 4)).contents.value, texts.i);  // a setting
    assert.strictEqual((await hover(6, 4)).contents.value, texts.done);
    assert.strictEqual((await hover(7, 7)).contents.value, texts.loop);
    assert.strictEqual((await hover(2, 0)).contents.value, texts.loop);
    // Nothing to say: a string, a number, a comparison word's neighbourhood of blanks.
    assert.strictEqual(await hover(4, 9), null);
    assert.strictEqual(await hover(5, 16), null);
    assert.strictEqual(await hover(9, 3), null); // a name after a line's first token that is no name
    await client.stop();
  }
});

test('completion: commands, labels after goto, comparison words, variables', async () => {
  const {client} = await started();
  const text = SCRIPT + 'wr\ngoto \nif i \nif i goto \nwriteln \nif i is 1 \nend: x\nwriteln "a\n';
  await client.open(URI, text);
  const labels = async (line, character) =>
    (await client.result('textDocument/completion', at(line, character))).map((i) => i.label);
  const commands = ['set', 'add', 'minus', 'mul', 'div', 'idiv', 'mod', 'goto', 'if', 'exit',
                    'write', 'writeln', 'read'];
  assert.deepStrictEqual(await labels(9, 2), commands);
  assert.deepStrictEqual(await labels(9, 0), commands);
  assert.deepStrictEqual(await labels(10, 5), ['end', 'loop', 'start']);
  assert.deepStrictEqual(await labels(11, 5),
                         ['is', 'is_not', 'greater_than', 'less_then', 'greater_equal',
                          'less_equal', 'goto']);
  assert.deepStrictEqual(await labels(12, 10), ['end', 'loop', 'start']);
  assert.deepStrictEqual(await labels(13, 8), ['done', 'i']);
  assert.deepStrictEqual(await labels(14, 10), ['goto']);
  assert.deepStrictEqual(await labels(15, 6), []);   // after a label's colon
  assert.deepStrictEqual(await labels(16, 10), []);  // inside an unclosed string
  const item = (await client.result('textDocument/completion', at(9, 2)))[0];
  assert.deepStrictEqual(item, {label: 'set', kind: 3, detail: 'set name value',
                                documentation: '把变量 name 设为 value 的文本，原样不变。'});
  await client.stop();
});

test('signature help: the parameter under the cursor, and the two forms of if', async () => {
  const {client} = await started();
  await client.open(URI, 'add total total \nif a \nif a goto \nwriteln "a" b c \nexit \nnothing \n');
  const help = (line, character) => client.result('textDocument/signatureHelp', at(line, character));
  const add = await help(0, 16);
  assert.strictEqual(add.signatures[0].label, 'add name value1 value2');
  assert.deepStrictEqual(add.signatures[0].parameters.map((p) => p.label),
                         ['name', 'value1', 'value2']);
  assert.strictEqual(add.activeParameter, 2);
  assert.strictEqual((await help(0, 11)).activeParameter, 1); // inside the second word
  assert.strictEqual((await help(0, 6)).activeParameter, 0); // at the end of "total"
  const ifOpen = await help(1, 5);
  assert.deepStrictEqual(ifOpen.signatures.map((s) => s.label),
                         ['if value goto label', 'if value1 operator value2 goto label']);
  assert.strictEqual(ifOpen.activeSignature, 1);
  assert.strictEqual(ifOpen.activeParameter, 1);
  const ifGoto = await help(2, 10);
  assert.strictEqual(ifGoto.activeSignature, 0);
  assert.strictEqual(ifGoto.activeParameter, 2);
  assert.strictEqual((await help(3, 16)).activeParameter, 0); // write's values repeat
  assert.strictEqual((await help(4, 5)).signatures[0].label, 'exit');
  assert.strictEqual(await help(5, 8), null); // no such command
  await client.stop();
});

// A line with Chinese text and a character beyond 16 bits before a variable and a bad
// character: each encoding counts them its own way.
test('position encodings: UTF-16 by default, UTF-8 and UTF-32 when offered', async () => {
  const line = 'writeln "中文😀" x ；';
  const prefixOf = (s) => line.slice(0, line.indexOf(s));
  const units = {
    'utf-16': (s) => s.length,
    'utf-8': (s) => Buffer.byteLength(s, 'utf8'),
    'utf-32': (s) => [...s].length,
  };
  for (const [offered, chosen] of [[undefined, 'utf-16'], [['utf-8'], 'utf-8'],
                                   [['utf-32', 'utf-16'], 'utf-32'], [['utf-16'], 'utf-16'],
                                   [['latin-1', 'utf-8'], 'utf-8']]) {
    const params = offered ? {capabilities: {general: {positionEncodings: offered}}} : {};
    const {client, result} = await started(params);
    assert.strictEqual(result.capabilities.positionEncoding, chosen);
    const count = units[chosen];
    const marks = (await client.open(URI, `set x 1\n${line}\n`)).diagnostics
      .filter((m) => m.severity === 1);
    assert.strictEqual(marks.length, 1);
    const bad = count(prefixOf('；'));
    assert.deepStrictEqual(marks[0].range, {start: {line: 1, character: bad},
                                            end: {line: 1, character: bad + count('；')}}, chosen);
    const x = count(prefixOf(' x ')) + 1;
    const hover = await client.result('textDocument/hover', at(1, x));
    assert.strictEqual(hover.contents.value, '变量 x：在第 1 行设置。', chosen);
    assert.deepStrictEqual(hover.range, {start: {line: 1, character: x},
                                         end: {line: 1, character: x + 1}}, chosen);
    // An edit in the middle of the line, counted in the same units: the bad character goes.
    client.notify('textDocument/didChange', {
      textDocument: {uri: URI, version: 2},
      contentChanges: [{range: {start: {line: 1, character: bad}, end: {line: 1, character: bad + count('；')}},
                        text: ''}],
    });
    assert.deepStrictEqual((await client.diagnostics(URI)).diagnostics.filter((m) => m.severity === 1),
                           [], chosen);
    // A position inside a character stands for the character's start; one past the line's end
    // for the line's end.
    const emoji = count(prefixOf('😀'));
    const inside = await client.result('textDocument/completion', at(1, emoji + 1));
    assert.deepStrictEqual(inside, []);
    assert.deepStrictEqual(
      (await client.result('textDocument/completion', at(1, 500))).map((i) => i.label), ['x']);
    await client.stop();
  }
});

test('malformed input gets the protocol\'s errors, and the server goes on', async () => {
  const {client} = await started();
  await client.open(URI, SCRIPT);
  const frame = (text) => {
    const body = Buffer.from(text, 'utf8');
    return Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]);
  };
  const cases = [
    ['not JSON', frame('{"jsonrpc": "2.0", "id": 5, '), null, -32700],
    ['a JSON array', frame('[1, 2]'), null, -32600],
    ['a number', frame('42'), null, -32600],
    ['an id that is an object', frame('{"jsonrpc":"2.0","id":{},"method":"shutdown"}'), null, -32600],
    ['a method that is a number', frame('{"jsonrpc":"2.0","id":90,"method":7}'), 90, -32600],
    ['an unknown method', frame('{"jsonrpc":"2.0","id":91,"method":"textDocument/teleport"}'), 91, -32601],
    ['an unknown document', frame(JSON.stringify({jsonrpc: '2.0', id: 92, method: 'textDocument/hover',
                                                  params: at(0, 0, 'file:///nowhere.txt')})), 92, -32602],
    ['a line past the end', frame(JSON.stringify({jsonrpc: '2.0', id: 93, method: 'textDocument/hover',
                                                  params: at(99, 0)})), 93, -32602],
    ['a negative character', frame(JSON.stringify({jsonrpc: '2.0', id: 94, method: 'textDocument/definition',
                                                   params: at(1, -1)})), 94, -32602],
    ['a position that is text', frame(JSON.stringify({jsonrpc: '2.0', id: 'text-id', method: 'textDocument/hover',
                                                      params: {...doc(), position: 'here'}})), 'text-id', -32602],
    ['no parameters', frame('{"jsonrpc":"2.0","id":95,"method":"textDocument/completion"}'), 95, -32602],
    ['a header without a length', Buffer.from('Content-Type: x\r\n\r\n'), null, -32700],
    ['a length that is not a number', Buffer.from('Content-Length: many\r\n\r\n'), null, -32700],
    ['a header line of 100,000 bytes', Buffer.from('X'.repeat(100000) + '\r\n\r\n'), null, -32700],
    ['a second initialize', frame('{"jsonrpc":"2.0","id":96,"method":"initialize","params":{}}'), 96, -32600],
  ];
  for (const [what, bytes, id, code] of cases) {
    const answered = client.response(id);
    client.writeRaw(bytes);
    const answer = await answered;
    assert.ok(answer.error, what);
    assert.strictEqual(answer.error.code, code, `${what}: ${JSON.stringify(answer.error)}`);
    assert.strictEqual(typeof answer.error.message, 'string');
  }
  // Notifications that cannot be carried out, or that the server does not know, get no answer;
  // a change to a document that is not open, or with a range past the end, changes nothing.
  client.notify('textDocument/didChange', {textDocument: {uri: 'file:///nowhere.txt', version: 2},
                                           contentChanges: [{text: 'x'}]});
  client.notify('$/setTrace', {value: 'off'});
  client.notify('textDocument/didChange', {textDocument: {uri: URI, version: 2},
    contentChanges: [{range: {start: {line: 40, character: 0}, end: {line: 41, character: 0}}, text: 'x'}]});
  client.notify('textDocument/didOpen', {textDocument: {uri: 'file:///bad.txt'}});
  const response = {jsonrpc: '2.0', id: 9999, result: null};  // a response to nothing
  client.send(response);
  const symbols = await client.result('textDocument/documentSymbol', doc());
  assert.deepStrictEqual(symbols.map((s) => s.name), ['start', 'loop', 'end']);
  assert.ok(!client.messages.some((m) => m.method === 'textDocument/publishDiagnostics' &&
                                         m.params.uri !== URI), 'no diagnostics for bad documents');
  // After shutdown, only exit.
  assert.strictEqual(await client.result('shutdown', null), null);
  const late = await client.request('textDocument/hover', at(0, 0));
  assert.strictEqual(late.error.code, -32600);
  client.notify('exit', null);
  assert.strictEqual(await client.within(client.exited, 'exit'), 0);
  assert.strictEqual(client.stderr, '');
});

test('requests before initialize are refused with ServerNotInitialized', async () => {
  const client = newClient();
  const early = await client.request('textDocument/hover', at(0, 0));
  assert.strictEqual(early.error.code, -32002);
  client.notify('textDocument/didOpen', {textDocument: {uri: URI, languageId: 'linescript',
                                                        version: 1, text: '：'}});
  await client.initialize();
  const answer = await client.request('textDocument/hover', at(0, 0));
  assert.strictEqual(answer.error.code, -32602); // the early open was dropped
  assert.strictEqual(await client.stop(), 0);
});

// The hover texts stand beside the guides' own: each command's form is the heading of its
// section in both guides, and its line is taken from the section's first paragraph.
test('hover texts are the guides\' headings and first sentences', async () => {
  const guides = {'zh': 'guide.zh.md', 'en-US': 'guide.en.md'};
  const squeeze = (s) => s.replace(/[*`\s]/g, '');
  const commands = ['set', 'add', 'minus', 'mul', 'div', 'idiv', 'mod', 'goto', 'if', 'exit',
                    'write', 'writeln', 'read'];
  for (const [locale, file] of Object.entries(guides)) {
    const text = fs.readFileSync(path.join(__dirname, '../../docs', file), 'utf8');
    // Each section: its heading's command names and parameters, and its first paragraph.
    const sections = [];
    for (const m of text.matchAll(/^### ([a-z][a-z, 、]*?)((?: \*[a-z0-9]+\*| goto| \.\.\.)*)\n\n([^]*?)\n\n/gm)) {
      const names = m[1].split(/[,、] ?/).map((n) => n.trim());
      const parameters = m[2].replace(/\*/g, '').trim();
      sections.push({names, parameters, paragraph: squeeze(m[3])});
    }
    const {client} = await started({locale});
    await client.open(URI, commands.join('\n') + '\n');
    for (const [line, name] of commands.entries()) {
      const hover = await client.result('textDocument/hover', at(line, 0));
      const blocks = hover.contents.value.split('\n\n');
      assert.strictEqual(blocks.length, name === 'if' ? 2 : 1, name);
      for (const block of blocks) {
        const [, form, sentence] = /^```linescript\n(.*)\n```\n(.*)$/s.exec(block);
        const parameters = form.split(' ').slice(1).join(' ').replace(/operator/, 'operator');
        const section = sections.find((s) => s.names.includes(name) && s.parameters === parameters);
        assert.ok(section, `${file}: no section for "${form}"`);
        assert.ok(section.paragraph.includes(squeeze(sentence)), `${file}: ${name}: ${sentence}`);
      }
    }
    await client.stop();
  }
});

// Random texts, edits and requests at random places, some past the ends: every request is
// answered (a result or an error), and the server is still there to shut down.
test('random edits and requests never crash or hang the server', async () => {
  let seed = 20261225;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const pieces = ['set', 'add', 'if', 'goto', 'writeln', 'read', 'exit', 'loop', 'x', ':', ' ', ' ',
                  '\n', '\r\n', '\r', '"', '"a b"', '12', '1.5', '.', '中', '😀', '：', 'is',
                  'less_then', '\t', 'end:', '\0'];
  const text = (n) => Array.from({length: n}, () => pieces[random(pieces.length)]).join('');
  const methods = ['textDocument/definition', 'textDocument/references', 'textDocument/hover',
                   'textDocument/completion', 'textDocument/signatureHelp', 'textDocument/rename',
                   'textDocument/prepareRename', 'textDocument/documentSymbol'];
  const {client} = await started({capabilities: {general: {positionEncodings: ['utf-8']}}});
  await client.open(URI, text(200));
  for (let round = 0; round < 300; round++) {
    const position = () => ({line: random(40), character: random(60)});
    if (random(3) === 0) {
      const start = position();
      client.notify('textDocument/didChange', {
        textDocument: {uri: URI, version: round + 2},
        contentChanges: [random(10) === 0 ? {text: text(100)}
                                          : {range: {start, end: position()}, text: text(random(6))}],
      });
    }
    const method = methods[random(methods.length)];
    const answer = await client.request(method, {...doc(), position: position(),
                                                 newName: random(2) ? 'fresh' : text(2),
                                                 context: {includeDeclaration: true}});
    assert.ok('result' in answer || 'error' in answer, method);
  }
  assert.strictEqual(await client.stop(), 0);
  assert.strictEqual(client.stderr, '');
});
