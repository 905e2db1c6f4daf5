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

#include <array>
#include <cstring>

#include "Program.h"
#include "VariableTable.h"
#include "script/Messages.h"

namespace script {
namespace detail {
namespace {

// The handlers of the common commands are inlined into both run loops; the general handlers
// that the specialised forms hand over to, the plug-ins' offer and the errors stay out of line,
// once each, so that the loops hold only their common paths. What the checkpoints call stays
// out of line too, so that the loop's every checkpoint stays small.
#if defined(__GNUC__)
#define HOT [[gnu::always_inline]] inline
#define NOINLINE [[gnu::noinline]]
#define COLD [[gnu::noinline, gnu::cold]]
#define LIKELY(condition) __builtin_expect(static_cast<bool>(condition), 1)
#define UNLIKELY(condition) __builtin_expect(static_cast<bool>(condition), 0)
#else
#define HOT inline
#define NOINLINE
#define COLD
#define LIKELY(condition) (condition)
#define UNLIKELY(condition) (condition)
#endif

constexpr State Exists = Slot::Exists;
constexpr State Integer = Slot::Integer;
constexpr State Number = Slot::Number;
constexpr State NumberStored = Slot::NumberStored;
constexpr State ExactInteger = Slot::ExactInteger;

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
    if (UNLIKELY(a == INT32_MIN && b == -1)) return op == Op::Idiv ? INT32_MIN : 0;
    return op == Op::Idiv ? a / b : a % b;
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

// The specialised forms of the common commands, which a run picks for an instruction when it
// starts: each row names the op it runs and the kind of its operands.
//   VI, IV  a variable and a constant integer (that is also a number), in that order or the other;
//           for the comparisons, one whose number it is exactly
//   VN, NV  a variable and a constant number (for add, minus and mul, one that is not an integer)
//   VP      a variable divided by a constant power of two, 1 to 2^30: shifts, not a division
//   VV      two variables (comparisons), one variable (if), none (goto)
// A form holds its constant in the step and, for a jump, the address of the label's step: it is
// picked only when the jump's label exists and a divisor constant is not 0. Whenever its
// operands are not what it assumes (a variable that does not exist, or holds a text of another
// kind, or a divisor variable that is 0) it hands the step to the op's general handler, which
// makes every check in the command's order: a form changes nothing but the time.
// clang-format off
#define LINESCRIPT_FORMS(X)                                                                        \
    X(Add, VI) X(Add, IV) X(Add, VN) X(Add, NV)                                                    \
    X(Minus, VI) X(Minus, IV) X(Minus, VN) X(Minus, NV)                                            \
    X(Mul, VI) X(Mul, IV) X(Mul, VN) X(Mul, NV)                                                    \
    X(Div, VN) X(Div, NV)                                                                          \
    X(Idiv, VI) X(Idiv, IV) X(Idiv, VP) X(Mod, VI) X(Mod, IV) X(Mod, VP)                           \
    X(CompareIs, VV) X(CompareIs, VI) X(CompareIs, IV)                                             \
    X(CompareIs, VN) X(CompareIs, NV)                                                              \
    X(CompareIsNot, VV) X(CompareIsNot, VI) X(CompareIsNot, IV)                                    \
    X(CompareIsNot, VN) X(CompareIsNot, NV)                                                        \
    X(CompareGreaterThan, VV) X(CompareGreaterThan, VI) X(CompareGreaterThan, IV)                  \
    X(CompareGreaterThan, VN) X(CompareGreaterThan, NV)                                            \
    X(CompareLessThen, VV) X(CompareLessThen, VI) X(CompareLessThen, IV)                           \
    X(CompareLessThen, VN) X(CompareLessThen, NV)                                                  \
    X(CompareGreaterEqual, VV) X(CompareGreaterEqual, VI) X(CompareGreaterEqual, IV)               \
    X(CompareGreaterEqual, VN) X(CompareGreaterEqual, NV)                                          \
    X(CompareLessEqual, VV) X(CompareLessEqual, VI) X(CompareLessEqual, IV)                        \
    X(CompareLessEqual, VN) X(CompareLessEqual, NV)                                                \
    X(If, VV) X(Goto, VV)
// clang-format on

enum class Kind : std::uint8_t { VI, IV, VN, NV, VP, VV };
static_assert((-7 >> 1) == -4, "the VP forms need >> of a negative value to shift in its sign");

// What a step runs: an Op (its general handler), End, or a specialised form, numbered after End.
using Form = std::uint16_t;
// More than the number of forms.
constexpr std::size_t FormLimit = 512;

struct FormRow {
    Op op;
    Kind kind;
};
inline constexpr FormRow Forms[] = {
#define LINESCRIPT_FORM_ROW(op, kind) {Op::op, Kind::kind},
    LINESCRIPT_FORMS(LINESCRIPT_FORM_ROW)
#undef LINESCRIPT_FORM_ROW
};
constexpr Form FirstForm = static_cast<Form>(Op::End) + 1;

// The form of each op and kind, FirstForm and up; 0 where Forms has no row for them.
struct FormTable {
    Form of[static_cast<std::size_t>(Op::End)][static_cast<std::size_t>(Kind::VV) + 1] = {};
};
inline constexpr FormTable FormsByOp = [] {
    FormTable table;
    for (std::size_t row = 0; row < std::size(Forms); ++row)
        table.of[static_cast<std::size_t>(Forms[row].op)]
                [static_cast<std::size_t>(Forms[row].kind)] = static_cast<Form>(FirstForm + row);
    return table;
}();

// The pairs of commands that an unchecked run takes as one step: a command whose result is an
// integer, and the test of that result that comes next,
//   add i i 1                   the first: add or minus of a variable and a constant integer
//   if i less_then n goto top   (VI), mul of two variables (VV), mod of two variables or by a
//                               power of two (VV, VP)
//                               the second: a comparison of the result, first, with a constant
//                               integer (VI) or a variable (VV); if on the result
// Both commands have the forms that the row names, the second's operand is the first's target,
// and its label exists. The pair's form stands in the first command's step; the second's step
// stays as it is, for the jumps to it and for whenever the pair hands over to its commands:
// when the first's operands are not integers (or the divisor is 0) the first runs alone, and
// when the second's other operand is not an integer the second does. A checked run has no
// pairs, so that each command is a step of its own for the step limit and the observer.
// clang-format off
#define LINESCRIPT_PAIR_COMPARISONS(X, first, kind, secondKind)                                   \
    X(first, kind, CompareIs, secondKind) X(first, kind, CompareIsNot, secondKind)                 \
    X(first, kind, CompareGreaterThan, secondKind) X(first, kind, CompareLessThen, secondKind)     \
    X(first, kind, CompareGreaterEqual, secondKind) X(first, kind, CompareLessEqual, secondKind)
#define LINESCRIPT_PAIR_TESTS_OF_CONSTANTS(X, first, kind)                                        \
    LINESCRIPT_PAIR_COMPARISONS(X, first, kind, VI) X(first, kind, If, VV)
#define LINESCRIPT_PAIR_TESTS(X, first, kind)                                                      \
    LINESCRIPT_PAIR_TESTS_OF_CONSTANTS(X, first, kind) LINESCRIPT_PAIR_COMPARISONS(X, first, kind, VV)
#if defined(__wasm__)
// The page's module takes a loop counter's pairs alone, to stay within the page's size budget.
#define LINESCRIPT_PAIRS(X)                                                                        \
    LINESCRIPT_PAIR_TESTS_OF_CONSTANTS(X, Add, VI) LINESCRIPT_PAIR_TESTS_OF_CONSTANTS(X, Minus, VI)
#else
#define LINESCRIPT_PAIRS(X)                                                                        \
    LINESCRIPT_PAIR_TESTS(X, Add, VI) LINESCRIPT_PAIR_TESTS(X, Minus, VI)                          \
    LINESCRIPT_PAIR_TESTS(X, Mul, VV) LINESCRIPT_PAIR_TESTS(X, Mod, VV)                            \
    LINESCRIPT_PAIR_TESTS(X, Mod, VP)
#endif
// clang-format on

struct PairRow {
    FormRow first, second;
};
inline constexpr PairRow Pairs[] = {
#define LINESCRIPT_PAIR_ROW(first, firstKind, second, secondKind)                                  \
    {{Op::first, Kind::firstKind}, {Op::second, Kind::secondKind}},
    LINESCRIPT_PAIRS(LINESCRIPT_PAIR_ROW)
#undef LINESCRIPT_PAIR_ROW
};
constexpr Form FirstPair = static_cast<Form>(FirstForm + std::size(Forms));

// The forms that a pair's second command may have.
struct FormSet {
    bool of[FormLimit] = {};
};
inline constexpr FormSet PairSeconds = [] {
    FormSet set;
    for (const PairRow& row : Pairs)
        set.of[FormsByOp.of[static_cast<std::size_t>(row.second.op)]
                          [static_cast<std::size_t>(row.second.kind)]] = true;
    return set;
}();
// The arithmetic that takes the double an earlier command wrote from the register it was
// computed in, rather than from memory, in an unchecked run: a chain of floating commands,
// each reading the result of one before it, also across a loop's jump,
//   newton:
//   div t a x        reads x, carried from the mul (and from the set before the loop)
//   add x x t        reads t, carried (the second operand of two variables)
//   mul x x 0.5      reads x, carried (a variable and a constant number)
//   add k k 1        (writes an integer; x stays carried)
//   if k less_then 8 goto newton
// The run loop keeps `carried`: every add, minus, mul and div puts the double it writes there,
// and a set of a variable the double of its value; a plug-in's command clears it. Before a run
// starts, Run::chain works out, over every way to each step, which variable `carried` belongs
// to there, if any: then `carried` is that variable's double whenever the variable's state says
// it holds one, for nothing else writes the variable's double on the way.
// Each row names a form and which of its operands is carried, 1 or 2: the variable of a form
// of a variable and a constant, either of two variables (or of a variable and a constant that
// no form takes, which the op's general handler runs). A carried form is its own form with the
// carried operand's double read from `carried`: its checks, in their order, and every other
// path are the same.
// clang-format off
#if defined(__wasm__)
// Left out of the page's module, to stay within the page's size budget.
#define LINESCRIPT_CHAINS(X)
#define LINESCRIPT_CARRIED 0
#else
#define LINESCRIPT_CARRIED 1
#define LINESCRIPT_CHAIN_OP(X, op)                                                                 \
    X(op, VV, 1) X(op, VV, 2) X(op, VN, 1) X(op, NV, 2)
#define LINESCRIPT_CHAINS(X)                                                                       \
    LINESCRIPT_CHAIN_OP(X, Add) X(Add, VI, 1) X(Add, IV, 2)                                        \
    LINESCRIPT_CHAIN_OP(X, Minus) X(Minus, VI, 1) X(Minus, IV, 2)                                  \
    LINESCRIPT_CHAIN_OP(X, Mul) X(Mul, VI, 1) X(Mul, IV, 2)                                        \
    LINESCRIPT_CHAIN_OP(X, Div)
#endif
// clang-format on

struct ChainRow {
    FormRow form;
    int carried; // the operand that is carried: 1 or 2
};
#define LINESCRIPT_CHAIN_COUNT(op, kind, carried) +1
inline constexpr std::size_t ChainCount = 0 LINESCRIPT_CHAINS(LINESCRIPT_CHAIN_COUNT);
#undef LINESCRIPT_CHAIN_COUNT
inline constexpr std::array<ChainRow, ChainCount> Chains = {{
#define LINESCRIPT_CHAIN_ROW(op, kind, carried) {{Op::op, Kind::kind}, carried},
    LINESCRIPT_CHAINS(LINESCRIPT_CHAIN_ROW)
#undef LINESCRIPT_CHAIN_ROW
}};
constexpr Form FirstChain = static_cast<Form>(FirstPair + std::size(Pairs));
// A set of a variable that carries the double of the value it sets, for a chain that goes on
// after it.
constexpr Form SetCarrying = static_cast<Form>(FirstChain + ChainCount);

// The fused steps: two arithmetic commands of a chain, the second reading the first's result,
// run as one step in an unchecked run when both take the double path,
//   add x x t        the first: any of the four ops on two variables, carried or not
//   mul x x 0.5      the second: a carried form of them on two variables, or beside a constant
//                    number, that reads the first's result
// The first's result goes to the second in a register, the second tests only its other
// operand, and when both commands write the same variable the first's write, which the second
// overwrites, is not made. The fused form stands in the first command's step; the second's
// step stays as it is, for the jumps to it and for whenever the fused step hands over: to the
// first command's own form when its operands are not two doubles (or it divides by 0), to the
// second's step when the first's result is not an ordinary double (a magnitude of 1e17 or
// more, infinity, NaN) or the second's other operand is not a double (or it divides by 0).
// clang-format off
#if defined(__wasm__)
#define LINESCRIPT_FUSED(X)
#else
#define LINESCRIPT_FUSED_SECOND(X, op1, c1, op2)                                                   \
    X(op1, c1, op2, VV, 1) X(op1, c1, op2, VV, 2) X(op1, c1, op2, VN, 1) X(op1, c1, op2, NV, 2)
#define LINESCRIPT_FUSED_SECONDS(X, op1, c1)                                                       \
    LINESCRIPT_FUSED_SECOND(X, op1, c1, Add) LINESCRIPT_FUSED_SECOND(X, op1, c1, Minus)            \
    LINESCRIPT_FUSED_SECOND(X, op1, c1, Mul) LINESCRIPT_FUSED_SECOND(X, op1, c1, Div)
#define LINESCRIPT_FUSED_FIRSTS(X, op1)                                                            \
    LINESCRIPT_FUSED_SECONDS(X, op1, 0) LINESCRIPT_FUSED_SECONDS(X, op1, 1)                        \
    LINESCRIPT_FUSED_SECONDS(X, op1, 2)
#define LINESCRIPT_FUSED(X)                                                                        \
    LINESCRIPT_FUSED_FIRSTS(X, Add) LINESCRIPT_FUSED_FIRSTS(X, Minus)                              \
    LINESCRIPT_FUSED_FIRSTS(X, Mul) LINESCRIPT_FUSED_FIRSTS(X, Div)
#endif
// clang-format on

struct FusedRow {
    Op first;     // on two variables
    int carried1; // the first's carried operand, 0 for none
    FormRow second;
    int carried2; // the second's carried operand: the one the first's result is
};
#define LINESCRIPT_FUSED_COUNT(op1, c1, op2, kind2, c2) +1
inline constexpr std::size_t FusedCount = 0 LINESCRIPT_FUSED(LINESCRIPT_FUSED_COUNT);
#undef LINESCRIPT_FUSED_COUNT
inline constexpr std::array<FusedRow, FusedCount> Fused = {{
#define LINESCRIPT_FUSED_ROW(op1, c1, op2, kind2, c2) {Op::op1, c1, {Op::op2, Kind::kind2}, c2},
    LINESCRIPT_FUSED(LINESCRIPT_FUSED_ROW)
#undef LINESCRIPT_FUSED_ROW
}};
constexpr Form FirstFused = static_cast<Form>(SetCarrying + 1);
static_assert(FirstFused + FusedCount <= FormLimit, "a form number for every form");

constexpr bool writesNumbers(Op op) {
    return op == Op::Add || op == Op::Minus || op == Op::Mul || op == Op::Div;
}

constexpr bool isComparison(Op op) {
    return op >= Op::CompareIs && op <= Op::CompareLessEqual;
}

// The number of the form in the first row of `rows` that `matches`, the rows numbered from
// `first`: the portable loop's case labels.
[[maybe_unused]] constexpr bool operator==(FormRow a, FormRow b) {
    return a.op == b.op && a.kind == b.kind;
}
template <typename Rows, typename Match>
constexpr Form formOfRow(Form first, const Rows& rows, Match matches) {
    std::size_t row = 0;
    while (!matches(rows[row]))
        ++row;
    return static_cast<Form>(first + row);
}

// The form of `op` with operands of `kind`.
template <Op op, Kind kind>
[[maybe_unused]] constexpr Form FormOf = formOfRow(FirstForm, Forms, [](FormRow row) {
    return row == FormRow{op, kind};
});

// The form of a pair.
template <Op first, Kind firstKind, Op second, Kind secondKind>
[[maybe_unused]] constexpr Form PairOf = formOfRow(FirstPair, Pairs, [](const PairRow& row) {
    return row.first == FormRow{first, firstKind} && row.second == FormRow{second, secondKind};
});

// The form of a carried form.
template <Op op, Kind kind, int carried>
[[maybe_unused]] constexpr Form ChainOf = formOfRow(FirstChain, Chains, [](const ChainRow& row) {
    return row.form == FormRow{op, kind} && row.carried == carried;
});

// What the chains are made of: the forms that carry the double they write (the arithmetic of
// the four ops, in any form but a pair), and for a form, its carried form with each operand
// carried (0: none). The four ops' general handlers stand for their forms of two variables.
struct ChainTable {
    bool carries[FormLimit] = {};
    Form carried[FormLimit][2] = {};
};
inline constexpr ChainTable ChainForms = [] {
    ChainTable table;
    for (std::size_t op = 0; op < static_cast<std::size_t>(Op::End); ++op) {
        if (!writesNumbers(static_cast<Op>(op))) continue;
        table.carries[op] = true;
        for (const Form form : FormsByOp.of[op])
            if (form) table.carries[form] = true;
    }
    for (std::size_t row = 0; row < Chains.size(); ++row) {
        const FormRow& form = Chains[row].form;
        const std::size_t op = static_cast<std::size_t>(form.op);
        const Form base = form.kind == Kind::VV
                              ? static_cast<Form>(op)
                              : FormsByOp.of[op][static_cast<std::size_t>(form.kind)];
        const auto chain = static_cast<Form>(FirstChain + row);
        table.carried[base][Chains[row].carried - 1] = chain;
        table.carries[chain] = true;
    }
    return table;
}();

// The fused form of a first and a second form (see LINESCRIPT_FUSED); 0 where there is none.
// The forms are numbered in their own lists first: 12 firsts and 16 seconds.
struct FusedTable {
    std::uint8_t firstOf[FormLimit] = {}, secondOf[FormLimit] = {}; // 1 and up; 0: none
    Form of[13][17] = {};
};
inline constexpr FusedTable FusedForms = [] {
    FusedTable table;
    std::uint8_t firsts = 0, seconds = 0;
    for (std::size_t row = 0; row < Fused.size(); ++row) {
        const FusedRow& fused = Fused[row];
        const auto op1 = static_cast<Form>(fused.first);
        const Form first = fused.carried1 ? ChainForms.carried[op1][fused.carried1 - 1] : op1;
        const std::size_t op2 = static_cast<std::size_t>(fused.second.op);
        const Form base = fused.second.kind == Kind::VV
                              ? static_cast<Form>(op2)
                              : FormsByOp.of[op2][static_cast<std::size_t>(fused.second.kind)];
        const Form second = ChainForms.carried[base][fused.carried2 - 1];
        if (!table.firstOf[first]) table.firstOf[first] = ++firsts;
        if (!table.secondOf[second]) table.secondOf[second] = ++seconds;
        table.of[table.firstOf[first]][table.secondOf[second]] =
            static_cast<Form>(FirstFused + row);
    }
    return table;
}();

// The form of a fused step: the portable loop's case labels.
template <Op op1, int c1, Op op2, Kind kind2, int c2>
[[maybe_unused]] constexpr Form FusedOf = formOfRow(FirstFused, Fused, [](const FusedRow& row) {
    return row.first == op1 && row.carried1 == c1 && row.second == FormRow{op2, kind2} &&
           row.carried2 == c2;
});

// An instruction as one run executes it, its operands resolved to the values themselves. In a
// specialised form a constant operand's place holds the constant itself: its integer in the
// integer forms, its number in the others.
struct Step {
    union Operand {
        const Slot* value;
        double number;
        std::int32_t integer;
        struct {
            std::int32_t value; // 2 to the power `shift`
            std::int32_t shift;
        } power;
    };
    // The threaded loop replaces each form with the address of its handler when it starts, so
    // that going on to a step is one jump through the step itself.
    union {
        Form form;
        const void* address;
    };
    union {
        Slot* target;   // set, arithmetic: the variable assigned
        const Step* to; // goto, if: the label's step, when it exists
    };
    Operand operand1; // the first value operand
    Operand operand2; // the second
};

// idiv and mod by 2 to the power `shift`, a VP form's operand: the quotient rounded
// toward zero, a negative dividend raised by the divisor less one before the arithmetic shift
// (which rounds down); the remainder what the quotient leaves, in 32-bit wrapping arithmetic.
template <Op op> std::int32_t shifted(std::int32_t a, const Step::Operand& divisor) {
    const std::int32_t shift = divisor.power.shift;
    const std::int32_t bias = (a >> 31) & (divisor.power.value - 1);
    const std::int32_t quotient = (a + bias) >> shift;
    if constexpr (op == Op::Idiv) return quotient;
    return wrapped(static_cast<std::uint32_t>(a) - (static_cast<std::uint32_t>(quotient) << shift));
}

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
    std::uint32_t variableCount = 0;

