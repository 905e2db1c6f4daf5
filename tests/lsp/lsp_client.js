// A JSON-RPC client for the language server's tests: starts the server as an editor does, with
// its standard input and output as the channel, and frames, sends and reads messages.
'use strict';
const {spawn} = require('child_process');

const TIMEOUT_MS = 15000;

class Client {
  // command: the server's path; runner: a program to start it with (Wine), or undefined.
  constructor(command, runner) {
    const argv = runner ? [runner, [command]] : [command, []];
    this.child = spawn(argv[0], argv[1], {stdio: ['pipe', 'pipe', 'pipe']});
    this.buffer = Buffer.alloc(0);
    this.nextId = 1;
    this.pending = new Map();
    this.messages = []; // notifications and requests from the server, in order
    this.waiters = [];
    this.stderr = '';
    this.child.stderr.on('data', (d) => (this.stderr += d));
    this.child.stdout.on('data', (d) => this.onData(d));
    this.exited = new Promise((resolve) => this.child.on('exit', (code) => resolve(code)));
  }

  onData(data) {
    this.buffer = Buffer.concat([this.buffer, data]);
    for (;;) {
      const headerEnd = this.buffer.indexOf('\r\n\r\n');
      if (headerEnd < 0) return;
      const header = this.buffer.subarray(0, headerEnd).toString('ascii');
      const match = /Content-Length: (\d+)/i.exec(header);
      if (!match) throw new Error(`bad header from the server: ${header}`);
      const length = Number(match[1]);
      if (this.buffer.length < headerEnd + 4 + length) return;
      const body = this.buffer.subarray(headerEnd + 4, headerEnd + 4 + length).toString('utf8');
      this.buffer = this.buffer.subarray(headerEnd + 4 + length);
      this.dispatch(JSON.parse(body));
    }
  }

  dispatch(message) {
    if (message.id !== undefined && message.method === undefined && this.pending.has(message.id)) {
      const resolve = this.pending.get(message.id);
      this.pending.delete(message.id);
      resolve(message);
      return;
    }
    this.messages.push(message);
    this.waiters = this.waiters.filter((w) => !w());
  }

  within(promise, what) {
    let timer;
    const timeout = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`no answer within ${TIMEOUT_MS} ms: ${what}`)),
                         TIMEOUT_MS);
    });
    return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
  }

  writeRaw(bytes) {
    this.child.stdin.write(bytes);
  }

  send(message) {
    const body = Buffer.from(JSON.stringify(message), 'utf8');
    this.writeRaw(Buffer.concat([Buffer.from(`Content-Length: ${body.length}\r\n\r\n`), body]));
  }

  // The whole response: {result} or {error}.
  request(method, params) {
    const id = this.nextId++;
    const answered = new Promise((resolve) => this.pending.set(id, resolve));
    this.send({jsonrpc: '2.0', id, method, params});
    return this.within(answered, method);
  }

  // A response to a message sent with writeRaw or send, by its id (null for a parse error).
  response(id) {
    const answered = new Promise((resolve) => this.pending.set(id, resolve));
    return this.within(answered, `response ${id}`);
  }

  async result(method, params) {
    const answer = await this.request(method, params);
    if (answer.error) throw new Error(`${method}: ${JSON.stringify(answer.error)}`);
    return answer.result;
  }

  notify(method, params) {
    this.send({jsonrpc: '2.0', method, params});
  }

  // The first message from the server of `method` not yet taken that `accept` accepts.
  next(method, accept = () => true) {
    const found = new Promise((resolve) => {
      const look = () => {
        const i = this.messages.findIndex((m) => m.method === method && accept(m.params));
        if (i < 0) return false;
        resolve(this.messages.splice(i, 1)[0].params);
        return true;
      };
      if (!look()) this.waiters.push(look);
    });
    return this.within(found, method);
  }

  diagnostics(uri) {
    return this.next('textDocument/publishDiagnostics', (p) => p.uri === uri);
  }

  async initialize(params = {}) {
    const result = await this.result('initialize', {processId: null, rootUri: null,
                                                    capabilities: {}, ...params});
    this.notify('initialized', {});
    return result;
  }

  open(uri, text, version = 1) {
    this.notify('textDocument/didOpen', {textDocument: {uri, languageId: 'linescript', version,
                                                        text}});
    return this.diagnostics(uri);
  }

  async stop() {
    await this.result('shutdown', null);
    this.notify('exit', null);
    this.child.stdin.end();
    return this.within(this.exited, 'exit');
  }

  kill() {
    if (this.child.exitCode === null) this.child.kill('SIGKILL');
  }
}

module.exports = {Client};
