// The console commands over any pair of streams: ConsolePlugin runs them on the process's
// console, StreamConsole on a host's iostreams, StreamsPlugin on any Streams of a host's own (a
// page's, a test's). This part needs the engine alone: the library linescript::commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "script/Plugin.h"

namespace console {

class Streams {
public:
    virtual void write(std::u16string_view text) = 0;
    virtual void flush() = 0;
    // The next input character without taking it, or -1 at the end of input (which stays): a
    // 16-bit unit, or a whole character above U+FFFF, which `read` takes as its surrogate pair.
    virtual std::int32_t peek() = 0;
    virtual void take() = 0;
    // True once output can no longer be written.
    virtual bool outputFailed() = 0;

protected:
    ~Streams() = default;
};

// Carries out write, writeln or read on `streams`; NotHandled for any other command.
script::PluginResult runConsoleCommand(const script::Command& command,
                                       script::Environment& environment, std::u16string& message,
                                       Streams& streams);

// The console commands as a plug-in, on `streams`, which must outlive every run that may use
// them. As thread-safe as the streams are. StreamConsole is one over iostreams.
class StreamsPlugin : public script::Plugin {
public:
    explicit StreamsPlugin(Streams& streams);
    virtual ~StreamsPlugin() = default;
    StreamsPlugin(const StreamsPlugin&) = delete;
    StreamsPlugin& operator=(const StreamsPlugin&) = delete;

    script::PluginResult execute(const script::Command& command, script::Environment& environment,
                                 std::u16string& message) override;

private:
    Streams& streams;
};

} // namespace console
