// script::check: against runs of generated scripts (the differential agreement of
// Differential.h), and a table of cases for each finding, near misses included.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Differential.h"
#include "ScriptGenerator.h"
#include "TextPrinter.h"
#include "script/Check.h"

using reference::Case;
using reference::CheckAgreement;
using reference::ScriptGenerator;
using script::MessageCode;

namespace script {
// Failed comparisons show a code as it is printed.
void PrintTo(MessageCode code, std::ostream* os) {
    *os << reference::utf8(messages::codeName(code));
}
// GoogleTest finds this overload through the namespace of the argument's type, so it has to stay
// in script beside the one for MessageCode. Moved into the unnamed namespace below, it would no
// longer be found that way.
void PrintTo(Severity severity, std::ostream* os) {
    *os << (severity == Severity::Error ? "error" : "warning");
}
} // namespace script

namespace {

// An empty report means that check and the run agree. ASSERT_TRUE ends the test at the first
// script that differs, and the failure shows its index together with the report, so the scripts
// after it are not tried in that run.
TEST(CheckAgainstRuns, GeneratedScriptsWithTheProbesCommands) {
    ScriptGenerator generator(20251224);
    const CheckAgreement agreement{{u"note", u"fail", u"odd", u"tally"}, false};
    for (int i = 0; i < 6000; ++i) {
        const Case aCase = generator.next();
        const std::string report = reference::compareWithCheck(aCase, agreement);
        ASSERT_TRUE(report.empty()) << "script " << i << ": " << report;
    }
}

// With the console alone the probe's commands are unknown, and a variable that no command
// assigns is missing: check is told of no host command, only of the variables set beforehand.
TEST(CheckAgainstRuns, GeneratedScriptsWithTheConsoleAlone) {
    ScriptGenerator generator(7);
    for (int i = 0; i < 6000; ++i) {
        Case aCase = generator.next();
        // Scripts with an odd index lose their initial variables and those with an even index keep
        // them, so 3000 scripts go through each way. The clearing has to come before
        // compareWithCheck, which gets the changed case.
        if (i % 2) aCase.initial.clear();
        const std::string report = reference::compareWithCheck(aCase, {});
        ASSERT_TRUE(report.empty()) << "script " << i << ": " << report;
    }
}

} // namespace

