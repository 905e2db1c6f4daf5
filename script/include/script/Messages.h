// Every message text of the system, defined once. A message is built by joining, with
// nothing between them, the pieces listed in its comment: a fixed text and a name or value
// taken from the script. Fixed texts end with the ideographic full stop.
#pragma once

#include <string_view>

namespace script::messages {

// Lexer and compiler.
inline constexpr std::u16string_view UnknownCharacter = u"遇到不可识别字符："; // + char + End
inline constexpr std::u16string_view End = u"。";
inline constexpr std::u16string_view MissingCharacter = u"缺少字符。";
inline constexpr std::u16string_view NotAName = u"不是一个合法的名称。";      // token +
inline constexpr std::u16string_view NotAnArgument = u"不是一个合法的参数。"; // colon +
inline constexpr std::u16string_view LabelExists = u"标号已经存在。";         // label +

// Names joined around a word: Prefix + name + NotExist.
inline constexpr std::u16string_view VariablePrefix = u"变量";
inline constexpr std::u16string_view LabelPrefix = u"标号";
inline constexpr std::u16string_view NotExist = u"不存在。";
inline constexpr std::u16string_view CommandPrefix = u"命令";
inline constexpr std::u16string_view NotRecognised = u"不可识别。"; // Command +

// Built-in commands.
inline constexpr std::u16string_view ExitArguments = u"exit命令不能有参数。";
inline constexpr std::u16string_view GotoArguments = u"goto命令需要一个跳转标号作为参数。";
inline constexpr std::u16string_view SetArguments = u"set命令需要一个变量名和一个对象作为参数。";
inline constexpr std::u16string_view ArithmeticArguments =
    u"add命令需要一个变量名和两个操作数作为参数。";
inline constexpr std::u16string_view NotANumber = u"不是数值。";   // value +
inline constexpr std::u16string_view NotAnInteger = u"不是整数。"; // value +
inline constexpr std::u16string_view ZeroDivisor = u"除数是0。";
inline constexpr std::u16string_view IfFormat =
    u"if命令的格式是if value1 [opcode value2] goto label。";
inline constexpr std::u16string_view IfOperators =
    u"if命令支持的比较操作有is、is_not、greater_than、less_then、greater_equal和less_equal。";

// A run bounded by Script::setStepLimit that reached its bound.
inline constexpr std::u16string_view StepLimitReached = u"运行已达到步数上限。";

// Console plug-in.
inline constexpr std::u16string_view NotAVariable = u"不是变量。"; // token +

// Program entry: host failures, each followed by the path (and an offset where given).
inline constexpr std::u16string_view HostNameTooShort = u"程序名称太短，无法得到脚本文件名：";
inline constexpr std::u16string_view HostCannotOpen = u"无法打开脚本文件：";
inline constexpr std::u16string_view HostCannotRead = u"无法读取脚本文件：";
inline constexpr std::u16string_view HostTooLarge = u"脚本文件太大（不能达到4 GiB）：";
inline constexpr std::u16string_view HostBadBytes = u"脚本文件含有无效的936代码页字节：";
inline constexpr std::u16string_view HostAtOffset = u"，字节偏移"; // + offset
inline constexpr std::u16string_view HostCannotWrite = u"无法写入标准输出。";
inline constexpr std::u16string_view HostOutOfMemory = u"内存不足，程序无法继续运行。";

} // namespace script::messages
