// The engine off the page's thread: this worker loads the module and runs one script at a time.
// The page ends a run by ending the worker (an endless loop never returns to it) and starts a
// new one.
//   page -> worker: {type: 'run', text, record}, {type: 'input', line}, {type: 'eof'}
//   worker -> page: {type: 'ready'}, {type: 'output', text}, {type: 'waiting'},
//                   {type: 'report', report, message, line, column, code, english},
//                   {type: 'done', status},
//                   {type: 'trace', piece} (a recorded run's, before its output is done)
'use strict';
importScripts('linescript.js');

var typed = []; // lines typed ahead of `read`, each with its line end; null is the end of input
var wake = null; // resolves a `read` that waits for a line
var windowStart = 0;
var postedInWindow = 0;

// Every piece of output is posted when the engine hands it on (at each line end, each 4096
// characters, before `read` waits and at the end), so that nothing waits for a later write
// that may never come (a script that goes on computing silently). A flood is kept within what
// the page takes in without freezing: past BUDGET messages in a 10 ms window, the script waits
// for the next window before it writes on.
var WINDOW = 10; // ms
var BUDGET = 150;
function postOutput(text) {
  var now = Date.now();
  if (now - windowStart >= WINDOW) {
    windowStart = now;
    postedInWindow = 0;
  } else if (postedInWindow >= BUDGET) {
    while (Date.now() - windowStart < WINDOW) { /* the script waits */ }
    windowStart = Date.now();
    postedInWindow = 0;
  }
  ++postedInWindow;
  postMessage({type: 'output', text: text});
}

var ready = createLinescript().then(function (module) {
  var line = '';
  module.onOutput = postOutput;
  module.onReport = function (report) {
    postMessage({type: 'report', report: report.report, message: report.message,
                 line: report.line, column: report.column, code: report.code,
                 english: report.english});
  };
  module.waitInput = function () {
    if (!typed.length) postMessage({type: 'waiting'});
    return new Promise(function (resolve) {
      wake = function () {
        wake = null;
        line = typed.shift();
        resolve(line === null ? -1 : line.length);
      };
      if (typed.length) wake();
    });
  };
  module.takeInput = function (pointer) { module.writeUtf16(line, pointer); };
  postMessage({type: 'ready'});
  warmUp(module);
  return module;
});

// A short loop without output right after loading (a few milliseconds; a run asked for
// meanwhile waits for it). The browser first runs WebAssembly with a quick baseline compiler and
// swaps in optimised code for a function that has run a while, but only from its next call on:
// without this, the person's first run, a call of the whole run loop, would stay in the
// baseline code to its end (a long loop takes three times as long).
function warmUp(module) {
  module.runScript('set i 0\nloop:\nadd i i 1\nif i less_then 100000 goto loop\n');
}

onmessage = function (event) {
  var message = event.data;
  if (message.type === 'input' || message.type === 'eof') {
    typed.push(message.type === 'eof' ? null : message.line);
    if (wake) wake();
  } else if (message.type === 'run') {
    ready.then(function (module) {
      typed = [];
      // A run asked to be recorded sends its trace in pieces (web/trace.js reads them).
      module.onTrace = message.record ? function (piece) {
        postMessage({type: 'trace', piece: piece},
                    piece.steps ? [piece.steps.buffer, piece.changes.buffer] : []);
      } : null;
      return module.runScript(message.text, message.record).then(function (status) {
        postMessage({type: 'done', status: status});
      });
    });
  }
};
