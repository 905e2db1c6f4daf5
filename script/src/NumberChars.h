// The double conversions of <charconv> that the value conversions use: std::to_chars in
// scientific form with a precision, and std::from_chars of a plain decimal text. Where the
// standard library has them (every native build), these are the standard functions themselves.
// Emscripten's C++ library (libc++ 13) declares them but lacks their definitions; for that
// target alone a fallback over the C library's printf and strtod stands in, which are both
// correctly rounded there (musl). Any other library that lacks them fails to compile here
// rather than switch to the fallback unseen.
#pragma once

#include <charconv>

#if defined(__cpp_lib_to_chars)
#define LINESCRIPT_NUMBER_CHARS_FALLBACK 0
#elif defined(__EMSCRIPTEN__)
#define LINESCRIPT_NUMBER_CHARS_FALLBACK 1
#else
#error "std::to_chars and std::from_chars for double are missing from this standard library"
#endif

namespace script::chars {

#if LINESCRIPT_NUMBER_CHARS_FALLBACK
// [first, last) as 'd.ddd' with `precision` digits after the point, then 'e', a sign and at
// least two exponent digits, correctly rounded (ties to even); only chars_format::scientific.
std::to_chars_result to_chars(char* first, char* last, double value, std::chars_format format,
                              int precision);
// Reads [sign]digits[.digits][(e|E)[sign]digits] from [first, last), correctly rounded. A value
// beyond the double range, or a non-zero one that rounds to zero, gives result_out_of_range and
// leaves `value` as it was.
std::from_chars_result from_chars(const char* first, const char* last, double& value);
#else
using std::from_chars;
using std::to_chars;
#endif

} // namespace script::chars
