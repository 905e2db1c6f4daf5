// The console commands' message texts by name. They are rows of the one message table,
// script/Messages.h, with their codes and English renderings; the program entry reports a failed
// write of standard output with the same text.
#pragma once

#include <string_view>

#include "script/Messages.h"

namespace console::messages {

inline constexpr std::u16string_view NotAVariable =
    script::messages::rowOf(script::MessageCode::NotAVariable).chinese[1]; // token +
inline constexpr std::u16string_view CannotWrite =
    script::messages::rowOf(script::MessageCode::CannotWrite).chinese[0];

} // namespace console::messages
