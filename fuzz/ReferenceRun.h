// ReferenceRun: a plain interpreter of compiled commands, written straight from the language's
// rules without what the engine prepares at compile time: names are compared at every step,
// operands are read through Environment's public calls and parsed anew each time, labels are
// looked up by name. fuzz_run holds the engine's runs against it.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "script/Command.h"
#include "script/Environment.h"
#include "script/Messages.h"
#include "script/Plugin.h"
#include "script/Values.h"

// Steps through the command list with an index, carrying out one command at a time until the index
// leaves the list or a command fails. The loop in run sets command and next, then execute picks
// the handler by name; handlers read operands, write results to the environment and change next to
// jump. They return true to go on and false to stop, and by then the failure is already recorded
// in result, which run returns. The commands, labels, plug-ins and environment are held by
// reference, so they must outlive the object. Nothing resets result, so each run needs a new
// object.
class ReferenceRun {
public:
    ReferenceRun(const std::vector<script::Command>& commands,
                 const std::map<std::u16string, std::uint32_t>& labels,
                 const std::vector<script::Plugin*>& plugins, script::Environment& environment,
                 std::uint64_t stepLimit)
        : commands(commands), labels(labels), plugins(plugins), environment(environment),
          stepLimit(stepLimit) {}

    script::Error run() {
        std::uint64_t steps = 0;
        std::uint32_t pc = 0;
        // An index equal to the size is the normal end, reached by running off the last command,
        // by exit, or by a jump to a label behind the last command.
        while (pc < commands.size()) {
            // Set before the limit check, because fail takes the error position from it.
            command = &commands[pc];
            next = pc + 1;
            // Tested before the command runs and only while one is left: with a limit of 3, a
            // script of three steps ends normally, and a fourth step fails at its own command
            // without having any effect. Zero means no limit.
            if (stepLimit != 0 && steps == stepLimit) {
                fail(script::messages::StepLimitReached);
                break;
            }
            ++steps;
            if (!execute()) break;
            pc = next;
        }
        return result;
    }

private:
    using Args = std::vector<script::LexerToken>;

    const std::vector<script::Command>& commands;
    const std::map<std::u16string, std::uint32_t>& labels;
    const std::vector<script::Plugin*>& plugins;
    script::Environment& environment;
    const std::uint64_t stepLimit;
    // Stays in its initial state until something fails, apart from the message, which plug-ins are
    // also handed to write into.
    script::Error result;
    const script::Command* command = nullptr;
    // Index of the command to run after this one. It is preset to the following command, so only
    // jump and exit need to touch it.
    std::uint32_t next = 0;

    // Joins up to three pieces into the message and returns false, so a handler can report and
    // stop in one return statement.
    bool fail(std::u16string_view a, std::u16string_view b = {}, std::u16string_view c = {}) {
        result.errorPosition = command->position;
        result.message.assign(a).append(b).append(c);
        return false;
    }

    static bool isIdentifier(const script::LexerToken& Token) {
        return Token.type == script::LexerTokenType::Identifier;
    }

    // Only an identifier is looked up as a variable; any other token stands for its own text. The
    // contains check comes first so that a missing variable is an error and is never read.
    bool operand(const script::LexerToken& Token, std::u16string& Value) {
        if (!isIdentifier(Token)) {
            Value = Token.text;
            return true;
        }
        if (!environment.contains(Token.text))
            return fail(script::messages::VariablePrefix, Token.text, script::messages::NotExist);
        Value = environment.get(Token.text);
        return true;
    }

    // Moves only next, so the current command still completes and the loop makes the jump. An
    // unknown label fails only when a jump to it is actually taken.
    bool jump(const std::u16string& label) {
        auto found = labels.find(label);
        if (found == labels.end())
            return fail(script::messages::LabelPrefix, label, script::messages::NotExist);
        next = found->second;
        return true;
    }

    // Built-in names are compared first, so a plug-in is never offered a command with one of these
    // names.
    bool execute() {
        const std::u16string& name = command->name;
        const Args& args = command->arguments;
        if (name == u"exit") {
            if (!args.empty()) return fail(script::messages::ExitArguments);
            next = static_cast<std::uint32_t>(commands.size());
            return true;
        }
        if (name == u"goto") {
            if (args.size() != 1 || !isIdentifier(args[0]))
                return fail(script::messages::GotoArguments);
            return jump(args[0].text);
        }
        if (name == u"set") {
            if (args.size() != 2 || !isIdentifier(args[0]))
                return fail(script::messages::SetArguments);
            std::u16string Value;
            if (!operand(args[1], Value)) return false;
            environment.set(args[0].text, Value);
            return true;
        }
        if (name == u"add" || name == u"minus" || name == u"mul" || name == u"div")
            return arithmetic(name, args);
        if (name == u"idiv" || name == u"mod") return integerDivision(name, args);
        if (name == u"if") return conditional(args);
        return offerToPlugins();
    }

