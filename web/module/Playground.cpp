// The playground's module: the engine and the console commands in WebAssembly, for a page.
// ls_run compiles and runs one script given as UTF-16 text. The console commands run over
// PageStreams (console::StreamsPlugin): output goes to Module.onOutput in pieces, and `read` waits,
// through Asyncify, for Module.waitInput to give the next typed line (or the end of input). A
// script error comes back through Module.onReport as the program's two-line report, with its line
// and column. A run asked to be recorded is followed by a Recorder (Recorder.h), whose trace goes
// to Module.onTrace.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "Recorder.h"
#include "console/ConsoleCommands.h"
#include "script/Script.h"

namespace {

// clang-format off
EM_JS(void, ls_output, (const char16_t* text, int length), {
    Module.onOutput(Module.utf16Text(text, length));
});
// Resolves to the length of the next line typed (its line end included), or -1 at the end of
// input; ls_take_input then copies that line into the module.
EM_ASYNC_JS(int, ls_wait_input, (), {
    return await Module.waitInput();
});
EM_JS(void, ls_take_input, (char16_t* destination), {
    Module.takeInput(destination);
});
EM_JS(void, ls_report, (const char16_t* report, int reportLength, const char16_t* message,
                        int messageLength, int line, int column, int code,
                        const char16_t* english, int englishLength), {
    Module.onReport({report: Module.utf16Text(report, reportLength),
                     message: Module.utf16Text(message, messageLength), line: line, column: column,
                     code: 'LS' + code, english: Module.utf16Text(english, englishLength)});
});
// The variables at the end of a run, as [[name, value]...], for a host that asks for them.
EM_JS(bool, ls_wants_variables, (), { return !!Module.onVariables; });
EM_JS(void, ls_variables, (const char16_t* json, int length), {
    Module.onVariables(JSON.parse(Module.utf16Text(json, length)));
});
// clang-format on

void reportVariables(const script::Environment& environment) {
    if (!ls_wants_variables()) return;
    std::u16string json = u"[";
    for (const auto& [name, value] : environment.list()) {
        json += json.size() > 1 ? u",[" : u"[";
        playground::appendJson(json, name);
        json += u',';
        playground::appendJson(json, value);
        json += u']';
    }
    json += u']';
    ls_variables(json.data(), static_cast<int>(json.size()));
}

// Output is handed on at each flush (the end of every console command), before input is read,
// at the end of the run, and whenever this much has gathered within one command.
constexpr std::size_t OutputChunk = 4096;

// A recorded run's bound on its trace, beside the steps the page asks for.
constexpr std::size_t TraceBytes = 64u << 20;

class PageStreams final : public console::Streams, public playground::StreamCounts {
public:
    playground::Recorder* recorder = nullptr;

    void write(std::u16string_view text) override {
        written_ += text.size();
        pending.append(text);
        if (pending.size() >= OutputChunk) flush();
    }
    void flush() override {
        if (pending.empty()) return;
        ls_output(pending.data(), static_cast<int>(pending.size()));
        pending.clear();
    }
    std::int32_t peek() override {
        if (next == input.size() && !ended) waitForLine();
        return next < input.size() ? input[next] : -1;
    }
    void take() override { ++next; }
    bool outputFailed() override { return false; }
    std::uint64_t written() const override { return written_; }
    std::uint32_t linesTaken() const override { return lines; }

private:
    // The tie: what was written shows before the person is asked to type.
    void waitForLine() {
        flush();
        input.erase(0, next);
        next = 0;
        if (recorder) recorder->beforeWait();
        const int length = ls_wait_input();
        if (length < 0) {
            ended = true;
            return;
        }
        const std::size_t start = input.size();
        input.resize(start + static_cast<std::size_t>(length));
        ls_take_input(&input[start]);
        ++lines;
        if (recorder) recorder->inputTaken(std::u16string_view(input).substr(start));
    }

    std::u16string pending;
    std::u16string input;
    std::size_t next = 0;
    bool ended = false;
    std::uint64_t written_ = 0;
    std::uint32_t lines = 0;
};

// The console commands over PageStreams. What a command wrote is handed on when it ends, line
// end or not: a `write` before a silent loop shows while the loop runs.
class PagePlugin final : public console::StreamsPlugin {
public:
    explicit PagePlugin(PageStreams& streams) : StreamsPlugin(streams), streams(streams) {}
    script::PluginResult execute(const script::Command& command, script::Environment& environment,
                                 std::u16string& message) override {
        const script::PluginResult result = StreamsPlugin::execute(command, environment, message);
        streams.flush();
        return result;
    }

private:
    PageStreams& streams;
};

} // namespace

// Compiles and runs `length` UTF-16 units at `text`; returns 0 after a clean run, 1 after a
// script error (reported first through Module.onReport). With `recordSteps` above 0 the run is
// recorded, its trace bounded to that many steps.
extern "C" EMSCRIPTEN_KEEPALIVE int ls_run(const char16_t* text, int length, int recordSteps) {
    const std::u16string Code(text, static_cast<std::size_t>(length));
    PageStreams streams;
    PagePlugin aPlugin(streams);
    script::Error aError;
    {
        script::Script aScript;
        aScript.addPlugin(&aPlugin);
        aError = aScript.compile(Code);
        if (!aError.errorPosition && recordSteps > 0) {
            playground::Recorder aRecorder(aScript, Code, streams,
                                           {static_cast<std::uint32_t>(recordSteps), TraceBytes});
            streams.recorder = &aRecorder;
            script::Environment aEnvironment;
            script::RunOptions options;
            options.observer = &aRecorder;
            aError = aScript.run(aEnvironment, options);
            streams.flush();
            aRecorder.finish(aError.errorPosition != nullptr, aEnvironment);
            streams.recorder = nullptr;
            reportVariables(aEnvironment);
        } else if (!aError.errorPosition) {
            script::Environment aEnvironment;
            aError = aScript.run(aEnvironment);
            streams.flush();
            reportVariables(aEnvironment);
        }
    }
    streams.flush();
    if (!aError.errorPosition) return 0;
    const std::u16string report = script::errorReport(aError, Code);
    const std::u16string english = script::messages::english(aError.code, aError.message);
    ls_report(report.data(), static_cast<int>(report.size()), aError.message.data(),
              static_cast<int>(aError.message.size()), static_cast<int>(aError.line),
              static_cast<int>(aError.column), static_cast<int>(aError.code), english.data(),
              static_cast<int>(english.size()));
    return 1;
}
