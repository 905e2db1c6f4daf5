// Server: the protocol's messages, each answered from the open documents and their outlines.

#include "Server.h"

#include <algorithm>
#include <utility>

#include "CommandTable.h"
#include "Diagnostics.h"
#include "Utf.h"
#include "script/Messages.h"

namespace lsp {

namespace {

using script::LexerTokenType;

// A request that cannot be answered: the error response's code and message.
struct Failure {
    // One of the constants in errors. For a request, dispatch sends it back with the message; for
    // a notification it catches the failure and drops both.
    int code;
    std::string message;
};

// The protocol's kinds of things, as far as the server names them.
namespace kinds {
// The numbers are fixed by the protocol and come from separate lists of it (completion items,
// symbols, severities, ways of syncing), so equal values are unrelated: 2 is a warning as a
// severity and incremental edits as a way of syncing.
constexpr int CompletionFunction = 3;
constexpr int CompletionVariable = 6;
constexpr int CompletionKeyword = 14;
constexpr int CompletionReference = 18;
constexpr int CompletionOperator = 24;
constexpr int SymbolFunction = 12;
constexpr int SeverityError = 1;
constexpr int SeverityWarning = 2;
constexpr int SyncIncremental = 2;
} // namespace kinds

std::string utf8(std::u16string_view text) {
    return toUtf8(text);
}

std::u16string wide(std::string_view text) {
    return fromUtf8(text);
}

// Tells whether rename may write a name as a label: an ASCII letter or underscore, then letters,
// digits or underscores. So "_a1" passes, while "1a" and the empty name fail. The test for empty
// comes first because the next one reads name[0].
bool isLabelName(std::u16string_view name) {
    auto start = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    };
    auto rest = [&](char16_t c) { return start(c) || (c >= u'0' && c <= u'9'); };
    return !name.empty() && start(name[0]) && std::all_of(name.begin() + 1, name.end(), rest);
}

// The names of the parameters in a form: its words after the command's name.
std::vector<std::string> parametersOf(std::string_view form) {
    // For the form "x a b ..." the first space is at 1 and the next at 3, so the first word is the
    // one character from 2, "a"; then "b" follows, and "..." is left out. Words must be parted by
    // single spaces, since a doubled one would give an empty name.
    std::vector<std::string> words;
    std::size_t i = form.find(' ');
    while (i != std::string_view::npos) {
        const std::size_t next = form.find(' ', i + 1);
        std::string word(form.substr(i + 1, next == std::string_view::npos ? next : next - i - 1));
        if (word != "...") words.push_back(word);
        i = next;
    }
    return words;
}

// The tokens of a line's text up to a position, and where the position stands among them.
struct LinePrefix {
    bool valid = false;                // false inside an unclosed string or after a bad character
    std::vector<std::u16string> words; // the tokens' texts
    std::vector<LexerTokenType> types;
    // Equals the number of tokens when the position is past the last one, so types[index] and
    // words[index] may be read only while inToken is true.
    std::size_t index = 0; // the token the position is in, or the next one
    bool inToken = false;  // the position touches the end of tokens[index]
};

// Cuts the line at the column and runs the engine's lexer on what is left, so whatever stands
// after the cursor has no effect. In "goto abc" with column 6 the tokens are "goto" and "a", and
// the second is the one being typed.
LinePrefix prefixOf(std::u16string_view line, std::size_t column) {
    LinePrefix prefix;
    // A copy, because the lexer reads through a bare pointer and needs the text to end at the
    // column, which a view into the line would not do.
    const std::u16string text(line.substr(0, column));
    const char16_t* cursor = text.c_str();
    std::vector<script::LexerToken> tokens;
    if (script::tokenize(cursor, tokens, true).errorPosition) return prefix;
    prefix.valid = true;
    for (const script::LexerToken& token : tokens) {
        prefix.words.push_back(token.text);
        prefix.types.push_back(token.type);
    }
    prefix.index = tokens.size();
    if (!tokens.empty()) {
        const script::LexerToken& last = tokens.back();
        // A string token's text leaves out its two quotes, hence the 2. For "goto ab" cut at
        // column 7, "ab" starts at 5 and ends at 7, the size of the text, so index is 1 and
        // inToken is true; with a space after it the size is 8, index is 2 and inToken stays
        // false.
        const std::size_t end = std::size_t(last.position - text.c_str()) + last.text.size() +
                                (last.type == LexerTokenType::String ? 2 : 0);
        if (end == text.size()) {
            prefix.inToken = true;
            prefix.index = tokens.size() - 1;
        }
    }
    return prefix;
}

Json completionItem(std::string label, int kind, std::string detail = {},
                    std::string documentation = {}) {
    Json item = {{"label", std::move(label)}, {"kind", kind}};
    // Empty texts are left out of the item altogether, so that the client gets no blank detail or
    // documentation.
    if (!detail.empty()) item["detail"] = std::move(detail);
    if (!documentation.empty()) item["documentation"] = std::move(documentation);
    return item;
}

// Reads a line or character number from the client. Fractions, strings and negative numbers throw
// a Failure, so that none of them is turned into a huge unsigned value.
std::size_t natural(const Json& value, const char* what) {
    if (!value.is_number_integer() || value.get<long long>() < 0)
        throw Failure{errors::InvalidParams, std::string(what) + " is not a number from 0 up"};
    return value.get<std::size_t>();
}

} // namespace

