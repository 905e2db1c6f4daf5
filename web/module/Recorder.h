// Recorder: a run of the playground recorded as a trace, step by step. For each step, the command
// that ran, the variables it changed with their values before and after, how much output there
// was after it and how many input lines had been taken, and whether a jump was taken. The trace
// has a bound (steps and bytes): past it the run goes on unrecorded, and the trace says so. It
// reaches the page in pieces, through Module.onTrace; web/trace.js replays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/Observer.h"
#include "script/Script.h"

namespace playground {

// Appends `text` to `json` as a JSON string.
void appendJson(std::u16string& json, std::u16string_view text);

// What the recorder reads from the page's streams.
class StreamCounts {
public:
    virtual std::uint64_t written() const = 0; // output units written so far
    virtual std::uint32_t linesTaken() const = 0;

protected:
    ~StreamCounts() = default;
};

class Recorder final : public script::Observer {
public:
    struct Bounds {
        std::uint32_t steps;
        std::size_t bytes;
    };

    // `aScript` is compiled from `Code`; both outlive the recorder. Sends the commands at once.
    Recorder(const script::Script& aScript, const std::u16string& Code, const StreamCounts& streams,
             Bounds bounds);

    bool beforeCommand(const script::StepView& step) override;

    // The page's streams tell the recorder that `line` was taken, and before they wait.
    void inputTaken(std::u16string_view line);
    void beforeWait();

    // After the run: ends the last step (`failed`: it stopped the run with an error) and sends
    // the rest of the trace.
    void finish(bool failed, const script::Environment& variables);

private:
    struct CommandInfo {
        std::vector<std::u16string> writes; // the variables it may change
        enum class Jump : std::uint8_t { None, Goto, If } jump = Jump::None;
    };
    struct Variable {
        std::u16string text;
        std::uint32_t value = NoValue; // the id of its current value; NoValue: it does not exist
    };
    static constexpr std::uint32_t NoValue = 0xFFFFFFFF;
    static constexpr std::uint32_t Jumped = 1, Failed = 2;

    const std::vector<script::Command>& commands;
    const StreamCounts& streams;
    Bounds bounds;
    std::vector<CommandInfo> infos;
    std::vector<std::u16string> names;                // by variable id, in order of first change
    std::vector<Variable> variables;                  // by variable id
    std::vector<std::vector<std::uint32_t>> writeIds; // per command: ids of `writes`, or NoValue

    // The step under way: its command and flags; `open` until it is ended.
    bool open = false;
    std::uint32_t command = 0;
    std::uint32_t flags = 0;
    std::uint32_t steps = 0;
    std::uint32_t changeCount = 0, valueCount = 0;
    std::size_t bytes = 0;
    bool truncated = false;

    // Not yet sent: steps (5 words each: command, changes after it, output, lines, flags),
    // changes (3 words: variable, value before, value after), values (3 words: offset in
    // `pool`, length, kind), names (offsets in `pool` as values are) and input lines (2 words:
    // output before it, value id of its text).
    std::vector<std::uint32_t> stepWords, changeWords, valueWords, nameWords, inputWords;
    std::u16string pool;

    void endStep(const script::Environment& environment);
    std::uint32_t addValue(std::u16string_view text);
    std::uint32_t variableId(std::uint32_t commandIndex, std::size_t write);
    bool condition(const script::Command& aCommand, const script::Environment& environment) const;
    void send(std::int32_t waitingAt, bool done);
};

} // namespace playground
