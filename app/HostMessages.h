// The program entry's message texts by name: the host failures, each one line on standard error.
// They are rows of the one message table, script/Messages.h, with their codes and English
// renderings. A failed write of standard output uses the console's text
// (console::messages::CannotWrite).
#pragma once

#include <string_view>

#include "script/Messages.h"

namespace host::messages {

namespace detail {
constexpr std::u16string_view piece(script::MessageCode code, int k) {
    return script::messages::rowOf(code).chinese[k];
}
} // namespace detail

using script::MessageCode;

// Each followed by the path (and an offset where given), then the full stop.
inline constexpr std::u16string_view NameTooShort = detail::piece(MessageCode::NameTooShort, 0);
inline constexpr std::u16string_view CannotOpen = detail::piece(MessageCode::CannotOpen, 0);
inline constexpr std::u16string_view CannotRead = detail::piece(MessageCode::CannotRead, 0);
inline constexpr std::u16string_view TooLarge = detail::piece(MessageCode::TooLarge, 0);
inline constexpr std::u16string_view BadBytes = detail::piece(MessageCode::BadBytes, 0);
inline constexpr std::u16string_view BadUtf8Bytes = detail::piece(MessageCode::BadUtf8Bytes, 0);
inline constexpr std::u16string_view AtOffset = detail::piece(MessageCode::BadBytes, 1); // + offset
inline constexpr std::u16string_view FullStop = script::messages::FullStop;

inline constexpr std::u16string_view OutOfMemory = detail::piece(MessageCode::OutOfMemory, 0);

} // namespace host::messages
