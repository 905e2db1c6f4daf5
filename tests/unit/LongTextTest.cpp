// Long texts: commands that stand past the 64 K code units in which the engine counts the
// commands' offsets, one block after another and several blocks on at once (a long line). What
// a host sees of them: every kind of failure's position, line and column; the observer's views;
// the plug-ins' commands; the commands listed; and the same under a run on several threads, a
// run inside a run, and a host that compiles one text after another.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
using script::Script;
using script::StepView;

namespace {

constexpr std::size_t Block = 65536;

// A text built line by line, each line at an offset asked for; what stands between is blank.
struct Placed {
    std::u16string text;
    std::vector<std::size_t> at;  // where each placed line starts
    std::vector<std::size_t> row; // its line number, from 1

    // Places `line` at offset `offset` (at the end when it is 0 or already passed). The blank
    // before it is one long line of spaces, or lines of 100 characters ended by CR LF.
    void place(const std::u16string& line, std::size_t offset = 0, bool longLine = true) {
        if (offset > text.size()) {
            std::size_t gap = offset - text.size();
            while (!longLine && gap > 102) {
                text.append(100, u' ').append(u"\r\n");
                gap -= 102;
            }
            text.append(gap - 1, u' ').append(1, u'\n');
        }
        at.push_back(text.size());
        row.push_back(lines() + 1);
        text.append(line).append(1, u'\n');
    }
    std::size_t lines() const {
        std::size_t count = 0;
        for (std::size_t k = 0; k < text.size(); ++k)
            count += text[k] == u'\n' || (text[k] == u'\r' && text[k + 1] != u'\n');
        return count;
    }
    const char16_t* position(std::size_t line) const { return text.data() + at[line]; }
};

// The offsets a command stands at in the cases below: either side of a block's start, and
// several blocks after the line before it.
const std::vector<std::size_t> Offsets = {Block - 1,     Block,         Block + 1,
                                          2 * Block - 1, 2 * Block,     2 * Block + 3,
                                          5 * Block + 7, 9 * Block - 2, 9 * Block};

// A plug-in with the commands the cases use: ok handles, fails fails, replace replaces the
// run's table.
script::CommandPlugin testCommands() {
    script::CommandPlugin aPlugin;
    aPlugin.add(
        u"ok", [](const Command&, Environment&, std::u16string&) { return PluginResult::Handled; });
    aPlugin.add(u"fails", [](const Command&, Environment&, std::u16string& message) {
        message = u"失败了。";
        return PluginResult::Failed;
    });
    aPlugin.add(u"replace", [](const Command&, Environment& environment, std::u16string&) {
        environment = Environment();
        return PluginResult::Handled;
    });
    return aPlugin;
}

// An observer that stops the run at command `stopAt`.
class StopAt final : public script::Observer {
public:
    explicit StopAt(std::uint32_t stopAt) : stopAt(stopAt) {}
    bool beforeCommand(const StepView& step) override { return step.index != stopAt; }

private:
    std::uint32_t stopAt;
};

struct FailureCase {
    const char* what;
    std::u16string line; // placed far into the text after the prefix's lines
    std::size_t column;  // where in the line the failure stands, from 1
    ErrorKind kind;
    std::u16string message;
    std::uint64_t stepLimit = 0;
    bool observed = false; // an observer stops the run at the line
};

TEST(EmbeddingLongText, EveryFailureFarIntoTheTextHasItsPositionLineAndColumn) {
    // Two commands and a label come first.
    const std::u16string Prefix = u"set n 1\nset t \"x\"\nhere:\n";
    using script::MessageCode;
    const auto message = [](MessageCode code, std::u16string_view argument = {}) {
        return script::messages::format(code, argument);
    };
    const std::vector<FailureCase> cases = {
        {"zero divisor", u"div q n 0", 1, ErrorKind::Run, message(MessageCode::ZeroDivisor)},
        {"missing variable", u"add q missing 1", 1, ErrorKind::Run,
         message(MessageCode::VariableMissing, u"missing")},
        {"not a number", u"  add q t 1", 3, ErrorKind::Run, message(MessageCode::NotANumber, u"x")},
        {"not an integer", u"idiv q n 1.5", 1, ErrorKind::Run,
         message(MessageCode::NotAnInteger, u"1.5")},
        {"malformed", u"set q", 1, ErrorKind::Run, message(MessageCode::SetArguments)},
        {"missing label", u"goto nowhere", 1, ErrorKind::Run,
         message(MessageCode::LabelMissing, u"nowhere")},
        {"if's keyword", u"if n go here", 1, ErrorKind::Run, message(MessageCode::IfFormat)},
        {"if's operator", u"if n bigger 1 goto here", 1, ErrorKind::Run,
         message(MessageCode::IfOperators)},
        {"unknown command", u"\tnope 1", 2, ErrorKind::Run,
         message(MessageCode::CommandUnknown, u"nope")},
        {"plug-in failure", u"fails \"a\nb\"", 1, ErrorKind::Plugin, u"失败了。"},
        {"table replaced", u"replace", 1, ErrorKind::HostMisuse,
         message(MessageCode::TableReplaced)},
        {"step limit", u"ok", 1, ErrorKind::StepLimit, message(MessageCode::StepLimitReached), 2},
        {"observer", u"ok", 1, ErrorKind::Stopped, message(MessageCode::ObserverStopped), 0, true},
        {"lexer", u"set q $", 7, ErrorKind::Compile, message(MessageCode::UnknownCharacter, u"$")},
        {"label defined twice", u"  here:", 3, ErrorKind::Compile,
         message(MessageCode::LabelExists, u"here")},
    };
    for (const FailureCase& c : cases)
        for (const std::size_t offset : Offsets)
            for (const bool longLine : {true, false}) {
                SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(offset) +
                             (longLine ? " after a long line" : " after short lines"));
                Placed placed;
                placed.text = Prefix;
                placed.place(c.line, offset, longLine);
                placed.place(u"ok"); // a command after it, that does not run
                script::CommandPlugin aPlugin = testCommands();
                Script aScript;
                aScript.addPlugin(&aPlugin);
                aScript.setStepLimit(c.stepLimit);
                Error aError = aScript.compile(placed.text);
                if (!aError.errorPosition) {
                    StopAt observer(2);
                    script::RunOptions options;
                    if (c.observed) options.observer = &observer;
                    Environment aEnvironment;
                    aError = aScript.run(aEnvironment, options);
                }
                EXPECT_EQ(aError.kind, c.kind);
                EXPECT_EQ(aError.message, c.message) << platform::encodeUtf8(aError.message);
                EXPECT_EQ(aError.errorPosition, placed.position(0) + c.column - 1);
                EXPECT_EQ(aError.line, placed.row[0]);
                EXPECT_EQ(aError.column, c.column);
            }
}

