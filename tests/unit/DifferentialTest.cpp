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
using reference::generated::Arithmetic;
using reference::generated::Operators;

namespace {

// Loops made of the shapes that the run loop specialises: arithmetic of a variable and a
// constant in either order, comparisons of a variable with a constant or another variable,
// if on a variable, jumps back, forward and to themselves, labels that are missing. The
// constants are of every kind a form tells apart (integers, numbers, 0, the saturating
// integers, infinity, texts), and the values the loop works on change kind as it goes.
class LoopGenerator : reference::RandomPicks {
public:
    explicit LoopGenerator(std::uint32_t seed) : RandomPicks(seed) {}

    Case next() {
        Case aCase;
        std::u16string& text = aCase.text;
        text += u"set i " + pick(Starts) + u"\n";
        if (chance(30)) text += u"fwd:\n";
        text += u"top:\n";
        for (int k = 1 + below(5); k > 0; --k)
            text += line() + u"\n";
        // The loop's own step and test, in the order the forms take them and the other.
        text += words({pick(Steps), u"i", u"i", pick(Small)}) + u"\n";
        if (chance(50))
            text += words({u"if", u"i", pick(Operators), pick(Bounds), u"goto", label()});
        else
            text += words({u"if", pick(Bounds), pick(Operators), u"i", u"goto", label()});
        text += u"\n";
        if (chance(20)) text += u"spin:\ngoto spin\n";
        text += u"mid:\nwriteln i \" \" x \" \" y \" \" n\n";
        if (chance(30)) text += u"goto " + label() + u"\n";
        text += u"end:\n";
        for (const char16_t* name : {u"x", u"y", u"n"})
            if (chance(90)) aCase.initial[name] = unquoted(constant());
        aCase.input = u"4 2.5 abc 1e3";
        aCase.names = {u"i", u"x", u"y", u"n", u"z"};
        aCase.stepLimit = 1 + below(300);
        aCase.runs = chance(20) ? 2 : 1;
        return aCase;
    }

private:
    // clang-format off
    const std::vector<std::u16string> Constants = {
        u"0", u"1", u"2", u"3", u"7", u"1000", u"2147483647", u"\"-1\"", u"\"-3\"", u"0.5",
        u"2.5", u"0.1", u"1.0", u"\"1e3\"", u"100000000000000000", u"\"-1e17\"", u"\"1e400\"",
        u"\"-2147483648\"", u"99999999999", u"\"abc\"", u"\" 7\"", u"\"\"", u"\"0x10\"",
        u"\"\uFF11\uFF12\"",
    };
    // clang-format on
    const std::vector<std::u16string> Starts = {u"0", u"1", u"\"-5\"", u"0.5", u"2147483640"};
    const std::vector<std::u16string> Steps = {u"add", u"add", u"minus", u"mul"};
    const std::vector<std::u16string> Small = {u"1", u"1", u"2", u"0.5", u"\"-1\"", u"0"};
    const std::vector<std::u16string> Bounds = {u"5", u"9", u"\"-4\"", u"4.5", u"0", u"\"abc\""};
    const std::vector<std::u16string> Labels = {u"top", u"top", u"top", u"mid",
                                                u"end", u"fwd", u"gone"};
    const std::vector<std::u16string> Variables = {u"x", u"y", u"n", u"i", u"z"};

    static std::u16string words(const std::vector<std::u16string>& pieces) {
        std::u16string text;
        for (const std::u16string& piece : pieces)
            text += (text.empty() ? u"" : u" ") + piece;
        return text;
    }
    std::u16string constant() { return pick(Constants); }
    std::u16string variable() { return pick(Variables); }
    std::u16string label() {
        std::u16string l = pick(Labels);
        return l == u"fwd" || l == u"mid" ? (chance(50) ? l : u"top") : l;
    }

