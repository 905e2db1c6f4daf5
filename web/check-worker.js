// The checker off the page's thread, in a worker of its own (the run's worker is busy while a
// script runs, and is ended by Stop): it loads the module and checks each text it is sent.
//   page -> worker: {type: 'check', id, text}
//   worker -> page: {type: 'ready'}, {type: 'findings', id, findings, ms}
// Only the newest text waits: one sent while a check runs replaces any that waits before it.
'use strict';
importScripts('linescript.js');

var waitingText = null, module = null;

function checkWaiting() {
  if (!module || !waitingText) return;
  var message = waitingText;
  waitingText = null;
  var start = performance.now();
  var findings = module.checkScript(message.text);
  postMessage({type: 'findings', id: message.id, findings: findings,
               ms: performance.now() - start});
}

createLinescript().then(function (loaded) {
  module = loaded;
  postMessage({type: 'ready'});
  checkWaiting();
});

onmessage = function (event) {
  if (event.data.type !== 'check') return;
  waitingText = event.data;
  // Messages that came in meanwhile are taken first, so that only the newest is checked.
  setTimeout(checkWaiting, 0);
};
