// Helpers of the module's JavaScript side (see Playground.cpp); the host sets onOutput,
// onReport, waitInput and takeInput before a run.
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
// Runs a script given as a string; resolves to 0 (clean run) or 1 (script error).
Module.runScript = function (text) {
  var pointer = _malloc(text.length * 2 + 2);
  Module.writeUtf16(text, pointer);
  return Promise.resolve(ccall('ls_run', 'number', ['number', 'number'], [pointer, text.length],
                               {async: true}))
      .finally(function () { _free(pointer); });
};
