// Interpreter: runProgram, the loop that executes commands, with the built-in commands as its
// branches and everything else offered to the plug-ins (Script.cpp gives the outcome its kind,
// line and column).
//
// Each branch makes its checks in the language's fixed order. Before it starts, a run resolves
// every instruction's operands to the variables' table entries and to the constants that
// compilation classified, so a command neither searches for a variable nor parses a number it
// has seen before. A run that may end between commands (a step limit, an observer, a
// cancellation) checks before each one, in a loop of its own; the plain run's loop checks
// nothing.

#include <cstring>

#include "Program.h"
#include "VariableTable.h"
#include "script/Messages.h"

namespace script {
namespace detail {
namespace {

// The handlers of the common commands are inlined into both run loops.
// What the checkpoints call stays out of line, so that the loop's every checkpoint stays small.
#if defined(__GNUC__)
#define HOT [[gnu::always_inline]] inline
#define NOINLINE [[gnu::noinline]]
#define COLD [[gnu::noinline, gnu::cold]]
#else
#define HOT inline
#define NOINLINE
#define COLD
#endif

constexpr State Exists = Slot::Exists;
constexpr State Integer = Slot::Integer;
constexpr State Number = Slot::Number;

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

// The code a plug-in gives with reportFailure, kept for the one call of Plugin::execute that is
// under way on this thread. A run inside that call keeps its own and gives the outer one back.
thread_local MessageCode failureReported = MessageCode::PluginFailed;

class ReportedFailure {
public:
    ReportedFailure() : outer(failureReported) { failureReported = MessageCode::PluginFailed; }
    ~ReportedFailure() { failureReported = outer; }
    ReportedFailure(const ReportedFailure&) = delete;
    ReportedFailure& operator=(const ReportedFailure&) = delete;
    MessageCode code() const { return failureReported; }

private:
    MessageCode outer;
};

// An instruction as one run executes it, its operands resolved to the values themselves.
struct Step {
    Op op;
    Jump jump;
    std::uint32_t label; // goto, if: the label's command index, or its name's index when missing
    Slot* target;        // set, arithmetic: the variable assigned
    const Slot* value1;  // the first value operand
    const Slot* value2;  // the second
};

class Run {
public:
    Run(const Program& program, const std::vector<Plugin*>& plugins, Environment& environment,
        std::uint64_t stepLimit, const RunOptions& options)
        : program(program), plugins(plugins), environment(environment),
          table(EnvironmentAccess::table(environment)), stepLimit(stepLimit), stepsLeft(stepLimit),
          observer(options.observer), cancellation(options.cancellation),
          watched(observer || cancellation) {}

    Error execute();

private:
    const Program& program;
    const std::vector<Plugin*>& plugins;
    Environment& environment;
    // The table whose entries the steps point into, kept alive should a plug-in replace it.
    const std::shared_ptr<VariableTable> table;
    std::uint64_t stepLimit;
    std::uint64_t stepsLeft;
    Observer* observer;
    const Cancellation* cancellation;
    bool watched;                        // an observer or a cancellation
    std::vector<TextLocation> locations; // of each command, when observed
    // The variables' table entries by number, then the constants, which are only ever read.
    std::vector<Slot*> values;

    Error result;
    std::vector<Step> steps; // one per instruction
    const Step* code = nullptr;
    const Step* end = nullptr; // the End step: where every run ends

    void prepare();
    void locateCommands();
    // The loop, checked when something may end the run between commands: a step limit, an
    // observer or a cancellation. An unchecked run does nothing between its commands. Each form
    // is a function of its own, so that neither shapes the other's code.
    template <bool checked> NOINLINE void loop();
    // Before each command of a checked run: false when the run stops there, the result set.
    // The cancellation and the observer are looked at out of line.
    // A command that the step limit stops is not shown to the observer.
    HOT bool admitted(const Step* ip) {
        if (stepLimit && stepsLeft-- == 0)
            return halted(ip, ErrorKind::StepLimit, MessageCode::StepLimitReached);
        return !watched || watch(ip);
    }
    bool watch(const Step* ip);
    bool halted(const Step* ip, ErrorKind kind, MessageCode code);

