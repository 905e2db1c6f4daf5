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

// The handlers of the common commands are inlined into both run loops.
#if defined(__GNUC__)
#define HOT [[gnu::always_inline]] inline
#else
#define HOT inline
#endif

std::u16string joined(std::u16string_view a, std::u16string_view b, std::u16string_view c = {}) {
    std::u16string text;
    text.reserve(a.size() + b.size() + c.size());
    text.append(a).append(b).append(c);
    return text;
}

constexpr State Exists = Value::Exists;
constexpr State Integer = Value::Integer;
constexpr State Number = Value::Number;

// Integer arithmetic wraps to 32 bits: computed on unsigned values, read back as signed.
inline std::int32_t wrapped(std::uint32_t bits) {
    std::int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template <Op op> double computed(double x, double y) {
    if constexpr (op == Op::Add) return x + y;
    if constexpr (op == Op::Minus) return x - y;
    if constexpr (op == Op::Mul) return x * y;
    return x / y;
}

template <Op op> std::int32_t computed(std::int32_t a, std::int32_t b) {
    const auto x = static_cast<std::uint32_t>(a), y = static_cast<std::uint32_t>(b);
    if constexpr (op == Op::Add) return wrapped(x + y);
    if constexpr (op == Op::Minus) return wrapped(x - y);
    if constexpr (op == Op::Mul) return wrapped(x * y);
    // The one quotient that does not fit, -2147483648 / -1, wraps; its remainder is 0.
    if (a == INT32_MIN && b == -1) return op == Op::Idiv ? INT32_MIN : 0;
    return op == Op::Idiv ? a / b : a % b;
}

template <Op op> bool compared(double x, double y) {
    if constexpr (op == Op::CompareIs) return x == y;
    if constexpr (op == Op::CompareIsNot) return x != y;
    if constexpr (op == Op::CompareGreaterThan) return x > y;
    if constexpr (op == Op::CompareLessThen) return x < y;
    if constexpr (op == Op::CompareGreaterEqual) return x >= y;
    return x <= y;
}

class Run {
public:
    Run(const std::vector<Command>& commands, const Program& program,
        const std::vector<Plugin*>& plugins, Environment& environment, std::uint64_t stepLimit)
        : commands(commands), program(program), plugins(plugins), environment(environment),
          stepLimit(stepLimit) {}

    Error execute();

private:
    const std::vector<Command>& commands;
    const Program& program;
    const std::vector<Plugin*>& plugins;
    Environment& environment;
    std::uint64_t stepLimit;
    // The variables' table entries by number, then the constants, which are only ever read.
    std::vector<Value*> values;

    Error result;
    const Instruction* code = nullptr; // the program's first instruction
    const Instruction* end = nullptr;  // past its last: where every run ends

    void prepare();
    template <bool bounded> void loop();

    // The handlers' common case is inline: operands that exist and are already known to be
    // what the command needs. Everything else goes through the checks below, out of line, in
    // the command's order.

    const Value& operand(const Instruction& instruction, std::size_t which) const {
        return *values[instruction.operand[which]];
    }
    Value& target(const Instruction& instruction) const { return *values[instruction.operand[0]]; }

    const Command& commandOf(const Instruction* ip) const {
        return commands[static_cast<std::size_t>(ip - code)];
    }
    // Sets the result: the run stops at the command of `ip` with `message`.
    void fail(const Instruction* ip, std::u16string message);
    // The operand rule's check, then the value test, for one or two operands given with the
    // arguments they stand for. False when the run stops.
    bool checked(const Instruction* ip, const Value& x, std::size_t argument, State required,
                 std::u16string_view message);
    bool checked(const Instruction* ip, const Value& x, std::size_t xArgument, const Value& y,
                 std::size_t yArgument, State required, std::u16string_view message);

    // Handlers take the instruction to run and return the one to run next; `end` stops.
    const Instruction* jump(const Instruction* ip) {
        return ip->jump == Jump::Ready ? code + ip->label() : missingLabel(ip);
    }
    const Instruction* missingLabel(const Instruction* ip);
    const Instruction* stop(const Instruction* ip, std::u16string_view message);

    const Instruction* runMalformed(const Instruction* ip);
    HOT const Instruction* runSet(const Instruction* ip);
    template <Op op> HOT const Instruction* runArithmetic(const Instruction* ip);
    template <Op op> HOT const Instruction* runIntegerDivision(const Instruction* ip);
    HOT const Instruction* runIf(const Instruction* ip);
    template <Op op> HOT const Instruction* runCompare(const Instruction* ip);
    const Instruction* runPlugins(const Instruction* ip);
};

Error Run::execute() {
    prepare();
    if (stepLimit)
        loop<true>();
    else
        loop<false>();
    return std::move(result);
}

// Each variable's table entry, found once; entries never move.
void Run::prepare() {
    values.reserve(program.variableNames.size() + program.constants.size());
    for (const std::u16string& name : program.variableNames)
        values.push_back(&EnvironmentAccess::slot(environment, name));
    for (const Value& constant : program.constants)
        values.push_back(const_cast<Value*>(&constant));
    code = program.code.data();
    end = code + commands.size();
}

// The loop dispatches on each instruction's op. With GCC and clang it is threaded: every
// handler ends in its own jump to the next instruction's handler, through a table in Op order,
// which predicts far better than one shared jump. Elsewhere it is a switch in a loop.
#if defined(__GNUC__)
#define THREADED_DISPATCH 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic" // labels as values
#endif

template <bool bounded> void Run::loop() {
    std::uint64_t stepsLeft = stepLimit;
    const Instruction* ip = code;
#if THREADED_DISPATCH
    static void* const handlers[] = {&&Exit,
                                     &&Goto,
                                     &&Set,
                                     &&Add,
                                     &&Minus,
                                     &&Mul,
                                     &&Div,
                                     &&Idiv,
                                     &&Mod,
                                     &&If,
                                     &&CompareIs,
                                     &&CompareIsNot,
                                     &&CompareGreaterThan,
                                     &&CompareLessThen,
                                     &&CompareGreaterEqual,
                                     &&CompareLessEqual,
                                     &&CompareNone,
                                     &&Plugin,
                                     &&Malformed,
                                     &&End};
    static_assert(std::size(handlers) == static_cast<std::size_t>(Op::End) + 1);
#define HANDLER(op) op
#define NEXT                                                                                       \
    do {                                                                                           \
        if (bounded && ip != end && stepsLeft-- == 0) goto StepLimit;                              \
        goto* handlers[static_cast<std::size_t>(ip->op)];                                          \
    } while (0)
    NEXT;
#else
#define HANDLER(op) case Op::op
#define NEXT continue
    for (;;) {
        if (bounded && ip != end && stepsLeft-- == 0) goto StepLimit;
        switch (ip->op) {
#endif
    HANDLER(Exit) : ip = end;
    NEXT;
    HANDLER(Goto) : ip = jump(ip);
    NEXT;
    HANDLER(Set) : ip = runSet(ip);
    NEXT;
    HANDLER(Add) : ip = runArithmetic<Op::Add>(ip);
    NEXT;
    HANDLER(Minus) : ip = runArithmetic<Op::Minus>(ip);
    NEXT;
    HANDLER(Mul) : ip = runArithmetic<Op::Mul>(ip);
    NEXT;
    HANDLER(Div) : ip = runArithmetic<Op::Div>(ip);
    NEXT;
    HANDLER(Idiv) : ip = runIntegerDivision<Op::Idiv>(ip);
    NEXT;
    HANDLER(Mod) : ip = runIntegerDivision<Op::Mod>(ip);
    NEXT;
    HANDLER(If) : ip = runIf(ip);
    NEXT;
    HANDLER(CompareIs) : ip = runCompare<Op::CompareIs>(ip);
    NEXT;
    HANDLER(CompareIsNot) : ip = runCompare<Op::CompareIsNot>(ip);
    NEXT;
    HANDLER(CompareGreaterThan) : ip = runCompare<Op::CompareGreaterThan>(ip);
    NEXT;
    HANDLER(CompareLessThen) : ip = runCompare<Op::CompareLessThen>(ip);
    NEXT;
    HANDLER(CompareGreaterEqual) : ip = runCompare<Op::CompareGreaterEqual>(ip);
    NEXT;
    HANDLER(CompareLessEqual) : ip = runCompare<Op::CompareLessEqual>(ip);
    NEXT;
    HANDLER(CompareNone) : ip = runCompare<Op::CompareNone>(ip);
    NEXT;
    HANDLER(Plugin) : ip = runPlugins(ip);
    NEXT;
    HANDLER(Malformed) : ip = runMalformed(ip);
    NEXT;
    HANDLER(End) : return;
#if !THREADED_DISPATCH
}
}
#endif
#undef NEXT
#undef HANDLER
StepLimit : stop(ip, messages::StepLimitReached);
}

#if THREADED_DISPATCH
#pragma GCC diagnostic pop
#endif

void Run::fail(const Instruction* ip, std::u16string message) {
    result.errorPosition = commandOf(ip).position;
    result.message = std::move(message);
}

const Instruction* Run::stop(const Instruction* ip, std::u16string_view message) {
    fail(ip, std::u16string(message));
    return end;
}

bool Run::checked(const Instruction* ip, const Value& x, std::size_t argument, State required,
                  std::u16string_view message) {
    if (!x.exists()) {
        fail(ip, joined(messages::VariablePrefix, commandOf(ip).arguments[argument].text,
                        messages::NotExist));
        return false;
    }
    if (x.classifiedState() & required) return true;
    fail(ip, joined(x.text(), message));
    return false;
}

bool Run::checked(const Instruction* ip, const Value& x, std::size_t xArgument, const Value& y,
                  std::size_t yArgument, State required, std::u16string_view message) {
    // Both operands are resolved before either is tested.
    return checked(ip, x, xArgument, Exists, {}) && checked(ip, y, yArgument, Exists, {}) &&
           checked(ip, x, xArgument, required, message) &&
           checked(ip, y, yArgument, required, message);
}

const Instruction* Run::missingLabel(const Instruction* ip) {
    // The label is the last argument of goto and of both forms of if.
    const std::vector<LexerToken>& args = commandOf(ip).arguments;
    fail(ip, joined(messages::LabelPrefix, args.back().text, messages::NotExist));
    return end;
}

// A built-in command whose arguments have the wrong count or type.
const Instruction* Run::runMalformed(const Instruction* ip) {
    static constexpr std::u16string_view Messages[] = {
        messages::ExitArguments, messages::GotoArguments, messages::SetArguments,
        messages::ArithmeticArguments, messages::IfFormat};
    return stop(ip, Messages[static_cast<std::size_t>(ip->format)]);
}

// set target value
const Instruction* Run::runSet(const Instruction* ip) {
    const Value& value = operand(*ip, 1);
    if (!value.exists()) {
        checked(ip, value, 1, Exists, {});
        return end;
    }
    Value& assigned = target(*ip);
    if (&assigned != &value) assigned.assign(value);
    return ip + 1;
}

// add target value1 value2    (likewise minus, mul, div)
template <Op op> const Instruction* Run::runArithmetic(const Instruction* ip) {
    const Value& Param1 = operand(*ip, 1);
    const Value& Param2 = operand(*ip, 2);
    if (!bothHave(Param1.state(), Param2.state(), Exists | Number) &&
        !checked(ip, Param1, 1, Param2, 2, Number, messages::NotANumber))
        return end;
    Value& assigned = target(*ip);
    if constexpr (op == Op::Div) {
        if (Param2.number() == 0) return stop(ip, messages::ZeroDivisor);
        assigned.setNumber(Param1.number() / Param2.number());
    } else {
        // The states may have been classified by the checks.
        if (bothHave(Param1.state(), Param2.state(), Integer))
            assigned.setInteger(computed<op>(Param1.integer(), Param2.integer()));
        else
            assigned.setNumber(computed<op>(Param1.number(), Param2.number()));
    }
    return ip + 1;
}

// idiv target value1 value2    (likewise mod)
template <Op op> const Instruction* Run::runIntegerDivision(const Instruction* ip) {
    const Value& Param1 = operand(*ip, 1);
    const Value& Param2 = operand(*ip, 2);
    if (!bothHave(Param1.state(), Param2.state(), Exists | Integer) &&
        !checked(ip, Param1, 1, Param2, 2, Integer, messages::NotAnInteger))
        return end;
    if (Param2.integer() == 0) return stop(ip, messages::ZeroDivisor);
    target(*ip).setInteger(computed<op>(Param1.integer(), Param2.integer()));
    return ip + 1;
}

// if value goto label
const Instruction* Run::runIf(const Instruction* ip) {
    const Value& Param1 = operand(*ip, 0);
    if (!has(Param1.state(), Exists | Integer) &&
        !checked(ip, Param1, 0, Integer, messages::NotAnInteger))
        return end;
    if (ip->jump == Jump::BadShape) return stop(ip, messages::IfFormat);
    return Param1.integer() != 0 ? jump(ip) : ip + 1;
}

// if value1 opcode value2 goto label
template <Op op> const Instruction* Run::runCompare(const Instruction* ip) {
    const Value& Param1 = operand(*ip, 0);
    const Value& Param2 = operand(*ip, 1);
    if (!bothHave(Param1.state(), Param2.state(), Exists | Number) &&
        !checked(ip, Param1, 0, Param2, 2, Number, messages::NotAnInteger))
        return end;
    if constexpr (op == Op::CompareNone) {
        return stop(ip, messages::IfOperators);
    } else {
        if (!compared<op>(Param1.number(), Param2.number())) return ip + 1;
        if (ip->jump == Jump::BadShape) return stop(ip, messages::IfFormat);
        return jump(ip);
    }
}

// Any other name: offered to every plug-in in registration order.
const Instruction* Run::runPlugins(const Instruction* ip) {
    const Command& aCommand = commandOf(ip);
    bool handled = false;
    for (Plugin* plugin : plugins) {
        auto answer =
            static_cast<std::int32_t>(plugin->execute(aCommand, environment, result.message));
        if (answer == static_cast<std::int32_t>(PluginResult::Handled))
            handled = true;
        else if (answer == static_cast<std::int32_t>(PluginResult::Failed)) {
            result.errorPosition = aCommand.position;
            return end;
        }
    }
    if (!handled) {
        fail(ip, joined(messages::CommandPrefix, aCommand.name, messages::NotRecognised));
        return end;
    }
    return ip + 1;
}

} // namespace
} // namespace detail

Error Script::run(Environment& environment) const {
    if (!program) return Error{};
    return detail::Run(commands, *program, plugins, environment, stepLimit).execute();
}

} // namespace script
