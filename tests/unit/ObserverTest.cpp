// A run followed by an observer and ended from outside: the observer's calls and what it sees,
// a run ended by it or by a Cancellation (also while a plug-in waits, from another thread), and
// runs that give neither behaving exactly as plain runs.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TextPrinter.h"

#include "platform/Text.h"
#include "script/CommandPlugin.h"
#include "script/Messages.h"
#include "script/Script.h"
#include "script/Values.h"

using script::Command;
using script::Environment;
using script::Error;
using script::ErrorKind;
using script::PluginResult;
using script::RunOptions;
using script::Script;
using script::StepView;

namespace {

using Variables = std::vector<std::pair<std::u16string, std::u16string>>;

// An observer over a function; it keeps every view it was shown (the position, and the value of
// `watched` as it stood).
class Recorder final : public script::Observer {
public:
    struct Seen {
        // The position is compared as an address, so a recorded view equals an expected one when
        // it points into the very string the test compiled, not into a copy with the same text.
        std::uint32_t index;
        std::size_t line, column;
        const char16_t* position;
        std::u16string value;
        bool operator==(const Seen& o) const {
            return index == o.index && line == o.line && column == o.column &&
                   position == o.position && value == o.value;
        }
    };
    // The default answer makes an empty function, which beforeCommand reads as "continue", so a
    // Recorder built without one watches a run to its end.
    explicit Recorder(std::u16string watched = u"i",
                      std::function<bool(const StepView&)> answer = nullptr)
        : watched(std::move(watched)), answer(std::move(answer)) {}

    bool beforeCommand(const StepView& step) override {
        // A variable that is not set yet is recorded as "-" instead of being asked for. The view
        // is stored before the answer is worked out, so the call that stops the run, or throws, is
        // in the list too.
        seen.push_back({step.index, step.line, step.column, step.position,
                        step.variables.contains(watched) ? step.variables.get(watched) : u"-"});
        return !answer || answer(step);
    }

    std::vector<Seen> seen;

private:
    std::u16string watched;
    std::function<bool(const StepView&)> answer;
};

// writeln over a string, and wait, which waits for the cancellation (at most a minute).
struct Host {
    // Text gathers here for as long as the Host lives. A test that compares output therefore needs
    // a fresh Host for each run, or text from an earlier run would be counted again.
    std::u16string output;
    script::Cancellation cancellation;
    script::CommandPlugin commands;
    int waited = 0;