// Commands either side of each block's start, one that starts before a block and ends after
// it, one several blocks after the one before it, and lines that reach the plug-ins among them.
Placed spreadCommands() {
    Placed placed;
    placed.place(u"set i 0");
    placed.place(u"top:");
    placed.place(u"add i i 1", Block - 12);
    placed.place(u"note 1 \"s\" x", Block - 2); // its arguments in the next block
    placed.place(u"note 2 \"a\nb\" y", Block + 11);
    placed.place(u"add i i 1", 2 * Block - 10);
    placed.place(u"note 3 \"t\" z", 2 * Block);
    placed.place(u"note 4 \"c\" w", 6 * Block + 5, false);
    placed.place(u"if i less_then 8 goto top", 9 * Block - 3);
    return placed;
}

// The placed lines of spreadCommands that are commands (the label is not one), and those of
// its notes 1 to 4.
const std::vector<std::size_t> CommandLines = {0, 2, 3, 4, 5, 6, 7, 8};
const std::vector<std::size_t> NoteLines = {3, 4, 6, 7};

TEST(EmbeddingLongText, PluginsObserverAndListedCommandsSeeEachCommandWhereItStands) {
    const Placed placed = spreadCommands();
    const std::vector<std::size_t>& lines = CommandLines;
    // Each note line's command: its name, its position and its arguments' positions.
    int notes = 0, wrong = 0;
    script::CommandPlugin aPlugin;
    aPlugin.add(u"note", [&](const Command& command, Environment&, std::u16string&) {
        ++notes;
        const auto note = static_cast<std::size_t>(script::toInteger(command.arguments.at(0).text));
        const char16_t* line = placed.position(NoteLines.at(note - 1));
        const bool right =
            command.name == u"note" && command.position == line && command.arguments.size() == 3 &&
            command.arguments[0].position == line + 5 &&
            command.arguments[1].position == line + 7 &&
            command.arguments[2].position == line + 10 + command.arguments[1].text.size();
        if (!right) ++wrong;
        return PluginResult::Handled;
    });
    struct Seen {
        std::uint32_t index;
        std::size_t line, column;
        const char16_t* position;
    };
    struct Views final : script::Observer {
        std::vector<Seen> seen;
        bool beforeCommand(const StepView& step) override {
            seen.push_back({step.index, step.line, step.column, step.position});
            return true;
        }
    } views;
    Script aScript;
    aScript.addPlugin(&aPlugin);
    ASSERT_EQ(aScript.compile(placed.text).errorPosition, nullptr);
    Environment aEnvironment;
    script::RunOptions options;
    options.observer = &views;
    const Error aError = aScript.run(aEnvironment, options);
    EXPECT_EQ(aError.errorPosition, nullptr) << platform::encodeUtf8(aError.message);
    EXPECT_EQ(notes, 4 * 4);
    EXPECT_EQ(wrong, 0);

    // Once around the loop after the first command, four times.
    std::vector<std::uint32_t> order = {0};
    for (int round = 0; round < 4; ++round)
        for (std::uint32_t k = 1; k < lines.size(); ++k)
            order.push_back(k);
    ASSERT_EQ(views.seen.size(), order.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Seen& seen = views.seen[k];
        const std::size_t line = lines[order[k]];
        EXPECT_EQ(seen.index, order[k]);
        EXPECT_EQ(seen.position, placed.position(line));
        EXPECT_EQ(seen.line, placed.row[line]);
        EXPECT_EQ(seen.column, 1u);
    }

    const std::vector<Command>& commands = aScript.getCommands();
    ASSERT_EQ(commands.size(), lines.size());
    for (std::size_t k = 0; k < lines.size(); ++k)
        EXPECT_EQ(commands[k].position, placed.position(lines[k]));
}

