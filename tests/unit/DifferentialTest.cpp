// The engine's interpreter against the reference interpreter, on generated scripts that mix
// every built-in command with every argument count and operand kind, console and probe
// plug-in commands, labels present and missing, and loops bounded by the step limit; and on a
// table of scripts chosen for the engine's shortcuts (cached meanings, lazily written texts,
// shared constants, reserved variable slots).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Differential.h"
#include "ScriptGenerator.h"

using reference::Case;
using reference::ScriptGenerator;

namespace {

std::u16string counted(const std::u16string& body, int times) {
    return u"set i 0\ntop:\n" + body + u"\nadd i i 1\nif i less_then " +
           std::u16string(1, static_cast<char16_t>(u'0' + times)) + u" goto top\n";
}

TEST(Differential, GeneratedScriptsRunAsTheReferenceRunsThem) {
    ScriptGenerator generator(20240611);
    for (int i = 0; i < 6000; ++i) {
        Case aCase = generator.next();
        std::string report = reference::compare(aCase);
        ASSERT_TRUE(report.empty()) << "script " << i << ": " << report;
    }
}

// Loops whose values change kind from pass to pass: integer to number, text to integer, a
// cached constant reused, a variable set by a plug-in between two arithmetic commands.
TEST(Differential, LoopsThatChangeWhatAValueIs) {
    const std::vector<std::u16string> bodies = {
        u"add x x 1\nmul y x \"1.5\"\nidiv n x 2\nwriteln x y n\nif i is 2 goto skip\nset x "
        u"y\nskip:",
        u"div x i 3\nadd x x x\nif x is 2 goto end\nwriteln x\nend:",
        u"tally n\nadd n n n\nwriteln n\nset a n\nmod a a 7",
        u"read a\nadd b a 1\nwrite a \" \" b\nwriteln \";\"",
        u"mul x \"1e200\" \"1e200\"\nminus y x x\nwriteln x y\nadd y y 1",
        u"minus x \"-2147483648\" i\nidiv y x \"-1\"\nmod y x \"-1\"\nwriteln x y",
        u"set x \" 7\"\nadd x x 1\nset x \"7 \"\nadd x x 1",
        u"mul x 65536 65536\nadd x x 2147483647\nadd x x 1\nwriteln x",
        u"div x 1 3\nmul x x 3\nif x is 1 goto end\nwriteln x\nend:",
        u"set x 100000000000000000\nmul x x 5\nidiv y x 2\nwriteln y",
        u"set x \"\"\nadd x x x\nif x goto end\nset x \"\uFF11\"\nidiv x x 1\nend:",
        u"set x 1.5\nset y x\nadd y y \"0.5\"\nidiv z y 1\nwriteln y z",
    };
    for (const std::u16string& body : bodies) {
        for (int times : {1, 3, 9}) {
            Case aCase;
            aCase.text = counted(body, times);
            aCase.input = u"4 5.5 \u4E2D -1 1e3";
            aCase.names = {u"a", u"b", u"i", u"n", u"x", u"y", u"z"};
            aCase.initial = {{u"x", u"2"}, {u"n", u"1"}};
            aCase.runs = 2;
            std::string report = reference::compare(aCase);
            EXPECT_TRUE(report.empty()) << report;
        }
    }
}

} // namespace
