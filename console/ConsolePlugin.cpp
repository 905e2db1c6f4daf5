// ConsolePlugin: the console commands on the console streams of the platform layer.

#include "console/ConsolePlugin.h"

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

} // namespace

script::PluginResult ConsolePlugin::execute(const script::Command& command,
                                            script::Environment& environment,
                                            std::u16string& message) {
    PlatformStreams streams;
    return console::runConsoleCommand(command, environment, message, streams);
}