struct Server::Open {
    // The outline is made from the document's own text, not from the argument, which has been
    // moved from by then. This relies on document being declared before outline, since members are
    // initialized in the order of their declaration.
    Open(std::u16string text, long long version)
        : document(std::move(text), version), outline(document.text()) {}
    // Must follow a change to the document before the outline is read again: its tokens and the
    // keys of its maps are views of the text.
    void refresh() { outline.rebuild(document.text()); }

    Document document;
    Outline outline;
};

// The requests dispatch can answer, by method name; a handler's return value is sent as the
// result. A new language feature needs an entry here and, for clients to ask for it, a capability
// in the answer of initialize.
const std::map<std::string_view, Server::Handler> Server::Requests = {
    {"initialize", &Server::initialize},
    {"shutdown", &Server::shutdown},
    {"textDocument/definition", &Server::definition},
    {"textDocument/references", &Server::references},
    {"textDocument/prepareRename", &Server::prepareRename},
    {"textDocument/rename", &Server::rename},
    {"textDocument/documentSymbol", &Server::documentSymbol},
    {"textDocument/hover", &Server::hover},
    {"textDocument/completion", &Server::completion},
    {"textDocument/signatureHelp", &Server::signatureHelp},
};

// Handlers here return a value only to share the type Handler; dispatch discards it. The exit
// message has no entry because dispatch deals with it before any lookup.
const std::map<std::string_view, Server::Handler> Server::Notifications = {
    {"initialized", &Server::ignore},
    {"textDocument/didOpen", &Server::didOpen},
    {"textDocument/didChange", &Server::didChange},
    {"textDocument/didClose", &Server::didClose},
};

Server::Server(std::function<void(const Json&)> send) : send(std::move(send)) {}
// Defined here, where Open is a complete type: the header only declares it, and destroying the map
// of unique_ptr<Open> needs its definition.
Server::~Server() = default;

void Server::receive(std::string_view body) {
    // With the last argument false the parser reports bad input through a discarded value instead
    // of an exception. No id can be read from such a body, so the error goes out with a null id.
    Json message = Json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        respondError(nullptr, errors::ParseError,
                     say(Text::BadMessage, Language::English, {"parse error"}));
        return;
    }
    dispatch(message);
}

void Server::badHeader() {
    respondError(nullptr, errors::ParseError, say(Text::BadHeader, Language::English));
}

