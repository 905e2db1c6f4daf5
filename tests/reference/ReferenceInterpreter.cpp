// The reference interpreter: each command's checks in the language's order, on text values.

#include "ReferenceInterpreter.h"

#include <string_view>
#include <vector>

#include "script/Messages.h"
#include "script/Values.h"

namespace reference {
namespace {

using script::Command;
using script::Error;
using script::LexerToken;
using script::LexerTokenType;
using script::Plugin;
namespace messages = script::messages;

std::u16string joined(std::u16string_view a, std::u16string_view b, std::u16string_view c = {}) {
    std::u16string text(a);
    text.append(b).append(c);
    return text;
}

bool isIdentifier(const LexerToken& token) {
    return token.type == LexerTokenType::Identifier;
}

// The low 32 bits of `exact`, read as a two's-complement signed integer.
std::int32_t lowBits(std::int64_t exact) {
    // Masking keeps the value modulo 2^32 and the subtraction moves the upper half below zero:
    // 2147483648 becomes -2147483648, 4294967295 becomes -1 and 4294967296 becomes 0.
    const std::int64_t bits = exact & 0xFFFFFFFF;
    return static_cast<std::int32_t>(bits >= 0x80000000 ? bits - 0x100000000 : bits);
}

// One object serves one run. It holds references to the script's tables and to the caller's
// variables, so both must outlive it, and assignments made before a failing command stay in place.
class TextRun {
public:
    TextRun(const script::Script& compiled, Variables& variables)
        : commands(compiled.getCommands()), labels(compiled.getLabels()),
          plugins(compiled.getPlugins()), variables(variables) {}

    // Runs commands until pc reaches the command count or a handler returns false. Handlers report
    // through result, whose message also serves as the plug-ins' buffer, so text a plug-in leaves
    // there without failing is returned unless something later overwrites it.
    Error execute(std::uint64_t stepLimit, std::vector<std::uint32_t>* completed) {
        std::uint32_t pc = 0;
        std::uint64_t steps = 0;
        while (pc < commands.size()) {
            command = &commands[pc];
            // Set before the command runs, so that only a jump or exit has to change it.
            next = pc + 1;
            // The limit is tested before a command starts. With a limit of 3, a fourth command
            // fails at its own position, while a script that ends after exactly three commands has
            // already left the loop without an error.
            if (stepLimit != 0 && steps == stepLimit) {
                fail(messages::StepLimitReached);
                return result;
            }
            ++steps;
            if (!executeCommand()) return result;
            // A failing command returns before this point and is not recorded; a command inside a
            // loop is recorded once per pass.
            if (completed) completed->push_back(pc);
            pc = next;
        }
        return result;
    }

private:
    const std::vector<Command>& commands;
    const std::map<std::u16string, std::uint32_t>& labels;
    const std::vector<Plugin*>& plugins;
    Variables& variables;

    Error result;
    const Command* command = nullptr;
    std::uint32_t next = 0;

    const std::vector<LexerToken>& args() const { return command->arguments; }

    // Returns false so that a handler can record the error and stop in one statement. The position
    // is that of the current command, not of the offending argument.
    bool fail(std::u16string_view message) {
        result.errorPosition = command->position;
        result.message = std::u16string(message);
        return false;
    }

    // The operand rule.
    bool operand(const LexerToken& token, std::u16string& value) {
        if (!isIdentifier(token)) {
            value = token.text;
            return true;
        }
        // Uses find because indexing the map would create the missing variable and hide the error.
        auto found = variables.find(token.text);
        if (found == variables.end())
            return fail(joined(messages::VariablePrefix, token.text, messages::NotExist));
        value = found->second;
        return true;
    }

    bool jumpTo(const std::u16string& label) {
        auto found = labels.find(label);
        if (found == labels.end())
            return fail(joined(messages::LabelPrefix, label, messages::NotExist));
        // Only next changes here; a target at or beyond the command count simply ends the run.
        next = found->second;
        return true;
    }

