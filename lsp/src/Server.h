// Server: the language server's state and its answer to each message of the protocol: the
// life cycle (initialize, shutdown, exit), the open documents kept in step with the client's
// edits, their diagnostics, and the requests on labels, variables and commands.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Document.h"
#include "Outline.h"
#include "ServerMessages.h"

namespace lsp {

using Json = nlohmann::json;

// The protocol's error codes.
namespace errors {
inline constexpr int ParseError = -32700;
inline constexpr int InvalidRequest = -32600;
inline constexpr int MethodNotFound = -32601;
inline constexpr int InvalidParams = -32602;
inline constexpr int InternalError = -32603;
inline constexpr int ServerNotInitialized = -32002;
inline constexpr int RequestFailed = -32803;
} // namespace errors

class Server {
public:
    // `send` writes one message to the client.
    explicit Server(std::function<void(const Json&)> send);
    ~Server();

    // Handles one message's body, as it came.
    void receive(std::string_view body);
    // Answers a message whose header was not valid.
    void badHeader();

    bool exited() const { return exitReceived; }
    // 0 after shutdown then exit, 1 for an exit without shutdown (or the input's end).
    int exitCode() const { return shutdownReceived ? 0 : 1; }

private:
    struct Open;
    using Handler = Json (Server::*)(const Json& params);

    void dispatch(const Json& message);
    void respondError(const Json& id, int code, const std::string& message);
    void publish(const std::string& uri, const Open& open);

    Open& document(const Json& params);
    std::size_t offsetOf(const Open& open, const Json& position) const;
    Json range(const Open& open, std::size_t from, std::size_t to) const;
    Json location(const std::string& uri, const Open& open, const Token& token) const;

    Json initialize(const Json& params);
    Json shutdown(const Json& params);
    Json didOpen(const Json& params);
    Json didChange(const Json& params);
    Json didClose(const Json& params);
    Json definition(const Json& params);
    Json references(const Json& params);
    Json prepareRename(const Json& params);
    Json rename(const Json& params);
    Json documentSymbol(const Json& params);
    Json hover(const Json& params);
    Json completion(const Json& params);
    Json signatureHelp(const Json& params);
    Json ignore(const Json& params);

    // The label named at a position: its name, or false.
    bool labelAt(const Open& open, std::size_t offset, std::u16string& name, Place& place) const;

    std::function<void(const Json&)> send;
    std::map<std::string, std::unique_ptr<Open>> documents;
    PositionEncoding encoding = PositionEncoding::Utf16;
    Language language = Language::Chinese;
    bool initialized = false;
    bool shutdownReceived = false;
    bool exitReceived = false;

    static const std::map<std::string_view, Handler> Requests;
    static const std::map<std::string_view, Handler> Notifications;
};

} // namespace lsp