    // The commands that the plug-ins were offered last, parsed again when they run, each in the
    // place that its instruction's number picks: a loop of up to CachedCommands lines that reach
    // the plug-ins parses each once, and a straight line keeps no more than these. Made at the
    // first such line.
    static constexpr std::size_t CachedCommands = 128;
    struct CachedCommand {
        std::size_t instruction = SIZE_MAX;
        Command command;
    };
    std::vector<CachedCommand> commands;

    Error result;
    std::vector<Step> steps; // one per instruction
    const Step* code = nullptr;
    const Step* end = nullptr; // the End step: where every run ends

    void prepare();
    Form formOf(const Instruction& instruction, Step& step) const;
    bool hasForm(const Instruction& instruction, const Step& step, FormRow row) const;
    NOINLINE void pair();
    Form pairOf(std::size_t k) const;
    NOINLINE void chain();
    NOINLINE void fuse();
    Form fusedOf(std::size_t k) const;
    const Slot* carriedAfter(std::size_t k, const Slot* before) const;
    void locateCommands();
    // The loop, checked when something may end the run between commands: a step limit, an
    // observer or a cancellation. An unchecked run does nothing between its commands. Each form
    // is a function of its own, so that neither shapes the other's code.
    // It runs from `ip` and returns end when the run ends. The portable form returns a plug-in's
    // command instead of running it, and execute runs it and goes on (see the loop).
    template <bool checked> NOINLINE const Step* loop(const Step* ip);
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