    // Names are matched exactly, case included, so Set is offered to the plug-ins while set never
    // reaches them.
    bool executeCommand() {
        const std::u16string& name = command->name;
        if (name == u"exit") return runExit();
        if (name == u"goto") return runGoto();
        if (name == u"set") return runSet();
        if (name == u"add" || name == u"minus" || name == u"mul" || name == u"div")
            return runArithmetic(name);
        if (name == u"idiv" || name == u"mod") return runIntegerDivision(name);
        if (name == u"if") return runIf();
        return runPlugins();
    }

    bool runExit() {
        if (!args().empty()) return fail(messages::ExitArguments);
        // An index past the last command ends the loop normally, so exit counts as completed.
        next = static_cast<std::uint32_t>(commands.size());
        return true;
    }

    bool runGoto() {
        if (args().size() != 1 || !isIdentifier(args()[0])) return fail(messages::GotoArguments);
        return jumpTo(args()[0].text);
    }

    bool runSet() {
        if (args().size() != 2 || !isIdentifier(args()[0])) return fail(messages::SetArguments);
        std::u16string Value;
        // The operand is read before the target is touched, so setting an undefined x from itself
        // fails and does not create x.
        if (!operand(args()[1], Value)) return false;
        variables[args()[0].text] = Value;
        return true;
    }

    bool runArithmetic(const std::u16string& name) {
        if (args().size() != 3 || !isIdentifier(args()[0]))
            return fail(messages::ArithmeticArguments);
        std::u16string Param1, Param2;
        // Both operands must exist before either is checked as a number, and the first is looked
        // up first. This order decides which message a command with several errors gives.
        if (!operand(args()[1], Param1) || !operand(args()[2], Param2)) return false;
        if (!script::isNumber(Param1)) return fail(joined(Param1, messages::NotANumber));
        if (!script::isNumber(Param2)) return fail(joined(Param2, messages::NotANumber));
        std::u16string Value;
        // Division works on doubles even for two integers, so 7 by 2 gives 3.5; idiv is the
        // truncating form.
        if (name == u"div") {
            if (script::toNumber(Param2) == 0) return fail(messages::ZeroDivisor);
            Value = script::numberToText(script::toNumber(Param1) / script::toNumber(Param2));
        } else if (script::isInteger(Param1) && script::isInteger(Param2)) {
            const std::int64_t a = script::toInteger(Param1), b = script::toInteger(Param2);
            // Computed in 64 bits to avoid signed overflow, then wrapped: 2147483647 plus 1 gives
            // -2147483648, and 65536 times 65536 gives 0.
            const std::int64_t exact = name == u"add" ? a + b : name == u"minus" ? a - b : a * b;
            Value = script::integerToText(lowBits(exact));
        } else {
            const double x = script::toNumber(Param1), y = script::toNumber(Param2);
            Value = script::numberToText(name == u"add" ? x + y : name == u"minus" ? x - y : x * y);
        }
        variables[args()[0].text] = Value;
        return true;
    }

    bool runIntegerDivision(const std::u16string& name) {
        if (args().size() != 3 || !isIdentifier(args()[0]))
            return fail(messages::ArithmeticArguments);
        std::u16string Param1, Param2;
        if (!operand(args()[1], Param1) || !operand(args()[2], Param2)) return false;
        if (!script::isInteger(Param1)) return fail(joined(Param1, messages::NotAnInteger));
        if (!script::isInteger(Param2)) return fail(joined(Param2, messages::NotAnInteger));
        if (script::toInteger(Param2) == 0) return fail(messages::ZeroDivisor);
        // In 64 bits every quotient fits; it is then reduced to 32 bits like any result.
        const std::int64_t a = script::toInteger(Param1), b = script::toInteger(Param2);
        // Truncates toward zero, so the remainder takes the dividend's sign: -7 by 2 gives
        // quotient -3 and remainder -1. For -2147483648 by -1 the quotient 2147483648 wraps to
        // -2147483648 and the remainder is 0.
        const std::int64_t quotient = a / b;
        const std::int64_t exact = name == u"idiv" ? quotient : a - quotient * b;
        variables[args()[0].text] = script::integerToText(lowBits(exact));
        return true;
    }

