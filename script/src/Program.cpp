// ProgramBuilder: one instruction per command line, made from the operations table and the
// operand shapes, then the jumps resolved against the labels.

#include "Program.h"

#include <algorithm>
#include <iterator>

#include "LexerDetail.h"

namespace script::detail {
namespace {

// Value operands of constants are numbered from this bit until every variable is known.
constexpr std::uint32_t ConstantBit = 0x8000'0000;

bool isIdentifier(const LexerToken& token) {
    return token.type == LexerTokenType::Identifier;
}

// A token's text where it stands in the compiled text: a string's text follows its quote.
std::u16string_view textOf(const LexerToken& token) {
    return {token.position + (token.type == LexerTokenType::String ? 1 : 0), token.text.size()};
}

} // namespace

// The Compare op of an operator token; CompareNone when it is none of the operators.
Op comparisonOf(const LexerToken& token) {
    if (!isIdentifier(token)) return Op::CompareNone;
    for (std::size_t k = 0; k < std::size(Operations); ++k) {
        const Operation& row = Operations[k];
        if (row.shape == Shape::Comparison && !row.word.empty() && token.text == row.word)
            return static_cast<Op>(k);
    }
    return Op::CompareNone;
}

// The op a command runs as, after the checks of argument count and token types that come
// first in each built-in command; Malformed (with `format` the name's op) when they fail.
Op shapedOp(const std::u16string& name, const LexerToken* args, int count, Op& format) {
    const Op named = opOfName(name);
    if (named == Op::Plugin) return named;
    Op op = named;
    if (op == Op::If && count == layoutOf(Op::CompareIs).arguments) op = comparisonOf(args[1]);
    const ShapeLayout& layout = layoutOf(op);
    const bool wellFormed =
        count == layout.arguments && (layout.target < 0 || isIdentifier(args[layout.target])) &&
        (layout.label < 0 || layout.keyword >= 0 || isIdentifier(args[layout.label]));
    if (wellFormed) return op;
    format = named;
    return Op::Malformed;
}

std::size_t Program::offsetOf(std::size_t index) const {
    const auto high = static_cast<std::size_t>(
        std::upper_bound(blockStarts.begin(), blockStarts.end(), index) - blockStarts.begin());
    return high << 16 | code[index].offsetLow;
}

std::u16string Program::variableName(std::uint32_t number) const {
    const char16_t* const from = text + variableOffsets[number];
    const char16_t* to = from;
    while (to != text + length && lexer::isIdentifierChar(*to))
        ++to;
    return {from, to};
}

ProgramBuilder::ProgramBuilder(Program& program, const std::u16string& text) : program(program) {
    program.text = text.c_str();
    program.length = text.size();
}

void ProgramBuilder::place(Instruction& instruction, const char16_t* position) {
    const auto offset = static_cast<std::size_t>(position - program.text);
    // A command may stand blocks after the one before it: each block it passes starts with it.
    while (program.blockStarts.size() < offset >> 16)
        program.blockStarts.push_back(count());
    instruction.offsetLow = static_cast<std::uint16_t>(offset);
    program.code.push_back(instruction);
}

std::uint32_t ProgramBuilder::variableOf(const LexerToken& token) {
    auto [number, added] = variableIds.numberOf(textOf(token));
    if (added)
        program.variableOffsets.push_back(
            static_cast<std::uint64_t>(token.position - program.text));
    return number;
}

std::uint32_t ProgramBuilder::operandOf(const LexerToken& token) {
    if (isIdentifier(token)) return variableOf(token);
    auto [number, added] = constantIds.numberOf(textOf(token));
    if (added) {
        Slot& constant = program.constants.emplace_back(token.text);
        constant.markExists();
        constant.classifiedState(); // classified once, here
        constant.markIntegerText();
    }
    return number | ConstantBit;
}

void ProgramBuilder::add(const std::vector<LexerToken>& tokens, const char16_t* position) {
    Instruction instruction;
    const LexerToken* args = tokens.data() + 1;
    const int arguments = static_cast<int>(tokens.size() - 1);
    instruction.op = shapedOp(tokens.front().text, args, arguments, instruction.format);
    const ShapeLayout& layout = layoutOf(instruction.op);
    if (layout.target >= 0) instruction.target = variableOf(args[layout.target]);
    if (layout.value1 >= 0) instruction.value1 = operandOf(args[layout.value1]);
    if (layout.value2 >= 0) instruction.value2 = operandOf(args[layout.value2]);
    if (layout.keyword >= 0 &&
        !(isIdentifier(args[layout.keyword]) && isIdentifier(args[layout.label]) &&
          args[layout.keyword].text == GotoKeyword))
        instruction.jump = Jump::BadShape;
    else if (layout.label >= 0)
        jumps.push_back({count(), textOf(args[layout.label])});
    place(instruction, position);
}

void ProgramBuilder::finish(const std::map<std::u16string, std::uint32_t>& labels) {
    Instruction end;
    place(end, program.text + program.length);
    std::u16string name;
    for (const PendingJump& pending : jumps) {
        Instruction& instruction = program.code[pending.instruction];
        name.assign(pending.label);
        auto found = labels.find(name);
        if (found != labels.end()) {
            instruction.jump = Jump::Ready;
            instruction.label = found->second;
            program.jumps = true;
        } else {
            instruction.label = static_cast<std::uint32_t>(program.missingLabels.size());
            program.missingLabels.push_back(name);
        }
    }
    // Constants follow the variables in a run's operand table.
    const std::uint32_t variables = program.variableCount();
    for (std::size_t k = 0; k < program.code.size(); ++k)
        for (std::uint32_t* operand : {&program.code[k].value1, &program.code[k].value2})
            if (*operand & ConstantBit) *operand = variables + (*operand & ~ConstantBit);
}

} // namespace script::detail
