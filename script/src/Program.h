// Program: what compilation adds to the commands so that a run does no searching. Built-in
// names, comparison operators and labels are resolved once, and so is every check that looks
// only at a command's tokens; variables are numbered, and constant operands are classified once
// and shared.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Value.h"
#include "script/Command.h"

namespace script::detail {

// What the interpreter does for a command. A built-in command whose arguments have the wrong
// count or token type becomes Malformed: it fails with its command's format message, the first
// check the command would make. If is the three-argument form; the five-argument form becomes
// the Compare op of its operator (CompareNone: not one of the six). The run loop's table of
// handlers follows this order.
enum class Op : std::uint8_t {
    Exit,
    Goto,
    Set,
    Add,
    Minus,
    Mul,
    Div,
    Idiv,
    Mod,
    If,
    CompareIs,
    CompareIsNot,
    CompareGreaterThan,
    CompareLessThen,
    CompareGreaterEqual,
    CompareLessEqual,
    CompareNone,
    Plugin,
    Malformed,
    End // after the last command: where every run ends
};

// The built-in commands, in the order the interpreter compares names. Plugin: any other name.
struct BuiltinName {
    std::u16string_view name;
    Op op;
};
inline constexpr BuiltinName BuiltinNames[] = {
    {u"exit", Op::Exit},   {u"goto", Op::Goto}, {u"set", Op::Set}, {u"add", Op::Add},
    {u"minus", Op::Minus}, {u"mul", Op::Mul},   {u"div", Op::Div}, {u"idiv", Op::Idiv},
    {u"mod", Op::Mod},     {u"if", Op::If},
};

// The comparison operators of `if`, in the order they are tested, with their ops.
struct ComparisonName {
    std::u16string_view name;
    Op op;
};
inline constexpr ComparisonName ComparisonNames[] = {
    {u"is", Op::CompareIs},
    {u"is_not", Op::CompareIsNot},
    {u"greater_than", Op::CompareGreaterThan},
    {u"less_then", Op::CompareLessThen},
    {u"greater_equal", Op::CompareGreaterEqual},
    {u"less_equal", Op::CompareLessEqual},
};

inline constexpr std::u16string_view GotoKeyword = u"goto";

// The format messages of Malformed, by the name's Op.
enum class Format : std::uint8_t { Exit, Goto, Set, Arithmetic, If };

// Whether a jump can be taken: Ready when its label exists; for if, BadShape when its arguments
// are not the keyword goto and a label name (the label is then not looked at).
enum class Jump : std::uint8_t { Ready, NoLabel, BadShape };

struct Instruction {
    Op op = Op::Plugin;
    Format format = Format::Exit; // Malformed
    Jump jump = Jump::NoLabel;    // Goto, If, Compare
    // Set, arithmetic: the target's variable number, then the value operands; If: the value;
    // Compare: the two values. A value operand indexes the run's operand table: variables
    // first, by number, then the constants. Goto and if hold their label's command index in
    // the last word.
    std::uint32_t operand[3] = {0, 0, 0};

    std::uint32_t label() const { return operand[2]; }
    void setLabel(std::uint32_t index) { operand[2] = index; }
};

struct Program {
    std::vector<Instruction> code; // one per command, then End
    std::vector<Value> constants;
    std::vector<std::u16string> variableNames;

    void build(const std::vector<Command>& commands,
               const std::map<std::u16string, std::uint32_t>& labels);
};

} // namespace script::detail