    std::u16string line() {
        switch (below(10)) {
        case 0:
        case 1:
            return words({pick(Arithmetic), variable(), variable(), constant()});
        case 2:
            return words({pick(Arithmetic), variable(), constant(), variable()});
        case 3:
            return words({pick(Arithmetic), variable(), variable(), variable()});
        case 4:
            return words({u"if", variable(), pick(Operators), chance(50) ? constant() : variable(),
                          chance(95) ? u"goto" : u"jump", label()});
        case 5:
            return words({u"if", constant(), pick(Operators), variable(), u"goto", label()});
        case 6:
            return words({u"if", variable(), u"goto", label()});
        case 7:
            // A value that changes kind while the loop runs.
            return words({u"if", u"i", u"is", pick({u"2", u"3", u"4"}), u"goto", u"mid"}) + u"\n" +
                   words({u"set", variable(), constant()});
        case 8:
            return words({pick({u"tally", u"read"}), variable()});
        default:
            return words({u"set", variable(), chance(50) ? constant() : variable()});
        }
    }
};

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

TEST(Differential, GeneratedLoopsOfTheSpecialisedShapesRunAsTheReferenceRunsThem) {
    LoopGenerator generator(20261225);
    for (int i = 0; i < 6000; ++i) {
        Case aCase = generator.next();
        std::string report = reference::compare(aCase);
        ASSERT_TRUE(report.empty()) << "script " << i << ": " << report;
    }
}

// The step limit falls on every step of loops whose commands the run loop specialises, and
// of their general forms, within and after the loop's first passes.
TEST(Differential, StepLimitFallsOnEveryStepOfASpecialisedLoop) {
    const std::vector<std::u16string> loops = {
        u"set i 0\ntop:\nadd i i 1\nif i less_then 6 goto top\nwriteln i",
        u"set i 0\ntop:\nadd i 1 i\nif 6 greater_than i goto top\nwriteln i",
        u"set i 7\ntop:\nminus i i 1\nif i goto top\nwriteln i",
        u"set d 2\nset n 30\ntop:\nmul s d d\nif s greater_than n goto out\nmod r n d\n"
        u"add d d 1\nif r goto top\nout:\nwriteln d",
        u"set s 0\nset i 1\ntop:\ndiv t 1 i\nadd s s t\nadd i i 1\nif i less_equal 5 goto "
        u"top\nwriteln s",
        u"set x 1\ntop:\nmul x x 1.5\nif x less_then 20.25 goto top\nwriteln x",
        u"set i 0\ntop:\nadd i i 1\nif i is 3 goto mid\ngoto top\nmid:\nset i \"abc\"\n"
        u"add i i 1",
        u"spin:\ngoto spin",
        u"set i 0\ntop:\nadd i i 1\nif i less_then 4 goto gone\nwriteln i",
        u"set i 0\ntop:\nadd i i 3\nmod r i 4\nidiv q i 2\nif r is 1 goto top\n"
        u"if q less_then 20 goto top\nwriteln i",
        u"set x 1\ntop:\nadd x x 1\ndiv y x 2\nif y less_then 5 goto top\nwriteln y",
        u"set i 0\nset f 2.5\ntop:\nadd i i 1\nif i less_then f goto top\nwriteln i",
    };
    for (const std::u16string& loop : loops) {
        for (std::uint64_t limit = 1; limit <= 60; ++limit) {
            Case aCase;
            aCase.text = loop;
            aCase.names = {u"i", u"d", u"n", u"s", u"r", u"t", u"x", u"q", u"y", u"f"};
            aCase.stepLimit = limit;
            std::string report = reference::compare(aCase);
            EXPECT_TRUE(report.empty()) << report;
        }
    }
}

// A comparison right after arithmetic, for every operator in both orders and against a
// variable, on results that are less, equal (0 and -0 too), greater and unordered (NaN).
TEST(Differential, ComparisonsAfterArithmeticOnEveryOutcome) {
    const std::vector<std::u16string> results = {
        u"minus y x x",    // NaN, from infinity minus infinity
        u"add y x 1",      // infinity
        u"mul y z \"-1\"", // -0 from 0
        u"add y z 3",      // 3
        u"div y z 4",      // 0
        u"minus y z 1.5",  // -1.5
    };
    const std::vector<std::u16string> tests = {u"if y OP 3 goto yes", u"if 0 OP y goto yes",
                                               u"if y OP 2.5 goto yes", u"if y OP z goto yes",
                                               u"if x OP y goto yes"};
    for (const std::u16string& result : results)
        for (const std::u16string& test : tests)
            for (const std::u16string& op : Operators) {
                std::u16string line = test;
                line.replace(line.find(u"OP"), 2, op);
                Case aCase;
                aCase.text = u"set x \"1e400\"\nset z 0\n" + result + u"\n" + line +
                             u"\nwriteln \"no\"\nexit\nyes:\nwriteln \"yes\"";
                aCase.names = {u"x", u"y", u"z"};
                for (std::uint64_t limit : {1000, 3, 4}) {
                    aCase.stepLimit = limit;
                    std::string report = reference::compare(aCase);
                    EXPECT_TRUE(report.empty()) << report;
                }
            }
}

// Each pair of commands that a run without a step limit takes as one step (a command with an
// integer result and the test of that result after it), on values that give every outcome and
// on those for which the pair hands over to its commands: operands that are not integers, a
// divisor of 0, the other operand of the test a number or a text, results that wrap. The test
// is run both as the pair's second command and on its own, by a jump to it.
TEST(Differential, PairsOfACommandAndItsTestOnEveryOutcome) {
    const std::vector<std::u16string> firsts = {u"add x x 1", u"minus x x 1",
                                                u"mul x x y", u"mod x x y",
                                                u"mod x x 4", u"add x y 2147483647"};
    std::vector<std::u16string> seconds = {u"if x goto yes"};
    for (const std::u16string& op : Operators)
        for (const char16_t* other : {u"3", u"y"})
            seconds.push_back(u"if x " + op + u" " + other + u" goto yes");
    const std::vector<std::pair<std::u16string, std::u16string>> values = {
        {u"2", u"3"},
        {u"\"-7\"", u"2"},
        {u"4", u"0"},
        {u"2147483647", u"1"},
        {u"\"-2147483648\"", u"\"-1\""},
        {u"2.5", u"3"},
        {u"\"abc\"", u"1"},
        {u"3", u"\"x\""},
        {u"5", u"1.5"},
        {u"3", u"100000000000000000"},
    };
    for (const std::u16string& first : firsts)
        for (const std::u16string& second : seconds)
            for (const auto& [x, y] : values) {
                Case aCase;
                const std::u16string again =
                    u"add n n 1\nif n is 1 goto test\nif n is 2 goto top\nexit\n";
                aCase.text = u"set x " + x + u"\nset y " + y + u"\nset n 0\ntop:\n" + first +
                             u"\ntest:\n" + second + u"\nwriteln \"no \" x\n" + again +
                             u"yes:\nwriteln \"yes \" x\n" + again;
                aCase.names = {u"x", u"y", u"n"};
                std::string report = reference::compare(aCase);
                EXPECT_TRUE(report.empty()) << report;
            }
}

// Chains of arithmetic, where a command reads the result of the one before: each shape of the
// second command (either operand the first's result; beside a variable, a constant number or
// a constant integer; writing another variable or the same), after each shape of the first, on
// results of every kind (a double, an integer, a saturating integer, infinity, a text that fails, a
// divisor of 0) and a second operand of every kind. Each second also runs after a jump to it, where
// nothing is carried.
TEST(Differential, ChainsOfArithmeticOnEveryOutcome) {
    const std::vector<std::u16string> firsts = {u"div x a b", u"add x a 0.5", u"mul x b a",
                                                u"minus x a 3", u"div x 1 a"};
    // The second writes another variable, or the first's result again (where a fused step
    // leaves out the first's write).
    std::vector<std::u16string> seconds;
    for (const char16_t* op : {u"add", u"minus", u"mul", u"div"})
        for (const char16_t* target : {u" y ", u" x "})
            for (const char16_t* operands :
                 {u"x z", u"z x", u"x 0.25", u"0.25 x", u"x 3", u"3 x", u"x x"})
                seconds.push_back(op + (target + std::u16string(operands)));
    struct Values {
        const char16_t *a, *b, *z;
    };
    const std::vector<Values> values = {
        {u"7", u"2", u"1.5"},
        {u"1.5", u"2", u"4"},
        {u"6", u"3", u"0"},
        {u"0", u"2", u"2.5"},
        {u"\"abc\"", u"1", u"2"},
        {u"4", u"0", u"2"},
        {u"\"1e17\"", u"3", u"0.5"},
        {u"\"1e17\"", u"1", u"4"},
        {u"\"1e308\"", u"\"1e-308\"", u"2"},
        {u"2.5", u"4", u"\"x\""},
        {u"\"0.0\"", u"2.5", u"2"},
        {u"1.5", u"0.0", u"2"},
    };
    for (const std::u16string& first : firsts)
        for (const std::u16string& second : seconds)
            for (const Values& v : values) {
                Case aCase;
                // b and z as arithmetic leaves an integer: without its double. The second
                // pass jumps to the second copy of the second command, after a set of x.
                const std::u16string z = v.z[0] == u'"' ? u"set z " : u"add z 0 ";
                aCase.text = std::u16string(u"set a ") + v.a + u"\nadd b " + v.b + u" 0\n" + z +
                             v.z + u"\nset y 0\nset n 0\ntop:\n" + first + u"\n" + second +
                             u"\nwriteln x \" \" y\n" + first + u"\nagain:\n" + second +
                             u"\nwriteln y\nadd n n 1\nif n is 1 goto top\nset x 2.5\n"
                             u"if n is 2 goto again\n";
                aCase.names = {u"a", u"b", u"x", u"y", u"z", u"n"};
                std::string report = reference::compare(aCase);
                EXPECT_TRUE(report.empty()) << report;
            }
}

// What may come between the command that writes a double and one that reads it: commands
// that write the same variable without its double passing through arithmetic (a set of a
// constant or of a variable read as a text, a pair whose first runs alone, idiv and mod, a
// plug-in's command, whatever it writes), and tests
// and jumps that write nothing, one way or two ways to the reader.
TEST(Differential, WhatComesBetweenAChainsCommands) {
    const std::vector<std::u16string> between = {
        u"set x 2.5",
        u"set x 7",
        u"set x b",
        u"set x \"1e17\"",
        u"add x x 1\nif x less_then 1000 goto on\non:",
        u"mul x x b\nif x goto on\non:",
        u"idiv x b 2",
        u"mod x b 5",
        u"tally x",
        u"read x",
        u"tally c",
        u"write x",
        u"set x c\nif x is 4 goto on\non:",
        u"if x greater_than 3 goto on\nset x 4.5\non:",
        u"if x greater_than 3 goto on\nadd x b 0.5\non:",
        u"goto on\nset x 1\non:",
        u"set b x\nadd b b 1",
    };
    for (const std::u16string& middle : between)
        for (const char16_t* a : {u"2.5", u"3", u"\"4.5\""}) {
            Case aCase;
            aCase.text = std::u16string(u"set a ") + a +
                         u"\nset b 6\nset n 0\nread c\ntop:\nadd x a 0.5\n" + middle +
                         u"\nadd y x 0.25\nmul y y x\nwriteln x \" \" y\nadd n n 1\n"
                         u"if n less_then 3 goto top\n";
            aCase.input = u"4 2.5 abc";
            aCase.names = {u"a", u"b", u"c", u"x", u"y", u"n"};
            std::string report = reference::compare(aCase);
            EXPECT_TRUE(report.empty()) << report;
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