    std::size_t indexOf(const Step* ip) const { return static_cast<std::size_t>(ip - code); }
    const Instruction& instructionOf(const Step* ip) const { return program.code[indexOf(ip)]; }
    // A value operand of the step's instruction, also where its form holds a constant's number:
    // a form keeps a variable operand's entry in its place.
    const Slot& valueOf(std::uint32_t operand, const Step::Operand& place) const {
        return operand < variableCount ? *place.value : program.constants[operand - variableCount];
    }
    const Slot& value1Of(const Step* ip) const {
        return valueOf(instructionOf(ip).value1, ip->operand1);
    }
    const Slot& value2Of(const Step* ip) const {
        return valueOf(instructionOf(ip).value2, ip->operand2);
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
        return instructionOf(ip).jump == Jump::Ready ? ip->to : missingLabel(ip);
    }
    COLD const Step* missingLabel(const Step* ip);
    COLD const Step* stop(const Step* ip, MessageCode code);

    const Step* runExit(const Step*) { return end; }
    COLD const Step* runMalformed(const Step* ip);
    HOT const Step* runSet(const Step* ip);
    // The set that carries: the value is classified first, so that the variable set holds
    // its double from now on if it ever will (nothing classifies it later, out of sight), and
    // an integer is given its double, for the chain that takes it on.
    HOT const Step* runSet(const Step* ip, double& carried) {
        const Slot& value = *ip->operand1.value;
        if (has(value.state(), Exists | Slot::Unclassified)) value.classifiedState();
        value.storeNumber();
        carried = value.storedNumber(); // the set variable's, once set
        return runSet(ip);
    }
    // `carried` is the run loop's: where the arithmetic puts the double it writes, for the
    // command after it (see LINESCRIPT_CHAINS).
    template <Op op> HOT const Step* runArithmetic(const Step* ip, double& carried) {
        return arithmetic<op>(ip, *ip->operand1.value, *ip->operand2.value, carried);
    }
    template <Op op> HOT const Step* runArithmetic(const Step* ip) {
        double carried;
        return runArithmetic<op>(ip, carried);
    }
    template <Op op> HOT const Step* runIntegerDivision(const Step* ip) {
        return integerDivision<op>(ip, *ip->operand1.value, *ip->operand2.value);
    }
    HOT const Step* runIf(const Step* ip);
    template <Op op> HOT const Step* runCompare(const Step* ip) {
        return compare<op>(ip, *ip->operand1.value, *ip->operand2.value);
    }
    COLD const Step* runPlugins(const Step* ip);
    const Command& commandOf(const Step* ip);
    // With `operand` 1 or 2, that operand's double, when its state says it holds one, is the
    // one in `carried` (a carried form, LINESCRIPT_CHAINS).
    template <Op op, int operand = 0>
    HOT const Step* arithmetic(const Step* ip, const Slot& x, const Slot& y, double& carried);
    // Writes the double that the arithmetic of `ip` gives, and carries it.
    HOT static void carry(const Step* ip, double value, double& carried) {
        ip->target->setNumber(value);
        carried = value;
    }
    // After a handler out of line: carries what it wrote, the double if there is one.
    HOT static const Step* carryOn(const Step* ip, const Step* next, double& carried) {
        carried = ip->target->storedNumber();
        return next;
    }
    template <Op op>
    NOINLINE const Step* otherArithmetic(const Step* ip, const Slot& x, const Slot& y);
    template <Op op> HOT const Step* integerDivision(const Step* ip, const Slot& x, const Slot& y);
    template <Op op> HOT const Step* compare(const Step* ip, const Slot& x, const Slot& y);

