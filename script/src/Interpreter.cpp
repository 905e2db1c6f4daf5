// Interpreter: the plug-in registry and Script::run, the loop that executes commands, with the
// built-in commands as its branches and everything else offered to the plug-ins.
//
// Each branch makes its checks in the language's fixed order. Operands reach their values
// through the variable slots and shared constants that compilation prepared, so a command
// neither searches for a variable nor parses a number it has seen before.

#include <algorithm>
#include <cstring>

#include "Program.h"
#include "VariableTable.h"
#include "script/Messages.h"
#include "script/Script.h"

namespace script {

void Script::addPlugin(Plugin* plugin) {
    if (plugin && std::find(plugins.begin(), plugins.end(), plugin) == plugins.end())
        plugins.push_back(plugin);
}

namespace detail {
namespace {

std::u16string joined(std::u16string_view a, std::u16string_view b, std::u16string_view c = {}) {
    std::u16string text;
    text.reserve(a.size() + b.size() + c.size());
    text.append(a).append(b).append(c);
    return text;
}

class Run {
public:
    Run(const std::vector<Command>& commands, const Program& program,
        const std::vector<Plugin*>& plugins, Environment& environment, std::uint64_t stepLimit)
        : commands(commands), program(program), plugins(plugins), environment(environment),
          stepsLeft(stepLimit ? stepLimit : UINT64_MAX) {
        slots.reserve(program.variableNames.size());
        for (const std::u16string& name : program.variableNames)
            slots.push_back(&EnvironmentAccess::slot(environment, name));
    }

    Error execute();

private:
    const std::vector<Command>& commands;
    const Program& program;
    const std::vector<Plugin*>& plugins;
    Environment& environment;
    std::vector<Value*> slots; // by variable number
    std::uint64_t stepsLeft;

    Error result;
    const Command* command = nullptr;
    const Instruction* instruction = nullptr;
    std::uint32_t next = 0;

    // Stops the run at the current command with `message`.
    bool fail(std::u16string message) {
        result.errorPosition = command->position;
        result.message = std::move(message);
        return false;
    }

    std::size_t argumentCount() const { return command->arguments.size(); }
    bool argumentIsIdentifier(std::size_t i) const {
        return command->arguments[i].type == LexerTokenType::Identifier;
    }
    const std::u16string& argumentText(std::size_t i) const { return command->arguments[i].text; }
    std::int32_t operandCode(std::size_t i) const {
        return program.operands[instruction->firstOperand + i];
    }

    // The operand rule: an Identifier names a variable that must exist; any other token
    // stands for its own text.
    const Value* operand(std::size_t i) {
        std::int32_t code = operandCode(i);
        if (code < 0) return &program.constants[static_cast<std::size_t>(-1 - code)];
        const Value* value = slots[static_cast<std::size_t>(code)];
        if (!value->exists) {
            fail(joined(messages::VariablePrefix, argumentText(i), messages::NotExist));
            return nullptr;
        }
        return value;
    }

    // The variable a command assigns: its first argument, an Identifier.
    Value& target() { return *slots[static_cast<std::size_t>(operandCode(0))]; }

    bool jump() {
        if (!instruction->labelFound) {
            std::size_t labelArgument = argumentCount() - 1;
            return fail(
                joined(messages::LabelPrefix, argumentText(labelArgument), messages::NotExist));
        }
        next = instruction->label;
        return true;
    }

