// Micro-benchmarks of the lexer: tokenize on one line of each shape that scripts are made of.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "script/LexerToken.h"

namespace {

// Times script::tokenize on one fixed line per registered benchmark. The line is copied once
// before timing starts, and each pass tokenizes it again into the same vector, so storage the
// vector already holds can be used again.
void tokenizeLine(benchmark::State& state, const char16_t* line) {
    const std::u16string Code = line;
    std::vector<script::LexerToken> Tokens;
    for (auto _ : state) {
        // Set inside the loop so that every pass starts at the line's first character.
        const char16_t* Cursor = Code.c_str();
        script::Error aError = script::tokenize(Cursor, Tokens, true);
        benchmark::DoNotOptimize(aError);
        benchmark::DoNotOptimize(Tokens.data());
    }
    state.SetBytesProcessed(state.iterations() * Code.size() * sizeof(char16_t));
}

} // namespace

BENCHMARK_CAPTURE(tokenizeLine, label, u"loop:\n");
BENCHMARK_CAPTURE(tokenizeLine, add, u"add counter counter 1\n");
BENCHMARK_CAPTURE(tokenizeLine, if, u"if counter less_then 10000000 goto loop\n");
BENCHMARK_CAPTURE(tokenizeLine, writeln, u"writeln \"total: \" total \" of \" 3.25\r\n");
BENCHMARK_CAPTURE(tokenizeLine, indented, u"\t\t  set x 007   \n\n   \n");
