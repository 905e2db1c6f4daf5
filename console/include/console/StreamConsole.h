// StreamConsole: the console commands write, writeln and read over a host's own std::istream
// and std::ostream, in the encoding the host chooses; and IoStreams, the stream pair beneath it,
// for a host's own plug-in over them (console::StreamsPlugin, console::runConsoleCommand).
#pragma once

#include <cstdint>
#include <deque>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "console/ConsoleCommands.h"
#include "platform/Text.h"
#include "script/Plugin.h"

namespace console {

// Output is encoded and inserted into `out` as each item is written (the stream buffers it as
// it always does); writeln flushes `out`. Input is taken from `in` a character at a time, never
// ahead of the word being read, so the host can go on reading `in` where the script stopped. Before
// bytes are read from `in`, `out` is flushed. A byte sequence that is not valid in the encoding
// gives U+FFFD. The end of input (or a failed `in`) stays: later words are empty text. A failed
// `out` stops the run with console::messages::CannotWrite. Streams with exceptions enabled
// behave the same: the commands catch std::ios_base::failure, and throw only std::bad_alloc.
class IoStreams final : public Streams {
public:
    IoStreams(std::istream& in, std::ostream& out, platform::Encoding encoding);

    void write(std::u16string_view text) override;
    void flush() override;
    std::int32_t peek() override;
    void take() override;
    bool outputFailed() override;

private:
    std::istream& in;
    std::ostream& out;
    platform::Encoding encoding;
    std::deque<char16_t> decoded; // a character above U+FFFF is two
    bool frontInStream = false;   // decoded.front() is still the next byte of `in`
    bool ended = false;

    void readOne();
    void decodeOne();
};

// The console plug-in on the host's streams, for example
//     console::StreamConsole aConsole(std::cin, std::cout, platform::Encoding::Utf8);
// The streams must outlive every run that may use them. One thread at a time.
class StreamConsole final : public StreamsPlugin {
public:
    StreamConsole(std::istream& in, std::ostream& out, platform::Encoding encoding);

private:
    IoStreams streams;
};

} // namespace console