void Server::respondError(const Json& id, int code, const std::string& message) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void Server::dispatch(const Json& message) {
    // An id counts only as an integer or a string. A message with a null or fractional id is
    // refused as invalid with a null id in the answer, and not taken for a notification. An array
    // of messages is refused the same way, as it is not an object.
    const bool validId = message.is_object() && message.contains("id") &&
                         (message["id"].is_number_integer() || message["id"].is_string());
    const Json id = validId ? message["id"] : Json(nullptr);
    if (!message.is_object() || !message.contains("method") || !message["method"].is_string() ||
        (message.contains("id") && !validId)) {
        // A response from the client (it has an id and no method) needs no answer.
        if (message.is_object() && validId && !message.contains("method")) return;
        respondError(
            id, errors::InvalidRequest,
            say(Text::BadParameters, Language::English, {"not a request or a notification"}));
        return;
    }
    const std::string method = message["method"];
    // With params missing, handlers get an empty object: a field they read with at() then throws a
    // Json exception, which becomes an InvalidParams answer below.
    const Json params = message.contains("params") ? message["params"] : Json::object();
    const bool isRequest = message.contains("id");

    // Comes before the checks of the life cycle, so that the client can end the server at any
    // stage, before initialize as well as after shutdown. It only sets the flag that exited()
    // reports.
    if (method == "exit") {
        exitReceived = true;
        return;
    }
    if (!isRequest) {
        // Notifications get no answer: those before initialize or after shutdown, unknown ones
        // and those that cannot be carried out are dropped.
        auto found = Notifications.find(method);
        // The lookup's result is tested last here, but nothing follows it before the return, so
        // found is valid wherever the handler is called.
        if (!initialized || shutdownReceived || found == Notifications.end()) return;
        try {
            (this->*found->second)(params);
        } catch (const Failure&) {
        } catch (const Json::exception&) {
        }
        return;
    }
    // After shutdown every request is refused, a second shutdown and a new initialize included.
    if (shutdownReceived) {
        respondError(id, errors::InvalidRequest, say(Text::ShutDown, Language::English));
        return;
    }
    if (!initialized && method != "initialize") {
        respondError(id, errors::ServerNotInitialized,
                     say(Text::NotInitialized, Language::English));
        return;
    }
    auto found = Requests.find(method);
    if (found == Requests.end()) {
        respondError(id, errors::MethodNotFound,
                     say(Text::UnknownMethod, Language::English, {method}));
        return;
    }
    try {
        // The result is complete before anything is sent, so a handler that throws leads to an
        // error response alone and not to two answers for one id.
        Json result = (this->*found->second)(params);
        send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
    } catch (const Failure& failure) {
        respondError(id, failure.code, failure.message);
    } catch (const Json::exception& e) {
        respondError(id, errors::InvalidParams,
                     say(Text::BadParameters, Language::English, {e.what()}));
    }
}

Json Server::ignore(const Json&) {
    return nullptr;
}

