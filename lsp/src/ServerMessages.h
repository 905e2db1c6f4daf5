// Every text the server itself shows or answers with, defined once, each with a stable code, in
// Chinese and in English. A text's {1}, {2}, ... are filled in by say(). The engine's messages
// (script/Messages.h) are the engine's: the server uses them from there.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace lsp {

enum class Language { Chinese, English };

enum class Text {
    VariableSetOn,
    VariableNeverSet,
    LabelLine,
    LabelUndefined,
    NotALabelName,
    NoLabelHere,
    NotInitialized,
    ShutDown,
    UnknownMethod,
    UnknownDocument,
    LinePastEnd,
    BadParameters,
    BadMessage,
    BadHeader,
};

struct ServerMessage {
    Text text;
    std::string_view code;
    std::string_view chinese;
    std::string_view english;
};

// The message of `text` in `language` with {1}, {2}, ... replaced by `arguments` in order.
std::string say(Text text, Language language, std::initializer_list<std::string> arguments = {});
// The stable code of `text`.
std::string_view codeOf(Text text);

} // namespace lsp
