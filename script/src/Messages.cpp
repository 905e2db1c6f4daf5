// Messages: a code's text with its arguments, in either language, and the code as printed.

#include "script/Messages.h"

namespace script::messages {

namespace {

// How many arguments a row takes: one more than the pieces it has after the first.
int argumentsOf(const std::u16string_view (&pieces)[3]) {
    // A piece counts only when it is not empty, so a row takes an argument only if some text
    // follows that argument.
    return !pieces[2].empty() ? 2 : !pieces[1].empty() ? 1 : 0;
}

} // namespace

std::u16string format(MessageCode code, std::u16string_view argument1,
                      std::u16string_view argument2, Language language) {
    const MessageRow& row = rowOf(code);
    const std::u16string_view(&pieces)[3] =
        language == Language::English ? row.english : row.chinese;
    std::u16string text;
    // The whole message is the first argument, the same in both languages; the row's pieces and
    // the second argument are not used.
    if (code == MessageCode::PluginFailed) return text.append(argument1);
    // Counted on the Chinese row for both languages, so an empty English piece does not drop an
    // argument.
    const int arguments = argumentsOf(row.chinese);
    text.reserve(pieces[0].size() + argument1.size() + pieces[1].size() + argument2.size() +
                 pieces[2].size());
    text.append(pieces[0]);
    if (arguments >= 1) text.append(argument1).append(pieces[1]);
    if (arguments >= 2) text.append(argument2).append(pieces[2]);
    return text;
}

std::u16string codeName(MessageCode code) {
    std::u16string name;
    auto number = static_cast<std::int32_t>(code);
    // Zero and negative codes give an empty string, without the prefix.
    if (number <= 0) return name;
    // Digits come lowest first and go in at the front: 120 builds "0", "20", "120", then becomes
    // "LS120".
    for (; number; number /= 10)
        name.insert(name.begin(), static_cast<char16_t>(u'0' + number % 10));
    return u"LS" + name;
}

// Recovers the arguments by matching the message against the Chinese pieces, then formats them
// again in English. A message that does not fit its code's row comes back unchanged.
std::u16string english(MessageCode code, std::u16string_view message) {
    const MessageRow& row = rowOf(code);
    const std::u16string_view(&pieces)[3] = row.chinese;
    const int arguments = code == MessageCode::PluginFailed ? -1 : argumentsOf(pieces);
    const std::u16string_view last = arguments >= 0 ? pieces[arguments] : std::u16string_view{};
    auto startsWith = [&](std::u16string_view piece) {
        return message.substr(0, piece.size()) == piece;
    };
    auto endsWith = [&](std::u16string_view piece) {
        return message.size() >= piece.size() &&
               message.substr(message.size() - piece.size()) == piece;
    };
    // The size test keeps the first and last pieces from overlapping and the subtraction below
    // from wrapping. With no arguments both are the same piece, so it is counted once.
    if (arguments < 0 || message.size() < pieces[0].size() + (arguments ? last.size() : 0) ||
        !startsWith(pieces[0]) || !endsWith(last))
        return std::u16string(message);
    if (arguments == 0)
        return message == pieces[0] ? std::u16string(row.english[0]) : std::u16string(message);
    std::u16string_view inner =
        message.substr(pieces[0].size(), message.size() - pieces[0].size() - last.size());
    if (arguments == 1) return format(code, inner, {}, Language::English);
    // Splits at the last separator, so only the first argument may contain it: with ":" between
    // them, "a:b:c" gives "a:b" and "c".
    const std::size_t split = inner.rfind(pieces[1]);
    if (split == std::u16string_view::npos) return std::u16string(message);
    return format(code, inner.substr(0, split), inner.substr(split + pieces[1].size()),
                  Language::English);
}

} // namespace script::messages
