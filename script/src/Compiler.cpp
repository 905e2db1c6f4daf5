// Compiler: parseLine turns one line into a Command; Script::compile walks the text line by
// line into commands and labels, then resolves what a run would otherwise search for.

#include <algorithm>
#include <string_view>
#include <utility>

#include "LexerDetail.h"
#include "Program.h"
#include "script/Messages.h"
#include "script/Script.h"

namespace script {

namespace {

// parseLine with the token sequence supplied by the caller, which compile reuses from line to
// line.
Error parseLineWith(const char16_t*& cursor, Command& command, std::vector<LexerToken>& Tokens) {
    command.position = cursor;
    Error aError = tokenize(cursor, Tokens, true);
    if (aError.errorPosition) return aError;
    command.arguments.clear();
    if (Tokens.empty()) {
        aError.errorPosition = cursor;
        aError.message = messages::MissingCharacter;
        return aError;
    }
    LexerToken& first = Tokens.front();
    if (first.type != LexerTokenType::Identifier) {
        aError.errorPosition = first.position;
        aError.message.append(first.text).append(messages::NotAName);
        return aError;
    }
    command.name = std::move(first.text);
    if (Tokens.size() > 1 && Tokens[1].type == LexerTokenType::Colon) {
        command.isLabel = 1;
        return aError;
    }
    command.isLabel = 0;
    for (std::size_t i = 1; i < Tokens.size(); ++i) {
        if (Tokens[i].type == LexerTokenType::Colon) {
            aError.errorPosition = Tokens[i].position;
            aError.message.append(Tokens[i].text).append(messages::NotAnArgument);
            return aError;
        }
    }
    command.arguments.reserve(Tokens.size() - 1);
    std::move(Tokens.begin() + 1, Tokens.end(), std::back_inserter(command.arguments));
    return aError;
}

// More than the number of lines: no text has more commands, since each command starts on a
// line of its own. The capacity beyond the commands is never touched, so it costs address space
// and no memory.
std::size_t commandBound(const std::u16string& text) {
    std::size_t lineEnds = 0;
    for (char16_t c : text)
        lineEnds += (c == u'\n') + (c == u'\r');
    return lineEnds + 1;
}

} // namespace

// line := name ":" anything | name argument*    where argument is not a colon
Error parseLine(const char16_t*& cursor, Command& command) {
    std::vector<LexerToken> Tokens;
    return parseLineWith(cursor, command, Tokens);
}

Script::Script() = default;
Script::~Script() = default;
Script::Script(Script&&) noexcept = default;
Script& Script::operator=(Script&&) noexcept = default;

Error Script::compileCommands(const std::u16string& text) {
    Error aError;
    source = text;
    commands.clear();
    labels.clear();
    program.reset();
    commands.reserve(commandBound(text));
    std::vector<LexerToken> Tokens;
    const char16_t* Input = text.c_str();
    for (;;) {
        detail::countWhile(Input, detail::isWhitespace);
        if (*Input == 0) break;
        // Parsed in place; a label line or a line that fails leaves the list again.
        Command& aCommand = commands.emplace_back();
        aError = parseLineWith(Input, aCommand, Tokens);
        if (aError.errorPosition) {
            commands.pop_back();
            break;
        }
        if (aCommand.isLabel == 1) {
            const std::uint32_t index = static_cast<std::uint32_t>(commands.size() - 1);
            // try_emplace leaves the name alone when the label exists: the message needs it.
            auto [entry, added] = labels.try_emplace(std::move(aCommand.name), index);
            if (!added) {
                aError.errorPosition = aCommand.position;
                aError.message.append(aCommand.name).append(messages::LabelExists);
            }
            commands.pop_back();
            if (!added) break;
        }
    }
    auto built = std::make_unique<detail::Program>();
    built->build(commands, labels);
    program = std::move(built);
    return aError;
}

namespace detail {

static Op opOfName(const std::u16string& name) {
    for (const BuiltinName& b : BuiltinNames)
        if (name == b.name) return b.op;
    return Op::Plugin;
}

// The Compare op of an operator token.
static Op comparisonOf(const LexerToken& token) {
    if (token.type != LexerTokenType::Identifier) return Op::CompareNone;
    for (const ComparisonName& c : ComparisonNames)
        if (token.text == c.name) return c.op;
    return Op::CompareNone;
}

static bool isIdentifier(const LexerToken& token) {
    return token.type == LexerTokenType::Identifier;
}

// goto label: one Identifier; if ... goto label: two Identifiers, the first the keyword.
static bool isJump(const std::vector<LexerToken>& args, std::size_t keyword) {
    return isIdentifier(args[keyword]) && isIdentifier(args[keyword + 1]) &&
           args[keyword].text == GotoKeyword;
}

// The op a command runs as, after the checks of argument count and token types that come
// first in each built-in command; Malformed when they fail.
static Op shapedOp(Op op, const std::vector<LexerToken>& args, Format& format) {
    const std::size_t count = args.size();
    auto malformed = [&](Format f) {
        format = f;
        return Op::Malformed;
    };
    switch (op) {
    case Op::Exit:
        return count == 0 ? op : malformed(Format::Exit);
    case Op::Goto:
        return count == 1 && isIdentifier(args[0]) ? op : malformed(Format::Goto);
    case Op::Set:
        return count == 2 && isIdentifier(args[0]) ? op : malformed(Format::Set);
    case Op::Add:
    case Op::Minus:
    case Op::Mul:
    case Op::Div:
    case Op::Idiv:
    case Op::Mod:
        return count == 3 && isIdentifier(args[0]) ? op : malformed(Format::Arithmetic);
    case Op::If:
        if (count == 3) return Op::If;
        return count == 5 ? comparisonOf(args[1]) : malformed(Format::If);
    default:
        return op;
    }
}

// Numbers distinct texts in the order they are first seen: open addressing over a table whose
// size is a power of two, kept at most half full. The texts are views of the commands' tokens.
class Numbering {
public:
    // The number of `text`, and whether it was new.
    std::pair<std::uint32_t, bool> numberOf(std::u16string_view text) {
        if (2 * (texts.size() + 1) > table.size()) grow();
        for (std::size_t i = hashOf(text);; ++i) {
            std::uint32_t& entry = table[i & (table.size() - 1)];
            if (entry == 0) {
                texts.push_back(text);
                entry = static_cast<std::uint32_t>(texts.size());
                return {entry - 1, true};
            }
            if (texts[entry - 1] == text) return {entry - 1, false};
        }
    }

private:
    std::vector<std::uint32_t> table; // 0: empty, else a number + 1
    std::vector<std::u16string_view> texts;