namespace {

using script::Finding;
using script::Severity;

// A finding as the tables write it: severity, code, line, column, length, message.
struct Expected {
    Severity severity;
    MessageCode code;
    // Line and column count from 1, and length counts 16-bit units. A length may run over a line
    // break: the finding for c in the two-line string row starts at 1:1 with length 15, counting
    // the break inside the quotes as one unit.
    std::size_t line, column, length;
    std::u16string message;
};

std::string shown(const std::vector<Finding>& findings) {
    std::string text;
    for (const Finding& f : findings)
        text += std::to_string(f.line) + ":" + std::to_string(f.column) + "+" +
                std::to_string(f.length) + " " +
                reference::utf8(script::messages::codeName(f.code)) + " " +
                reference::utf8(f.message) + "\n";
    return text;
}

// A row lists the complete result, so a finding too many fails it just as a missing one does. An
// empty list therefore makes a row that must give no finding at all, which is how most near misses
// are written.
struct Row {
    const char* name;
    std::u16string script;
    std::vector<Expected> findings; // every finding, in text order
};

// With the default options the console commands are known, while there are no host commands and no
// host variables: writeln and read are accepted, foo is unknown, and a variable must be assigned
// by the script itself.
void expectFindings(const Row& row, const script::CheckOptions& options = {}) {
    const std::vector<Finding> found = script::check(row.script, options);
    // The sizes must agree before the loop, because k indexes both lists and a shorter
    // row.findings would be read past its end. On a mismatch the whole list found is printed,
    // since comparing pairs would tell little once one finding is missing.
    ASSERT_EQ(found.size(), row.findings.size()) << row.name << "\n" << shown(found);
    for (std::size_t k = 0; k < found.size(); ++k) {
        const Finding& f = found[k];
        const Expected& e = row.findings[k];
        EXPECT_EQ(f.severity, e.severity) << row.name << " #" << k;
        EXPECT_EQ(f.code, e.code) << row.name << " #" << k;
        EXPECT_EQ(f.line, e.line) << row.name << " #" << k;
        EXPECT_EQ(f.column, e.column) << row.name << " #" << k;
        EXPECT_EQ(f.length, e.length) << row.name << " #" << k;
        EXPECT_EQ(f.message, e.message) << row.name << " #" << k;
        // The tables spell out only the Chinese message. The English one is compared with what
        // messages::english makes of the same code and message, so this checks that the two fields
        // belong together, not the English wording itself.
        EXPECT_EQ(f.english, script::messages::english(f.code, f.message)) << row.name;
    }
}

constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;

// Each error the program would report, where its report would stand; the line's other faults
// and the lines after it are still checked.
TEST(Check, ErrorsWhereTheProgramReportsThem) {
    // An error inside a command often starts at the command and runs through the argument at
    // fault, not to the end of the line. In "writeln x i" the missing x gives column 1, length 9,
    // and i is not reported. In "add a \"x\" 1" the length is also 9, with the quotes counted.
    // Lexer errors, wrong names, colon arguments and repeated labels cover just their own token:
    // the colon of "set x : 1" is column 7, length 1. A wrong shape covers the whole command, as
    // the 8 units of "goto a b".
    const Row rows[] = {
        {"nothing", u"", {}},
        {"clean", u"set x 1\nwriteln x\n", {}},
        {"lexer error, then the next line",
         u"set x 1 ?\nwritln x\n",
         {{E, MessageCode::UnknownCharacter, 1, 9, 1, u"遇到不可识别字符：?。"},
          {E, MessageCode::CommandUnknown, 2, 1, 6, u"命令writln不可识别。"}}},
        {"unclosed quote",
         u"writeln \"abc\n",
         {{E, MessageCode::UnknownCharacter, 1, 9, 1, u"遇到不可识别字符：\"。"}}},
        {"not a name",
         u"  \"ab\" x\n12 y\n",
         {{E, MessageCode::NotAName, 1, 3, 4, u"ab不是一个合法的名称。"},
          {E, MessageCode::NotAName, 2, 1, 2, u"12不是一个合法的名称。"}}},
        {"colon argument",
         u"set x : 1\nset : 1\n",
         {{E, MessageCode::NotAnArgument, 1, 7, 1, u":不是一个合法的参数。"},
          {W, MessageCode::LabelUnused, 2, 1, 3, u"标号set没有被任何goto或if用到。"},
          {W, MessageCode::LabelRest, 2, 7, 1,
           u"标号冒号后面的内容永远不会运行：这一行只定义标号。"}}},
        {"label twice",
         u"a:\ngoto a\n  a:\n",
         {{E, MessageCode::LabelExists, 3, 3, 1, u"a标号已经存在。"}}},
        {"unknown command, any case",
         u"Writeln 1\nfoo\n",
         {{E, MessageCode::CommandUnknown, 1, 1, 7, u"命令Writeln不可识别。"},
          {E, MessageCode::CommandUnknown, 2, 1, 3, u"命令foo不可识别。"}}},
        {"exit with an argument",
         u"exit 0\n",
         {{E, MessageCode::ExitArguments, 1, 1, 6, u"exit命令不能有参数。"}}},
        {"goto shapes",
         u"goto\ngoto \"a\"\ngoto a b\na:\n",
         {{E, MessageCode::GotoArguments, 1, 1, 4, u"goto命令需要一个跳转标号作为参数。"},
          {W, MessageCode::Unreachable, 2, 1, 8,
           u"这一行永远不会运行：它前面是goto或exit，中间没有标号。"},
          {E, MessageCode::GotoArguments, 2, 1, 8, u"goto命令需要一个跳转标号作为参数。"},
          {W, MessageCode::Unreachable, 3, 1, 8,
           u"这一行永远不会运行：它前面是goto或exit，中间没有标号。"},
          {E, MessageCode::GotoArguments, 3, 1, 8, u"goto命令需要一个跳转标号作为参数。"},
          {W, MessageCode::LabelUnused, 4, 1, 1, u"标号a没有被任何goto或if用到。"}}},
        {"goto a missing label",
         u"  goto nowhere\n",
         {{E, MessageCode::LabelMissing, 1, 3, 12, u"标号nowhere不存在。"}}},
        {"set shapes",
         u"set x\nset 5 1\n",
         {{E, MessageCode::SetArguments, 1, 1, 5, u"set命令需要一个变量名和一个对象作为参数。"},
          {E, MessageCode::SetArguments, 2, 1, 7, u"set命令需要一个变量名和一个对象作为参数。"}}},
        {"arithmetic shape",
         u"mul x 1\n",
         {{E, MessageCode::ArithmeticArguments, 1, 1, 7,
           u"add命令需要一个变量名和两个操作数作为参数。"}}},
        {"constants that are no numbers",
         u"add a \"x\" 1\nadd b 1 \"7 \"\nwriteln a b\n",
         {{E, MessageCode::NotANumber, 1, 1, 9, u"x不是数值。"},
          {E, MessageCode::NotANumber, 2, 1, 12, u"7 不是数值。"},
          {E, MessageCode::VariableMissing, 3, 1, 9, u"变量a不存在。"}}},
        {"constants that are no integers",
         u"set a 1\nidiv q a 2.5\nmod r 1.5 a\nwriteln q r a\n",
         {{E, MessageCode::NotAnInteger, 2, 1, 12, u"2.5不是整数。"},
          {E, MessageCode::NotAnInteger, 3, 1, 9, u"1.5不是整数。"},
          {E, MessageCode::VariableMissing, 4, 1, 9, u"变量q不存在。"}}},
        {"constant zero divisors",
         u"set a 1\ndiv q a 0.0\nmod r a \"\"\nidiv s a 00\nwriteln q\n",
         {{E, MessageCode::ZeroDivisor, 2, 1, 11, u"除数是0。"},
          {E, MessageCode::ZeroDivisor, 3, 1, 10, u"除数是0。"},
          {E, MessageCode::ZeroDivisor, 4, 1, 11, u"除数是0。"},
          {E, MessageCode::VariableMissing, 5, 1, 9, u"变量q不存在。"}}},
        {"a missing variable comes before a value test",
         u"add a \"x\" y\nwriteln a\n",
         {{E, MessageCode::VariableMissing, 1, 1, 11, u"变量y不存在。"},
          {E, MessageCode::VariableMissing, 2, 1, 9, u"变量a不存在。"}}},
        {"set from itself only",
         u"set x x\nadd i i 1\nwriteln x i\n",
         {{E, MessageCode::VariableMissing, 1, 1, 7, u"变量x不存在。"},
          {E, MessageCode::VariableMissing, 2, 1, 7, u"变量i不存在。"},
          {E, MessageCode::VariableMissing, 3, 1, 9, u"变量x不存在。"}}},
        {"if shapes",
         u"if 1\nif 1 goto\nif 1 got a\na:\n",
         {{E, MessageCode::IfFormat, 1, 1, 4,
           u"if命令的格式是if value1 [opcode value2] goto label。"},
          {E, MessageCode::IfFormat, 2, 1, 9,
           u"if命令的格式是if value1 [opcode value2] goto label。"},
          {E, MessageCode::IfFormat, 3, 1, 10,
           u"if命令的格式是if value1 [opcode value2] goto label。"}}},
        {"if value tests",
         u"if 2.5 goto a\nif \"x\" is 1 goto a\na:\n",
         {{E, MessageCode::NotAnInteger, 1, 1, 6, u"2.5不是整数。"},
          {E, MessageCode::NotAnInteger, 2, 1, 6, u"x不是整数。"},
          {W, MessageCode::ConstantComparison, 2, 4, 8,
           u"这个if比较的两个值都是常量，结果总是一样。"}}},
        {"if operators",
         u"set x 1\nif x less_than 2 goto a\nif x \"is\" 2 goto a\na:\n",
         {{E, MessageCode::IfOperators, 2, 1, 14,
           u"if命令支持的比较操作有is、is_not、greater_than、less_then、greater_equal和less_"
           u"equal。"},
          {E, MessageCode::IfOperators, 3, 1, 9,
           u"if命令支持的比较操作有is、is_not、greater_than、less_then、greater_equal和less_"
           u"equal。"}}},
        {"read takes names",
         u"read a \"b\" c\nwriteln a\n",
         {{E, MessageCode::NotAVariable, 1, 1, 10, u"b不是变量。"}}},
        {"write of a variable nothing sets",
         u"write \"a\" y\n",
         {{E, MessageCode::VariableMissing, 1, 1, 11, u"变量y不存在。"}}},
        {"CR and CR LF line ends",
         u"set x 1\r\nfoo\rbar\n",
         {{W, MessageCode::VariableUnused, 1, 5, 1, u"变量x被赋了值，但从来没有被读取。"},
          {E, MessageCode::CommandUnknown, 2, 1, 3, u"命令foo不可识别。"},
          {E, MessageCode::CommandUnknown, 3, 1, 3, u"命令bar不可识别。"}}},
        {"a string over two lines",
         u"writeln \"a\nb\" c\nfoo\n",
         {{E, MessageCode::VariableMissing, 1, 1, 15, u"变量c不存在。"},
          {E, MessageCode::CommandUnknown, 3, 1, 3, u"命令foo不可识别。"}}},
    };
    // The ASSERT in expectFindings returns from that function only, so a row with the wrong number
    // of findings does not keep the later rows from being checked. The row's name in each message
    // tells them apart.
    for (const Row& row : rows)
        expectFindings(row);
}

// The jump of an if: an error when the condition is known to hold (the keyword of the
// one-value form always counts), a warning when it depends on a variable, nothing when the
// condition is known not to hold.
TEST(Check, JumpsOfIf) {
    // Both texts are shared by several rows. The label is part of the first one, so a row that
    // uses it must jump to nowhere and to no other name.
    const char16_t* missing = u"标号nowhere不存在。";
    const char16_t* format = u"if命令的格式是if value1 [opcode value2] goto label。";
    // In "if 1 is 1.0 goto nowhere" the values are equal as numbers, so the jump is certain and
    // the missing label is an error over all 24 units. The comparison also gets a warning at
    // column 4 with length 8, for "1 is 1.0" alone. The error is listed first because it starts
    // further left. With "if 1 is 2" the jump is never taken, so neither the missing label nor the
    // stray "3 4" is reported and only the comparison warning remains.
    const Row rows[] = {
        {"one value, true",
         u"if 1 goto nowhere\n",
         {{E, MessageCode::LabelMissing, 1, 1, 17, missing}}},
        {"one value, false", u"if 0 goto nowhere\n", {}},
        {"one value, variable",
         u"read x\nif x goto nowhere\n",
         {{W, MessageCode::LabelMissing, 2, 1, 17, missing}}},
        {"one value, wrong keyword even when false",
         u"if 0 jump a\na:\n",
         {{E, MessageCode::IfFormat, 1, 1, 11, format}}},
        {"comparison, true",
         u"if 1 is 1.0 goto nowhere\n",
         {{E, MessageCode::LabelMissing, 1, 1, 24, missing},
          {W, MessageCode::ConstantComparison, 1, 4, 8,
           u"这个if比较的两个值都是常量，结果总是一样。"}}},
        {"comparison, false",
         u"if 1 is 2 goto nowhere\n",
         {{W, MessageCode::ConstantComparison, 1, 4, 6,
           u"这个if比较的两个值都是常量，结果总是一样。"}}},
        {"comparison, variable",
         u"read x\nif x is 2 goto nowhere\n",
         {{W, MessageCode::LabelMissing, 2, 1, 22, missing}}},
        {"comparison, variable, wrong keyword",
         u"read x\nif x is 2 jump a\na:\n",
         {{W, MessageCode::IfFormat, 2, 1, 16, format}}},
        {"comparison, false, anything after",
         u"if 1 is 2 3 4\n",
         {{W, MessageCode::ConstantComparison, 1, 4, 6,
           u"这个if比较的两个值都是常量，结果总是一样。"}}},
    };
    // The rows with the keyword jump also define label a and expect no LabelUnused for it: an if
    // that names the label counts as a use even when its keyword is wrong. A malformed goto does
    // not count, as the goto shapes row of the previous test shows.
    for (const Row& row : rows)
        expectFindings(row);
}

// Each warning, and the near misses that must not give it.
TEST(Check, Warnings) {
    const char16_t* unreachable = u"这一行永远不会运行：它前面是goto或exit，中间没有标号。";
    // Several rows also rule out a second finding. In "a: set x 1" the text after the colon is no
    // command, so x gets no VariableUnused. In the row with each kind of reader, g is read only by
    // the unknown command foo and still counts as read. The zero character row passes the length
    // 17 to the string constructor, which takes in the zero at index 13 and "bar" after it;
    // without a length the text would end at the zero and there would be nothing to warn about.
    const Row rows[] = {
        {"after exit",
         u"exit\nwriteln 1\nwriteln 2\n",
         {{W, MessageCode::Unreachable, 2, 1, 9, unreachable},
          {W, MessageCode::Unreachable, 3, 1, 9, unreachable}}},
        {"after goto",
         u"top:\ngoto top\n  writeln 1\n",
         {{W, MessageCode::Unreachable, 3, 3, 9, unreachable}}},
        {"near miss: a label between", u"goto a\na:\nwriteln 1\n", {}},
        {"near miss: a label between that no jump names",
         u"exit\nb:\nwriteln 1\n",
         {{W, MessageCode::LabelUnused, 2, 1, 1, u"标号b没有被任何goto或if用到。"}}},
        {"near miss: a failing line between is no label",
         u"exit\n5\nwriteln 1\n",
         {{E, MessageCode::NotAName, 2, 1, 1, u"5不是一个合法的名称。"},
          {W, MessageCode::Unreachable, 3, 1, 9, unreachable}}},
        {"near miss: exit at the end", u"writeln 1\nexit\n", {}},
        {"label no jump names",
         u"start:\nwriteln 1\n",
         {{W, MessageCode::LabelUnused, 1, 1, 5, u"标号start没有被任何goto或if用到。"}}},
        {"near miss: a label named only by an if", u"read x\nif x goto a\na:\n", {}},
        {"near miss: a label named by a comparison", u"read x\nif x is 1 goto a\na:\n", {}},
        {"near miss: a label named by a goto after it", u"a:\ngoto a\n", {}},
        {"tokens after the colon",
         u"a: set x 1\ngoto a\n",
         {{W, MessageCode::LabelRest, 1, 4, 7,
           u"标号冒号后面的内容永远不会运行：这一行只定义标号。"}}},
        {"near miss: a blank before the colon", u"a :\ngoto a\n", {}},
        {"a comparison of two constants",
         u"if \"1\" less_then 2.5 goto a\na:\n",
         {{W, MessageCode::ConstantComparison, 1, 4, 17,
           u"这个if比较的两个值都是常量，结果总是一样。"}}},
        {"near miss: one of them a variable",
         u"read x\nif x is 2 goto a\nif 2 is x goto a\na:\n",
         {}},
        {"near miss: the one-value form", u"if 1 goto a\na:\n", {}},
        {"variable set, never read",
         u"set x 1\nadd y 1 2\nread z\n",
         {{W, MessageCode::VariableUnused, 1, 5, 1, u"变量x被赋了值，但从来没有被读取。"},
          {W, MessageCode::VariableUnused, 2, 5, 1, u"变量y被赋了值，但从来没有被读取。"},
          {W, MessageCode::VariableUnused, 3, 6, 1, u"变量z被赋了值，但从来没有被读取。"}}},
        {"near miss: read by each kind of reader",
         u"set a 1\nset b a\nadd c b 1\nif c goto e\nread d\nif d is 1 goto e\nread f\nwrite f\n"
         u"e:\nset g 1\nfoo g\n",
         {{E, MessageCode::CommandUnknown, 11, 1, 3, u"命令foo不可识别。"}}},
        {"a zero character ends the script",
         std::u16string(u"writeln 1\nfoo\0bar\n", 17),
         {{E, MessageCode::CommandUnknown, 2, 1, 3, u"命令foo不可识别。"},
          {W, MessageCode::ZeroCharacter, 2, 4, 1,
           u"脚本在这个零字符处结束，后面的内容不会被读取。"}}},
    };
    for (const Row& row : rows)
        expectFindings(row);
}

} // namespace

