// Every message text of the console commands, defined once. The program entry reports a failed
// write of standard output with the same text.
#pragma once

#include <string_view>

namespace console::messages {

inline constexpr std::u16string_view NotAVariable = u"不是变量。"; // token +
inline constexpr std::u16string_view CannotWrite = u"无法写入标准输出。";

} // namespace console::messages
