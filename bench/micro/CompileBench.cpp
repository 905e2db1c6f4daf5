// Micro-benchmarks of Script::compile, and of script::check beside it, on generated scripts of a
// given number of lines.
#include <benchmark/benchmark.h>

#include <string>

#include "script/Check.h"
#include "script/Script.h"

namespace {

// A loop-shaped script: blocks of eight lines, a label and seven commands, the last of which
// jumps back to the label.
std::u16string makeScript(long lines) {
    static const char* const Commands[] = {
        "set x 0",    "add x x 1", "  mul y x 3", "div z y 7.5", "writeln \"x = \" x \", z = \" z",
        "mod r x 16",
    };
    std::string Code;
    for (long k = 0; k < lines; ++k) {
        const std::string Label = "l" + std::to_string(k / 8);
        const long Step = k % 8;
        if (Step == 0)
            Code += Label + ":\n";
        else if (Step == 7)
            Code += "if x less_then 1000 goto " + Label + "\n";
        else
            Code += std::string(Commands[Step - 1]) + "\n";
    }
    return std::u16string(Code.begin(), Code.end());
}

void compileScript(benchmark::State& state) {
    const std::u16string Code = makeScript(state.range(0));
    script::Script aScript;
    if (aScript.compile(Code).errorPosition) {
        state.SkipWithError("the generated script does not compile");
        return;
    }
    for (auto _ : state) {
        script::Error aError = aScript.compile(Code);
        benchmark::DoNotOptimize(aError);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0)); // lines per second
}

// The same scripts checked: every line tokenized twice, the labels, jumps and variables learnt.
void checkScript(benchmark::State& state) {
    const std::u16string Code = makeScript(state.range(0));
    for (auto _ : state) {
        std::vector<script::Finding> findings = script::check(Code);
        benchmark::DoNotOptimize(findings);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(compileScript)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(checkScript)->Arg(100)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