    // The caller must have checked the argument count, since keyword + 1 is indexed too. A quoted
    // "goto" is not an Identifier and does not match.
    bool isJump(std::size_t keyword) const {
        return isIdentifier(args()[keyword]) && isIdentifier(args()[keyword + 1]) &&
               args()[keyword].text == u"goto";
    }

    bool runIf() {
        std::u16string Goto;
        bool condition = false;
        if (args().size() == 3) {
            std::u16string Param1;
            if (!operand(args()[0], Param1)) return false;
            if (!script::isInteger(Param1)) return fail(joined(Param1, messages::NotAnInteger));
            // In the three-argument form the jump's shape is checked even when the condition is
            // zero.
            if (!isJump(1)) return fail(messages::IfFormat);
            Goto = args()[2].text;
            condition = script::toInteger(Param1) != 0;
        } else if (args().size() == 5) {
            std::u16string Param1, Param2;
            if (!operand(args()[0], Param1) || !operand(args()[2], Param2)) return false;
            if (!script::isNumber(Param1)) return fail(joined(Param1, messages::NotAnInteger));
            if (!script::isNumber(Param2)) return fail(joined(Param2, messages::NotAnInteger));
            if (!isIdentifier(args()[1])) return fail(messages::IfOperators);
            const std::u16string& opcode = args()[1].text;
            // Comparison is by parsed number, not by text, so 1 and 1.0 are equal.
            const double x = script::toNumber(Param1), y = script::toNumber(Param2);
            if (opcode == u"is")
                condition = x == y;
            else if (opcode == u"is_not")
                condition = x != y;
            else if (opcode == u"greater_than")
                condition = x > y;
            else if (opcode == u"less_then")
                condition = x < y;
            else if (opcode == u"greater_equal")
                condition = x >= y;
            else if (opcode == u"less_equal")
                condition = x <= y;
            else
                return fail(messages::IfOperators);
            if (condition) {
                // In the five-argument form the jump is examined only once the condition holds, so
                // a malformed one goes unreported while the comparison is false.
                if (!isJump(3)) return fail(messages::IfFormat);
                Goto = args()[4].text;
            }
        } else {
            return fail(messages::IfFormat);
        }
        // The label is not looked up when the condition is false, so a missing label matters only
        // when the jump is taken.
        if (!condition) return true;
        return jumpTo(Goto);
    }

    // A plug-in works on an Environment; it gets a copy of the variables and gives back what it
    // set among the names it can be expected to touch.
    script::PluginResult offer(Plugin& plugin) {
        script::Environment mirror;
        for (const auto& [name, value] : variables)
            mirror.set(name, value);
        // The plug-in writes straight into the run's result. The copying below happens whatever
        // code it returns, so changes made by a failing plug-in are kept too.
        const script::PluginResult code = plugin.execute(*command, mirror, result.message);
        for (auto& [name, value] : variables)
            value = mirror.get(name);
        // Picks up variables the plug-in created, such as a new name given to read. The contains
        // test keeps names that were merely mentioned from becoming variables.
        for (const LexerToken& Token : args())
            if (isIdentifier(Token) && mirror.contains(Token.text))
                variables[Token.text] = mirror.get(Token.text);
        return code;
    }

    // Plug-ins are offered the command in order, and one that handles it does not stop the rest,
    // so a later one can still fail it. Code 1 ends the loop at once; codes other than 0 and 1
    // count as not handled.
    bool runPlugins() {
        bool handled = false;
        for (Plugin* plugin : plugins) {
            const auto code = static_cast<std::int32_t>(offer(*plugin));
            if (code == 0) {
                handled = true;
            } else if (code == 1) {
                // Sets only the position, because fail would replace the message the plug-in left.
                result.errorPosition = command->position;
                return false;
            }
        }
        if (!handled)
            return fail(joined(messages::CommandPrefix, command->name, messages::NotRecognised));
        return true;
    }
};

} // namespace

// Each call starts from the first command with a fresh result, so repeated runs share only the
// variables; completed is appended to, not cleared.
Error run(const script::Script& compiled, Variables& variables, std::uint64_t stepLimit,
          std::vector<std::uint32_t>* completed) {
    return TextRun(compiled, variables).execute(stepLimit, completed);
}

} // namespace reference