    bool arithmetic(const std::u16string& name, const Args& args) {
        if (args.size() != 3 || !isIdentifier(args[0]))
            return fail(script::messages::ArithmeticArguments);
        std::u16string Param1, Param2;
        // Both operands are fetched before either is checked as a number, so a missing second
        // variable is reported ahead of a first value that is not numeric.
        if (!operand(args[1], Param1) || !operand(args[2], Param2)) return false;
        if (!script::isNumber(Param1)) return fail(Param1, script::messages::NotANumber);
        if (!script::isNumber(Param2)) return fail(Param2, script::messages::NotANumber);
        std::u16string Result;
        // Division uses floating point even for two integers: 6 by 4 is computed as 1.5.
        if (name == u"div") {
            const double y = script::toNumber(Param2);
            if (y == 0) return fail(script::messages::ZeroDivisor);
            Result = script::numberToText(script::toNumber(Param1) / y);
        } else if (script::isInteger(Param1) && script::isInteger(Param2)) {
            // Unsigned arithmetic wraps modulo 2^32, where signed overflow would be undefined. For
            // example, 2147483647 plus 1 gives the bits 0x80000000, which are copied below into a
            // signed value and read as -2147483648.
            const auto a = static_cast<std::uint32_t>(script::toInteger(Param1));
            const auto b = static_cast<std::uint32_t>(script::toInteger(Param2));
            const std::uint32_t r = name == u"add" ? a + b : name == u"minus" ? a - b : a * b;
            std::int32_t wrapped;
            std::memcpy(&wrapped, &r, sizeof wrapped);
            Result = script::integerToText(wrapped);
        } else {
            const double x = script::toNumber(Param1), y = script::toNumber(Param2);
            Result = script::numberToText(name == u"add"     ? x + y
                                          : name == u"minus" ? x - y
                                                             : x * y);
        }
        environment.set(args[0].text, Result);
        return true;
    }

    bool integerDivision(const std::u16string& name, const Args& args) {
        if (args.size() != 3 || !isIdentifier(args[0]))
            return fail(script::messages::ArithmeticArguments);
        std::u16string Param1, Param2;
        if (!operand(args[1], Param1) || !operand(args[2], Param2)) return false;
        if (!script::isInteger(Param1)) return fail(Param1, script::messages::NotAnInteger);
        if (!script::isInteger(Param2)) return fail(Param2, script::messages::NotAnInteger);
        // 64 bits hold every quotient of two 32-bit values; in 32 bits, -2147483648 by -1 would
        // overflow, which is undefined for the remainder too. Division truncates toward zero, so
        // -7 by 2 gives quotient -3 and remainder -1.
        const std::int64_t a = script::toInteger(Param1), b = script::toInteger(Param2);
        if (b == 0) return fail(script::messages::ZeroDivisor);
        // The engine's choice for the one quotient that does not fit: it wraps, remainder 0.
        std::int64_t r = name == u"idiv" ? a / b : a % b;
        if (r == 2147483648) r = INT32_MIN;
        environment.set(args[0].text, script::integerToText(static_cast<std::int32_t>(r)));
        return true;
    }

    bool conditional(const Args& args) {
        std::u16string Param1, Param2;
        // The short form, value goto label, jumps when the integer is not zero. Its wording is
        // checked even when the value is zero and no jump follows.
        if (args.size() == 3) {
            if (!operand(args[0], Param1)) return false;
            if (!script::isInteger(Param1)) return fail(Param1, script::messages::NotAnInteger);
            if (!isIdentifier(args[1]) || !isIdentifier(args[2]) || args[1].text != u"goto")
                return fail(script::messages::IfFormat);
            return script::toInteger(Param1) != 0 ? jump(args[2].text) : true;
        }
        if (args.size() != 5) return fail(script::messages::IfFormat);
        if (!operand(args[0], Param1) || !operand(args[2], Param2)) return false;
        if (!script::isNumber(Param1)) return fail(Param1, script::messages::NotAnInteger);
        if (!script::isNumber(Param2)) return fail(Param2, script::messages::NotAnInteger);
        if (!isIdentifier(args[1])) return fail(script::messages::IfOperators);
        const double x = script::toNumber(Param1), y = script::toNumber(Param2);
        const std::u16string& op = args[1].text;
        bool condition;
        if (op == u"is")
            condition = x == y;
        else if (op == u"is_not")
            condition = x != y;
        else if (op == u"greater_than")
            condition = x > y;
        else if (op == u"less_then")
            condition = x < y;
        else if (op == u"greater_equal")
            condition = x >= y;
        else if (op == u"less_equal")
            condition = x <= y;
        else
            return fail(script::messages::IfOperators);
        // In the long form a false condition returns before the goto and label are looked at, so
        // their form matters only when the jump is taken.
        if (!condition) return true;
        if (!isIdentifier(args[3]) || !isIdentifier(args[4]) || args[3].text != u"goto")
            return fail(script::messages::IfFormat);
        return jump(args[4].text);
    }

    // Offers the command to every plug-in in list order, even after one has handled it, so several
    // may act on the same command. A failure stops at once: later plug-ins do not see the command,
    // and the failing one's message is kept. It is unrecognised only if none handled it.
    bool offerToPlugins() {
        bool handled = false;
        for (script::Plugin* plugin : plugins) {
            switch (plugin->execute(*command, environment, result.message)) {
            case script::PluginResult::Handled:
                handled = true;
                break;
            case script::PluginResult::Failed:
                result.errorPosition = command->position;
                return false;
            default:
                break;
            }
        }
        if (!handled)
            return fail(script::messages::CommandPrefix, command->name,
                        script::messages::NotRecognised);
        return true;
    }
};
