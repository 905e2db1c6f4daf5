// linescript-lsp: the language server, speaking the Language Server Protocol on standard input
// and output. Exits 0 after shutdown and exit, 1 on an exit without shutdown or at the end of
// the input.

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "Server.h"
#include "Transport.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--version") {
        std::printf("linescript-lsp %s\n", LINESCRIPT_LSP_VERSION);
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) != "--stdio") {
        std::fprintf(stderr, "usage: linescript-lsp [--stdio | --version]\n"
                             "Speaks the Language Server Protocol on standard input and output.\n");
        return 2;
    }
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    lsp::Server server([](const lsp::Json& message) {
        lsp::writeMessage(stdout,
                          message.dump(-1, ' ', false, lsp::Json::error_handler_t::replace));
    });
    std::string body;
    while (!server.exited()) {
        switch (lsp::readMessage(stdin, body)) {
        case lsp::Read::Message:
            server.receive(body);
            break;
        case lsp::Read::BadHeader:
            server.badHeader();
            break;
        case lsp::Read::End:
            return server.exitCode();
        }
    }
    return server.exitCode();
}