TEST(EmbeddingLongText, TheStepLimitStopsAtEachCommandWhereItStands) {
    const Placed placed = spreadCommands();
    const std::vector<std::size_t>& lines = CommandLines;
    script::CommandPlugin aPlugin;
    aPlugin.add(u"note", [](const Command&, Environment&, std::u16string&) {
        return PluginResult::Handled;
    });
    Script aScript;
    aScript.addPlugin(&aPlugin);
    ASSERT_EQ(aScript.compile(placed.text).errorPosition, nullptr);
    for (std::uint64_t limit = 1; limit < 2 * lines.size(); ++limit) {
        SCOPED_TRACE(limit);
        aScript.setStepLimit(limit);
        Environment aEnvironment;
        const Error aError = aScript.run(aEnvironment);
        // The first command runs once, then the loop's.
        const std::size_t command = (limit - 1) % (lines.size() - 1) + 1;
        EXPECT_EQ(aError.kind, ErrorKind::StepLimit);
        EXPECT_EQ(aError.errorPosition, placed.position(lines[command]));
        EXPECT_EQ(aError.line, placed.row[lines[command]]);
        EXPECT_EQ(aError.column, 1u);
    }
}

// Thousands of commands: each runs and stands where it is, whichever of the engine's chunks of
// instructions it falls in.
TEST(EmbeddingLongText, ThousandsOfCommandsRunAndStandWhereTheyAre) {
    Placed placed;
    placed.place(u"set i 0");
    placed.place(u"top:");
    for (int k = 0; k < 3000; ++k)
        placed.place(k % 100 == 7 ? u"note " + script::integerToText(k) : u"add i i 1");
    placed.place(u"if i less_then 5940 goto top");
    placed.place(u"nope");
    std::vector<const char16_t*> commands = {placed.position(0)};
    for (std::size_t line = 2; line < placed.at.size(); ++line)
        commands.push_back(placed.position(line));
    int notes = 0, wrong = 0;
    script::CommandPlugin aPlugin;
    aPlugin.add(u"note", [&](const Command& command, Environment&, std::u16string&) {
        ++notes;
        const auto k = static_cast<std::size_t>(script::toInteger(command.arguments.at(0).text));
        if (command.position != placed.position(k + 2)) ++wrong;
        return PluginResult::Handled;
    });
    Script aScript;
    aScript.addPlugin(&aPlugin);
    ASSERT_EQ(aScript.compile(placed.text).errorPosition, nullptr);
    Environment aEnvironment;
    const Error aError = aScript.run(aEnvironment);
    EXPECT_EQ(aError.errorPosition, commands.back());
    EXPECT_EQ(aError.line, placed.row.back());
    EXPECT_EQ(aEnvironment.get(u"i"), u"5940");
    EXPECT_EQ(notes, 2 * 30);
    EXPECT_EQ(wrong, 0);
    const std::vector<Command>& listed = aScript.getCommands();
    ASSERT_EQ(listed.size(), commands.size());
    for (std::size_t k = 0; k < listed.size(); ++k)
        EXPECT_EQ(listed[k].position, commands[k]) << k;
    for (const std::uint64_t limit : {1023, 1024, 1025, 2047, 2048, 2049, 3001}) {
        aScript.setStepLimit(limit);
        Environment limited;
        EXPECT_EQ(aScript.run(limited).errorPosition, commands[limit]) << limit;
    }
}