Json Server::initialize(const Json& params) {
    if (initialized) throw Failure{errors::InvalidRequest, "initialize was sent twice"};
    // Diagnostics and texts in Chinese unless the client's locale is English.
    std::string locale = params.value("locale", "");
    // A locale in the initialization options wins over the client's general one, which stays in
    // force when the options have none.
    if (params.contains("initializationOptions") && params["initializationOptions"].is_object())
        locale = params["initializationOptions"].value("locale", locale);
    // A test of the prefix: "en", "en-US" and "en-GB" choose English; "zh-CN" and a missing locale
    // choose Chinese.
    language = locale.rfind("en", 0) == 0 ? Language::English : Language::Chinese;

    // The first encoding the client offers that the server has; UTF-16 when it offers none.
    std::string chosen = "utf-16";
    const Json offered =
        params.contains("capabilities")
            ? params["capabilities"].value("/general/positionEncodings"_json_pointer, Json::array())
            : Json::array();
    // The client's order decides, not the server's: an offer of "utf-32" then "utf-8" gives
    // utf-32. Unknown names are passed over.
    for (const Json& name : offered) {
        if (name == "utf-8" || name == "utf-16" || name == "utf-32") {
            chosen = name;
            break;
        }
    }
    encoding = chosen == "utf-8"    ? PositionEncoding::Utf8
               : chosen == "utf-32" ? PositionEncoding::Utf32
                                    : PositionEncoding::Utf16;
    // Set after the parameters have been read, so an initialize that fails on a malformed field
    // can be sent again. It is this request, not the later "initialized" notification, that opens
    // the server to other messages.
    initialized = true;
    // The chosen encoding is told to the client because both sides must count characters alike
    // from here on: offsetOf reads positions in it and range writes them in it. The space that
    // triggers signature help is what parts one argument from the next.
    return {
        {"capabilities",
         {{"positionEncoding", chosen},
          {"textDocumentSync", {{"openClose", true}, {"change", kinds::SyncIncremental}}},
          {"definitionProvider", true},
          {"referencesProvider", true},
          {"renameProvider", {{"prepareProvider", true}}},
          {"documentSymbolProvider", true},
          {"hoverProvider", true},
          {"completionProvider", {{"triggerCharacters", Json::array()}}},
          {"signatureHelpProvider", {{"triggerCharacters", {" "}}}}}},
        {"serverInfo", {{"name", "linescript-lsp"}, {"version", LINESCRIPT_LSP_VERSION}}},
    };
}

Json Server::shutdown(const Json&) {
    // From here on dispatch refuses requests and drops notifications, so no handler looks for the
    // documents cleared below. The flag also turns the exit code from 1 to 0.
    shutdownReceived = true;
    documents.clear();
    return nullptr;
}

// Finds the open document a request names, or throws. The reference lasts until that document is
// closed or opened anew, or the server is shut down. Since the URI is read with at(), callers may
// afterwards take params["textDocument"]["uri"] without checking again.
Server::Open& Server::document(const Json& params) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    auto found = documents.find(uri);
    if (found == documents.end())
        throw Failure{errors::InvalidParams, say(Text::UnknownDocument, Language::English, {uri})};
    return *found->second;
}

// Turns a position from the client, in the agreed encoding, into an offset in the UTF-16 text, the
// unit in which document and outline work. A line the document does not have is a Failure that
// names the line and the number of lines.
std::size_t Server::offsetOf(const Open& open, const Json& position) const {
    Position at;
    at.line = natural(position.at("line"), "line");
    at.character = natural(position.at("character"), "character");
    std::size_t offset = 0;
    if (!open.document.offsetOf(at, encoding, offset))
        throw Failure{errors::InvalidParams,
                      say(Text::LinePastEnd, Language::English,
                          {std::to_string(at.line), std::to_string(open.document.lineCount())})};
    return offset;
}

// The reverse of offsetOf: offsets in the text become a protocol range in the agreed encoding,
// with the end exclusive.
Json Server::range(const Open& open, std::size_t from, std::size_t to) const {
    const Position start = open.document.positionOf(from, encoding);
    const Position end = open.document.positionOf(to, encoding);
    return {{"start", {{"line", start.line}, {"character", start.character}}},
            {"end", {{"line", end.line}, {"character", end.character}}}};
}

Json Server::location(const std::string& uri, const Open& open, const Token& token) const {
    return {{"uri", uri}, {"range", range(open, token.offset, token.end())}};
}

// Sends the whole list of diagnostics for a document, which replaces the client's earlier one; an
// empty list therefore clears marks that no longer hold. It reads only the document's text, not
// the outline.
void Server::publish(const std::string& uri, const Open& open) {
    Json diagnostics = Json::array();
    const Document& text = open.document;
    for (const Mark& mark : marksOf(text.text(), language)) {
        std::size_t from = 0;
        if (mark.line >= 1 && mark.line <= text.lineCount())
            from = text.lineStart(mark.line - 1) + (mark.column >= 1 ? mark.column - 1 : 0);
        // Both ends are held within the text, so a mark that reaches past its end is cut short
        // there.
        from = std::min(from, text.text().size());
        const std::size_t to = std::min(from + mark.length, text.text().size());
        diagnostics.push_back(
            {{"range", range(open, from, to)},
             {"severity", mark.error ? kinds::SeverityError : kinds::SeverityWarning},
             {"code", mark.code},
             {"source", "linescript"},
             {"message", utf8(mark.message)}});
    }
    send({{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params",
           {{"uri", uri}, {"version", text.version()}, {"diagnostics", std::move(diagnostics)}}}});
}

