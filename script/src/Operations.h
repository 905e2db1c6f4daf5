// Operations: the one list of what the interpreter can do for a command, and the operand shapes.
// The Op enum, the compile mapping from names to ops, the run loop's handler table and its
// labels are all made from LINESCRIPT_OPERATIONS; adding an operation means adding a row there
// and writing its handler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "script/Messages.h"

namespace script::detail {

// One row per operation:
//   X(name, shape, word, format, handler)
// name     the Op
// shape    which arguments are its operands (Shape, below)
// word     what selects it: a built-in command's name, or for the comparisons the operator of
//          the five-argument if; empty for the ops that no word selects
// format   the message code of a malformed command of this name, and of if's wrong keyword or label
// handler  the run loop's member that carries it out (Interpreter.cpp)
// The built-in names are compared in row order.
#define LINESCRIPT_OPERATIONS(X)                                                                   \
    X(Exit, Bare, u"exit", MessageCode::ExitArguments, runExit)                                    \
    X(Goto, Label, u"goto", MessageCode::GotoArguments, jump)                                      \
    X(Set, TargetValue, u"set", MessageCode::SetArguments, runSet)                                 \
    X(Add, TargetTwoValues, u"add", MessageCode::ArithmeticArguments, runArithmetic<Op::Add>)      \
    X(Minus, TargetTwoValues, u"minus", MessageCode::ArithmeticArguments,                          \
      runArithmetic<Op::Minus>)                                                                    \
    X(Mul, TargetTwoValues, u"mul", MessageCode::ArithmeticArguments, runArithmetic<Op::Mul>)      \
    X(Div, TargetTwoValues, u"div", MessageCode::ArithmeticArguments, runArithmetic<Op::Div>)      \
    X(Idiv, TargetTwoValues, u"idiv", MessageCode::ArithmeticArguments,                            \
      runIntegerDivision<Op::Idiv>)                                                                \
    X(Mod, TargetTwoValues, u"mod", MessageCode::ArithmeticArguments, runIntegerDivision<Op::Mod>) \
    X(If, ValueLabel, u"if", MessageCode::IfFormat, runIf)                                         \
    X(CompareIs, Comparison, u"is", MessageCode::IfFormat, runCompare<Op::CompareIs>)              \
    X(CompareIsNot, Comparison, u"is_not", MessageCode::IfFormat, runCompare<Op::CompareIsNot>)    \
    X(CompareGreaterThan, Comparison, u"greater_than", MessageCode::IfFormat,                      \
      runCompare<Op::CompareGreaterThan>)                                                          \
    X(CompareLessThen, Comparison, u"less_then", MessageCode::IfFormat,                            \
      runCompare<Op::CompareLessThen>)                                                             \
    X(CompareGreaterEqual, Comparison, u"greater_equal", MessageCode::IfFormat,                    \
      runCompare<Op::CompareGreaterEqual>)                                                         \
    X(CompareLessEqual, Comparison, u"less_equal", MessageCode::IfFormat,                          \
      runCompare<Op::CompareLessEqual>)                                                            \
    X(CompareNone, Comparison, u"", MessageCode::IfFormat, runCompare<Op::CompareNone>)            \
    X(Plugin, Offered, u"", MessageCode::None, runPlugins)                                         \
    X(Malformed, Bare, u"", MessageCode::None, runMalformed)

// What the interpreter does for a command. A built-in command whose arguments have the wrong
// count or token type becomes Malformed: it fails with its name's format message, the first
// check the command would make. If is the three-argument form; the five-argument form becomes
// the Compare op of its operator (CompareNone: not one of the six). Plugin: any other name.
// End follows the last command: where every run ends.
enum class Op : std::uint8_t {
#define LINESCRIPT_OP_NAME(name, shape, word, format, handler) name,
    LINESCRIPT_OPERATIONS(LINESCRIPT_OP_NAME)
#undef LINESCRIPT_OP_NAME
        End
};

// Which arguments of a command are its operands, by argument index (-1: none). A target is the
// name of the variable assigned; a value goes through the operand rule; the keyword must be
// goto. A label without a keyword must be an Identifier for the command to be well formed; a
// label after the keyword is checked, with the keyword, when the command runs.
enum class Shape : std::uint8_t {
    Bare,            // exit
    Label,           // goto label
    TargetValue,     // set target value
    TargetTwoValues, // add target value1 value2
    ValueLabel,      // if value goto label
    Comparison,      // if value1 operator value2 goto label
    Offered,         // a plug-in's command: any arguments
};

struct ShapeLayout {
    int arguments; // the count a well-formed command has; -1: any
    int target, value1, value2, keyword, label;
};

// Indexed by Shape: one row per shape, in Shape order.
inline constexpr ShapeLayout ShapeLayouts[] = {
    {0, -1, -1, -1, -1, -1},  // Bare
    {1, -1, -1, -1, -1, 0},   // Label
    {2, 0, 1, -1, -1, -1},    // TargetValue
    {3, 0, 1, 2, -1, -1},     // TargetTwoValues
    {3, -1, 0, -1, 1, 2},     // ValueLabel
    {5, -1, 0, 2, 3, 4},      // Comparison (the operator is argument 1)
    {-1, -1, -1, -1, -1, -1}, // Offered
};

struct Operation {
    Shape shape;
    std::u16string_view word;
    MessageCode format;
};

// The rows of LINESCRIPT_OPERATIONS in Op order.
inline constexpr Operation Operations[] = {
#define LINESCRIPT_OP_ROW(name, shape, word, format, handler) {Shape::shape, word, format},
    LINESCRIPT_OPERATIONS(LINESCRIPT_OP_ROW)
#undef LINESCRIPT_OP_ROW
};

// The op of a built-in command's name; Plugin for any other name.
inline Op opOfName(std::u16string_view name) {
    for (std::size_t k = 0; k < std::size(Operations); ++k) {
        const Operation& row = Operations[k];
        if (row.shape != Shape::Comparison && !row.word.empty() && name == row.word)
            return static_cast<Op>(k);
    }
    return Op::Plugin;
}

static_assert(std::size(Operations) == static_cast<std::size_t>(Op::End));

// What the comparison words of `if` mean on the operands' numbers: at compile time for the run
// loop's handlers, and for an op known only at run time (the checker's constant conditions).
template <Op op, typename T> bool compared(T x, T y) {
    if constexpr (op == Op::CompareIs) return x == y;
    if constexpr (op == Op::CompareIsNot) return x != y;
    if constexpr (op == Op::CompareGreaterThan) return x > y;
    if constexpr (op == Op::CompareLessThen) return x < y;
    if constexpr (op == Op::CompareGreaterEqual) return x >= y;
    return x <= y;
}
inline bool compared(Op op, double x, double y) {
    switch (op) {
    case Op::CompareIs:
        return compared<Op::CompareIs>(x, y);
    case Op::CompareIsNot:
        return compared<Op::CompareIsNot>(x, y);
    case Op::CompareGreaterThan:
        return compared<Op::CompareGreaterThan>(x, y);
    case Op::CompareLessThen:
        return compared<Op::CompareLessThen>(x, y);
    case Op::CompareGreaterEqual:
        return compared<Op::CompareGreaterEqual>(x, y);
    default:
        return compared<Op::CompareLessEqual>(x, y);
    }
}

// layoutOf reads the row of an operation's shape: every shape in use has one.
constexpr bool everyShapeHasALayout() {
    for (const Operation& row : Operations)
        if (static_cast<std::size_t>(row.shape) >= std::size(ShapeLayouts)) return false;
    return true;
}
static_assert(everyShapeHasALayout(), "a shape without its row in ShapeLayouts");
// An instruction keeps a target and a label in one place.
constexpr bool noShapeHasATargetAndALabel() {
    for (const ShapeLayout& layout : ShapeLayouts)
        if (layout.target >= 0 && layout.label >= 0) return false;
    return true;
}
static_assert(noShapeHasATargetAndALabel(), "a shape with both a target and a label");

// op is a row of the table, not End.
inline const Operation& operationOf(Op op) {
    return Operations[static_cast<std::size_t>(op)];
}
// End, which has no row, has no operands.
inline const ShapeLayout& layoutOf(Op op) {
    const Shape shape = op == Op::End ? Shape::Bare : operationOf(op).shape;
    return ShapeLayouts[static_cast<std::size_t>(shape)];
}

inline constexpr std::u16string_view GotoKeyword = u"goto";

} // namespace script::detail