    static std::size_t hashOf(std::u16string_view text) {
        std::uint32_t hash = 2166136261u; // FNV-1a over the code units
        for (char16_t c : text)
            hash = (hash ^ c) * 16777619u;
        return hash;
    }

    void grow() {
        table.assign(table.empty() ? 64 : 2 * table.size(), 0);
        for (std::size_t k = 0; k < texts.size(); ++k) {
            std::size_t i = hashOf(texts[k]);
            while (table[i & (table.size() - 1)] != 0)
                ++i;
            table[i & (table.size() - 1)] = static_cast<std::uint32_t>(k + 1);
        }
    }
};

// Value operands of constants are numbered from this bit until every variable is known.
constexpr std::uint32_t ConstantBit = 0x8000'0000;

void Program::build(const std::vector<Command>& commands,
                    const std::map<std::u16string, std::uint32_t>& labels) {
    Numbering variableIds, constantIds;
    auto variableOf = [&](const LexerToken& token) {
        auto [number, added] = variableIds.numberOf(token.text);
        if (added) variableNames.push_back(token.text);
        return number;
    };
    auto operandOf = [&](const LexerToken& token) -> std::uint32_t {
        if (isIdentifier(token)) return variableOf(token);
        auto [number, added] = constantIds.numberOf(token.text);
        if (added) {
            constants.emplace_back(token.text);
            constants.back().markExists();
            constants.back().classifiedState(); // classified once, here
        }
        return number | ConstantBit;
    };
    auto resolve = [&](Instruction& instruction, const LexerToken& label) {
        auto found = labels.find(label.text);
        if (found == labels.end()) return;
        instruction.jump = Jump::Ready;
        instruction.setLabel(found->second);
    };

    code.reserve(commands.size() + 1);
    for (const Command& aCommand : commands) {
        Instruction instruction;
        const auto& args = aCommand.arguments;
        instruction.op = shapedOp(opOfName(aCommand.name), args, instruction.format);
        switch (instruction.op) {
        case Op::Goto:
            resolve(instruction, args[0]);
            break;
        case Op::Set:
            instruction.operand[0] = variableOf(args[0]);
            instruction.operand[1] = operandOf(args[1]);
            break;
        case Op::Add:
        case Op::Minus:
        case Op::Mul:
        case Op::Div:
        case Op::Idiv:
        case Op::Mod:
            instruction.operand[0] = variableOf(args[0]);
            instruction.operand[1] = operandOf(args[1]);
            instruction.operand[2] = operandOf(args[2]);
            break;
        case Op::If:
            instruction.operand[0] = operandOf(args[0]);
            resolve(instruction, args[2]);
            if (!isJump(args, 1)) instruction.jump = Jump::BadShape;
            break;
        case Op::CompareIs:
        case Op::CompareIsNot:
        case Op::CompareGreaterThan:
        case Op::CompareLessThen:
        case Op::CompareGreaterEqual:
        case Op::CompareLessEqual:
        case Op::CompareNone:
            instruction.operand[0] = operandOf(args[0]);
            instruction.operand[1] = operandOf(args[2]);
            resolve(instruction, args[4]);
            if (!isJump(args, 3)) instruction.jump = Jump::BadShape;
            break;
        default:
            break;
        }
        code.push_back(instruction);
    }
    code.emplace_back().op = Op::End;
    // Constants follow the variables in a run's operand table. (No label index reaches the
    // constant bit: there are fewer commands.)
    const auto variableCount = static_cast<std::uint32_t>(variableNames.size());
    for (Instruction& instruction : code)
        for (std::uint32_t& operand : instruction.operand)
            if (operand & ConstantBit) operand = variableCount + (operand & ~ConstantBit);
}

} // namespace detail
} // namespace script