    // Both commands capture this, and runWith hands the script a pointer to the plug-in, so a Host
    // has to stay where it was built: a copy's commands would still write to the first object.
    Host() {
        commands.add(u"writeln", [this](const Command& command, Environment& environment,
                                        std::u16string& message) {
            std::u16string Value;
            // Arguments are joined with nothing between them, so writeln "i=" i gives i=50 when i
            // is 50. If an operand fails, the command stops there: the text already added stays,
            // without a line end.
            for (const script::LexerToken& token : command.arguments) {
                if (!script::operandValue(token, environment, Value, message))
                    return PluginResult::Failed;
                output += Value;
            }
            output += u'\n';
            return PluginResult::Handled;
        });
        commands.add(u"wait", [this](const Command&, Environment&, std::u16string&) {
            ++waited;
            // The result of the wait is ignored and the command reports Handled either way. Ending
            // the run after a request is thus left to the engine, which is what the test of this
            // command checks.
            cancellation.waitFor(std::chrono::minutes(1));
            return PluginResult::Handled;
        });
    }
};

struct Outcome {
    Error aError;
    Variables variables;
    std::u16string output;
};

// Positions in the returned Error point into the caller's text and are used after the script here
// is gone, so the text must outlive the Outcome. Null options select the one-argument run, which
// gives the plain result to compare with.
Outcome runWith(const std::u16string& text, const RunOptions* options, Host& host) {
    Script aScript;
    aScript.addPlugin(&host.commands);
    Outcome outcome;
    outcome.aError = aScript.compile(text);
    // A null errorPosition is the sign of success. After a compile error nothing is run: the
    // variables stay empty and the Outcome carries the compile error itself.
    if (!outcome.aError.errorPosition) {
        Environment aEnvironment;
        outcome.aError = options ? aScript.run(aEnvironment, *options) : aScript.run(aEnvironment);
        outcome.variables = aEnvironment.list();
    }
    outcome.output = host.output;
    return outcome;
}

// Checks the whole error against one offset: the pointer, the line and column that locate finds
// for it, and the message that belongs to the kind. Kinds other than Stopped are held to the
// cancellation message, so it serves just these two endings.
void expectStoppedAt(const Error& aError, const std::u16string& text, std::size_t offset,
                     ErrorKind kind) {
    EXPECT_EQ(aError.kind, kind);
    // The subtraction below needs a real pointer. A failed ASSERT leaves this helper, not the test
    // that called it, so the caller's remaining checks still run.
    ASSERT_NE(aError.errorPosition, nullptr);
    EXPECT_EQ(aError.errorPosition - text.data(), static_cast<std::ptrdiff_t>(offset));
    const script::TextLocation where = script::locate(text, aError.errorPosition);
    EXPECT_EQ(aError.line, where.line);
    EXPECT_EQ(aError.column, where.column);
    EXPECT_EQ(aError.message, kind == ErrorKind::Stopped ? script::messages::ObserverStopped
                                                         : script::messages::RunCancelled);
}

// ---------------------------------------------------------------------------------------------
// The observer's calls

TEST(EmbeddingObserver, IsCalledBeforeEveryCommandInOrderWithItsPlaceAndTheVariablesBefore) {
    // Line ends of every kind, indentation, a label line, a loop taken twice, a plug-in command.
    const std::u16string Code =
        u"set i 0\r\nloop:\r\n  add i i 1\r\n\tif i less_then 3 goto loop\rwriteln i\n";
    Host host;
    Recorder aRecorder;
    const RunOptions options{&aRecorder, nullptr};
    const Outcome outcome = runWith(Code, &options, host);
    ASSERT_EQ(outcome.aError.errorPosition, nullptr);
    const char16_t* c = Code.data();
    const Recorder::Seen set{0, 1, 1, c, u"-"};
    auto add = [&](const char16_t* i) { return Recorder::Seen{1, 3, 3, c + Code.find(u"add"), i}; };
    auto test = [&](const char16_t* i) { return Recorder::Seen{2, 4, 2, c + Code.find(u"if"), i}; };
    const Recorder::Seen writeln{3, 5, 1, c + Code.find(u"writeln"), u"3"};
    // Values are those before the command runs. The add sees 0, 1 and 2 and the test after it 1, 2
    // and 3; at 3 the jump is not taken, so there are 1 + 3 * 2 + 1 = 8 calls.
    const std::vector<Recorder::Seen> expected{set,        add(u"0"), test(u"1"), add(u"1"),
                                               test(u"2"), add(u"2"), test(u"3"), writeln};
    // The loop below indexes both lists by the same k, so a length mismatch has to end the test
    // first.
    ASSERT_EQ(aRecorder.seen.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(aRecorder.seen[k], expected[k]) << "call " << k;
        EXPECT_EQ(script::locate(Code, aRecorder.seen[k].position).line, expected[k].line);
    }
    EXPECT_EQ(outcome.output, u"3\n");
}

TEST(EmbeddingObserver, IsNotCalledForTheCommandThatTheStepLimitStops) {
    const std::u16string Code = u"a:\ngoto a\n";
    Host host;
    Recorder aRecorder;
    Script aScript;
    ASSERT_EQ(aScript.compile(Code).errorPosition, nullptr);
    aScript.setStepLimit(4);
    Environment aEnvironment;
    const Error aError = aScript.run(aEnvironment, RunOptions{&aRecorder, nullptr});
    EXPECT_EQ(aError.kind, ErrorKind::StepLimit);
    // The goto runs four times and the fifth is refused. Four views, not five, show that the limit
    // is tested before the observer is asked.
    EXPECT_EQ(aRecorder.seen.size(), 4u);
}

// ---------------------------------------------------------------------------------------------
// Ending a run from the observer

struct StopCase {
    const char* what;
    std::size_t stopAtCall; // counted from 0
    std::size_t offset;     // of the command that does not run
    Variables variables;
    std::u16string output;
};

TEST(EmbeddingObserver, EndsTheRunBeforeTheCommandItAnswersFalseFor) {
    const std::u16string Code = u"set a 1\nwriteln a\nadd a a 1\nwriteln a\n";
    // Offsets follow from the lengths of the lines: set a 1 and its line end take 8 units, writeln
    // a takes 10 and add a a 1 takes 10, so the commands start at 0, 8, 18 and 28. Variables and
    // output are what the commands before that point left.
    const StopCase cases[] = {
        {"first command", 0, 0, {}, u""},
        {"a plug-in's command, which is not offered", 1, 8, {{u"a", u"1"}}, u""},
        {"a built-in command", 2, 18, {{u"a", u"1"}}, u"1\n"},
        {"the last command", 3, 28, {{u"a", u"2"}}, u"1\n"},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        // The script has no jumps, so a command's index is also the number of its call. In a loop
        // the two would differ and this comparison would stop the run elsewhere.
        Recorder aRecorder(u"a", [&](const StepView& step) { return step.index != c.stopAtCall; });
        const RunOptions options{&aRecorder, nullptr};
        const Outcome outcome = runWith(Code, &options, host);
        expectStoppedAt(outcome.aError, Code, c.offset, ErrorKind::Stopped);
        EXPECT_EQ(outcome.variables, c.variables);
        EXPECT_EQ(outcome.output, c.output);
        // Counting from 0, a stop at call 2 leaves three views; a larger number would mean that
        // the observer was asked again after it had answered false.
        EXPECT_EQ(aRecorder.seen.size(), c.stopAtCall + 1);
    }
}

TEST(EmbeddingObserver, ThatThrowsLeavesTheEngineUsable) {
    const std::u16string Code = u"set a 1\nset b 2\n";
    Script aScript;
    ASSERT_EQ(aScript.compile(Code).errorPosition, nullptr);
    Recorder aRecorder(u"a", [](const StepView& step) -> bool {
        if (step.index == 1) throw std::runtime_error("observer");
        return true;
    });
    Environment aEnvironment;
    // The exception passes out through run, so there is no Error to look at. The first command had
    // already run, which is why the environment holds a but not b.
    EXPECT_THROW(aScript.run(aEnvironment, RunOptions{&aRecorder, nullptr}), std::runtime_error);
    EXPECT_EQ(aEnvironment.list(), (Variables{{u"a", u"1"}}));
    // A second run of the same script and environment begins again at the first command: a is set
    // once more and b is added, so the broken-off run left no position behind.
    EXPECT_EQ(aScript.run(aEnvironment).errorPosition, nullptr);
    EXPECT_EQ(aEnvironment.list(), (Variables{{u"a", u"1"}, {u"b", u"2"}}));
}

// ---------------------------------------------------------------------------------------------
// Cancellation

TEST(EmbeddingCancel, ARequestMadeBeforeTheRunStopsItAtItsFirstCommand) {
    const std::u16string Code = u"  set a 1\n";
    Host host;
    // Starting a run does not clear a request, so one made beforehand counts. The expected offset
    // is 2, the set after its two spaces, and not the start of the text.
    host.cancellation.request();
    const RunOptions options{nullptr, &host.cancellation};
    const Outcome outcome = runWith(Code, &options, host);
    expectStoppedAt(outcome.aError, Code, 2, ErrorKind::Cancelled);
    EXPECT_EQ(outcome.variables, Variables{});
    // Withdrawn, the same object serves a run to its end.
    host.cancellation.reset();
    EXPECT_EQ(runWith(Code, &options, host).aError.errorPosition, nullptr);
}

TEST(EmbeddingCancel, FromAnotherThreadEndsAnEndlessLoopAtACommandOfTheLoop) {
    const std::u16string Code = u"set n 0\nloop:\nadd n n 1\ngoto loop\n";
    Host host;
    // With an observer, the request comes from a thread started at the thousandth command;
    // without one, from a thread that asks after a while.
    std::thread canceller;
    int calls = 0;
    Recorder aRecorder(u"n", [&](const StepView&) {
        // The run goes on while the new thread makes its request, so the stop comes at some later
        // point. At call 1000 the calls before it were the set and 499 pairs of add and goto, less
        // the last goto, so n has long been above 0.
        if (++calls == 1000) canceller = std::thread([&host] { host.cancellation.request(); });
        return true;
    });
    for (script::Observer* observer :
         {static_cast<script::Observer*>(nullptr), static_cast<script::Observer*>(&aRecorder)}) {
        // The first pass leaves its request standing; without the reset the second run would end
        // at its first command, long before the observer had counted to 1000.
        host.cancellation.reset();
        if (!observer)
            canceller = std::thread([&host] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                host.cancellation.request();
            });
        const RunOptions options{observer, &host.cancellation};
        const Outcome outcome = runWith(Code, &options, host);
        // The thread must be joined before the next pass assigns a new one to the same variable,
        // since assigning to a std::thread that is still joinable ends the program.
        canceller.join();
        EXPECT_EQ(outcome.aError.kind, ErrorKind::Cancelled);
        const std::ptrdiff_t offset = outcome.aError.errorPosition - Code.data();
        EXPECT_TRUE(offset == 14 || offset == 24) << offset; // add or goto
        if (observer) {
            EXPECT_GE(calls, 1000); // the request may come before the next command
        }
        ASSERT_EQ(outcome.variables.size(), 1u);
        EXPECT_GT(script::toInteger(outcome.variables[0].second), 0);
    }
}

