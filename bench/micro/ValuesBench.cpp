// Micro-benchmarks of the value conversions, on texts and numbers that scripts produce.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "script/Values.h"

namespace {

// Times the value conversions of script/Values.h, one function and one argument per registered
// benchmark. The convert template holds the timed loop; the thin wrappers below bind a script
// function to it, and the captures at the end supply the inputs.
template <class Function, class Argument>
void convert(benchmark::State& state, Function function, Argument argument) {
    for (auto _ : state) {
        // Makes the argument opaque to the compiler, which could otherwise compute the result once
        // and leave an empty loop.
        benchmark::DoNotOptimize(argument);
        auto Result = function(argument);
        benchmark::DoNotOptimize(Result);
    }
}

using Text = std::u16string;

// The wrapper bears the name of the function it times, so the script:: qualifier is what selects
// the conversion.
void isInteger(benchmark::State& state, Text text) {
    convert(state, script::isInteger, text);
}
void isNumber(benchmark::State& state, Text text) {
    convert(state, script::isNumber, text);
}
void toInteger(benchmark::State& state, Text text) {
    convert(state, script::toInteger, text);
}
void toNumber(benchmark::State& state, Text text) {
    convert(state, script::toNumber, text);
}
void integerToText(benchmark::State& state, std::int32_t value) {
    convert(state, script::integerToText, value);
}
void numberToText(benchmark::State& state, double value) {
    convert(state, script::numberToText, value);
}

} // namespace

BENCHMARK_CAPTURE(isInteger, small, Text(u"12345"));
BENCHMARK_CAPTURE(isInteger, negative, Text(u"-2147483648"));
BENCHMARK_CAPTURE(isInteger, real, Text(u"0.10000000000000001"));
BENCHMARK_CAPTURE(isNumber, integer, Text(u"12345"));
BENCHMARK_CAPTURE(isNumber, fixed, Text(u"0.10000000000000001"));
BENCHMARK_CAPTURE(isNumber, exponent, Text(u"9.0909090909090912e-002"));
BENCHMARK_CAPTURE(isNumber, word, Text(u"abc"));
BENCHMARK_CAPTURE(toInteger, small, Text(u"12345"));
// Above 2147483647, the largest 32-bit integer.
BENCHMARK_CAPTURE(toInteger, saturated, Text(u"99999999999"));
BENCHMARK_CAPTURE(toNumber, integer, Text(u"12345"));
BENCHMARK_CAPTURE(toNumber, fixed, Text(u"0.10000000000000001"));
BENCHMARK_CAPTURE(toNumber, exponent, Text(u"9.0909090909090912e-002"));
BENCHMARK_CAPTURE(integerToText, small, std::int32_t{12345});
// The one 32-bit value whose negation does not fit in 32 bits.
BENCHMARK_CAPTURE(integerToText, minimum, INT32_MIN);
BENCHMARK_CAPTURE(numberToText, tenth, 0.1);
BENCHMARK_CAPTURE(numberToText, integral, 10.0);
BENCHMARK_CAPTURE(numberToText, third, 1.0 / 3);
BENCHMARK_CAPTURE(numberToText, exponent, 1e-5);
