// Recorder: the trace of a run, gathered before each command and sent to the page in pieces (at
// each wait for input, when the bound is reached, at the end).
#include "Recorder.h"

#include <emscripten.h>

#include <algorithm>

#include "script/CommandPlugin.h"
#include "script/Values.h"

namespace playground {

namespace {

// clang-format off
EM_JS(void, ls_trace_begin, (const char16_t* json, int length), {
    Module.traceBegin(Module.utf16Text(json, length));
});
// The arrays go over as raw addresses with their counts, in 32-bit words (UTF-16 units for
// `pool`). `send` empties the buffers right after this call, so the page has to read them before
// it returns.
EM_JS(void, ls_trace, (const std::uint32_t* steps, int stepWords, const std::uint32_t* changes,
                       int changeWords, const std::uint32_t* values, int valueWords,
                       const std::uint32_t* names, int nameWords, const std::uint32_t* inputs,
                       int inputWords, const char16_t* pool, int poolLength, int waitingAt,
                       int truncated, int done), {
    Module.traceChunk(steps, stepWords, changes, changeWords, values, valueWords, names,
                      nameWords, inputs, inputWords, pool, poolLength, waitingAt, truncated, done);
});
// clang-format on

// The built-in commands that assign their first argument.
constexpr std::u16string_view Assigning[] = {u"set", u"add",  u"minus", u"mul",
                                             u"div", u"idiv", u"mod"};
// The comparisons of if, by their operator's text.
struct Comparison {
    std::u16string_view name;
    bool (*holds)(double, double);
};
// Names are matched whole against the operator's text; for one that is not in this table
// `condition` gives false, and the step is not marked as a jump.
constexpr Comparison Comparisons[] = {
    {u"is", [](double x, double y) { return x == y; }},
    {u"is_not", [](double x, double y) { return x != y; }},
    {u"greater_than", [](double x, double y) { return x > y; }},
    {u"less_then", [](double x, double y) { return x < y; }},
    {u"greater_equal", [](double x, double y) { return x >= y; }},
    {u"less_equal", [](double x, double y) { return x <= y; }},
};

// Digits are written backwards from the end of the buffer, lowest first: 37 stores 7, then 3
// before it. The loop tests after its body so that 0 still gives one digit. The 24 places hold the
// 19 digits a 64-bit value can need.
void appendNumber(std::u16string& json, long long value) {
    if (value < 0) {
        json += u'-';
        value = -value;
    }
    char16_t digits[24];
    char16_t* first = std::end(digits);
    do {
        *--first = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value);
    json.append(first, std::end(digits));
}

// The integer test comes first, so a text that passes both tests gets 0; 1 is left for the other
// numbers and 2 for everything else.
std::uint32_t kindOf(const std::u16string& text) {
    return script::isInteger(text) ? 0 : script::isNumber(text) ? 1 : 2;
}

} // namespace

void appendJson(std::u16string& json, std::u16string_view text) {
    json += u'"';
    for (const char16_t c : text) {
        if (c == u'"' || c == u'\\') {
            json += u'\\';
            json += c;
        } else if (c < 0x20) {
            json.append(u"\\u00");
            json += u"0123456789abcdef"[c >> 4];
            json += u"0123456789abcdef"[c & 15];
        } else {
            json += c;
        }
    }
    json += u'"';
}

// The commands, for the page: [{name, line, column, args: [[type, text]...], target}], target
// being the command index of a jump's label (-1 when it has none).
Recorder::Recorder(const script::Script& aScript, const std::u16string& Code,
                   const StreamCounts& streams, Bounds bounds)
    : commands(aScript.getCommands()), streams(streams), bounds(bounds) {
    std::vector<std::size_t> offsets;
    // `position` points into the text that was compiled, so the subtraction is meaningful only
    // while `Code` is that very string and not a copy.
    for (const script::Command& aCommand : commands)
        offsets.push_back(static_cast<std::size_t>(aCommand.position - Code.data()));
    const auto locations = script::locate(Code.data(), Code.size(), offsets);
    const auto& labels = aScript.getLabels();
    std::u16string json = u"[";
    // Both run parallel to `commands`: a command's index also finds its info and its ids.
    infos.resize(commands.size());
    writeIds.resize(commands.size());
    for (std::size_t k = 0; k < commands.size(); ++k) {
        const script::Command& aCommand = commands[k];
        CommandInfo& info = infos[k];
        const auto& arguments = aCommand.arguments;
        const bool assigns = std::find(std::begin(Assigning), std::end(Assigning), aCommand.name) !=
                             std::end(Assigning);
        if (aCommand.name == u"goto") info.jump = CommandInfo::Jump::Goto;
        if (aCommand.name == u"if") info.jump = CommandInfo::Jump::If;
        if (assigns) {
            if (!arguments.empty() && arguments[0].type == script::LexerTokenType::Identifier)
                info.writes.push_back(arguments[0].text);
        } else if (info.jump == CommandInfo::Jump::None && aCommand.name != u"exit") {
            // Which arguments such a command changes is not known here, so each distinct
            // identifier among them is watched, and `endStep` drops those whose value stayed the
            // same.
            for (const script::LexerToken& token : arguments)
                if (token.type == script::LexerTokenType::Identifier &&
                    std::find(info.writes.begin(), info.writes.end(), token.text) ==
                        info.writes.end())
                    info.writes.push_back(token.text);
        }
        // Ids are handed out later, by `variableId`, once a watched name is first found to exist
        // after the command.
        writeIds[k].assign(info.writes.size(), NoValue);
        long long target = -1;
        // The label is the last argument of both `goto` and `if`; a label that is not found leaves
        // the target at -1.
        if (info.jump != CommandInfo::Jump::None && !arguments.empty()) {
            const auto found = labels.find(arguments.back().text);
            if (found != labels.end()) target = found->second;
        }
        json += k ? u",{\"name\":" : u"{\"name\":";
        appendJson(json, aCommand.name);
        json += u",\"line\":";
        appendNumber(json, static_cast<long long>(locations[k].line));
        json += u",\"column\":";
        appendNumber(json, static_cast<long long>(locations[k].column));
        json += u",\"args\":[";
        for (std::size_t a = 0; a < arguments.size(); ++a) {
            json += a ? u",[" : u"[";
            // The type is sent as its enumerator's number, so reordering `LexerTokenType` changes
            // what the page receives.
            appendNumber(json, static_cast<long long>(arguments[a].type));
            json += u',';
            appendJson(json, arguments[a].text);
            json += u']';
        }
        json += u"],\"target\":";
        appendNumber(json, target);
        json += u'}';
    }
    json += u']';
    ls_trace_begin(json.data(), static_cast<int>(json.size()));
}

bool Recorder::beforeCommand(const script::StepView& step) {
    if (truncated) return true;
    // The previous command's effects are visible only now. Its step is ended before the bounds are
    // tested, so that the last step within them is still sent.
    if (open) endStep(step.variables);
    // With a bound of 2 steps, the third call ends step 2, finds `steps` at 2 and stops recording.
    // The byte bound is tested only here, between steps, so a single step can go past it.
    if (steps == bounds.steps || bytes >= bounds.bytes) {
        // Set before `send`, which passes it to the page.
        truncated = true;
        send(-1, false);
        return true;
    }
    open = true;
    command = step.index;
    flags = 0;
    const script::Command& aCommand = commands[command];
    // The condition is worked out before the command runs, on the same variables the command is
    // about to read.
    if (infos[command].jump == CommandInfo::Jump::Goto ||
        (infos[command].jump == CommandInfo::Jump::If && condition(aCommand, step.variables)))
        flags |= Jumped;
    return true;
}

// The condition of an if, as the engine's conversions read it; false for one that fails.
bool Recorder::condition(const script::Command& aCommand,
                         const script::Environment& environment) const {
    const auto& arguments = aCommand.arguments;
    std::u16string Param1, Param2, message;
    // With three arguments the first alone decides: it must be an integer other than 0. With five,
    // the first and third are compared through the operator in the second, as numbers: 9
    // `less_then` 10 holds, though as text "9" sorts after "10".
    if (arguments.size() == 3)
        return script::operandValue(arguments[0], environment, Param1, message) &&
               script::isInteger(Param1) && script::toInteger(Param1) != 0;
    if (arguments.size() != 5 ||
        !script::operandValue(arguments[0], environment, Param1, message) ||
        !script::operandValue(arguments[2], environment, Param2, message) ||
        !script::isNumber(Param1) || !script::isNumber(Param2) ||
        arguments[1].type != script::LexerTokenType::Identifier)
        return false;
    for (const Comparison& comparison : Comparisons)
        if (arguments[1].text == comparison.name)
            return comparison.holds(script::toNumber(Param1), script::toNumber(Param2));
    return false;
}

// The offset is taken before the text is appended: with 5 units in `pool`, "42" adds the words 5,
// 2, 0 and 16 bytes (12 + 2 * 2). Offsets start again with each piece sent, while the returned ids
// count on through the whole run.
std::uint32_t Recorder::addValue(std::u16string_view text) {
    valueWords.push_back(static_cast<std::uint32_t>(pool.size()));
    valueWords.push_back(static_cast<std::uint32_t>(text.size()));
    valueWords.push_back(kindOf(std::u16string(text)));
    pool.append(text);
    bytes += 12 + 2 * text.size();
    return valueCount++;
}

// The name is searched for once per command and write, then the id is kept in `writeIds`. A new
// name's id is its index in `names`, so `names` and `variables` must grow together.
std::uint32_t Recorder::variableId(std::uint32_t commandIndex, std::size_t write) {
    std::uint32_t& id = writeIds[commandIndex][write];
    if (id != NoValue) return id;
    const std::u16string& name = infos[commandIndex].writes[write];
    const auto found = std::find(names.begin(), names.end(), name);
    id = static_cast<std::uint32_t>(found - names.begin());
    if (found == names.end()) {
        names.push_back(name);
        variables.emplace_back();
        nameWords.push_back(static_cast<std::uint32_t>(pool.size()));
        nameWords.push_back(static_cast<std::uint32_t>(name.size()));
        pool.append(name);
        bytes += 8 + 2 * name.size();
    }
    return id;
}

// Ends the step under way: what its command changed, and the counts after it.
void Recorder::endStep(const script::Environment& environment) {
    open = false;
    const CommandInfo& info = infos[command];
    for (std::size_t w = 0; w < info.writes.size(); ++w) {
        const std::u16string& name = info.writes[w];
        const bool exists = environment.contains(name);
        const std::uint32_t known = writeIds[command][w];
        // An identifier that has never been a variable for this command gets no id, which keeps
        // plain words out of the names.
        if (known == NoValue && !exists) continue;
        const std::uint32_t id = variableId(command, w);
        Variable& variable = variables[id];
        const std::u16string now = exists ? environment.get(name) : std::u16string();
        // Skips a variable that is still absent, or still there with the same text. One that was
        // removed goes on, and is recorded with `NoValue` as its value after.
        if (exists == (variable.value != NoValue) && (!exists || now == variable.text)) continue;
        const std::uint32_t before = variable.value;
        variable.value = exists ? addValue(now) : NoValue;
        variable.text = now;
        changeWords.insert(changeWords.end(), {id, before, variable.value});
        ++changeCount;
        bytes += 12;
    }
    const std::uint64_t written = streams.written();
    // `changeCount` is a running total: if one step ends at 2 and the next at 5, the second owns
    // changes 2 to 4. The flags must stay the last word, since `finish` adds to them there.
    stepWords.insert(stepWords.end(),
                     {command, changeCount,
                      static_cast<std::uint32_t>(std::min<std::uint64_t>(written, 0xFFFFFFFF)),
                      streams.linesTaken(), flags});
    ++steps;
    bytes += 20;
}

void Recorder::inputTaken(std::u16string_view line) {
    if (truncated) return;
    const std::uint64_t written = streams.written();
    inputWords.push_back(static_cast<std::uint32_t>(std::min<std::uint64_t>(written, 0xFFFFFFFF)));
    inputWords.push_back(addValue(line));
}

// The command that is waiting has not ended, so its step is not in this piece; its index is sent
// instead, or -1 when no step is open.
void Recorder::beforeWait() {
    if (!truncated) send(open ? static_cast<std::int32_t>(command) : -1, false);
}

void Recorder::finish(bool failed, const script::Environment& variables) {
    if (!truncated && open) {
        endStep(variables);
        // `endStep` has just appended the step, so the last word is its flags: a failed jump has 1
        // | 2 = 3.
        if (failed) stepWords.back() |= Failed;
    }
    // Sent even after truncation, when little or nothing is left, because this call alone tells
    // the page that the run is done.
    send(-1, true);
}

void Recorder::send(std::int32_t waitingAt, bool done) {
    ls_trace(stepWords.data(), static_cast<int>(stepWords.size()), changeWords.data(),
             static_cast<int>(changeWords.size()), valueWords.data(),
             static_cast<int>(valueWords.size()), nameWords.data(),
             static_cast<int>(nameWords.size()), inputWords.data(),
             static_cast<int>(inputWords.size()), pool.data(), static_cast<int>(pool.size()),
             waitingAt, truncated ? 1 : 0, done ? 1 : 0);
    // Only the unsent words and their pool are emptied. Names, current values, id counters and
    // `bytes` stay, so ids remain valid across pieces and the bound covers the whole run.
    stepWords.clear();
    changeWords.clear();
    valueWords.clear();
    nameWords.clear();
    inputWords.clear();
    pool.clear();
}

} // namespace playground