    // The specialised forms; the general handlers, out of line, take over from them.
    template <Op op, Kind kind, int operand = 0>
    HOT const Step* runForm(const Step* ip, double& carried);
    template <Op op, Kind kind> HOT const Step* runForm(const Step* ip) {
        double carried;
        return runForm<op, kind>(ip, carried);
    }
    // A carried form: its own form, or for two variables its op's general handler, with the
    // carried operand's double in `carried`.
    template <Op op, Kind kind, int operand>
    HOT const Step* runCarried(const Step* ip, double& carried) {
        if constexpr (kind == Kind::VV)
            return arithmetic<op, operand>(ip, *ip->operand1.value, *ip->operand2.value, carried);
        else
            return runForm<op, kind, operand>(ip, carried);
    }
    // Null when the first command's own form is to run the step.
    template <Op op1, int c1, Op op2, Kind kind2, int c2>
    HOT const Step* runFused(const Step* ip, double& carried);
    template <Op op> COLD const Step* general(const Step* ip);
    template <Op op, Kind kind> HOT bool integerResult(const Step* ip, std::int32_t& value);
    template <Op op, Kind kind> COLD const Step* alone(const Step* ip);
    template <Op first, Kind firstKind, Op second, Kind secondKind>
    HOT const Step* runPair(const Step* ip);
};

Error Run::execute() {
    prepare();
    const bool checkedRun = stepLimit || watched;
    for (const Step* ip = code; (ip = checkedRun ? loop<true>(ip) : loop<false>(ip)) != end;)
        ip = runPlugins(ip);
    return std::move(result);
}

// Each variable's table entry, found once (entries never move), and each instruction's operands
// resolved to it or to a constant, as its shape has them; then each step's form.
void Run::prepare() {
    // The variables' table entries by number, then the constants, which are only ever read.
    variableCount = program.variableCount();
    std::vector<Slot*> values;
    values.reserve(variableCount + program.constants.size());
    for (std::uint32_t k = 0; k < variableCount; ++k)
        values.push_back(&table->entry(program.variableName(k)));
    for (const Slot& constant : program.constants)
        values.push_back(const_cast<Slot*>(&constant));
    steps.resize(program.code.size());
    code = steps.data();
    end = code + steps.size() - 1;
    Step* step = steps.data();
    for (std::size_t k = 0; k < program.code.size(); ++k) {
        const Instruction& instruction = program.code[k];
        const ShapeLayout& layout = layoutOf(instruction.op);
        if (layout.label >= 0 && instruction.jump == Jump::Ready)
            step->to = code + instruction.label;
        else
            step->target = layout.target >= 0 ? values[instruction.target] : nullptr;
        step->operand1.value = layout.value1 >= 0 ? values[instruction.value1] : nullptr;
        step->operand2.value = layout.value2 >= 0 ? values[instruction.value2] : nullptr;
        step->form = formOf(instruction, *step);
        ++step;
    }
    // Pairs and chains, for a loop: a test's label exists.
    if (!stepLimit && !watched && program.jumps) {
        pair();
        if (ChainCount) chain();
        if (FusedCount) fuse();
    }
    if (observer) locateCommands();
}

// Each command's line and column, in one pass over the text (commands stand in text order). The
// text's characters up to the last command's first one are all that is read.
void Run::locateCommands() {
    std::vector<std::size_t> offsets;
    offsets.reserve(program.code.size());
    for (std::size_t k = 0; k + 1 < program.code.size(); ++k)
        offsets.push_back(program.offsetOf(k));
    locations = locate(program.text, offsets.empty() ? 0 : offsets.back() + 1, offsets);
}

NOINLINE bool Run::watch(const Step* ip) {
    if (cancellation && cancellation->requested())
        return halted(ip, ErrorKind::Cancelled, MessageCode::RunCancelled);
    if (!observer) return true;
    const std::size_t index = static_cast<std::size_t>(ip - code);
    const StepView step{static_cast<std::uint32_t>(index), locations[index].line,
                        locations[index].column, program.positionOf(index), environment};
    return observer->beforeCommand(step) ||
           halted(ip, ErrorKind::Stopped, MessageCode::ObserverStopped);
}

COLD bool Run::halted(const Step* ip, ErrorKind kind, MessageCode code) {
    stop(ip, code);
    result.kind = kind;
    return false;
}

// The form of the instruction's op for the kind of its operands, its constant moved into the
// step; the op itself (its general handler) when Forms has no row for them, or when the
// constant is not one the form takes.
Form Run::formOf(const Instruction& instruction, Step& step) const {
    const Op op = instruction.op;
    const auto general = static_cast<Form>(op);
    if (op == Op::End) return general;
    const ShapeLayout& layout = layoutOf(op);
    if (layout.label >= 0 && instruction.jump != Jump::Ready) return general;
    const bool variable1 = layout.value1 < 0 || instruction.value1 < variableCount;
    const bool variable2 = layout.value2 < 0 || instruction.value2 < variableCount;
    const auto formFor = [&](Kind kind) {
        return FormsByOp.of[static_cast<std::size_t>(op)][static_cast<std::size_t>(kind)];
    };
    if (variable1 && variable2) return formFor(Kind::VV) ? formFor(Kind::VV) : general;
    if (!variable1 && !variable2) return general;
    const bool constantFirst = variable2;
    Step::Operand& operand = constantFirst ? step.operand1 : step.operand2;
    const Slot& constant = *operand.value;
    const State state = constant.state();
    // A divisor of 0 is the general handler's (its check comes after the operands').
    const bool integerOnly = op == Op::Idiv || op == Op::Mod;
    if (!constantFirst && (op == Op::Div || integerOnly) &&
        (integerOnly ? constant.integer() == 0 : constant.number() == 0))
        return general;
    // A divisor that is a power of two: its exponent beside it.
    if (integerOnly && !constantFirst && has(state, Integer) && constant.integer() > 0 &&
        (constant.integer() & (constant.integer() - 1)) == 0) {
        const std::int32_t divisor = constant.integer();
        operand.power.value = divisor;
        operand.power.shift = 0;
        while ((std::int32_t{1} << operand.power.shift) != divisor)
            ++operand.power.shift;
        return formFor(Kind::VP);
    }
    // The integer forms work out the constant's number from its integer: the two must be the
    // same value (they are not for the integers that saturate).
    const Form integerForm = formFor(constantFirst ? Kind::IV : Kind::VI);
    if (integerForm && has(state, Integer) && (integerOnly || has(state, ExactInteger))) {
        operand.integer = constant.integer();
        return integerForm;
    }
    // Add, minus and mul work on integers when both operands are: their number forms take
    // only a constant that is not one.
    const Form numberForm = formFor(constantFirst ? Kind::NV : Kind::VN);
    if (numberForm && has(state, Number) &&
        !(has(state, Integer) && (op == Op::Add || op == Op::Minus || op == Op::Mul))) {
        operand.number = constant.number();
        return numberForm;
    }
    return general;
}

// Whether the step has the form of the row: a form of Forms, or for an op of two variables
// that has none there, its general handler on two variables.
bool Run::hasForm(const Instruction& instruction, const Step& step, FormRow row) const {
    const Form form =
        FormsByOp.of[static_cast<std::size_t>(row.op)][static_cast<std::size_t>(row.kind)];
    if (form || row.kind != Kind::VV) return form && step.form == form;
    return step.form == static_cast<Form>(row.op) && instruction.value1 < variableCount &&
           instruction.value2 < variableCount;
}

// Each test, with the command before it, may make a pair (see LINESCRIPT_PAIRS).
void Run::pair() {
    for (std::size_t k = 1; k < steps.size(); ++k)
        if (PairSeconds.of[steps[k].form]) steps[k - 1].form = pairOf(k - 1);
}

// The form of the pair that step k and the next make; step k's own form when they make none.
Form Run::pairOf(std::size_t k) const {
    const Step &first = steps[k], &second = steps[k + 1];
    const Op firstOp = program.code[k].op, secondOp = program.code[k + 1].op;
    for (const PairRow& row : Pairs)
        if (row.first.op == firstOp && row.second.op == secondOp &&
            hasForm(program.code[k], first, row.first) &&
            hasForm(program.code[k + 1], second, row.second) &&
            second.operand1.value == first.target)
            return static_cast<Form>(FirstPair + (&row - Pairs));
    return first.form;
}

// The variable whose double `carried` holds before each step, worked out over every way to
// the step (the step before it, unless that one is a goto or exit, and every jump to it); then
// each step that reads that variable and has a carried form takes it (see LINESCRIPT_CHAINS).
// A set of a variable becomes the set that carries the value.
void Run::chain() {
    for (std::size_t k = 0; k < steps.size(); ++k)
        if (steps[k].form == static_cast<Form>(Op::Set) && program.code[k].value1 < variableCount)
            steps[k].form = SetCarrying;
    // Unknown: nothing is known to be carried (at the start, after a plug-in's command, or where
    // two ways to a step carry different variables); Unseen: no way to the step is known yet.
    const Slot* const unknown = nullptr;
    const Slot unseenSlot;
    const Slot* const unseen = &unseenSlot;
    std::vector<const Slot*> before(steps.size(), unseen);
    std::vector<std::size_t> work;
    const auto reach = [&](std::size_t k, const Slot* carried) {
        if (before[k] == unknown || before[k] == carried) return;
        before[k] = before[k] == unseen ? carried : unknown;
        work.push_back(k);
    };
    reach(0, unknown);
    while (!work.empty()) {
        const std::size_t k = work.back();
        work.pop_back();
        const Op op = program.code[k].op;
        if (op == Op::End) continue;
        const Slot* after = carriedAfter(k, before[k]);
        if (op != Op::Goto && op != Op::Exit) reach(k + 1, after);
        if (layoutOf(op).label >= 0 && program.code[k].jump == Jump::Ready)
            reach(program.code[k].label, after);
    }
    for (std::size_t k = 0; k < steps.size(); ++k) {
        Step& step = steps[k];
        const Form* carried = ChainForms.carried[step.form];
        if (!(carried[0] | carried[1]) || before[k] == unknown || before[k] == unseen) continue;
        if (carried[0] && step.operand1.value == before[k])
            step.form = carried[0];
        else if (carried[1] && step.operand2.value == before[k])
            step.form = carried[1];
    }
}

// Each step that, with the step after it, makes a fused step takes its form, from the first
// step on (see LINESCRIPT_FUSED); the second of a fused step does not start another. Where a
// step could start one with either neighbour, the pair that writes one variable twice, whose
// first write is saved, comes first.
void Run::fuse() {
    for (std::size_t k = 0; k + 2 < steps.size(); ++k) {
        const Form form = fusedOf(k);
        if (!form) continue;
        const bool later = fusedOf(k + 1) && steps[k + 2].target == steps[k + 1].target;
        if (later && steps[k + 1].target != steps[k].target) continue;
        steps[k].form = form;
        ++k;
    }
}

// The fused form that step k makes with the next one; 0 for none.
Form Run::fusedOf(std::size_t k) const {
    const Step &first = steps[k], &second = steps[k + 1];
    const std::uint8_t one = FusedForms.firstOf[first.form];
    const std::uint8_t two = FusedForms.secondOf[second.form];
    if (!one || !two) return 0;
    const Form form = FusedForms.of[one][two];
    const FusedRow& row = Fused[form - FirstFused];
    // The second reads the first's result, and its other operand is not that too: it would
    // read the variable that the fused step has not written yet.
    const Step::Operand& read = row.carried2 == 1 ? second.operand1 : second.operand2;
    const Step::Operand& other = row.carried2 == 1 ? second.operand2 : second.operand1;
    if (read.value != first.target) return 0;
    if (row.second.kind == Kind::VV && other.value == first.target) return 0;
    return form;
}

// The variable whose double `carried` holds after step k, given the one before it.
const Slot* Run::carriedAfter(std::size_t k, const Slot* before) const {
    const Step& step = steps[k];
    // Arithmetic of the four ops carries what it writes: its double, when it writes one.
    if (ChainForms.carries[step.form] || step.form == SetCarrying) return step.target;
    // A plug-in's command may write any variable, and leaves nothing carried.
    const Op op = program.code[k].op;
    if (op == Op::Plugin) return nullptr;
    // Anything else leaves `carried` as it is, but may write the variable carried: a set of a
    // constant, a pair whose first runs alone (and writes a double), idiv and mod.
    return layoutOf(op).target >= 0 && step.target == before ? nullptr : before;
}

// The loop dispatches on each instruction's op. With GCC and clang it is threaded: every
// handler ends in its own jump to the next instruction's handler, through a table in Op order,
// which predicts far better than one shared jump. Elsewhere, when the build asks for the
// portable form, and in WebAssembly, it is a switch in a loop. WebAssembly has no jump to an
// address (clang makes the threaded form a switch of its own, on a number that it stores for
// each label's address, and no faster), and its build needs the portable form's way with the
// plug-ins (below).
#if defined(__GNUC__) && !defined(LINESCRIPT_PORTABLE_DISPATCH) && !defined(__wasm__)
#define THREADED_DISPATCH 1
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic" // labels as values
#else
#define THREADED_DISPATCH 0
#endif

// The body is written once, for both forms: HANDLER names a handler's entry and NEXT goes on to
// the instruction at ip; CHECKPOINT, before every instruction but End, is where a checked run
// may stop. The portable form is the WebAssembly build's, where the page's `read` suspends a run
// through Asyncify, which rewrites every function that can be on the stack then: in that form a
// plug-in's command leaves the loop, so that a plug-in never runs inside it and the loop is not
// rewritten (the rewritten loop took nearly twice as long). The threaded form runs them itself.
template <bool checked> const Step* Run::loop(const Step* ip) {
    // Each handler of the four ops' arithmetic on two variables has a second label, Own...,
    // where a fused step that hands over to its first command goes (see LINESCRIPT_FUSED); the
    // other handlers' are not used.
#if defined(__GNUC__)
#define UNUSED_LABEL __attribute__((unused))
#else
#define UNUSED_LABEL
#endif
    // A double that a command wrote, for the carried forms (see LINESCRIPT_CHAINS).
    double carried = 0;
#define CHECKPOINT                                                                                 \
    if (checked && ip != end && !admitted(ip)) return end
#if THREADED_DISPATCH
#define LINESCRIPT_HANDLER_ADDRESS(name, shape, word, format, handler) &&Handle##name,
#define LINESCRIPT_FORM_ADDRESS(op, kind) &&Handle##op##kind,
#define LINESCRIPT_PAIR_ADDRESS(first, firstKind, second, secondKind)                              \
    &&Handle##first##firstKind##second##secondKind,
#define LINESCRIPT_CHAIN_ADDRESS(op, kind, carried) &&Handle##op##kind##Carried##carried,
#define LINESCRIPT_FUSED_ADDRESS(op1, c1, op2, kind2, c2) &&HandleFused##op1##c1##op2##kind2##c2,
    static void* const handlers[] = {
        LINESCRIPT_OPERATIONS(LINESCRIPT_HANDLER_ADDRESS) && HandleEnd,
        LINESCRIPT_FORMS(LINESCRIPT_FORM_ADDRESS) LINESCRIPT_PAIRS(LINESCRIPT_PAIR_ADDRESS)
            LINESCRIPT_CHAINS(LINESCRIPT_CHAIN_ADDRESS)
#if LINESCRIPT_CARRIED
                && HandleSetCarrying,
#endif
        LINESCRIPT_FUSED(LINESCRIPT_FUSED_ADDRESS)};
#undef LINESCRIPT_FUSED_ADDRESS
#undef LINESCRIPT_CHAIN_ADDRESS
#undef LINESCRIPT_PAIR_ADDRESS
#undef LINESCRIPT_FORM_ADDRESS
#undef LINESCRIPT_HANDLER_ADDRESS
#define HANDLER(op) Handle##op
#define FORM_HANDLER(op, kind) Handle##op##kind
#define PAIR_HANDLER(first, firstKind, second, secondKind)                                         \
    Handle##first##firstKind##second##secondKind
#define CHAIN_HANDLER(op, kind, carried) Handle##op##kind##Carried##carried
#define FUSED_HANDLER(op1, c1, op2, kind2, c2) HandleFused##op1##c1##op2##kind2##c2
#define NEXT                                                                                       \
    do {                                                                                           \
        CHECKPOINT;                                                                                \
        goto * ip->address;                                                                        \
    } while (0)
    for (Step& step : steps)
        step.address = handlers[step.form];
    NEXT;
#else
#define HANDLER(op) case static_cast<Form>(Op::op)
#define FORM_HANDLER(op, kind) case FormOf<Op::op, Kind::kind>
#define PAIR_HANDLER(first, firstKind, second, secondKind)                                         \
    case PairOf<Op::first, Kind::firstKind, Op::second, Kind::secondKind>
#define CHAIN_HANDLER(op, kind, carried) case ChainOf<Op::op, Kind::kind, carried>
#define FUSED_HANDLER(op1, c1, op2, kind2, c2) case FusedOf<Op::op1, c1, Op::op2, Kind::kind2, c2>
#define NEXT continue
    for (;;) {
        CHECKPOINT;
        switch (ip->form) {
#endif
#define LINESCRIPT_HANDLER(name, shape, word, format, handler)                                     \
    HANDLER(name) : Own##name##VV0 : UNUSED_LABEL;                                                 \
    if constexpr (Op::name == Op::Plugin && !THREADED_DISPATCH) return ip;                         \
    if constexpr (writesNumbers(Op::name))                                                         \
        ip = runArithmetic<Op::name>(ip, carried);                                                 \
    else                                                                                           \
        ip = handler(ip);                                                                          \
    /* No carried form follows a plug-in's command: nothing to keep across the call. */            \
    if constexpr (Op::name == Op::Plugin) carried = 0;                                             \
    NEXT;
    LINESCRIPT_OPERATIONS(LINESCRIPT_HANDLER)
#undef LINESCRIPT_HANDLER
#define LINESCRIPT_FORM_HANDLER(op, kind)                                                          \
    FORM_HANDLER(op, kind) : ip = runForm<Op::op, Kind::kind>(ip, carried);                        \
    NEXT;
    LINESCRIPT_FORMS(LINESCRIPT_FORM_HANDLER)
#undef LINESCRIPT_FORM_HANDLER
    // A checked run has no pairs: prepare makes them only for a run that checks nothing.
#define LINESCRIPT_PAIR_HANDLER(first, firstKind, second, secondKind)                              \
    PAIR_HANDLER(first, firstKind, second, secondKind) : if constexpr (checked) return end;        \
    ip = runPair<Op::first, Kind::firstKind, Op::second, Kind::secondKind>(ip);                    \
    NEXT;
    LINESCRIPT_PAIRS(LINESCRIPT_PAIR_HANDLER)
#undef LINESCRIPT_PAIR_HANDLER
    // Likewise the carried forms.
#define LINESCRIPT_CHAIN_HANDLER(op, kind, operand)                                                \
    CHAIN_HANDLER(op, kind, operand) : Own##op##kind##operand : UNUSED_LABEL;                      \
    if constexpr (checked) return end;                                                             \
    ip = runCarried<Op::op, Kind::kind, operand>(ip, carried);                                     \
    NEXT;
    LINESCRIPT_CHAINS(LINESCRIPT_CHAIN_HANDLER)
#undef LINESCRIPT_CHAIN_HANDLER
#if LINESCRIPT_CARRIED
#if THREADED_DISPATCH
HandleSetCarrying:
#else
    case SetCarrying:
#endif
    if constexpr (checked) return end;
    ip = runSet(ip, carried);
    NEXT;
#endif
    // Likewise the fused steps.
#define LINESCRIPT_FUSED_HANDLER(op1, c1, op2, kind2, c2)                                          \
    FUSED_HANDLER(op1, c1, op2, kind2, c2) : if constexpr (checked) return end;                    \
    {                                                                                              \
        const Step* next = runFused<Op::op1, c1, Op::op2, Kind::kind2, c2>(ip, carried);          \
        if (!LIKELY(next)) goto Own##op1##VV##c1;                                                  \
        ip = next;                                                                                 \
    }                                                                                              \
    NEXT;
    LINESCRIPT_FUSED(LINESCRIPT_FUSED_HANDLER)
#undef LINESCRIPT_FUSED_HANDLER
    HANDLER(End) : return end;
#if !THREADED_DISPATCH
default:
    return end;
#endif
#if !THREADED_DISPATCH
}
}
#endif
#undef NEXT
#undef FUSED_HANDLER
#undef CHAIN_HANDLER
#undef PAIR_HANDLER
#undef FORM_HANDLER
#undef HANDLER
#undef CHECKPOINT
#undef UNUSED_LABEL
}

#if THREADED_DISPATCH
#pragma GCC diagnostic pop
#endif

void Run::fail(const Step* ip, MessageCode code, std::u16string message) {
    result.errorPosition = program.positionOf(indexOf(ip));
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
             messages::format(MessageCode::VariableMissing, program.variableName(operand)));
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
         messages::format(MessageCode::LabelMissing,
                          program.missingLabels[instructionOf(ip).label]));
    return end;
}