Json Server::didOpen(const Json& params) {
    const Json& item = params.at("textDocument");
    const std::string uri = item.at("uri").get<std::string>();
    // Held through a pointer so that the Open stays at one address when it goes into the map, as
    // its outline views the text inside it. Opening a URI that is already open replaces the
    // earlier document.
    auto open = std::make_unique<Open>(wide(item.at("text").get<std::string>()),
                                       item.value("version", 0LL));
    publish(uri, *open);
    documents[uri] = std::move(open);
    return nullptr;
}

Json Server::didChange(const Json& params) {
    Open& open = document(params);
    const long long version =
        params.at("textDocument").value("version", open.document.version() + 1);
    // The changes are applied one after another, since the protocol gives each range in terms of
    // the text left by the change before it. One without a range carries the whole new text.
    for (const Json& change : params.at("contentChanges")) {
        std::u16string text = wide(change.at("text").get<std::string>());
        if (!change.contains("range")) {
            open.document.assign(std::move(text), version);
            continue;
        }
        // An end on the line after the last stands for the text's end.
        auto at = [&](const Json& position) {
            if (position.at("line").is_number_integer() &&
                position.at("line").get<long long>() == (long long)open.document.lineCount())
                return open.document.text().size();
            return offsetOf(open, position);
        };
        std::size_t from = at(change.at("range").at("start"));
        std::size_t to = at(change.at("range").at("end"));
        // Both offsets were found before the text is touched, so they belong to the same state of
        // it. A range given backwards is turned round.
        if (from > to) std::swap(from, to);
        open.document.replace(from, to, text, version);
    }
    // Once for the whole batch is enough, as the loop works on the document alone. The diagnostics
    // then describe the final text under the new version.
    open.refresh();
    publish(params.at("textDocument").at("uri").get<std::string>(), open);
    return nullptr;
}

Json Server::didClose(const Json& params) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    // Closing a document that is not open does nothing. For an open one the empty list below takes
    // its marks off the client's screen.
    if (documents.erase(uri) == 0) return nullptr;
    send({{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params", {{"uri", uri}, {"diagnostics", Json::array()}}}});
    return nullptr;
}

// Finds the label under an offset, either where it is defined (the first token of a label's line)
// or where an argument has the label role. True means that labels() holds the name, so callers use
// the result of find() unchecked. On false, name and place may already have been written and must
// not be used.
bool Server::labelAt(const Open& open, std::size_t offset, std::u16string& name,
                     Place& place) const {
    const Outline& outline = open.outline;
    if (!outline.tokenAt(offset, place)) return false;
    const Token& token = outline.token(place);
    if (token.type != LexerTokenType::Identifier) return false;
    const bool definition = place.token == 0 && outline.lines()[place.line].isLabel;
    if (!definition && outline.roleOf(place) != ArgumentRole::Label) return false;
    name = std::u16string(token.text);
    return outline.labels().count(name) != 0; // what the requests on labels look up
}

Json Server::definition(const Json& params) {
    Open& open = document(params);
    std::u16string name;
    Place place;
    if (!labelAt(open, offsetOf(open, params.at("position")), name, place)) return nullptr;
    const std::string uri = params["textDocument"]["uri"];
    Json found = Json::array();
    auto label = open.outline.labels().find(name);
    // A label that is only named by jumps has no definitions and gives an empty list, while a
    // position that is on no label gives null. A label defined more than once gives each place.
    for (const Place& at : label->second.definitions)
        found.push_back(location(uri, open, open.outline.token(at)));
    return found;
}

Json Server::references(const Json& params) {
    Open& open = document(params);
    std::u16string name;
    Place place;
    if (!labelAt(open, offsetOf(open, params.at("position")), name, place)) return Json::array();
    // Definitions are included unless the client says otherwise, even when it sends no context.
    const bool withDefinitions = params.value("/context/includeDeclaration"_json_pointer, true);
    const std::string uri = params["textDocument"]["uri"];
    const Uses& uses = open.outline.labels().find(name)->second;
    std::vector<Place> places = uses.uses;
    if (withDefinitions)
        places.insert(places.end(), uses.definitions.begin(), uses.definitions.end());
    // Jumps and definitions were gathered from two lists; sorting by line and then by token puts
    // them in the order of the text.
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return a.line != b.line ? a.line < b.line : a.token < b.token;
    });
    Json found = Json::array();
    for (const Place& at : places)
        found.push_back(location(uri, open, open.outline.token(at)));
    return found;
}

