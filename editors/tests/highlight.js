// The grammar through vscode-textmate and vscode-oniguruma (the engine VS Code highlights with),
// for the grammar's tests and the README's picture: a text's lines cut into tokens, each with
// its scopes.
'use strict';
const fs = require('fs');
const path = require('path');

const EDITORS = path.resolve(__dirname, '..');
const modules = path.join(EDITORS, 'node_modules');
const textmate = require(path.join(modules, 'vscode-textmate'));
const oniguruma = require(path.join(modules, 'vscode-oniguruma'));

const GRAMMAR = path.join(EDITORS, 'linescript.tmLanguage.json');

async function loadGrammar() {
  const wasm = fs.readFileSync(path.join(modules, 'vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scopeName) => scopeName === 'source.linescript'
      ? textmate.parseRawGrammar(fs.readFileSync(GRAMMAR, 'utf8'), GRAMMAR) : null,
  });
  return registry.loadGrammar('source.linescript');
}

// Each line of `text` (split at LF, CR LF or CR, as the lexer ends lines) with its tokens:
// {text, tokens: [{text, scopes}]}.
function highlight(grammar, text) {
  let state = textmate.INITIAL;
  return text.split(/\r\n|\r|\n/).map((line) => {
    const result = grammar.tokenizeLine(line, state);
    state = result.ruleStack;
    return {
      text: line,
      tokens: result.tokens.map((t) => ({text: line.slice(t.startIndex, t.endIndex), start: t.startIndex,
                                         scopes: t.scopes})),
    };
  });
}

module.exports = {loadGrammar, highlight, GRAMMAR};