// A host that compiles, runs, compiles another text and lets the first go: the second's runs
// read only the second (the sanitizer build catches a read of the first).
TEST(EmbeddingLongText, AHostCompilesOneTextAfterAnother) {
    script::CommandPlugin aPlugin;
    std::vector<const char16_t*> positions;
    aPlugin.add(u"note",
                [&positions](const Command& command, Environment& environment, std::u16string&) {
                    positions.push_back(command.position);
                    environment.set(u"seen", command.arguments.at(0).text);
                    return PluginResult::Handled;
                });
    Script aScript;
    aScript.addPlugin(&aPlugin);
    const std::u16string next = u"set z 1\n";
    for (const std::size_t far : {3 * Block + 5, std::size_t{40}, 2 * Block - 1}) {
        SCOPED_TRACE(far);
        auto placed = std::make_unique<Placed>();
        placed->place(u"set first" + script::integerToText(static_cast<std::int32_t>(far)) + u" 1");
        placed->place(u"note \"" + script::integerToText(static_cast<std::int32_t>(far)) + u"\"",
                      far);
        placed->place(u"nope");
        ASSERT_EQ(aScript.compile(placed->text).errorPosition, nullptr);
        for (int run = 0; run < 2; ++run) {
            positions.clear();
            Environment aEnvironment;
            const Error aError = aScript.run(aEnvironment);
            EXPECT_EQ(aError.errorPosition, placed->position(2));
            EXPECT_EQ(aError.line, placed->row[2]);
            EXPECT_EQ(aError.message, u"命令nope不可识别。");
            EXPECT_EQ(positions, std::vector<const char16_t*>{placed->position(1)});
            EXPECT_EQ(aEnvironment.get(u"seen"),
                      script::integerToText(static_cast<std::int32_t>(far)));
            EXPECT_TRUE(aEnvironment.contains(
                u"first" + script::integerToText(static_cast<std::int32_t>(far))));
        }
        ASSERT_EQ(aScript.getCommands().size(), 3u);
        EXPECT_EQ(aScript.getCommands()[1].position, placed->position(1));
        // The next compile replaces this text, which then goes.
        ASSERT_EQ(aScript.compile(next).errorPosition, nullptr);
        placed.reset();
        Environment aEnvironment;
        EXPECT_EQ(aScript.run(aEnvironment).errorPosition, nullptr);
        EXPECT_EQ(aEnvironment.get(u"z"), u"1");
    }
}

// One compiled long text run on several threads at once, each run also running the script
// again from inside itself on its own table: every run sees its plug-in lines and its failure
// where they stand.
TEST(EmbeddingLongText, RunsOnSeveralThreadsAndInsideARunSeeTheirCommandsWhereTheyStand) {
    Placed placed;
    placed.place(u"add depth depth 1");
    placed.place(u"if depth greater_than 3 goto out", Block + 3);
    placed.place(u"deeper \"a\"", 3 * Block - 1, false);
    placed.place(u"out:", 4 * Block + 9);
    placed.place(u"fails depth", 7 * Block);
    Script aScript;
    std::atomic<int> wrong{0};
    script::CommandPlugin aPlugin = testCommands();
    aPlugin.add(
        u"deeper", [&](const Command& command, Environment& environment, std::u16string& message) {
            if (command.position != placed.position(2) ||
                command.arguments.at(0).position != placed.position(2) + 7)
                ++wrong;
            // The innermost run fails at the last line, each outer one at this one.
            const Error inner = aScript.run(environment);
            const std::size_t at = inner.errorPosition == placed.position(4) ? 4 : 2;
            if (inner.kind != ErrorKind::Plugin || inner.errorPosition != placed.position(at) ||
                inner.line != placed.row[at] || inner.column != 1)
                ++wrong;
            message = inner.message;
            return PluginResult::Failed;
        });
    aScript.addPlugin(&aPlugin);
    ASSERT_EQ(aScript.compile(placed.text).errorPosition, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 10; ++round) {
                Environment aEnvironment;
                aEnvironment.set(u"depth", u"0");
                const Error aError = aScript.run(aEnvironment);
                if (aError.kind != ErrorKind::Plugin || aError.message != u"失败了。" ||
                    aError.errorPosition != placed.position(2) || aError.line != placed.row[2] ||
                    aEnvironment.get(u"depth") != u"4")
                    ++wrong;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