Json Server::prepareRename(const Json& params) {
    Open& open = document(params);
    std::u16string name;
    Place place;
    // Throws rather than returning null, so that the user is told in the chosen language why there
    // is nothing to rename here.
    if (!labelAt(open, offsetOf(open, params.at("position")), name, place))
        throw Failure{errors::RequestFailed, say(Text::NoLabelHere, language)};
    const Token& token = open.outline.token(place);
    return {{"range", range(open, token.offset, token.end())}, {"placeholder", utf8(name)}};
}

Json Server::rename(const Json& params) {
    Open& open = document(params);
    std::u16string name;
    Place place;
    if (!labelAt(open, offsetOf(open, params.at("position")), name, place))
        throw Failure{errors::RequestFailed, say(Text::NoLabelHere, language)};
    const std::string newName = params.at("newName").get<std::string>();
    const std::u16string wanted = wide(newName);
    if (!isLabelName(wanted))
        throw Failure{errors::RequestFailed, say(Text::NotALabelName, language, {newName})};
    // Taken: defined, or named by a jump (renaming onto it would join two labels' jumps).
    if (wanted != name && open.outline.labels().count(wanted))
        throw Failure{errors::RequestFailed,
                      utf8(script::messages::format(script::MessageCode::LabelExists, wanted, {},
                                                    language == Language::English
                                                        ? script::Language::English
                                                        : script::Language::Chinese))};
    const Uses& uses = open.outline.labels().find(name)->second;
    Json edits = Json::array();
    // Covers the definitions and the jumps alike, so that no jump is left with the old name.
    // Nothing is changed here: the client applies the edits and reports them back through
    // didChange.
    for (const std::vector<Place>* list : {&uses.definitions, &uses.uses})
        for (const Place& at : *list) {
            const Token& token = open.outline.token(at);
            edits.push_back(
                {{"range", range(open, token.offset, token.end())}, {"newText", newName}});
        }
    return {{"changes", {{params["textDocument"]["uri"].get<std::string>(), std::move(edits)}}}};
}

Json Server::documentSymbol(const Json& params) {
    Open& open = document(params);
    const Outline& outline = open.outline;
    // Each label's section runs from its line to the next label's line.
    std::vector<std::size_t> labelLines;
    for (std::size_t l = 0; l < outline.lines().size(); ++l)
        if (outline.lines()[l].isLabel) labelLines.push_back(l);
    Json symbols = Json::array();
    for (std::size_t k = 0; k < labelLines.size(); ++k) {
        const Line& line = outline.lines()[labelLines[k]];
        const Token& name = line.tokens[0];
        const std::size_t end = k + 1 < labelLines.size()
                                    ? outline.lines()[labelLines[k + 1] - 1].end
                                    : outline.lines().back().end;
        symbols.push_back({{"name", utf8(name.text)},
                           {"kind", kinds::SymbolFunction},
                           {"range", range(open, line.offset, std::max(end, name.end()))},
                           {"selectionRange", range(open, name.offset, name.end())}});
    }
    return symbols;
}

