// Every message text of the engine, defined once (the console's and the program's own are in
// console/ConsoleMessages.h and app/HostMessages.h). A message is built by joining, with
// nothing between them, the pieces listed in its comment: a fixed text and a name or value
// taken from the script. Fixed texts end with the ideographic full stop.
#pragma once

#include <string_view>

namespace script::messages {

// Lexer and compiler.
inline constexpr std::u16string_view UnknownCharacter = u"遇到不可识别字符："; // + char + FullStop
inline constexpr std::u16string_view FullStop = u"。";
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
// A run ended by its Observer, and one ended by its Cancellation (script/Observer.h).
inline constexpr std::u16string_view ObserverStopped = u"运行已由观察者停止。";
inline constexpr std::u16string_view RunCancelled = u"运行已被取消。";

// A plug-in that returned Failed and left the message buffer empty: Command + name +.
inline constexpr std::u16string_view CommandFailed = u"执行失败。";

// A host's misuse of the engine (ErrorKind::HostMisuse).
inline constexpr std::u16string_view CompileWhileRunning = u"脚本正在运行，不能重新编译。";
inline constexpr std::u16string_view TableReplaced = u"运行中的变量表被替换，运行已停止。";

} // namespace script::messages
