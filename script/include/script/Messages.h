// Every message of the language and its programs, defined once: the engine's, the console's, the
// program entry's, the checker's own warnings and the checking program's. Each row has a stable
// code, the Chinese text the programs print and its English rendering. A message is its pieces
// joined with its arguments between them: piece 0, argument 1, piece 1, argument 2, piece 2 (an
// argument is a name or value taken from the script, or a path). The Chinese texts end with the
// ideographic full stop.
//
// The codes are printed as LS followed by the number (LS204); docs/codes.md has an entry for each,
// found by its code, and must stay in step with this table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace script {

// A message's stable code. The hundreds tell where it comes from: 1 compiling, 2 running, 3 the
// console commands, 4 the programs' hosts, 5 the checker's warnings, 6 the checking program.
// A number once given is never given to another message.
enum class MessageCode : std::int32_t {
    None = 0,
    // Compiling.
    UnknownCharacter = 101,
    MissingCharacter = 102,
    NotAName = 103,
    NotAnArgument = 104,
    LabelExists = 105,
    // Running.
    ExitArguments = 201,
    GotoArguments = 202,
    LabelMissing = 203,
    VariableMissing = 204,
    CommandUnknown = 205,
    SetArguments = 206,
    ArithmeticArguments = 207,
    NotANumber = 208,
    NotAnInteger = 209,
    ZeroDivisor = 210,
    IfFormat = 211,
    IfOperators = 212,
    StepLimitReached = 213,
    PluginFailed = 214,  // a plug-in's own text, which has no code of its own
    CommandFailed = 215, // a plug-in failed and left no text
    // The host's misuse of the engine during a run (ErrorKind::HostMisuse).
    CompileWhileRunning = 216,
    TableReplaced = 217,
    // A run ended from outside: by its observer, by its cancellation.
    ObserverStopped = 218,
    RunCancelled = 219,
    // The console commands.
    NotAVariable = 301,
    CannotWrite = 302,
    // The programs' hosts: finding, reading and decoding a script.
    NameTooShort = 401,
    CannotOpen = 402,
    CannotRead = 403,
    TooLarge = 404,
    BadBytes = 405,
    OutOfMemory = 406,
    BadUtf8Bytes = 407, // a file that begins with the UTF-8 mark
    NotUtf8 = 408,      // a file that linescript-check was told is UTF-8
    // The checker's warnings: what runs, but is almost surely a slip.
    Unreachable = 501,
    LabelUnused = 502,
    LabelRest = 503,
    ConstantComparison = 504,
    VariableUnused = 505,
    ZeroCharacter = 506,
    SavedAsUtf8 = 507,
    // The checking program's command line.
    UnknownOption = 601,
    OptionValueMissing = 602,
    OptionValueBad = 603,
    NoFiles = 604,
};

enum class Language : std::int32_t { Chinese = 0, English = 1 };

struct MessageRow {
    MessageCode code;
    std::u16string_view chinese[3];
    std::u16string_view english[3];
};

