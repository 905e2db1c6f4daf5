// ScriptGenerator: random scripts that mix every built-in command with every argument count and
// operand kind, console and probe plug-in commands (Differential.h), labels present and missing,
// compile errors now and then, input words and variables set before the run. The differential
// tests run them through the engine, the reference interpreter and the checker.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Differential.h"

namespace reference {
namespace generated {

// Variables the scripts use; a few names are also labels, keywords or operators.
const std::vector<std::u16string> Names = {u"a", u"b", u"i", u"n", u"x", u"total", u"goto", u"is"};
// Names no script sets unless read or tally creates them.
const std::vector<std::u16string> RareNames = {u"y", u"nope"};
const std::vector<std::u16string> Labels = {u"top", u"loop", u"end", u"a"};

// Operands that are numbers: Integer tokens, Real tokens, then string tokens with signs, white
// space, exponent forms and the limits of both parses.
// clang-format off
const std::vector<std::u16string> Numbers = {
    u"0", u"1", u"2", u"3", u"7", u"10", u"007", u"65536", u"2147483647", u"2147483648",
    u"99999999999", u"100000000000000000", u"0.0", u"1.5", u"2.50", u"0.1", u"0.2", u"3.25",
    u"1.0", u"100000000000000000.0", u"\"-3\"", u"\"+5\"", u"\"\"", u"\" 7\"", u"\"\t9\"",
    u"\"1e3\"", u"\"1d3\"", u"\"1E-2\"", u"\"-1e400\"", u"\"1e400\"", u"\"1e-400\"",
    u"\"1e17\"", u"\"-1e17\"", u"\"1e18\"", u"\".5\"", u"\"5.\"", u"\"-0\"", u"\"-0.0\"",
    u"\"-2147483648\"", u"\"-2147483649\"", u"\"-99999999999\"", u"\"\u3000 5\"",
    u"\"\u00A06\"", u"\"123456789012345678\"", u"\"0.30000000000000004\"",
    u"\"4.9406564584124654e-324\"", u"\"1.7976931348623157e308\"", u"\"-1\"",
};
// clang-format on
// Operands that are no numbers (or only integers for one parse), and words.
const std::vector<std::u16string> Others = {
    u"\"7 \"",   u"\"1e\"", u"\"0x10\"", u"\"1.#INF\"",       u"\"-1.#IND\"",      u"\"abc\"",
    u"\"goto\"", u"\"is\"", u"\"a b\"",  u"\"\uFF11\uFF12\"", u"\"\u4E2D\u6587\"",
};

const std::vector<std::u16string> Operators = {
    u"is", u"is_not", u"greater_than", u"less_then", u"greater_equal", u"less_equal",
};
const std::vector<std::u16string> WrongOperators = {
    u"less_than", u"IS", u"\"is\"", u"7", u"equal", u"goto",
};
const std::vector<std::u16string> Arithmetic = {u"add", u"minus", u"mul", u"div", u"idiv", u"mod"};
const std::vector<std::u16string> Miscased = {u"Set", u"ADD", u"Goto", u"WRITE", u"If", u"foo"};
const std::vector<std::u16string> Broken = {
    u"x -5", u"set x 1.", u"set x \"open", u"\u4E2D", u"set x : 1", u"5 x", u"\"s\" x", u"a:b:",
};
const std::vector<std::u16string> Words = {
    u"3", u"-7", u"1.5", u"1e3", u"abc", u"007", u"\u4E2D", u"99999999999", u"-0", u"2.",
};
const std::vector<std::u16string> Gaps = {u" ", u"  ", u"\t", u"\n", u"\r\n", u" \n "};
const std::vector<std::u16string> LineEnds = {u"\n", u"\n", u"\n", u"\r\n", u"\r", u"\n\n  "};

} // namespace generated

using namespace generated;

// The random choices of the generators: a number below n, a chance in percent, one of a list;
// and a constant's text without its quotes, as a variable set before the run holds it.
class RandomPicks {
protected:
    explicit RandomPicks(std::uint32_t seed) : rng(seed) {}

    std::mt19937 rng;

    int below(int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    const std::u16string& pick(const std::vector<std::u16string>& from) {
        return from[static_cast<std::size_t>(below(static_cast<int>(from.size())))];
    }
    static std::u16string unquoted(const std::u16string& token) {
        if (token.empty() || token.front() != u'"') return token;
        return token.substr(1, token.size() - 2);
    }
};

class ScriptGenerator : RandomPicks {
public:
    explicit ScriptGenerator(std::uint32_t seed) : RandomPicks(seed) {}