namespace {

// Keeps the codes in the order check gives them, so comparing with a vector tests the order and
// the number of findings too. Positions and messages are dropped, which suits the tests below
// where only the options or the text vary.
std::vector<MessageCode> codesOf(const std::u16string& text, const script::CheckOptions& options) {
    std::vector<MessageCode> codes;
    for (const Finding& f : script::check(text, options))
        codes.push_back(f.code);
    return codes;
}

// What the host tells check: its commands, its variables, whether the console is there, and
// whether the bytes were valid UTF-8 too.
TEST(Check, TheHostsOptions) {
    script::CheckOptions none;
    const std::u16string hostScript = u"roll x\nwriteln x\n";
    // One unknown command costs two findings here: roll itself, and x on the next line, which no
    // known command has assigned.
    EXPECT_EQ(codesOf(hostScript, none), (std::vector<MessageCode>{MessageCode::CommandUnknown,
                                                                   MessageCode::VariableMissing}));
    script::CheckOptions host;
    host.commands = {u"roll"};
    EXPECT_TRUE(codesOf(hostScript, host).empty()) << "a host command may set any variable";

    script::CheckOptions variables;
    variables.variables = {u"limit", u"result"};
    EXPECT_TRUE(codesOf(u"add result limit 1\n", variables).empty())
        << "the host sets limit and reads result";
    // The same line without the host's variables: limit is missing, and result counts as assigned
    // but never read. Both findings come from one command, the error first.
    EXPECT_EQ(
        codesOf(u"add result limit 1\n", none),
        (std::vector<MessageCode>{MessageCode::VariableMissing, MessageCode::VariableUnused}));

    script::CheckOptions noConsole;
    // The console commands are known only through this flag, so switching it off turns writeln
    // into an unknown command, like any other name.
    noConsole.console = false;
    EXPECT_EQ(codesOf(u"writeln 1\n", noConsole),
              (std::vector<MessageCode>{MessageCode::CommandUnknown}));

    script::CheckOptions utf8;
    utf8.alsoValidUtf8 = true;
    // The finding stands at the character itself and not at the start of the command: writeln
    // fills columns 1 to 7, the blank is 8, the quote 9 and the character 10.
    const std::vector<Finding> found = script::check(u"writeln \"\u6D93\"\n", utf8);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, MessageCode::SavedAsUtf8);
    EXPECT_EQ(found[0].severity, Severity::Warning);
    EXPECT_EQ(found[0].column, 10u);
    EXPECT_TRUE(codesOf(u"writeln \"ascii\"\n", utf8).empty()) << "ASCII reads the same in both";
}