// A built-in command whose arguments have the wrong count or type.
const Step* Run::runMalformed(const Step* ip) {
    return stop(ip, operationOf(instructionOf(ip).format).format);
}

// set target value
const Step* Run::runSet(const Step* ip) {
    const Slot& value = *ip->operand1.value;
    if (!value.exists()) {
        checked(ip, value, instructionOf(ip).value1, Exists, {});
        return end;
    }
    Slot& assigned = *ip->target;
    if (&assigned != &value) assigned.assign(value);
    return ip + 1;
}

// add target value1 value2    (likewise minus, mul, div)
// Two integers (for add, minus and mul) and two doubles are the common paths, in line; a
// quotient of integers too. Any other pair, and the checks, are worked out of line.
template <Op op, int operand>
const Step* Run::arithmetic(const Step* ip, const Slot& Param1, const Slot& Param2,
                            double& carried) {
    const State both = Param1.state() & Param2.state();
    if constexpr (op != Op::Div) {
        if (LIKELY(both & Integer)) {
            ip->target->setInteger(computed<op>(Param1.integer(), Param2.integer()));
            return ip + 1;
        }
    }
    double x, y;
    if (LIKELY(both & NumberStored)) {
        x = operand == 1 ? carried : Param1.storedNumber();
        y = operand == 2 ? carried : Param2.storedNumber();
    } else if (op == Op::Div && (both & ExactInteger)) {
        x = Param1.integer();
        y = Param2.integer();
    } else {
        return carryOn(ip, otherArithmetic<op>(ip, Param1, Param2), carried);
    }
    if constexpr (op == Op::Div) {
        if (y == 0) return stop(ip, MessageCode::ZeroDivisor);
        carry(ip, x / y, carried);
    } else {
        carry(ip, computed<op>(x, y), carried);
    }
    return ip + 1;
}