TEST(EmbeddingCancel, EndsAPluginsWaitAndTheRunBeforeItsNextCommand) {
    const std::u16string Code = u"set a 1\nwait\nset a 2\n";
    Host host;
    std::thread canceller([&host] {
        // The delay lets the run get into its wait. A request made before that would end the run
        // at an earlier command, and waited would stay 0.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        host.cancellation.request();
    });
    const auto started = std::chrono::steady_clock::now();
    const RunOptions options{nullptr, &host.cancellation};
    const Outcome outcome = runWith(Code, &options, host);
    canceller.join();
    // Not a timing test: a wait that the request did not end would last its whole minute.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(host.waited, 1);
    // The wait line is 5 units long after the 8 of the first line, so the command that does not
    // run is the one at 13, and a keeps the value 1.
    expectStoppedAt(outcome.aError, Code, 13, ErrorKind::Cancelled);
    EXPECT_EQ(outcome.variables, (Variables{{u"a", u"1"}}));
}

TEST(EmbeddingCancel, EachRunOfOneScriptOnSeveralThreadsEndsByItsOwnRequestOnly) {
    const std::u16string Code = u"set n 0\nloop:\nadd n n 1\nif n less_then limit goto loop\n";
    Script aScript;
    ASSERT_EQ(aScript.compile(Code).errorPosition, nullptr);
    constexpr int Threads = 4;
    // The compiled script is the one thing the runs share. Each has its own environment,
    // cancellation and outcome slot, so the slots need no lock; they are read after the joins.
    script::Cancellation cancellations[Threads];
    Error outcomes[Threads];
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            Environment aEnvironment;
            // The even threads loop without end and are cancelled; the odd ones finish.
            aEnvironment.set(u"limit", t % 2 ? u"20000" : u"2000000000");
            outcomes[t] = aScript.run(aEnvironment, RunOptions{nullptr, &cancellations[t]});
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    for (int t = 0; t < Threads; t += 2)
        cancellations[t].request();
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(outcomes[t].kind, t % 2 ? ErrorKind::None : ErrorKind::Cancelled) << t;
}