    // The handlers' common case is inline: operands that exist and are already known to be
    // what the command needs. Everything else goes through the checks below, out of line, in
    // the command's order.

    const Instruction& instructionOf(const Step* ip) const {
        return program.code[static_cast<std::size_t>(ip - code)];
    }
    // Sets the result: the run stops at the command of `ip` with `message`.
    void fail(const Step* ip, MessageCode code, std::u16string message);
    // The operand rule's check, then the value test, for one or two value operands given with
    // their numbers in the operand table. False when the run stops.
    bool checked(const Step* ip, const Slot& x, std::uint32_t operand, State required,
                 MessageCode code);
    bool checked(const Step* ip, const Slot& x, const Slot& y, State required, MessageCode code);

    // Handlers take the instruction to run and return the one to run next; `end` stops.
    const Step* jump(const Step* ip) {
        return ip->jump == Jump::Ready ? code + ip->label : missingLabel(ip);
    }
    const Step* missingLabel(const Step* ip);
    const Step* stop(const Step* ip, MessageCode code);

    const Step* runExit(const Step*) { return end; }
    const Step* runMalformed(const Step* ip);
    HOT const Step* runSet(const Step* ip);
    template <Op op> HOT const Step* runArithmetic(const Step* ip);
    template <Op op> HOT const Step* runIntegerDivision(const Step* ip);
    HOT const Step* runIf(const Step* ip);
    template <Op op> HOT const Step* runCompare(const Step* ip);
    const Step* runPlugins(const Step* ip);
};

Error Run::execute() {
    prepare();
    if (stepLimit || watched)
        loop<true>();
    else
        loop<false>();
    return std::move(result);
}

// Each variable's table entry, found once (entries never move), and each instruction's operands
// resolved to it or to a constant, as its shape has them.
void Run::prepare() {
    values.reserve(program.variableNames.size() + program.constants.size());
    for (const std::u16string& name : program.variableNames)
        values.push_back(&table->entries[name]);
    for (const Slot& constant : program.constants)
        values.push_back(const_cast<Slot*>(&constant));
    steps.reserve(program.code.size());
    for (const Instruction& instruction : program.code) {
        const ShapeLayout& layout = layoutOf(instruction.op);
        steps.push_back({instruction.op, instruction.jump, instruction.label,
                         layout.target >= 0 ? values[instruction.target] : nullptr,
                         layout.value1 >= 0 ? values[instruction.value1] : nullptr,
                         layout.value2 >= 0 ? values[instruction.value2] : nullptr});
    }
    code = steps.data();
    end = code + steps.size() - 1;
    if (observer) locateCommands();
}

// Each command's line and column, in one pass over the text (commands stand in text order). The
// text's characters up to the last command's first one are all that is read.
void Run::locateCommands() {
    std::vector<std::size_t> offsets;
    offsets.reserve(program.code.size());
    for (const Instruction& instruction : program.code)
        if (instruction.op != Op::End) offsets.push_back(instruction.offset());
    locations = locate(program.text, offsets.empty() ? 0 : offsets.back() + 1, offsets);
}

NOINLINE bool Run::watch(const Step* ip) {
    if (cancellation && cancellation->requested())
        return halted(ip, ErrorKind::Cancelled, MessageCode::RunCancelled);
    if (!observer) return true;
    const std::size_t index = static_cast<std::size_t>(ip - code);
    const StepView step{static_cast<std::uint32_t>(index), locations[index].line,
                        locations[index].column, program.positionOf(program.code[index]),
                        environment};
    return observer->beforeCommand(step) ||
           halted(ip, ErrorKind::Stopped, MessageCode::ObserverStopped);
}

COLD bool Run::halted(const Step* ip, ErrorKind kind, MessageCode code) {
    stop(ip, code);
    result.kind = kind;
    return false;
}

// The loop dispatches on each instruction's op. With GCC and clang it is threaded: every
// handler ends in its own jump to the next instruction's handler, through a table in Op order,
// which predicts far better than one shared jump. Elsewhere, and when the build asks for the
// portable form, it is a switch in a loop.
#if defined(__GNUC__) && !defined(LINESCRIPT_PORTABLE_DISPATCH)
#define THREADED_DISPATCH 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic" // labels as values
#else
#define THREADED_DISPATCH 0
#endif

// The body is written once, for both forms: HANDLER names a handler's entry and NEXT goes on to
// the instruction at ip; CHECKPOINT, before every instruction but End, is where a checked run
// may stop.
template <bool checked> void Run::loop() {
    const Step* ip = code;
#define CHECKPOINT                                                                                 \
    if (checked && ip != end && !admitted(ip)) return
#if THREADED_DISPATCH
#define LINESCRIPT_HANDLER_ADDRESS(name, shape, word, format, handler) &&Handle##name,
    static void* const handlers[] = {LINESCRIPT_OPERATIONS(LINESCRIPT_HANDLER_ADDRESS) &&
                                     HandleEnd};
#undef LINESCRIPT_HANDLER_ADDRESS
#define HANDLER(op) Handle##op
#define NEXT                                                                                       \
    do {                                                                                           \
        CHECKPOINT;                                                                                \
        goto* handlers[static_cast<std::size_t>(ip->op)];                                          \
    } while (0)
    NEXT;
#else
#define HANDLER(op) case Op::op
#define NEXT continue
    for (;;) {
        CHECKPOINT;
        switch (ip->op) {
#endif
#define LINESCRIPT_HANDLER(name, shape, word, format, handler)                                     \
    HANDLER(name) : ip = handler(ip);                                                              \
    NEXT;
    LINESCRIPT_OPERATIONS(LINESCRIPT_HANDLER)
#undef LINESCRIPT_HANDLER
    HANDLER(End) : return;
#if !THREADED_DISPATCH
}
}
#endif
#undef NEXT
#undef HANDLER
#undef CHECKPOINT
}

#if THREADED_DISPATCH
#pragma GCC diagnostic pop
#endif

void Run::fail(const Step* ip, MessageCode code, std::u16string message) {
    result.errorPosition = program.positionOf(instructionOf(ip));
    result.message = std::move(message);
    result.code = code;
}

const Step* Run::stop(const Step* ip, MessageCode code) {
    fail(ip, code, messages::format(code));
    return end;
}

bool Run::checked(const Step* ip, const Slot& x, std::uint32_t operand, State required,
                  MessageCode code) {
    if (!x.exists()) { // a constant always exists: this is a variable
        fail(ip, MessageCode::VariableMissing,
             messages::format(MessageCode::VariableMissing, program.variableNames[operand]));
        return false;
    }
    if (x.classifiedState() & required) return true;
    fail(ip, code, messages::format(code, x.text()));
    return false;
}

bool Run::checked(const Step* ip, const Slot& x, const Slot& y, State required, MessageCode code) {
    // Both operands are resolved before either is tested.
    const std::uint32_t xOperand = instructionOf(ip).value1, yOperand = instructionOf(ip).value2;
    return checked(ip, x, xOperand, Exists, {}) && checked(ip, y, yOperand, Exists, {}) &&
           checked(ip, x, xOperand, required, code) && checked(ip, y, yOperand, required, code);
}

const Step* Run::missingLabel(const Step* ip) {
    fail(ip, MessageCode::LabelMissing,
         messages::format(MessageCode::LabelMissing, program.missingLabels[ip->label]));
    return end;
}

// A built-in command whose arguments have the wrong count or type.
const Step* Run::runMalformed(const Step* ip) {
    return stop(ip, operationOf(instructionOf(ip).format).format);
}

// set target value
const Step* Run::runSet(const Step* ip) {
    const Slot& value = *ip->value1;
    if (!value.exists()) {
        checked(ip, value, instructionOf(ip).value1, Exists, {});
        return end;
    }
    Slot& assigned = *ip->target;
    if (&assigned != &value) assigned.assign(value);
    return ip + 1;
}

// add target value1 value2    (likewise minus, mul, div)
template <Op op> const Step* Run::runArithmetic(const Step* ip) {
    const Slot& Param1 = *ip->value1;
    const Slot& Param2 = *ip->value2;
    if (!bothHave(Param1.state(), Param2.state(), Exists | Number) &&
        !checked(ip, Param1, Param2, Number, MessageCode::NotANumber))
        return end;
    Slot& assigned = *ip->target;
    if constexpr (op == Op::Div) {
        if (Param2.number() == 0) return stop(ip, MessageCode::ZeroDivisor);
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
template <Op op> const Step* Run::runIntegerDivision(const Step* ip) {
    const Slot& Param1 = *ip->value1;
    const Slot& Param2 = *ip->value2;
    if (!bothHave(Param1.state(), Param2.state(), Exists | Integer) &&
        !checked(ip, Param1, Param2, Integer, MessageCode::NotAnInteger))
        return end;
    if (Param2.integer() == 0) return stop(ip, MessageCode::ZeroDivisor);
    ip->target->setInteger(computed<op>(Param1.integer(), Param2.integer()));
    return ip + 1;
}

// if value goto label
const Step* Run::runIf(const Step* ip) {
    const Slot& Param1 = *ip->value1;
    if (!has(Param1.state(), Exists | Integer) &&
        !checked(ip, Param1, instructionOf(ip).value1, Integer, MessageCode::NotAnInteger))
        return end;
    if (ip->jump == Jump::BadShape) return stop(ip, MessageCode::IfFormat);
    return Param1.integer() != 0 ? jump(ip) : ip + 1;
}

// if value1 opcode value2 goto label
template <Op op> const Step* Run::runCompare(const Step* ip) {
    const Slot& Param1 = *ip->value1;
    const Slot& Param2 = *ip->value2;
    if (!bothHave(Param1.state(), Param2.state(), Exists | Number) &&
        !checked(ip, Param1, Param2, Number, MessageCode::NotAnInteger))
        return end;
    if constexpr (op == Op::CompareNone) {
        return stop(ip, MessageCode::IfOperators);
    } else {
        if (!compared<op>(Param1.number(), Param2.number())) return ip + 1;
        if (ip->jump == Jump::BadShape) return stop(ip, MessageCode::IfFormat);
        return jump(ip);
    }
}

// Any other name: offered to every plug-in in registration order. The plug-ins are taken by
// index, up to those registered when the offer began: one that a plug-in registers meanwhile
// (the list may move as it grows) is offered the next command.
const Step* Run::runPlugins(const Step* ip) {
    const Command& aCommand = program.commands[instructionOf(ip).command];
    bool handled = false;
    const std::size_t offered = plugins.size();
    for (std::size_t k = 0; k < offered; ++k) {
        ReportedFailure reported;
        auto answer =
            static_cast<std::int32_t>(plugins[k]->execute(aCommand, environment, result.message));
        if (EnvironmentAccess::current(environment) != table.get()) {
            stop(ip, MessageCode::TableReplaced);
            result.kind = ErrorKind::HostMisuse;
            return end;
        }
        if (answer == static_cast<std::int32_t>(PluginResult::Handled))
            handled = true;
        else if (answer == static_cast<std::int32_t>(PluginResult::Failed)) {
            result.errorPosition = aCommand.position;
            result.kind = ErrorKind::Plugin;
            result.code = reported.code();
            // A failure always says what failed.
            if (result.message.empty()) {
                result.code = MessageCode::CommandFailed;
                result.message = messages::format(result.code, aCommand.name);
            }
            return end;
        }
    }
    if (!handled) {
        fail(ip, MessageCode::CommandUnknown,
             messages::format(MessageCode::CommandUnknown, aCommand.name));
        return end;
    }
    return ip + 1;
}

} // namespace

Error runProgram(const Program& program, const std::vector<Plugin*>& plugins,
                 Environment& environment, std::uint64_t stepLimit, const RunOptions& options) {
    return Run(program, plugins, environment, stepLimit, options).execute();
}

} // namespace detail

void reportFailure(MessageCode code) {
    if (code != MessageCode::None) detail::failureReported = code;
}

} // namespace script