template <Op op>
const Step* Run::otherArithmetic(const Step* ip, const Slot& Param1, const Slot& Param2) {
    if (!(Param1.state() & Param2.state() & Number) &&
        !checked(ip, Param1, Param2, Number, MessageCode::NotANumber))
        return end;
    Slot& assigned = *ip->target;
    // A double for an integer that is held by its integer alone, so that the next command that
    // reads the pair takes the common path.
    Param1.storeNumber();
    Param2.storeNumber();
    if constexpr (op == Op::Div) {
        if (Param2.number() == 0) return stop(ip, MessageCode::ZeroDivisor);
        assigned.setNumber(Param1.number() / Param2.number());
    } else {
        // The states may have been classified by the checks.
        if (Param1.state() & Param2.state() & Integer)
            assigned.setInteger(computed<op>(Param1.integer(), Param2.integer()));
        else
            assigned.setNumber(computed<op>(Param1.number(), Param2.number()));
    }
    return ip + 1;
}

// idiv target value1 value2    (likewise mod)
template <Op op>
const Step* Run::integerDivision(const Step* ip, const Slot& Param1, const Slot& Param2) {
    if (!(Param1.state() & Param2.state() & Integer) &&
        !checked(ip, Param1, Param2, Integer, MessageCode::NotAnInteger))
        return end;
    if (Param2.integer() == 0) return stop(ip, MessageCode::ZeroDivisor);
    ip->target->setInteger(computed<op>(Param1.integer(), Param2.integer()));
    return ip + 1;
}

