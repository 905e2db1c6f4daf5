// Code page 936 for the page: decoding and encoding exactly as the program does, from the
// table cp936.bin, which the build writes with the program's own converter (web/tools/
// Cp936Table.cpp says how it is laid out). Used by the page (Open, Save for the program) and
// by the tests under node.
(function (root) {
  'use strict';
  var SINGLE = 128; // words for the single bytes 0x80..0xFF
  var PAIRS = 126 * 256; // words for lead 0x81..0xFE, trail 0x00..0xFF

  function Cp936(buffer) {
    var words = new Uint16Array(buffer.byteLength >> 1);
    var bytes = new Uint8Array(buffer);
    for (var i = 0; i < words.length; ++i) words[i] = bytes[2 * i] | (bytes[2 * i + 1] << 8);
    this.words = words;
    this.encoder = null;
  }

  // The program reads a script up to its first zero byte. Returns {text} or, at a sequence that
  // is not valid code page 936, {badOffset}.
  Cp936.prototype.decode = function (bytes) {
    var words = this.words;
    var units = [];
    for (var i = 0; i < bytes.length && bytes[i] !== 0; ) {
      var b = bytes[i];
      if (b < 0x80) {
        units.push(b);
        i += 1;
        continue;
      }
      var c = 0;
      if (b >= 0x81 && b <= 0xFE) {
        if (i + 1 < bytes.length) c = words[SINGLE + (b - 0x81) * 256 + bytes[i + 1]];
        if (c) {
          units.push(c);
          i += 2;
          continue;
        }
      } else {
        c = words[b - 0x80];
        if (c) {
          units.push(c);
          i += 1;
          continue;
        }
      }
      return {badOffset: i};
    }
    var parts = [];
    for (var k = 0; k < units.length; k += 8192)
      parts.push(String.fromCharCode.apply(null, units.slice(k, k + 8192)));
    return {text: parts.join('')};
  };

  Cp936.prototype.buildEncoder = function () {
    var words = this.words;
    var codes = new Map();
    for (var b = 0x80; b <= 0xFF; ++b)
      if (words[b - 0x80] && !codes.has(words[b - 0x80])) codes.set(words[b - 0x80], b);
    for (var p = 0; p < PAIRS; ++p) {
      var c = words[SINGLE + p];
      if (c && !codes.has(c)) codes.set(c, ((0x81 + (p >> 8)) << 8) | (p & 0xFF));
    }
    var at = SINGLE + PAIRS;
    var count = words[at++];
    for (var e = 0; e < count; ++e, at += 2) codes.set(words[at], words[at + 1]);
    this.encoder = codes;
  };

  // Returns {bytes, unencodable}: each character the code page lacks is written as one '?', as
  // the program writes it, and its index is listed.
  Cp936.prototype.encode = function (text) {
    if (!this.encoder) this.buildEncoder();
    var out = new Uint8Array(text.length * 2);
    var n = 0;
    var unencodable = [];
    for (var i = 0; i < text.length; ++i) {
      var u = text.charCodeAt(i);
      var code = u < 0x80 ? u : this.encoder.get(u);
      if (u >= 0xD800 && u <= 0xDFFF) {
        code = undefined;
        var next = text.charCodeAt(i + 1);
        if (u <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) unencodable.push(i++);
        else unencodable.push(i);
        out[n++] = 0x3F;
        continue;
      }
      if (code === undefined) {
        unencodable.push(i);
        code = 0x3F;
      } else if (code === 0x3F && u !== 0x3F) {
        unencodable.push(i);
      }
      if (code > 0xFF) out[n++] = code >> 8;
      out[n++] = code & 0xFF;
    }
    return {bytes: out.slice(0, n), unencodable: unencodable};
  };

  if (typeof module !== 'undefined' && module.exports) module.exports = Cp936;
  else root.Cp936 = Cp936;
})(this);
