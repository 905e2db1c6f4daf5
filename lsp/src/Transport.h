// Transport: the protocol's framing over a byte stream. Each message is a header of lines
// ("Content-Length: N", others ignored) ending with an empty line, then N bytes of JSON.
#pragma once

#include <cstdio>
#include <string>

namespace lsp {

enum class Read { Message, BadHeader, End };

// Reads the next message's body from `in`. BadHeader: the header had no usable length (the
// header is consumed and the body, if any, cannot be found); End: the input ended.
Read readMessage(std::FILE* in, std::string& body);
// Writes `body` as one message and flushes.
void writeMessage(std::FILE* out, const std::string& body);

// The longest header line the server reads whole.
inline constexpr std::size_t MaxHeaderLine = 4096;
// The longest body the server takes; a longer one is skipped and answered as bad.
inline constexpr std::size_t MaxBody = std::size_t(1) << 30;

} // namespace lsp