// if value goto label
const Step* Run::runIf(const Step* ip) {
    const Slot& Param1 = *ip->operand1.value;
    if (!(Param1.state() & Integer) &&
        !checked(ip, Param1, instructionOf(ip).value1, Integer, MessageCode::NotAnInteger))
        return end;
    if (instructionOf(ip).jump == Jump::BadShape) return stop(ip, MessageCode::IfFormat);
    return Param1.integer() != 0 ? jump(ip) : ip + 1;
}

// if value1 opcode value2 goto label
template <Op op> const Step* Run::compare(const Step* ip, const Slot& Param1, const Slot& Param2) {
    if (!(Param1.state() & Param2.state() & Number) &&
        !checked(ip, Param1, Param2, Number, MessageCode::NotAnInteger))
        return end;
    if constexpr (op == Op::CompareNone) {
        return stop(ip, MessageCode::IfOperators);
    } else {
        const bool outcome = Param1.state() & Param2.state() & ExactInteger
                                 ? compared<op>(Param1.integer(), Param2.integer())
                                 : compared<op>(Param1.number(), Param2.number());
        if (!outcome) return ip + 1;
        if (instructionOf(ip).jump == Jump::BadShape) return stop(ip, MessageCode::IfFormat);
        return jump(ip);
    }
}

// The general handler of the op, for a step of any form, with the instruction's own operands.
template <Op op> const Step* Run::general(const Step* ip) {
    if constexpr (op == Op::Goto) {
        return jump(ip);
    } else if constexpr (op == Op::If) {
        return runIf(ip);
    } else if constexpr (isComparison(op)) {
        return compare<op>(ip, value1Of(ip), value2Of(ip));
    } else if constexpr (op == Op::Idiv || op == Op::Mod) {
        return integerDivision<op>(ip, value1Of(ip), value2Of(ip));
    } else {
        double carried;
        return arithmetic<op>(ip, value1Of(ip), value2Of(ip), carried);
    }
}

