// Compiler: parseLine turns one line into a Command; Script::compile walks the text line by
// line into commands and labels, then resolves what a run would otherwise search for.

#include <algorithm>
#include <unordered_map>

#include "LexerDetail.h"
#include "Program.h"
#include "script/Messages.h"
#include "script/Script.h"

namespace script {

// line := name ":" anything | name argument*    where argument is not a colon
Error parseLine(const char16_t*& cursor, Command& command) {
    command.position = cursor;
    std::vector<LexerToken> Tokens;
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

Script::Script() = default;
Script::~Script() = default;
Script::Script(Script&&) noexcept = default;
Script& Script::operator=(Script&&) noexcept = default;

Error Script::compile(const std::u16string& text) {
    Error aError;
    source = text;
    commands.clear();
    labels.clear();
    program.reset();
    const char16_t* Input = text.c_str();
    for (;;) {
        detail::countWhile(Input, detail::isWhitespace);
        if (*Input == 0) break;
        Command aCommand;
        aError = parseLine(Input, aCommand);
        if (aError.errorPosition) break;
        if (aCommand.isLabel == 1) {
            auto [entry, added] =
                labels.emplace(aCommand.name, static_cast<std::uint32_t>(commands.size()));
            if (!added) {
                aError.errorPosition = aCommand.position;
                aError.message.append(aCommand.name).append(messages::LabelExists);
                break;
            }
        } else {
            commands.push_back(std::move(aCommand));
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

static Comparison comparisonOf(const LexerToken& token) {
    if (token.type != LexerTokenType::Identifier) return Comparison::None;
    for (std::size_t i = 0; i < std::size(ComparisonNames); ++i)
        if (token.text == ComparisonNames[i]) return static_cast<Comparison>(i);
    return Comparison::None;
}

static bool isIdentifier(const LexerToken& token) {
    return token.type == LexerTokenType::Identifier;
}

// goto label: one Identifier; if ... goto label: two Identifiers, the first the keyword.
static bool isJump(const std::vector<LexerToken>& args, std::size_t keyword) {
    return isIdentifier(args[keyword]) && isIdentifier(args[keyword + 1]) &&
           args[keyword].text == GotoKeyword;
}

void Program::build(const std::vector<Command>& commands,
                    const std::map<std::u16string, std::uint32_t>& labels) {
    // Keyed by views of the tokens' own texts, which outlive the build.
    std::unordered_map<std::u16string_view, std::int32_t> variableIds, constantIds;
    auto operandOf = [&](const LexerToken& token) -> std::int32_t {
        if (isIdentifier(token)) {
            auto [it, added] =
                variableIds.emplace(token.text, static_cast<std::int32_t>(variableNames.size()));
            if (added) variableNames.push_back(token.text);
            return it->second;
        }
        auto [it, added] =
            constantIds.emplace(token.text, -1 - static_cast<std::int32_t>(constants.size()));
        if (added) {
            constants.emplace_back(token.text);
            constants.back().exists = true;
            constants.back().meaning(); // classified once, here
        }
        return it->second;
    };
    auto resolve = [&](Instruction& instruction, const LexerToken& label) {
        auto found = labels.find(label.text);
        instruction.labelFound = found != labels.end();
        if (instruction.labelFound) instruction.label = found->second;
    };

    code.reserve(commands.size());
    for (const Command& aCommand : commands) {
        Instruction instruction;
        instruction.op = opOfName(aCommand.name);
        instruction.firstOperand = static_cast<std::uint32_t>(operands.size());
        for (const LexerToken& Token : aCommand.arguments)
            operands.push_back(operandOf(Token));
        const auto& args = aCommand.arguments;
        if (instruction.op == Op::Goto && args.size() == 1) {
            instruction.jumpShapeOk = isIdentifier(args[0]);
            resolve(instruction, args[0]);
        } else if (instruction.op == Op::If && (args.size() == 3 || args.size() == 5)) {
            std::size_t keyword = args.size() - 2;
            instruction.jumpShapeOk = isJump(args, keyword);
            resolve(instruction, args[keyword + 1]);
            if (args.size() == 5) instruction.comparison = comparisonOf(args[1]);
        }
        code.push_back(instruction);
    }
}

} // namespace detail
} // namespace script