Json Server::hover(const Json& params) {
    Open& open = document(params);
    const Outline& outline = open.outline;
    const std::size_t offset = offsetOf(open, params.at("position"));
    Place place;
    if (!outline.tokenAt(offset, place)) return nullptr;
    const Token& token = outline.token(place);
    const Line& line = outline.lines()[place.line];
    if (token.type != LexerTokenType::Identifier) return nullptr;
    std::string text;
    std::u16string name;
    Place label;
    // The number to show, counted from 1. It is worked out from the token's offset in the
    // document, as Place::line is an index into the outline's lines.
    auto lineNumber = [&](const Place& at) {
        return std::to_string(open.document.lineOf(outline.token(at).offset) + 1);
    };
    // Labels are tried first, then the command's name, then variables. A name that jumps use but
    // no line defines still lands here and gets the text for an undefined label.
    if (labelAt(open, offset, name, label)) {
        const Uses& uses = outline.labels().find(name)->second;
        std::string lines;
        for (const Place& at : uses.definitions)
            lines += (lines.empty() ? "" : ", ") + lineNumber(at);
        const std::string jumps = std::to_string(uses.uses.size());
        text = lines.empty() ? say(Text::LabelUndefined, language, {utf8(name), jumps})
                             : say(Text::LabelLine, language, {utf8(name), lines, jumps});
    } else if (place.token == 0 && !line.isLabel) {
        // A command with several forms shows them all, a blank line apart. An unknown command has
        // none, which leaves the text empty and gives null at the end.
        for (const CommandForm* form : formsOf(token.text)) {
            if (!text.empty()) text += "\n\n";
            text += "```linescript\n" + std::string(form->form) + "\n```\n" +
                    std::string(language == Language::Chinese ? form->chinese : form->english);
        }
    } else {
        const ArgumentRole role = outline.roleOf(place);
        // Only arguments that set or read a variable go on to the lookup; keywords, operators and
        // label names that were not found above show nothing.
        if (role != ArgumentRole::Target && role != ArgumentRole::Value) return nullptr;
        auto variable = outline.variables().find(token.text);
        if (variable == outline.variables().end()) return nullptr;
        const Uses& uses = variable->second;
        std::string lines;
        for (const Place& at : uses.definitions) {
            const std::string number = lineNumber(at);
            if (lines.empty() || lines.rfind(number) != lines.size() - number.size())
                lines += (lines.empty() ? "" : ", ") + number;
        }
        text = lines.empty() ? say(Text::VariableNeverSet, language, {utf8(token.text)})
                             : say(Text::VariableSetOn, language, {utf8(token.text), lines});
    }
    if (text.empty()) return nullptr;
    return {{"contents", {{"kind", "markdown"}, {"value", text}}},
            {"range", range(open, token.offset, token.end())}};
}

