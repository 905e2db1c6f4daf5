// ConsolePlugin: the console commands on the console streams of the platform layer, and the
// flush of what they left buffered.

#include "console/ConsolePlugin.h"

#include <cstdlib>

#include "console/ConsoleCommands.h"
#include "platform/Platform.h"

namespace {

class PlatformStreams final : public console::Streams {
public:
    void write(std::u16string_view text) override { platform::writeOut(text); }
    void flush() override { platform::flushOut(); }
    std::int32_t peek() override { return platform::peekIn(); }
    void take() override { platform::takeIn(); }
    bool outputFailed() override { return platform::outputFailed(); }
};

void flushAtExit() {
    platform::flushOut();
}

} // namespace

script::PluginResult ConsolePlugin::execute(const script::Command& command,
                                            script::Environment& environment,
                                            std::u16string& message) {
    // Registered once, after the platform's buffers exist, so it runs before they go.
    static const bool flushesAtExit = std::atexit(flushAtExit) == 0;
    static_cast<void>(flushesAtExit);
    PlatformStreams streams;
    return console::runConsoleCommand(command, environment, message, streams);
}

bool console::flushOutput() {
    return platform::flushOut();
}
