// Helpers of the module's JavaScript side (see Playground.cpp and Check.cpp); the host sets
// onOutput, onReport, waitInput and takeInput before a run.
Module.utf16Text = function (pointer, length) {
  var units = HEAPU16.subarray(pointer >> 1, (pointer >> 1) + length);
  var parts = [];
  for (var i = 0; i < units.length; i += 8192)
    parts.push(String.fromCharCode.apply(null, units.subarray(i, i + 8192)));
  return parts.join('');
};
Module.writeUtf16 = function (text, pointer) {
  for (var i = 0; i < text.length; ++i) HEAPU16[(pointer >> 1) + i] = text.charCodeAt(i);
};
// The findings of script::check for a script given as a string, in text order: each with
// severity ('error' or 'warning'), code ('LS205'), line, column, length and offset (in UTF-16
// units, as the string counts), message (Chinese) and english.
Module.checkScript = function (text) {
  var pointer = _malloc(text.length * 2 + 2);
  var findings = [];
  Module.onFinding = function (finding) { findings.push(finding); };
  try {
    Module.writeUtf16(text, pointer);
    ccall('ls_check', 'number', ['number', 'number'], [pointer, text.length]);
  } finally {
    _free(pointer);
    Module.onFinding = null;
  }
  return findings;
};
// Runs a script given as a string; resolves to 0 (clean run) or 1 (script error). With
// recordSteps above 0 the run is recorded (at most that many steps) and its trace handed to
// Module.onTrace in pieces: first {commands}, then chunks (see traceChunk).
Module.runScript = function (text, recordSteps) {
  var pointer = _malloc(text.length * 2 + 2);
  Module.writeUtf16(text, pointer);
  return Promise.resolve(ccall('ls_run', 'number', ['number', 'number', 'number'],
                               [pointer, text.length, recordSteps || 0], {async: true}))
      .finally(function () { _free(pointer); });
};
Module.traceBegin = function (json) {
  if (Module.onTrace) Module.onTrace({commands: JSON.parse(json)});
};
// A piece of the trace, copied out of the module's memory: steps and changes as word arrays (5
// and 3 words each, web/trace.js reads them), the new values as [text, kind], the new variable
// names, the input lines taken as [output before it, text], the command that waits for input
// (-1: none), whether the trace reached its bound and whether the run has ended.
Module.traceChunk = function (steps, stepWords, changes, changeWords, values, valueWords, names,
                              nameWords, inputs, inputWords, pool, poolLength, waitingAt,
                              truncated, done) {
  if (!Module.onTrace) return;
  var words = function (pointer, count) {
    return HEAPU32.slice(pointer >> 2, (pointer >> 2) + count);
  };
  var text = Module.utf16Text(pool, poolLength);
  var valueList = [], nameList = [], inputList = [], k;
  var valueArray = words(values, valueWords);
  for (k = 0; k < valueWords; k += 3)
    valueList.push([text.substr(valueArray[k], valueArray[k + 1]), valueArray[k + 2]]);
  var nameArray = words(names, nameWords);
  for (k = 0; k < nameWords; k += 2) nameList.push(text.substr(nameArray[k], nameArray[k + 1]));
  var inputArray = words(inputs, inputWords);
  for (k = 0; k < inputWords; k += 2) inputList.push([inputArray[k], inputArray[k + 1]]);
  Module.onTrace({steps: words(steps, stepWords), changes: words(changes, changeWords),
                  values: valueList, names: nameList, inputs: inputList, waitingAt: waitingAt,
                  truncated: !!truncated, done: !!done});
};