Json Server::completion(const Json& params) {
    Open& open = document(params);
    const std::size_t offset = offsetOf(open, params.at("position"));
    const std::size_t lineIndex = open.document.lineOf(offset);
    const LinePrefix prefix =
        prefixOf(open.document.line(lineIndex), offset - open.document.lineStart(lineIndex));
    Json items = Json::array();
    // Inside an unclosed string or after a character the lexer rejects, nothing is offered. The
    // same goes for a position touching the end of a token that is not a name, such as a string.
    if (!prefix.valid) return items;
    if (prefix.inToken && prefix.types[prefix.index] != LexerTokenType::Identifier) return items;
    // The position is in the first word or before it, so a command is wanted. All names are sent,
    // whatever has been typed so far. The call to front() relies on every name in commandNames()
    // having at least one form.
    if (prefix.index == 0) {
        for (const std::string_view name : commandNames()) {
            const CommandForm* form = formsOf(wide(name)).front();
            items.push_back(completionItem(
                std::string(name), kinds::CompletionFunction, std::string(form->form),
                std::string(language == Language::Chinese ? form->chinese : form->english)));
        }
        return items;
    }
    // What follows a label's colon, or a line that does not begin with a name, is no command's
    // argument.
    if (prefix.types[0] != LexerTokenType::Identifier ||
        (prefix.types.size() > 1 && prefix.types[1] == LexerTokenType::Colon))
        return items;
    // The third token, counting the command itself: it helps formFor to choose between the forms
    // of one command. It may be the word still being typed, and it is empty while the line has
    // fewer than three tokens.
    const std::u16string_view second =
        prefix.words.size() > 2 ? std::u16string_view(prefix.words[2]) : std::u16string_view();
    // Index 0 is the command's name, so argument numbers are one less: with index 2 the position
    // is in argument 1.
    switch (roleIn(formFor(prefix.words[0], second), prefix.index - 1)) {
    case ArgumentRole::Label:
        for (const auto& [name, uses] : open.outline.labels())
            if (!uses.definitions.empty())
                items.push_back(completionItem(utf8(name), kinds::CompletionReference));
        break;
    case ArgumentRole::Operator:
        for (const std::string_view word : comparisonWords())
            items.push_back(completionItem(std::string(word), kinds::CompletionOperator));
        // Where a comparison may stand, "goto" may stand too, as the other form of the command has
        // it in that place.
        items.push_back(completionItem("goto", kinds::CompletionKeyword));
        break;
    case ArgumentRole::Keyword:
        items.push_back(completionItem("goto", kinds::CompletionKeyword));
        break;
    case ArgumentRole::Target:
    case ArgumentRole::Value:
        for (const auto& [name, uses] : open.outline.variables())
            items.push_back(completionItem(utf8(name), kinds::CompletionVariable));
        break;
    case ArgumentRole::None:
        break;
    }
    return items;
}

Json Server::signatureHelp(const Json& params) {
    Open& open = document(params);
    const std::size_t offset = offsetOf(open, params.at("position"));
    const std::size_t lineIndex = open.document.lineOf(offset);
    const LinePrefix prefix =
        prefixOf(open.document.line(lineIndex), offset - open.document.lineStart(lineIndex));
    // The test for index 0 must come before types[0] is read: on an empty line there are no
    // tokens, and index is 0 then.
    if (!prefix.valid || prefix.index == 0 || prefix.types[0] != LexerTokenType::Identifier ||
        (prefix.types.size() > 1 && prefix.types[1] == LexerTokenType::Colon))
        return nullptr;
    const std::vector<const CommandForm*> forms = formsOf(prefix.words[0]);
    if (forms.empty()) return nullptr;
    const std::size_t argument = prefix.index - 1;
    std::size_t active = 0;
    // Relies on the order of the forms in the command table: of several, the first is the one with
    // "goto" as its third token, the second the one shown otherwise, also while that token has not
    // been typed.
    if (forms.size() > 1) active = prefix.words.size() > 2 && prefix.words[2] == u"goto" ? 0 : 1;
    Json signatures = Json::array();
    for (const CommandForm* form : forms) {
        Json parameters = Json::array();
        // The labels are words cut from the form itself, because the protocol lets a client
        // highlight a parameter by finding its label within the signature's label.
        for (const std::string& name : parametersOf(form->form))
            parameters.push_back({{"label", name}});
        signatures.push_back(
            {{"label", std::string(form->form)},
             {"documentation",
              std::string(language == Language::Chinese ? form->chinese : form->english)},
             {"parameters", std::move(parameters)}});
    }
    const std::size_t count = signatures[active]["parameters"].size();
    // A repeating form keeps its last parameter active for all further arguments: with 2
    // parameters, argument 4 gives 1. For other forms the number is passed on as it is, even past
    // the last parameter. The test for 0 comes first, since count - 1 would wrap round.
    const std::size_t parameter = count == 0               ? 0
                                  : forms[active]->repeats ? std::min(argument, count - 1)
                                                           : argument;
    return {{"signatures", std::move(signatures)},
            {"activeSignature", active},
            {"activeParameter", parameter}};
}

} // namespace lsp