// Texts a host may hand over: empty, only a zero, a zero first, line ends alone, a text of one
// unaccepted character, and a long one (check goes on line by line, each line once more).
TEST(Check, TextsAtTheEdges) {
    EXPECT_TRUE(script::check(u"").empty());
    // Lines without a token are skipped for each kind of line end. parseLine on its own reports an
    // error for a text without tokens, so the caller has to deal with blank lines first.
    EXPECT_TRUE(script::check(u"\n\r\n\r  \t").empty());
    // The count constructor is needed: built from the plain literal, the string would be empty and
    // would repeat the first case. The next text gives its length 4 for the same reason, and its
    // foo is not reported because reading stops at the zero.
    EXPECT_EQ(codesOf(std::u16string(1, u'\0'), {}),
              (std::vector<MessageCode>{MessageCode::ZeroCharacter}));
    EXPECT_EQ(codesOf(std::u16string(u"\0foo", 4), {}),
              (std::vector<MessageCode>{MessageCode::ZeroCharacter}));
    EXPECT_EQ(codesOf(u"\u4E2D", {}), (std::vector<MessageCode>{MessageCode::UnknownCharacter}));
    std::u16string many;
    for (int k = 0; k < 20000; ++k)
        many += u"foo ?\n";
    const std::vector<Finding> found = script::check(many);
    ASSERT_EQ(found.size(), 20000u);
    EXPECT_EQ(found.back().line, 20000u);
    EXPECT_EQ(found.back().column, 5u);
}

} // namespace