    bool runExit();
    bool runGoto();
    bool runSet();
    bool runArithmetic();
    bool runIntegerDivision();
    bool runIf();
    bool runPlugins();
};

Error Run::execute() {
    std::uint32_t pc = 0;
    const std::size_t count = commands.size();
    while (pc < count) {
        next = pc + 1;
        command = &commands[pc];
        instruction = &program.code[pc];
        if (stepsLeft-- == 0) {
            fail(std::u16string(messages::StepLimitReached));
            break;
        }
        bool goOn = false;
        switch (instruction->op) {
        case Op::Exit:
            goOn = runExit();
            break;
        case Op::Goto:
            goOn = runGoto();
            break;
        case Op::Set:
            goOn = runSet();
            break;
        case Op::Add:
        case Op::Minus:
        case Op::Mul:
        case Op::Div:
            goOn = runArithmetic();
            break;
        case Op::Idiv:
        case Op::Mod:
            goOn = runIntegerDivision();
            break;
        case Op::If:
            goOn = runIf();
            break;
        case Op::Plugin:
            goOn = runPlugins();
            break;
        }
        if (!goOn) return std::move(result);
        pc = next;
    }
    return std::move(result);
}

// exit
bool Run::runExit() {
    if (argumentCount() != 0) return fail(std::u16string(messages::ExitArguments));
    next = static_cast<std::uint32_t>(commands.size());
    return true;
}

// goto label
bool Run::runGoto() {
    if (argumentCount() != 1 || !instruction->jumpShapeOk)
        return fail(std::u16string(messages::GotoArguments));
    return jump();
}

// set target value
bool Run::runSet() {
    if (argumentCount() != 2 || !argumentIsIdentifier(0))
        return fail(std::u16string(messages::SetArguments));
    const Value* value = operand(1);
    if (!value) return false;
    Value& assigned = target();
    if (&assigned != value) assigned = *value;
    assigned.exists = true;
    return true;
}

// Integer arithmetic wraps to 32 bits: computed on unsigned values, read back as signed.
std::int32_t wrapped(std::uint32_t bits) {
    std::int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// add target value1 value2    (likewise minus, mul, div)
bool Run::runArithmetic() {
    if (argumentCount() != 3 || !argumentIsIdentifier(0))
        return fail(std::u16string(messages::ArithmeticArguments));
    const Value* Param1 = operand(1);
    if (!Param1) return false;
    const Value* Param2 = operand(2);
    if (!Param2) return false;
    const Meaning& a = Param1->meaning();
    const Meaning& b = Param2->meaning();
    if (!a.isNumber) return fail(joined(Param1->text(), messages::NotANumber));
    if (!b.isNumber) return fail(joined(Param2->text(), messages::NotANumber));
    const Op op = instruction->op;
    if (op == Op::Div) {
        if (b.number == 0) return fail(std::u16string(messages::ZeroDivisor));
        double quotient = a.number / b.number;
        target().setNumber(quotient);
    } else if (a.isInteger && b.isInteger) {
        auto x = static_cast<std::uint32_t>(a.integer);
        auto y = static_cast<std::uint32_t>(b.integer);
        std::uint32_t r = op == Op::Add ? x + y : op == Op::Minus ? x - y : x * y;
        target().setInteger(wrapped(r));
    } else {
        double x = a.number, y = b.number;
        target().setNumber(op == Op::Add ? x + y : op == Op::Minus ? x - y : x * y);
    }
    target().exists = true;
    return true;
}

// idiv target value1 value2    (likewise mod)
bool Run::runIntegerDivision() {
    if (argumentCount() != 3 || !argumentIsIdentifier(0))
        return fail(std::u16string(messages::ArithmeticArguments));
    const Value* Param1 = operand(1);
    if (!Param1) return false;
    const Value* Param2 = operand(2);
    if (!Param2) return false;
    const Meaning& a = Param1->meaning();
    const Meaning& b = Param2->meaning();
    if (!a.isInteger) return fail(joined(Param1->text(), messages::NotAnInteger));
    if (!b.isInteger) return fail(joined(Param2->text(), messages::NotAnInteger));
    if (b.integer == 0) return fail(std::u16string(messages::ZeroDivisor));
    // The one quotient that does not fit, -2147483648 / -1, wraps; its remainder is 0.
    std::int32_t quotient, remainder;
    if (a.integer == INT32_MIN && b.integer == -1) {
        quotient = INT32_MIN;
        remainder = 0;
    } else {
        quotient = a.integer / b.integer;
        remainder = a.integer % b.integer;
    }
    target().setInteger(instruction->op == Op::Idiv ? quotient : remainder);
    target().exists = true;
    return true;
}

bool compare(Comparison comparison, double x, double y) {
    switch (comparison) {
    case Comparison::Is:
        return x == y;
    case Comparison::IsNot:
        return x != y;
    case Comparison::GreaterThan:
        return x > y;
    case Comparison::LessThen:
        return x < y;
    case Comparison::GreaterEqual:
        return x >= y;
    case Comparison::LessEqual:
        return x <= y;
    case Comparison::None:
        break;
    }
    return false;
}

// if value goto label
// if value1 opcode value2 goto label
bool Run::runIf() {
    const std::size_t count = argumentCount();
    if (count == 3) {
        const Value* Param1 = operand(0);
        if (!Param1) return false;
        const Meaning& a = Param1->meaning();
        if (!a.isInteger) return fail(joined(Param1->text(), messages::NotAnInteger));
        if (!instruction->jumpShapeOk) return fail(std::u16string(messages::IfFormat));
        return a.integer != 0 ? jump() : true;
    }
    if (count != 5) return fail(std::u16string(messages::IfFormat));
    const Value* Param1 = operand(0);
    if (!Param1) return false;
    const Value* Param2 = operand(2);
    if (!Param2) return false;
    const Meaning& a = Param1->meaning();
    const Meaning& b = Param2->meaning();
    if (!a.isNumber) return fail(joined(Param1->text(), messages::NotAnInteger));
    if (!b.isNumber) return fail(joined(Param2->text(), messages::NotAnInteger));
    if (instruction->comparison == Comparison::None)
        return fail(std::u16string(messages::IfOperators));
    if (!compare(instruction->comparison, a.number, b.number)) return true;
    if (!instruction->jumpShapeOk) return fail(std::u16string(messages::IfFormat));
    return jump();
}

// Any other name: offered to every plug-in in registration order.
bool Run::runPlugins() {
    bool handled = false;
    for (Plugin* plugin : plugins) {
        auto code =
            static_cast<std::int32_t>(plugin->execute(*command, environment, result.message));
        if (code == static_cast<std::int32_t>(PluginResult::Handled))
            handled = true;
        else if (code == static_cast<std::int32_t>(PluginResult::Failed)) {
            result.errorPosition = command->position;
            return false;
        }
    }
    if (!handled)
        return fail(joined(messages::CommandPrefix, command->name, messages::NotRecognised));
    return true;
}

} // namespace
} // namespace detail

Error Script::run(Environment& environment) const {
    if (!program) return Error{};
    return detail::Run(commands, *program, plugins, environment, stepLimit).execute();
}

} // namespace script
