// The checking program's --help, in its two languages; they must stay in step.
#pragma once

#include <string_view>

namespace check {

// Holds the complete help text of the checking program as two UTF-16 constants, one per language.
// Adjacent literals join into a single view, line ends included, so the program writes the chosen
// one as it stands. The options, defaults and exit codes described here are decided by the parser
// and the file loop in check/main.cpp, so a change there needs a change in both texts.
inline constexpr std::u16string_view HelpChinese =
    u"用法：linescript-check [选项] 文件...\n"
    u"不运行脚本，检查其中程序运行时会报告的错误和几乎肯定是笔误的地方。\n"
    u"文件为 - 时读取标准输入。每个发现占一行：\n"
    u"  文件:行:列: error: 消息 [代码]\n"
    u"  文件:行:列: warning: 消息 [代码]\n"
    u"代码（如 LS205）的说明见 codes.md（与用户指南在一起）。\n"
    u"\n"
    u"选项：\n"
    u"  --lang zh|en               消息的语言（默认 zh，中文）\n"
    u"  --format text|json         输出格式（默认 text；json 供工具读取）\n"
    u"  --encoding cp936|utf-8     脚本文件的编码（默认 cp936，与程序读取脚本时相同）\n"
    u"  --command 名称             宿主插件提供的命令（可重复）\n"
    u"  -Werror                    把警告也当作错误\n"
    u"  --help                     显示本帮助\n"
    u"  --version                  显示版本\n"
    u"\n"
    u"输出到终端时使用终端的字符集，与控制台程序相同；输出到管道或文件时使用 UTF-8，\n"
    u"以便编辑器和工具读取。\n"
    u"退出码：0 没有错误；1 发现错误（有 -Werror 时也包括警告）；\n"
    u"2 有文件无法读取或选项有误。\n";

// Chosen when --lang en was given anywhere among the options, since the help is written after all
// of them are parsed. Of the exit codes, 2 outranks 1: a file that cannot be read keeps the result
// at 2 whatever the other files contain.
inline constexpr std::u16string_view HelpEnglish =
    u"Usage: linescript-check [options] FILE...\n"
    u"Checks scripts without running them, for the errors the program would report when it got\n"
    u"there and for what is almost surely a slip. A FILE of - reads standard input. One line\n"
    u"per finding:\n"
    u"  FILE:LINE:COLUMN: error: MESSAGE [CODE]\n"
    u"  FILE:LINE:COLUMN: warning: MESSAGE [CODE]\n"
    u"Each code (such as LS205) has its entry in codes.md, beside the user's guides.\n"
    u"\n"
    u"Options:\n"
    u"  --lang zh|en               the messages' language (default zh, Chinese)\n"
    u"  --format text|json         the output (default text; json is for tools)\n"
    u"  --encoding cp936|utf-8     the scripts' encoding (default cp936, as the program reads)\n"
    u"  --command NAME             a command of the host's own plug-ins (repeatable)\n"
    u"  -Werror                    count warnings as errors\n"
    u"  --help                     show this help\n"
    u"  --version                  show the version\n"
    u"\n"
    u"At a terminal the output is in the terminal's character set, as the console program's;\n"
    u"into a pipe or a file it is UTF-8, which editors and tools read.\n"
    u"Exit codes: 0 no errors; 1 errors found (with -Werror, warnings too); 2 a file that\n"
    u"cannot be read, or a bad option.\n";

} // namespace check
