// Program: what compilation adds to the commands so that a run does no searching. Built-in
// names, comparison operators and labels are resolved once; variables are numbered, and
// constant operands are classified once and shared.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Value.h"
#include "script/Command.h"

namespace script::detail {

// The built-in commands, in the order the interpreter compares names. Plugin: any other name.
enum class Op : std::uint8_t { Exit, Goto, Set, Add, Minus, Mul, Div, Idiv, Mod, If, Plugin };

struct BuiltinName {
    std::u16string_view name;
    Op op;
};
inline constexpr BuiltinName BuiltinNames[] = {
    {u"exit", Op::Exit},   {u"goto", Op::Goto}, {u"set", Op::Set}, {u"add", Op::Add},
    {u"minus", Op::Minus}, {u"mul", Op::Mul},   {u"div", Op::Div}, {u"idiv", Op::Idiv},
    {u"mod", Op::Mod},     {u"if", Op::If},
};

// The comparison operators of `if`, in the order they are tested.
enum class Comparison : std::int8_t {
    None = -1,
    Is,
    IsNot,
    GreaterThan,
    LessThen,
    GreaterEqual,
    LessEqual
};
inline constexpr std::u16string_view ComparisonNames[] = {
    u"is", u"is_not", u"greater_than", u"less_then", u"greater_equal", u"less_equal",
};

inline constexpr std::u16string_view GotoKeyword = u"goto";

struct Instruction {
    Op op = Op::Plugin;
    Comparison comparison = Comparison::None; // if, five arguments
    bool jumpShapeOk = false; // goto: one Identifier; if: the "goto label" arguments are right
    bool labelFound = false;  // the jump's label exists
    std::uint32_t label = 0;  // its command index
    std::uint32_t firstOperand = 0; // into Program::operands, one per argument
};

struct Program {
    std::vector<Instruction> code; // one per command
    // Per argument: a variable number (>= 0) or a constant, encoded as -1 - its index.
    std::vector<std::int32_t> operands;
    std::vector<Value> constants;
    std::vector<std::u16string> variableNames;

    void build(const std::vector<Command>& commands,
               const std::map<std::u16string, std::uint32_t>& labels);
};

} // namespace script::detail
