// Differential runs: one script through the engine and through the reference interpreter, each
// with its own plug-ins fed the same input, and a description of the first thing that differs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ReferenceInterpreter.h"
#include "console/ConsoleCommands.h"
#include "script/Plugin.h"

namespace reference {

// The console commands over memory: writes go to `output`, read takes its words from the input.
class TestConsole : public script::Plugin, private console::Streams {
public:
    explicit TestConsole(std::u16string input) : input(std::move(input)) {}

    std::u16string output;

    script::PluginResult execute(const script::Command& command, script::Environment& environment,
                                 std::u16string& message) override {
        return console::runConsoleCommand(command, environment, message, *this);
    }

private:
    std::u16string input;
    std::size_t taken = 0;

    void write(std::u16string_view text) override { output.append(text); }
    void flush() override {}
    std::int32_t peek() override { return taken < input.size() ? input[taken] : -1; }
    void take() override { ++taken; }
    bool outputFailed() override { return false; }
};

// Plug-in paths the console does not take, each under its own command name:
//   note item...  Handled, leaving text in the message buffer without failing
//   fail item...  Failed, with a message naming the item count
//   odd           answers 7, which counts as not handled
//   tally name... appends "1" to each named variable (creating it), for later arithmetic; a
//                 value that has reached 12 characters starts again at "1"
//   writeln       with no arguments: Failed after the console has already handled it
// Every command it is offered is appended to `log`.
class TestProbe : public script::Plugin {
public:
    std::u16string log;

    script::PluginResult execute(const script::Command& command, script::Environment& environment,
                                 std::u16string& message) override;
};

struct Case {
    std::u16string text;
    std::u16string input;              // what read takes its words from
    Variables initial;                 // set before the first run
    std::vector<std::u16string> names; // every variable name the script may set
    std::uint64_t stepLimit = 1000;    // both runs are bounded
    int runs = 1;                      // runs of the one compiled script, sharing variables
};

// Empty when the engine and the reference agree on the compile result, and on each run's
// outcome (error offset and message), output, plug-in log and variables; otherwise a
// description of the first difference, with the script.
std::string compare(const Case& aCase);

// For fuzzers: prints the difference that compare finds, if any, and aborts.
void requireSame(const Case& aCase);

// How script::check is held against runs of a script.
struct CheckAgreement {
    // The host's commands that check is told of. Non-empty: the probe is registered beside the
    // console, as for compare; empty: the console alone, as the program has it.
    std::vector<std::u16string> commands;
    // A script whose every run ends without an error gets no error-level finding at all (not
    // only none on the commands that ran).
    bool wholeScript = false;
};

// Empty when check agrees with the engine's runs of the case: a compile error, and a run's
// error of a kind that check covers, is among its findings with the same code, message, line
// and column (an error, or the warning of an if's jump that depends on its condition); a
// successful compile has no compile finding; no command that completed has an error-level
// finding. Otherwise a description of the first disagreement, with the script.
std::string compareWithCheck(const Case& aCase, const CheckAgreement& agreement);

} // namespace reference