namespace messages {

// clang-format off
inline constexpr MessageRow Table[] = {
    {MessageCode::UnknownCharacter, {u"遇到不可识别字符：", u"。"}, {u"Unrecognised character: ", u"."}},
    {MessageCode::MissingCharacter, {u"缺少字符。"}, {u"Characters are missing."}},
    {MessageCode::NotAName, {u"", u"不是一个合法的名称。"}, {u"", u" is not a valid name."}},
    {MessageCode::NotAnArgument, {u"", u"不是一个合法的参数。"}, {u"", u" is not a valid argument."}},
    {MessageCode::LabelExists, {u"", u"标号已经存在。"}, {u"Label ", u" already exists."}},

    {MessageCode::ExitArguments, {u"exit命令不能有参数。"}, {u"The exit command takes no arguments."}},
    {MessageCode::GotoArguments, {u"goto命令需要一个跳转标号作为参数。"},
     {u"The goto command needs one jump label as its argument."}},
    {MessageCode::LabelMissing, {u"标号", u"不存在。"}, {u"Label ", u" does not exist."}},
    {MessageCode::VariableMissing, {u"变量", u"不存在。"}, {u"Variable ", u" does not exist."}},
    {MessageCode::CommandUnknown, {u"命令", u"不可识别。"}, {u"Command ", u" is not recognised."}},
    {MessageCode::SetArguments, {u"set命令需要一个变量名和一个对象作为参数。"},
     {u"The set command needs a variable name and a value as its arguments."}},
    {MessageCode::ArithmeticArguments, {u"add命令需要一个变量名和两个操作数作为参数。"},
     {u"The add command needs a variable name and two operands as its arguments."}},
    {MessageCode::NotANumber, {u"", u"不是数值。"}, {u"", u" is not a number."}},
    {MessageCode::NotAnInteger, {u"", u"不是整数。"}, {u"", u" is not an integer."}},
    {MessageCode::ZeroDivisor, {u"除数是0。"}, {u"The divisor is 0."}},
    {MessageCode::IfFormat, {u"if命令的格式是if value1 [opcode value2] goto label。"},
     {u"The if command's form is if value1 [opcode value2] goto label."}},
    {MessageCode::IfOperators,
     {u"if命令支持的比较操作有is、is_not、greater_than、less_then、greater_equal和less_equal。"},
     {u"The if command's comparison operators are is, is_not, greater_than, less_then, "
      u"greater_equal and less_equal."}},
    {MessageCode::StepLimitReached, {u"运行已达到步数上限。"}, {u"The run has reached its step limit."}},
    {MessageCode::PluginFailed, {u"", u""}, {u"", u""}},
    {MessageCode::CommandFailed, {u"命令", u"执行失败。"}, {u"Command ", u" failed."}},
    {MessageCode::CompileWhileRunning, {u"脚本正在运行，不能重新编译。"},
     {u"The script is running: it cannot be compiled again."}},
    {MessageCode::TableReplaced, {u"运行中的变量表被替换，运行已停止。"},
     {u"The running script's variable table was replaced: the run has stopped."}},
    {MessageCode::ObserverStopped, {u"运行已由观察者停止。"}, {u"The run was stopped by its observer."}},
    {MessageCode::RunCancelled, {u"运行已被取消。"}, {u"The run was cancelled."}},

    {MessageCode::NotAVariable, {u"", u"不是变量。"}, {u"", u" is not a variable."}},
    {MessageCode::CannotWrite, {u"无法写入标准输出。"}, {u"Cannot write to standard output."}},

    {MessageCode::NameTooShort, {u"程序名称太短，无法得到脚本文件名：", u"。"},
     {u"The program's name is too short to give the script's file name: ", u"."}},
    {MessageCode::CannotOpen, {u"无法打开脚本文件：", u"。"}, {u"Cannot open the script file: ", u"."}},
    {MessageCode::CannotRead, {u"无法读取脚本文件：", u"。"}, {u"Cannot read the script file: ", u"."}},
    {MessageCode::TooLarge, {u"脚本文件太大（不能达到4 GiB）：", u"。"},
     {u"The script file is too large (it must stay below 4 GiB): ", u"."}},
    {MessageCode::BadBytes, {u"脚本文件含有无效的936代码页字节：", u"，字节偏移", u"。"},
     {u"The script file holds bytes that are not valid in code page 936: ", u", at byte offset ",
      u"."}},
    {MessageCode::OutOfMemory, {u"内存不足，程序无法继续运行。"}, {u"Out of memory: the program cannot go on."}},
    {MessageCode::BadUtf8Bytes, {u"以UTF-8标记开头的脚本文件含有无效的UTF-8字节：", u"，字节偏移", u"。"},
     {u"The script file begins with the UTF-8 mark but holds bytes that are not valid UTF-8: ",
      u", at byte offset ", u"."}},
    {MessageCode::NotUtf8, {u"脚本文件含有无效的UTF-8字节：", u"，字节偏移", u"。"},
     {u"The script file holds bytes that are not valid UTF-8: ", u", at byte offset ", u"."}},

    {MessageCode::Unreachable, {u"这一行永远不会运行：它前面是goto或exit，中间没有标号。"},
     {u"This line can never run: it follows a goto or an exit with no label between."}},
    {MessageCode::LabelUnused, {u"标号", u"没有被任何goto或if用到。"},
     {u"Label ", u" is named by no goto or if."}},
    {MessageCode::LabelRest, {u"标号冒号后面的内容永远不会运行：这一行只定义标号。"},
     {u"What follows the label's colon never runs: the line only defines the label."}},
    {MessageCode::ConstantComparison, {u"这个if比较的两个值都是常量，结果总是一样。"},
     {u"This if compares two constants: its outcome is always the same."}},
    {MessageCode::VariableUnused, {u"变量", u"被赋了值，但从来没有被读取。"},
     {u"Variable ", u" is set but never read."}},
    {MessageCode::ZeroCharacter, {u"脚本在这个零字符处结束，后面的内容不会被读取。"},
     {u"The script ends at this zero character: nothing after it is read."}},
    {MessageCode::SavedAsUtf8,
     {u"这个文件也是有效的UTF-8文本，可能被编辑器保存成了UTF-8，其中的中文会读错。"
      u"请在编辑器的“另存为”中选择GBK（代码页936）编码再保存。"},
     {u"This file is also valid UTF-8 text, likely saved as UTF-8 by an editor: its Chinese text "
      u"will read wrongly. Save it again with the encoding GBK (code page 936) chosen in the "
      u"editor's Save As."}},

    {MessageCode::UnknownOption, {u"未知的选项：", u"。"}, {u"Unknown option: ", u"."}},
    {MessageCode::OptionValueMissing, {u"选项", u"需要一个值。"}, {u"Option ", u" needs a value."}},
    {MessageCode::OptionValueBad, {u"选项", u"的值", u"无效。"}, {u"Option ", u" has no value ", u"."}},
    {MessageCode::NoFiles, {u"没有给出要检查的文件。"}, {u"No file to check was given."}},
};
// clang-format on

// The row of `code`; the row of PluginFailed for a code the table does not hold.
constexpr const MessageRow& rowOf(MessageCode code) {
    for (const MessageRow& row : Table)
        if (row.code == code) return row;
    return rowOf(MessageCode::PluginFailed);
}

// The message of `code` with its arguments, in `language`.
std::u16string format(MessageCode code, std::u16string_view argument1 = {},
                      std::u16string_view argument2 = {}, Language language = Language::Chinese);

// The code as it is printed: LS and the number, as in LS204. Empty for None.
std::u16string codeName(MessageCode code);

// The English rendering of `message`, a message of `code` as the programs print it in Chinese:
// the arguments are taken from between its Chinese pieces. A message that does not have the
// pieces of its code (a plug-in's own text) comes back unchanged.
std::u16string english(MessageCode code, std::u16string_view message);

// The pieces by name, for the code that joins them itself.
inline constexpr std::u16string_view UnknownCharacter =
    rowOf(MessageCode::UnknownCharacter).chinese[0];
inline constexpr std::u16string_view FullStop = u"。";
inline constexpr std::u16string_view MissingCharacter =
    rowOf(MessageCode::MissingCharacter).chinese[0];
inline constexpr std::u16string_view NotAName = rowOf(MessageCode::NotAName).chinese[1];
inline constexpr std::u16string_view NotAnArgument = rowOf(MessageCode::NotAnArgument).chinese[1];
inline constexpr std::u16string_view LabelExists = rowOf(MessageCode::LabelExists).chinese[1];
inline constexpr std::u16string_view VariablePrefix =
    rowOf(MessageCode::VariableMissing).chinese[0];
inline constexpr std::u16string_view LabelPrefix = rowOf(MessageCode::LabelMissing).chinese[0];
inline constexpr std::u16string_view NotExist = rowOf(MessageCode::VariableMissing).chinese[1];
inline constexpr std::u16string_view CommandPrefix = rowOf(MessageCode::CommandUnknown).chinese[0];
inline constexpr std::u16string_view NotRecognised = rowOf(MessageCode::CommandUnknown).chinese[1];
inline constexpr std::u16string_view ExitArguments = rowOf(MessageCode::ExitArguments).chinese[0];
inline constexpr std::u16string_view GotoArguments = rowOf(MessageCode::GotoArguments).chinese[0];
inline constexpr std::u16string_view SetArguments = rowOf(MessageCode::SetArguments).chinese[0];
inline constexpr std::u16string_view ArithmeticArguments =
    rowOf(MessageCode::ArithmeticArguments).chinese[0];
inline constexpr std::u16string_view NotANumber = rowOf(MessageCode::NotANumber).chinese[1];
inline constexpr std::u16string_view NotAnInteger = rowOf(MessageCode::NotAnInteger).chinese[1];
inline constexpr std::u16string_view ZeroDivisor = rowOf(MessageCode::ZeroDivisor).chinese[0];
inline constexpr std::u16string_view IfFormat = rowOf(MessageCode::IfFormat).chinese[0];
inline constexpr std::u16string_view IfOperators = rowOf(MessageCode::IfOperators).chinese[0];
inline constexpr std::u16string_view StepLimitReached =
    rowOf(MessageCode::StepLimitReached).chinese[0];

inline constexpr std::u16string_view CommandFailed = rowOf(MessageCode::CommandFailed).chinese[1];
inline constexpr std::u16string_view CompileWhileRunning =
    rowOf(MessageCode::CompileWhileRunning).chinese[0];
inline constexpr std::u16string_view TableReplaced = rowOf(MessageCode::TableReplaced).chinese[0];
inline constexpr std::u16string_view ObserverStopped =
    rowOf(MessageCode::ObserverStopped).chinese[0];
inline constexpr std::u16string_view RunCancelled = rowOf(MessageCode::RunCancelled).chinese[0];

} // namespace messages
} // namespace script
