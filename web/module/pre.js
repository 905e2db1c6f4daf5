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
// Runs a script given as a string; resolves to 0 (clean run) or 1 (script error).
Module.runScript = function (text) {
  var pointer = _malloc(text.length * 2 + 2);
  Module.writeUtf16(text, pointer);
  return Promise.resolve(ccall('ls_run', 'number', ['number', 'number'], [pointer, text.length],
                               {async: true}))
      .finally(function () { _free(pointer); });
};
