// Transport: headers and bodies of the protocol's messages.

#include "Transport.h"

#include <cctype>
#include <cstdlib>

namespace lsp {

namespace {

// One header line without its line end; false at the end of the input.
bool readLine(std::FILE* in, std::string& line) {
    line.clear();
    for (;;) {
        const int c = std::getc(in);
        if (c == EOF) return !line.empty();
        if (c == '\n') break;
        // A header line is short; the rest of a longer one is read and dropped.
        if (line.size() < MaxHeaderLine) line.push_back(char(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool lengthOf(const std::string& line, std::size_t& length) {
    static const std::string Name = "content-length:";
    if (line.size() <= Name.size()) return false;
    for (std::size_t i = 0; i < Name.size(); ++i)
        if (std::tolower((unsigned char)line[i]) != Name[i]) return false;
    std::size_t i = Name.size();
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (i == line.size()) return false;
    std::size_t value = 0;
    for (; i < line.size(); ++i) {
        if (line[i] == ' ' || line[i] == '\t') break;
        if (line[i] < '0' || line[i] > '9') return false;
        value = value * 10 + std::size_t(line[i] - '0');
        if (value > MaxBody * 4) return false;
    }
    length = value;
    return true;
}

} // namespace

Read readMessage(std::FILE* in, std::string& body) {
    std::string line;
    bool haveLength = false;
    bool sawHeader = false;
    std::size_t length = 0;
    for (;;) {
        if (!readLine(in, line)) return Read::End;
        if (line.empty()) {
            if (!sawHeader) continue; // blank lines between messages
            break;
        }
        sawHeader = true;
        std::size_t value = 0;
        if (lengthOf(line, value)) {
            haveLength = true;
            length = value;
        }
    }
    if (!haveLength) return Read::BadHeader;
    if (length > MaxBody) {
        // Skipped in pieces, so that no huge buffer is made for it.
        char piece[4096];
        while (length > 0) {
            const std::size_t take = length < sizeof piece ? length : sizeof piece;
            const std::size_t got = std::fread(piece, 1, take, in);
            if (got == 0) return Read::End;
            length -= got;
        }
        return Read::BadHeader;
    }
    body.resize(length);
    std::size_t done = 0;
    while (done < length) {
        const std::size_t got = std::fread(&body[done], 1, length - done, in);
        if (got == 0) return Read::End;
        done += got;
    }
    return Read::Message;
}

void writeMessage(std::FILE* out, const std::string& body) {
    std::fprintf(out, "Content-Length: %zu\r\n\r\n", body.size());
    std::fwrite(body.data(), 1, body.size(), out);
    std::fflush(out);
}

} // namespace lsp