// ---------------------------------------------------------------------------------------------
// Neither observer nor request: the plain run

TEST(EmbeddingObserver, RunsWithOptionsThatNeverStopGiveWhatPlainRunsGive) {
    // The texts cover runs that finish, runs that fail at a command, an exit with and without an
    // operand, and the empty script, for which the observer is not called at all.
    const std::u16string scripts[] = {
        u"set i 0\nloop:\nadd i i 1\nif i less_then 50 goto loop\nwriteln \"i=\" i\n",
        u"set a 7\nidiv q a 2\nmod r a 2\ndiv d a 2\nmul m d 4\nminus s m a\nwriteln q r d m s\n",
        u"set x 1.5\nif x is 1.50 goto same\nwriteln \"no\"\nsame:\nwriteln \"yes\"\nexit\n"
        u"writeln \"never\"\n",
        u"set a 1\nwriteln a\nidiv b a 0\nwriteln b\n",
        u"writeln missing\n",
        u"goto nowhere\n",
        u"set a \"x\"\nadd b a 1\n",
        u"unknown 1 2\n",
        u"if 1 goto end\nset a 1\nend:\n",
        u"exit 1\n",
        u"",
    };
    for (const std::u16string& Code : scripts) {
        SCOPED_TRACE(platform::encodeUtf8(Code));
        // Separate hosts keep the two outputs apart. The observer answers true to everything and
        // nobody makes a request, so the options are present but have nothing to say.
        Host plainHost, watchedHost;
        Recorder aRecorder;
        const RunOptions options{&aRecorder, &watchedHost.cancellation};
        const Outcome plain = runWith(Code, nullptr, plainHost);
        const Outcome watched = runWith(Code, &options, watchedHost);
        // Both runs compile the same string, so the positions can be compared as pointers; where
        // both succeed, both are null.
        EXPECT_EQ(watched.aError.errorPosition, plain.aError.errorPosition);
        EXPECT_EQ(watched.aError.message, plain.aError.message);
        EXPECT_EQ(watched.aError.kind, plain.aError.kind);
        EXPECT_EQ(watched.aError.line, plain.aError.line);
        EXPECT_EQ(watched.aError.column, plain.aError.column);
        EXPECT_EQ(watched.variables, plain.variables);
        EXPECT_EQ(watched.output, plain.output);
        // The failing command was shown to the observer: it is the last one seen.
        if (plain.aError.errorPosition) {
            // This holds for scripts that compile: after a compile error runWith starts no run and
            // the recorder stays empty. A script added to the list should therefore fail, if at
            // all, while running.
            ASSERT_FALSE(aRecorder.seen.empty());
            EXPECT_EQ(aRecorder.seen.back().position, plain.aError.errorPosition);
        }
    }
}

} // namespace
