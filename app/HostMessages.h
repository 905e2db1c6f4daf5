// Every message text of the program entry, defined once: the host failures, each one line on
// standard error. A failed write of standard output uses the console's text
// (console::messages::CannotWrite).
#pragma once

#include <string_view>

namespace host::messages {

// Each followed by the path (and an offset where given), then the full stop.
inline constexpr std::u16string_view NameTooShort = u"程序名称太短，无法得到脚本文件名：";
inline constexpr std::u16string_view CannotOpen = u"无法打开脚本文件：";
inline constexpr std::u16string_view CannotRead = u"无法读取脚本文件：";
inline constexpr std::u16string_view TooLarge = u"脚本文件太大（不能达到4 GiB）：";
inline constexpr std::u16string_view BadBytes = u"脚本文件含有无效的936代码页字节：";
inline constexpr std::u16string_view BadUtf8Bytes =
    u"以UTF-8标记开头的脚本文件含有无效的UTF-8字节：";
inline constexpr std::u16string_view AtOffset = u"，字节偏移"; // + offset
inline constexpr std::u16string_view FullStop = u"。";

inline constexpr std::u16string_view OutOfMemory = u"内存不足，程序无法继续运行。";

} // namespace host::messages