template <Op op, Kind kind, int operand> const Step* Run::runForm(const Step* ip, double& carried) {
    if constexpr (op == Op::Goto) {
        return ip->to;
    } else if constexpr (op == Op::If) {
        const Slot& x = *ip->operand1.value;
        if (!(x.state() & Integer)) return general<op>(ip);
        return x.integer() != 0 ? ip->to : ip + 1;
    } else if constexpr (isComparison(op)) {
        // Integers whose numbers they are compare as integers, doubles as doubles, and any
        // other pair of numbers as their numbers.
        bool outcome;
        if constexpr (kind == Kind::VV) {
            const Slot &x = *ip->operand1.value, &y = *ip->operand2.value;
            const State both = x.state() & y.state();
            if (both & ExactInteger)
                outcome = compared<op>(x.integer(), y.integer());
            else if (both & NumberStored)
                outcome = compared<op>(x.storedNumber(), y.storedNumber());
            else if (both & Number)
                outcome = compared<op>(x.number(), y.number());
            else
                return general<op>(ip);
        } else {
            constexpr bool constantFirst = kind == Kind::IV || kind == Kind::NV;
            const Slot& x = *(constantFirst ? ip->operand2 : ip->operand1).value;
            const Step::Operand& constant = constantFirst ? ip->operand1 : ip->operand2;
            const State state = x.state();
            if constexpr (kind == Kind::VI || kind == Kind::IV) {
                if (state & ExactInteger) {
                    outcome = constantFirst ? compared<op>(constant.integer, x.integer())
                                            : compared<op>(x.integer(), constant.integer);
                    return outcome ? ip->to : ip + 1;
                }
            } else {
                if (state & NumberStored) {
                    outcome = constantFirst ? compared<op>(constant.number, x.storedNumber())
                                            : compared<op>(x.storedNumber(), constant.number);
                    return outcome ? ip->to : ip + 1;
                }
            }
            if (!(state & Number)) return general<op>(ip);
            constexpr bool integerConstant = kind == Kind::VI || kind == Kind::IV;
            const double k = integerConstant ? constant.integer : constant.number;
            outcome = constantFirst ? compared<op>(k, x.number()) : compared<op>(x.number(), k);
        }
        return outcome ? ip->to : ip + 1;
    } else {
        // Arithmetic of a variable and a constant.
        constexpr bool constantFirst = kind == Kind::IV || kind == Kind::NV;
        const Slot& x = *(constantFirst ? ip->operand2 : ip->operand1).value;
        const State state = x.state();
        constexpr bool integerConstant = kind == Kind::VI || kind == Kind::IV;
        const Step::Operand& constant = constantFirst ? ip->operand1 : ip->operand2;
        const auto integers = [&](std::int32_t& a, std::int32_t& b) {
            a = constantFirst ? constant.integer : x.integer();
            b = constantFirst ? x.integer() : constant.integer;
        };
        // The variable's number, held as a double or else by its integer; false when it is
        // not a number.
        const auto number = [&](double& v) {
            if (LIKELY(state & NumberStored)) {
                v = operand ? carried : x.storedNumber();
                return true;
            }
            if (!(state & Number)) return false;
            v = x.integer();
            return true;
        };
        const auto numbers = [&](double v, double& a, double& b) {
            const double k = integerConstant ? constant.integer : constant.number;
            a = constantFirst ? k : v;
            b = constantFirst ? v : k;
        };
        if constexpr ((op == Op::Idiv || op == Op::Mod) && kind == Kind::VP) {
            if (!(state & Integer)) return general<op>(ip);
            ip->target->setInteger(shifted<op>(x.integer(), constant));
        } else if constexpr (op == Op::Idiv || op == Op::Mod) {
            if (!(state & Integer) || (constantFirst && x.integer() == 0)) return general<op>(ip);
            std::int32_t a, b;
            integers(a, b);
            ip->target->setInteger(computed<op>(a, b));
        } else if constexpr (op == Op::Div) {
            double v, a, b;
            if (!number(v) || (constantFirst && v == 0))
                return carryOn(ip, general<op>(ip), carried);
            numbers(v, a, b);
            carry(ip, a / b, carried);
        } else if constexpr (integerConstant) {
            // Every number that is not an integer is held as a double.
            if (LIKELY(state & Integer)) {
                std::int32_t a, b;
                integers(a, b);
                ip->target->setInteger(computed<op>(a, b));
            } else if (state & NumberStored) {
                double a, b;
                numbers(operand ? carried : x.storedNumber(), a, b);
                carry(ip, computed<op>(a, b), carried);
            } else {
                return carryOn(ip, general<op>(ip), carried);
            }
        } else {
            double v, a, b;
            if (!number(v)) return carryOn(ip, general<op>(ip), carried);
            numbers(v, a, b);
            carry(ip, computed<op>(a, b), carried);
        }
        return ip + 1;
    }
}

// A fused step (see LINESCRIPT_FUSED).
template <Op op1, int c1, Op op2, Kind kind2, int c2>
const Step* Run::runFused(const Step* ip, double& carried) {
    const Slot &x = *ip->operand1.value, &y = *ip->operand2.value;
    // Two integers, as the first's own form takes them (add, minus, mul); then its double
    // path: two doubles, not by 0.
    const State both = x.state() & y.state();
    if constexpr (op1 != Op::Div) {
        if (both & Integer) {
            ip->target->setInteger(computed<op1>(x.integer(), y.integer()));
            return ip + 1;
        }
    }
    // Null: the first command's own handler, in the loop, runs the step.
    if (!LIKELY(both & NumberStored)) return nullptr;
    const double a = c1 == 1 ? carried : x.storedNumber();
    const double b = c1 == 2 ? carried : y.storedNumber();
    if (op1 == Op::Div && b == 0) return nullptr;
    const double r = computed<op1>(a, b);
    const Step* second = ip + 1;
    // The second's double path, on the first's result: an ordinary double, neither an integer
    // nor infinite, which needs no test of its state once it is written. Otherwise the first's
    // result is written and the second runs on its own step.
    const auto handOver = [&] {
        carry(ip, r, carried);
        return second;
    };
    if (!LIKELY(std::fabs(r) < 1e17)) return handOver();
    double p, q;
    if constexpr (kind2 == Kind::VV) {
        const Slot& other = *(c2 == 1 ? second->operand2 : second->operand1).value;
        if (!LIKELY(other.state() & NumberStored)) return handOver();
        p = c2 == 1 ? r : other.storedNumber();
        q = c2 == 1 ? other.storedNumber() : r;
    } else {
        const double k = (c2 == 1 ? second->operand2 : second->operand1).number;
        p = c2 == 1 ? r : k;
        q = c2 == 1 ? k : r;
    }
    if (op2 == Op::Div && q == 0) return handOver();
    if (second->target != ip->target) ip->target->setNumber(r);
    carry(second, computed<op2>(p, q), carried);
    return second + 1;
}

// The first command of a pair: its integer result, unless its operands are not what the pair
// takes. Then the command runs alone.
template <Op op, Kind kind> bool Run::integerResult(const Step* ip, std::int32_t& value) {
    const Slot& x = *ip->operand1.value;
    if constexpr (kind == Kind::VV) {
        const Slot& y = *ip->operand2.value;
        if (!(x.state() & y.state() & Integer)) return false;
        if (op == Op::Mod && y.integer() == 0) return false;
        value = computed<op>(x.integer(), y.integer());
    } else {
        if (!(x.state() & Integer)) return false;
        value = kind == Kind::VP ? shifted<op>(x.integer(), ip->operand2)
                                 : computed<op>(x.integer(), ip->operand2.integer);
    }
    return true;
}

template <Op op, Kind kind> const Step* Run::alone(const Step* ip) {
    if constexpr (kind != Kind::VV)
        return runForm<op, kind>(ip);
    else if constexpr (op == Op::Mod)
        return runIntegerDivision<op>(ip);
    else
        return runArithmetic<op>(ip);
}

// The pair's second command tests the first's result as the integer it is.
template <Op first, Kind firstKind, Op second, Kind secondKind>
const Step* Run::runPair(const Step* ip) {
    std::int32_t value;
    if (!integerResult<first, firstKind>(ip, value)) return alone<first, firstKind>(ip);
    ip->target->setInteger(value);
    const Step* test = ip + 1;
    bool outcome;
    if constexpr (second == Op::If) {
        outcome = value != 0;
    } else if constexpr (secondKind == Kind::VI) {
        outcome = compared<second>(value, test->operand2.integer);
    } else {
        const Slot& other = *test->operand2.value;
        if (!(other.state() & ExactInteger)) return test;
        outcome = compared<second>(value, other.integer());
    }
    return outcome ? test->to : test + 1;
}

// Any other name: offered to every plug-in in registration order. The plug-ins are taken by
// index, up to those registered when the offer began: one that a plug-in registers meanwhile
// (the list may move as it grows) is offered the next command.
const Step* Run::runPlugins(const Step* ip) {
    const Command& aCommand = commandOf(ip);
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

const Command& Run::commandOf(const Step* ip) {
    if (commands.empty()) commands.resize(CachedCommands);
    const auto instruction = static_cast<std::size_t>(ip - code);
    CachedCommand& cached = commands[instruction % CachedCommands];
    if (cached.instruction != instruction) {
        cached.instruction = SIZE_MAX; // should the parse throw
        detail::commandOf(program, instruction, cached.command);
        cached.instruction = instruction;
    }
    return cached.command;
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