    Case next() {
        Case aCase;
        defined.clear();
        chosen.clear();
        for (const std::u16string& l : Labels)
            if (chance(75)) chosen.push_back(l);
        if (chosen.empty()) chosen.push_back(Labels.front());
        std::vector<std::u16string> lines;
        for (int i = 1 + below(24); i > 0; --i)
            lines.push_back(line());
        for (const std::u16string& l : chosen) {
            if (std::find(defined.begin(), defined.end(), l) != defined.end()) continue;
            lines.insert(lines.begin() + below(static_cast<int>(lines.size()) + 1), l + u":");
            defined.push_back(l);
        }
        for (const std::u16string& l : lines) {
            if (chance(6)) aCase.text += pick({u"  ", u"\t", u" \t"});
            aCase.text += l;
            aCase.text += pick(LineEnds);
        }
        if (chance(30)) aCase.text += chance(50) ? std::u16string(u"exit") : labelLine();
        for (int i = below(12); i > 0; --i) {
            aCase.input += pick(Words);
            aCase.input += pick(Gaps);
        }
        if (chance(50) && !aCase.input.empty()) aCase.input.pop_back();
        for (const std::u16string& name : Names)
            if (chance(93)) aCase.initial[name] = unquoted(constant());
        aCase.names = Names;
        aCase.names.insert(aCase.names.end(), RareNames.begin(), RareNames.end());
        aCase.stepLimit = 1 + below(400);
        aCase.runs = chance(20) ? 2 : 1;
        return aCase;
    }

private:
    std::vector<std::u16string> chosen;  // the labels the script is meant to define
    std::vector<std::u16string> defined; // the labels of the script so far

    std::u16string name() { return chance(98) ? pick(Names) : pick(RareNames); }
    std::u16string label() {
        if (chance(90)) return pick(chosen);
        return chance(50) ? pick(Labels) : u"gone";
    }
    std::u16string constant() { return chance(92) ? pick(Numbers) : pick(Others); }
    // An operand: a variable (mostly one that the scripts set) or a constant token.
    std::u16string value() { return chance(50) ? name() : constant(); }
    // Mostly an Identifier; sometimes a token of another type where a name belongs.
    std::u16string target() { return chance(98) ? name() : pick({u"5", u"\"x\"", u"1.5"}); }

    // A label line; a label defined twice (a compile error) only now and then.
    std::u16string labelLine() {
        std::u16string fresh;
        for (const std::u16string& l : chosen)
            if (std::find(defined.begin(), defined.end(), l) == defined.end()) fresh = l;
        if (chance(3)) fresh = pick(Labels);
        if (fresh.empty()) return u"exit";
        defined.push_back(fresh);
        return fresh + pick({u":", u":", u" :", u": set x 1", u":goto top"});
    }

    // Joins the pieces with single blanks.
    static std::u16string words(const std::vector<std::u16string>& pieces) {
        std::u16string text;
        for (const std::u16string& piece : pieces) {
            if (!text.empty()) text += u' ';
            text += piece;
        }
        return text;
    }

    // Drops or adds an argument now and then, so that wrong counts come up for every command.
    std::vector<std::u16string> miscount(std::vector<std::u16string> pieces) {
        if (chance(2) && pieces.size() > 1) pieces.pop_back();
        if (chance(2)) pieces.push_back(value());
        return pieces;
    }

    std::u16string keyword() {
        if (chance(97)) return u"goto";
        return pick({u"Goto", u"\"goto\"", u"jump", u"7"});
    }
    std::u16string labelToken() { return chance(98) ? label() : pick({u"\"top\"", u"3"}); }

    std::u16string line() {
        switch (below(30)) {
        case 0:
        case 1:
            return labelLine();
        case 2:
        case 3:
        case 4:
            return words(miscount({u"set", target(), value()}));
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
            return words(miscount({pick(Arithmetic), target(), value(), value()}));
        case 10:
        case 11:
            return words(miscount({u"if", value(), keyword(), labelToken()}));
        case 12:
        case 13:
        case 14:
            return words(
                miscount({u"if", value(), chance(90) ? pick(Operators) : pick(WrongOperators),
                          value(), keyword(), labelToken()}));
        case 15:
            return words(miscount({u"goto", labelToken()}));
        case 16:
            return chance(95) ? u"exit" : words({u"exit", value()});
        case 17:
        case 18: {
            std::vector<std::u16string> pieces = {pick({u"write", u"writeln"})};
            for (int i = chance(10) ? 0 : 1 + below(3); i > 0; --i)
                pieces.push_back(value());
            return words(pieces);
        }
        case 19: {
            std::vector<std::u16string> pieces = {u"read"};
            for (int i = below(3); i > 0; --i)
                pieces.push_back(chance(97) ? name() : constant());
            return words(pieces);
        }
        case 20:
            return words({pick({u"note", u"note", u"fail", u"odd", u"tally", u"tally"}), value()});
        case 21:
            if (chance(10)) return pick(Broken);
            return words({pick(Miscased), name(), value()});
        case 22:
        case 23:
            return words({u"set", name(), value()});
        case 24:
        case 25:
            return words({u"if", value(), pick(Operators), value(), u"goto", label()});
        default:
            // The commonest shape again, so that a run goes on for a while.
            return words({pick(Arithmetic), name(), value(), value()});
        }
    }
};

} // namespace reference
