// StreamConsole: the console commands over a host's std::istream and std::ostream, each
// character encoded or decoded in the host's chosen encoding.

#include "console/StreamConsole.h"

#include <exception>
#include <new>

namespace console {

namespace {

constexpr char16_t Replacement = 0xFFFD;

// The length of the character that a lead byte begins; 0 for a byte that begins none.
std::size_t sequenceLength(unsigned char lead, platform::Encoding encoding) {
    if (encoding == platform::Encoding::Cp936) return lead >= 0x81 && lead <= 0xFE ? 2 : 1;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// True when `byte` may stand after the lead byte of a sequence: a UTF-8 continuation byte, or a
// code page 936 trail byte.
bool canFollow(unsigned char byte, platform::Encoding encoding) {
    if (encoding == platform::Encoding::Cp936) return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
    return (byte & 0xC0) == 0x80;
}

// A stream with exceptions enabled throws where another sets its state: the state is set all the
// same, so the failure reads as any other (outputFailed, the end of input), and nothing but
// std::bad_alloc leaves the commands. Such a stream throws std::ios_base::failure, or passes on
// what its buffer threw (which a stream without exceptions keeps to itself): any std::exception
// but std::bad_alloc is its failure. False when the operation failed so.
template <typename Operation> bool streamed(Operation operation) {
    try {
        operation();
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

IoStreams::IoStreams(std::istream& in, std::ostream& out, platform::Encoding encoding)
    : in(in), out(out), encoding(encoding) {}

void IoStreams::write(std::u16string_view text) {
    const std::string bytes = platform::encodeText(text, encoding);
    streamed([&] { out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); });
}

void IoStreams::flush() {
    streamed([&] { out.flush(); });
}

bool IoStreams::outputFailed() {
    return out.fail();
}

// An ASCII character is only peeked at in `in` and taken from it with take, so the white space
// after the last word read stays in `in` for the host.
std::int32_t IoStreams::peek() {
    if (decoded.empty() && !ended) {
        flush(); // the prompt shows before the input is waited for
        if (!streamed([&] { readOne(); })) ended = true;
    }
    return decoded.empty() ? -1 : decoded.front();
}

void IoStreams::take() {
    if (decoded.empty()) return;
    if (frontInStream && !streamed([&] { in.get(); })) ended = true;
    frontInStream = false;
    decoded.pop_front();
}

void IoStreams::readOne() {
    const std::istream::int_type next = in.peek();
    if (next == std::istream::traits_type::eof()) {
        ended = true;
    } else if (static_cast<unsigned char>(next) < 0x80) {
        decoded.push_back(static_cast<char16_t>(next));
        frontInStream = true;
    } else {
        decodeOne();
    }
}

// Decodes the next character of `in`, which is not ASCII, into `decoded`, or notes the end of
// input. A byte that cannot follow the ones before it stays in `in` for the next character; a
// sequence that is not valid gives one U+FFFD.
void IoStreams::decodeOne() {
    const std::istream::int_type first = in.get();
    if (first == std::istream::traits_type::eof()) {
        ended = true;
        return;
    }
    const auto lead = static_cast<unsigned char>(first);
    const std::size_t length = sequenceLength(lead, encoding);
    std::string bytes(1, static_cast<char>(lead));
    while (bytes.size() < length) {
        const std::istream::int_type next = in.peek();
        if (next == std::istream::traits_type::eof() ||
            !canFollow(static_cast<unsigned char>(next), encoding))
            break;
        bytes.push_back(static_cast<char>(in.get()));
    }
    std::u16string text;
    std::size_t badOffset = 0;
    if (length == 0 || bytes.size() != length ||
        !platform::decodeText(bytes, encoding, text, badOffset)) {
        decoded.push_back(Replacement);
        return;
    }
    // The one sequence that decodes to no text: the byte order mark, which only the start of a
    // text drops. Here it is a character of the input.
    if (text.empty()) text.push_back(u'\uFEFF');
    decoded.insert(decoded.end(), text.begin(), text.end());
}

// The plug-in keeps a reference to the streams, which exist before any run can use them.
StreamConsole::StreamConsole(std::istream& in, std::ostream& out, platform::Encoding encoding)
    : StreamsPlugin(streams), streams(in, out, encoding) {}

} // namespace console
