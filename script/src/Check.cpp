// check: the findings for a script text without running it. Two passes over the lines: the
// first learns the labels, the jumps' label names, which variables are read and which can ever
// be set; the second makes each line's findings. A command's error is the first of its checks,
// in the run's order, that fails whatever the variables hold; a check whose outcome depends on
// a variable's value is passed over, as if it had passed.

#include "script/Check.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "LexerDetail.h"
#include "LineParser.h"
#include "Program.h"
#include "script/Error.h"
#include "script/LexerToken.h"
#include "script/Values.h"

namespace script {
namespace {

using detail::compared;
using detail::Op;
using detail::opOfName;
using detail::ShapeLayout;

bool isIdentifier(const LexerToken& token) {
    return token.type == LexerTokenType::Identifier;
}

// Where a token's characters end in the text: a string's after its closing quote.
const char16_t* endOf(const LexerToken& token) {
    return token.position + token.text.size() + (token.type == LexerTokenType::String ? 2 : 0);
}

// A name where it stands in the text.
std::u16string_view nameOf(const LexerToken& token) {
    return {token.position, token.text.size()};
}

bool isConsoleCommand(const std::u16string& name) {
    for (std::u16string_view console : ConsoleCommandNames)
        if (name == console) return true;
    return false;
}

// What a static check can tell about a command: it fails whatever the variables hold, or it
// may pass. A failure of an if's jump (its label, or its keyword after a comparison) that comes
// only when a condition that is not known holds is `conditional`: a warning, not an error, for
// the command may run and not jump.
struct Failure {
    MessageCode code = MessageCode::None;
    std::u16string_view argument;
    const LexerToken* about = nullptr; // the last token the finding covers; null: the name
    bool conditional = false;
    explicit operator bool() const { return code != MessageCode::None; }
};

// One line as both passes see it: its tokens, or the compile error that ends it.
struct Line {
    const char16_t* start = nullptr;
    std::vector<LexerToken> tokens;
    Error error; // a compile error of this line
    bool isLabel = false;
};

class Checker {
public:
    Checker(std::u16string_view text, const CheckOptions& options);
    std::vector<Finding> findings();

private:
    const CheckOptions& options;
    std::u16string text;       // the checked text, up to a zero character
    std::size_t zeroAt;        // the offset of the zero character; npos: none
    std::u16string_view whole; // the text as given
    std::vector<Finding> found;

    // Names by number: variables and labels share the numbering, not the meaning.
    std::unordered_map<std::u16string_view, std::uint32_t> numbers;
    std::vector<bool> isRead, canBeSet, isJumpTarget;
    std::vector<std::size_t> firstSetOffset; // of the token that first sets a variable
    std::unordered_map<std::u16string_view, const char16_t*> labels; // first definition
    bool hostCommands = false;

    // A command that assigns, for the fixpoint of what can be set: its target can be set once
    // every variable operand (at most two; NoName where there is none) can.
    static constexpr std::uint32_t NoName = UINT32_MAX;
    struct Setter {
        std::uint32_t target;
        std::uint32_t needs[2];
    };
    std::vector<Setter> setters;

    std::uint32_t numberOf(std::u16string_view name);
    bool next(const char16_t*& cursor, Line& line);
    void learn(const Line& line);
    void settle();
    void judge(const Line& line, bool unreachable);

    bool neverSet(const LexerToken& token) const;
    Failure resolve(const LexerToken& token) const;
    Failure command(const Line& line) const;
    // Without `variables`, the operand rule's check is left out: while the first pass learns
    // what can be set, nothing is known yet.
    Failure builtIn(Op op, Op format, const std::vector<LexerToken>& tokens,
                    bool variables = true) const;
    Failure plugin(const std::vector<LexerToken>& tokens) const;

    void add(Severity severity, MessageCode code, std::size_t offset, std::size_t length,
             std::u16string_view argument1 = {}, std::u16string_view argument2 = {});
    void add(Severity severity, MessageCode code, const char16_t* from, const char16_t* to,
             std::u16string_view argument = {}) {
        add(severity, code, static_cast<std::size_t>(from - text.c_str()),
            static_cast<std::size_t>(std::max<std::ptrdiff_t>(to - from, 1)), argument);
    }
};

Checker::Checker(std::u16string_view given, const CheckOptions& options)
    : options(options), zeroAt(given.find(u'\0')), whole(given) {
    text.assign(given.substr(0, zeroAt));
    hostCommands = !options.commands.empty();
}

std::uint32_t Checker::numberOf(std::u16string_view name) {
    auto [entry, added] = numbers.try_emplace(name, static_cast<std::uint32_t>(numbers.size()));
    if (added) {
        isRead.push_back(false);
        canBeSet.push_back(false);
        isJumpTarget.push_back(false);
        firstSetOffset.push_back(std::u16string::npos);
    }
    return entry->second;
}

// The next line at `cursor`; false at the end of the text. After a compile error the cursor
// goes on at the next line end, where the next line begins.
bool Checker::next(const char16_t*& cursor, Line& line) {
    detail::lexer::countWhile(cursor, detail::lexer::isWhitespace);
    if (*cursor == 0) return false;
    line.start = cursor;
    line.isLabel = false;
    line.error = tokenize(cursor, line.tokens, true);
    if (line.error.errorPosition) { // the cursor stays on the character
        while (*cursor && *cursor != u'\n' && *cursor != u'\r')
            ++cursor;
        return true;
    }
    line.error = detail::checkLine(cursor, line.tokens, line.isLabel);
    return true;
}

// Pass 1: labels, jump targets, reads and setters of one line.
void Checker::learn(const Line& line) {
    if (line.error.errorPosition) return;
    const std::vector<LexerToken>& tokens = line.tokens;
    if (line.isLabel) {
        labels.try_emplace(nameOf(tokens[0]), tokens[0].position);
        return;
    }
    const LexerToken* args = tokens.data() + 1;
    const int count = static_cast<int>(tokens.size()) - 1;
    Op format = Op::Exit;
    const Op op = detail::shapedOp(tokens[0].text, args, count, format);
    auto read = [&](const LexerToken& token) {
        if (isIdentifier(token)) isRead[numberOf(nameOf(token))] = true;
    };
    auto set = [&](const LexerToken& token, std::uint32_t need1, std::uint32_t need2) {
        const std::uint32_t target = numberOf(nameOf(token));
        if (firstSetOffset[target] == std::u16string::npos)
            firstSetOffset[target] = static_cast<std::size_t>(token.position - text.c_str());
        setters.push_back({target, {need1, need2}});
    };
    if (op == Op::Plugin) {
        const std::u16string& name = tokens[0].text;
        const bool console = options.console && isConsoleCommand(name);
        if (console && name == ConsoleRead) { // read: names up to the first that is not
            for (int k = 0; k < count && isIdentifier(args[k]); ++k)
                set(args[k], NoName, NoName);
            return;
        }
        for (int k = 0; k < count; ++k)
            read(args[k]);
        return;
    }
    if (op == Op::Malformed) return;
    const ShapeLayout& layout = detail::layoutOf(op);
    if (layout.label >= 0 && isIdentifier(args[layout.label]))
        isJumpTarget[numberOf(nameOf(args[layout.label]))] = true;
    std::uint32_t needs[2] = {NoName, NoName};
    for (int k : {0, 1}) {
        const int slot = k == 0 ? layout.value1 : layout.value2;
        if (slot < 0) continue;
        const LexerToken& operand = args[slot];
        read(operand);
        if (isIdentifier(operand)) needs[k] = numberOf(nameOf(operand));
    }
    if (layout.target < 0) return;
    // A setter whose constant operands always fail never sets its target.
    if (!builtIn(op, format, tokens, false)) set(args[layout.target], needs[0], needs[1]);
}

// Which variables can ever be set: a setter sets its target once all its variable operands can
// be set (a host's variables and commands set anything).
void Checker::settle() {
    for (const std::u16string& name : options.variables) {
        auto found = numbers.find(name);
        if (found != numbers.end()) canBeSet[found->second] = true;
    }
    std::vector<std::vector<std::uint32_t>> waiting(canBeSet.size());
    std::vector<std::uint8_t> missing(setters.size());
    std::vector<std::uint32_t> ready;
    auto mark = [&](std::uint32_t name) {
        if (!canBeSet[name]) {
            canBeSet[name] = true;
            ready.push_back(name);
        }
    };
    for (std::uint32_t name = 0; name < canBeSet.size(); ++name)
        if (canBeSet[name]) ready.push_back(name);
    for (std::size_t k = 0; k < setters.size(); ++k) {
        for (std::uint32_t need : setters[k].needs)
            if (need != NoName && !canBeSet[need]) {
                waiting[need].push_back(static_cast<std::uint32_t>(k));
                ++missing[k];
            }
    }
    for (std::size_t k = 0; k < setters.size(); ++k)
        if (missing[k] == 0) mark(setters[k].target);
    while (!ready.empty()) {
        const std::uint32_t name = ready.back();
        ready.pop_back();
        for (std::uint32_t k : waiting[name])
            if (--missing[k] == 0) mark(setters[k].target);
        waiting[name].clear();
    }
}

bool Checker::neverSet(const LexerToken& token) const {
    if (hostCommands) return false;
    auto found = numbers.find(nameOf(token));
    return found == numbers.end() || !canBeSet[found->second];
}

// The operand rule's check: a variable that nothing can set does not exist.
Failure Checker::resolve(const LexerToken& token) const {
    if (isIdentifier(token) && neverSet(token))
        return {MessageCode::VariableMissing, nameOf(token), &token};
    return {};
}

// The first check of a built-in command, in the run's order, that fails whatever the variables
// hold.
Failure Checker::builtIn(Op op, Op format, const std::vector<LexerToken>& tokens,
                         bool variables) const {
    const LexerToken* args = tokens.data() + 1;
    const LexerToken& last = tokens.back();
    if (op == Op::Malformed) return {detail::operationOf(format).format, {}, &last};
    const ShapeLayout& layout = detail::layoutOf(op);
    const LexerToken* value1 = layout.value1 >= 0 ? &args[layout.value1] : nullptr;
    const LexerToken* value2 = layout.value2 >= 0 ? &args[layout.value2] : nullptr;
    for (const LexerToken* operand : {value1, value2})
        if (operand && variables)
            if (Failure failure = resolve(*operand)) return failure;

    // The value tests, on constants only: a variable's value is not known.
    auto test = [&](const LexerToken* operand, bool (*passes)(const std::u16string&),
                    MessageCode code) -> Failure {
        if (operand && !isIdentifier(*operand) && !passes(operand->text))
            return {code, operand->text, operand};
        return {};
    };
    const bool constant1 = value1 && !isIdentifier(*value1);
    const bool constant2 = value2 && !isIdentifier(*value2);
    auto taken = [&](bool holds, bool known) -> Failure {
        if (known && !holds) return {};
        const LexerToken& keyword = args[layout.keyword];
        const LexerToken& label = args[layout.label];
        if (!isIdentifier(keyword) || !isIdentifier(label) || keyword.text != detail::GotoKeyword)
            return {MessageCode::IfFormat, {}, &last, !known};
        if (!labels.count(nameOf(label)))
            return {MessageCode::LabelMissing, nameOf(label), &label, !known};
        return {};
    };
    switch (op) {
    case Op::Exit:
    case Op::Set:
        return {};
    case Op::Goto:
        if (!labels.count(nameOf(args[0])))
            return {MessageCode::LabelMissing, nameOf(args[0]), &args[0]};
        return {};
    case Op::Add:
    case Op::Minus:
    case Op::Mul:
    case Op::Div:
        if (Failure f = test(value1, isNumber, MessageCode::NotANumber)) return f;
        if (Failure f = test(value2, isNumber, MessageCode::NotANumber)) return f;
        if (op == Op::Div && constant2 && toNumber(value2->text) == 0)
            return {MessageCode::ZeroDivisor, {}, value2};
        return {};
    case Op::Idiv:
    case Op::Mod:
        if (Failure f = test(value1, isInteger, MessageCode::NotAnInteger)) return f;
        if (Failure f = test(value2, isInteger, MessageCode::NotAnInteger)) return f;
        if (constant2 && toInteger(value2->text) == 0)
            return {MessageCode::ZeroDivisor, {}, value2};
        return {};
    case Op::If:
        if (Failure f = test(value1, isInteger, MessageCode::NotAnInteger)) return f;
        // The keyword is checked whether or not the jump is taken.
        if (Failure f = taken(true, true); f.code == MessageCode::IfFormat) return f;
        return taken(constant1 && toInteger(value1->text) != 0, constant1);
    default: // the comparisons
        if (Failure f = test(value1, isNumber, MessageCode::NotAnInteger)) return f;
        if (Failure f = test(value2, isNumber, MessageCode::NotAnInteger)) return f;
        if (op == Op::CompareNone) return {MessageCode::IfOperators, {}, &args[1]};
        if (constant1 && constant2) {
            const double x = toNumber(value1->text), y = toNumber(value2->text);
            return taken(compared(op, x, y), true);
        }
        return taken(true, false);
    }
}

// A command that is not built in: the console's, the host's, or none.
Failure Checker::plugin(const std::vector<LexerToken>& tokens) const {
    const std::u16string& name = tokens[0].text;
    if (options.console && isConsoleCommand(name)) {
        const bool read = name == ConsoleRead;
        for (std::size_t k = 1; k < tokens.size(); ++k) {
            const LexerToken& token = tokens[k];
            if (read && !isIdentifier(token))
                return {MessageCode::NotAVariable, token.text, &token};
            if (!read)
                if (Failure failure = resolve(token)) return failure;
        }
        return {};
    }
    if (std::find(options.commands.begin(), options.commands.end(), name) != options.commands.end())
        return {};
    return {MessageCode::CommandUnknown, nameOf(tokens[0]), &tokens[0]};
}

Failure Checker::command(const Line& line) const {
    const std::vector<LexerToken>& tokens = line.tokens;
    Op format = Op::Exit;
    const Op op = detail::shapedOp(tokens[0].text, tokens.data() + 1,
                                   static_cast<int>(tokens.size()) - 1, format);
    return op == Op::Plugin ? plugin(tokens) : builtIn(op, format, tokens);
}

// Pass 2: the findings of one line.
void Checker::judge(const Line& line, bool unreachable) {
    if (line.error.errorPosition) {
        const Error& error = line.error;
        const char16_t* at = error.errorPosition;
        std::size_t length = 1;
        for (const LexerToken& token : line.tokens)
            if (token.position == at) length = static_cast<std::size_t>(endOf(token) - at);
        Finding& finding = found.emplace_back();
        finding.severity = Severity::Error;
        finding.code = error.code;
        finding.message = error.message;
        finding.english = messages::english(error.code, error.message);
        finding.offset = static_cast<std::size_t>(at - text.c_str());
        finding.length = length;
        return;
    }
    const std::vector<LexerToken>& tokens = line.tokens;
    if (line.isLabel) {
        auto first = labels.find(nameOf(tokens[0]));
        if (first->second != tokens[0].position) {
            add(Severity::Error, MessageCode::LabelExists, tokens[0].position, endOf(tokens[0]),
                nameOf(tokens[0]));
        } else {
            auto number = numbers.find(nameOf(tokens[0]));
            if (number == numbers.end() || !isJumpTarget[number->second])
                add(Severity::Warning, MessageCode::LabelUnused, tokens[0].position,
                    endOf(tokens[0]), nameOf(tokens[0]));
        }
        if (tokens.size() > 2)
            add(Severity::Warning, MessageCode::LabelRest, tokens[2].position,
                endOf(tokens.back()));
        return;
    }
    if (unreachable)
        add(Severity::Warning, MessageCode::Unreachable, line.start, endOf(tokens.back()));
    if (Failure failure = command(line))
        add(failure.conditional ? Severity::Warning : Severity::Error, failure.code, line.start,
            failure.about ? endOf(*failure.about) : endOf(tokens[0]), failure.argument);
    if (opOfName(tokens[0].text) == Op::If && tokens.size() == 6 && !isIdentifier(tokens[1]) &&
        !isIdentifier(tokens[3]))
        add(Severity::Warning, MessageCode::ConstantComparison, tokens[1].position,
            endOf(tokens[3]));
}

void Checker::add(Severity severity, MessageCode code, std::size_t offset, std::size_t length,
                  std::u16string_view argument1, std::u16string_view argument2) {
    Finding& finding = found.emplace_back();
    finding.severity = severity;
    finding.code = code;
    finding.message = messages::format(code, argument1, argument2, Language::Chinese);
    finding.english = messages::format(code, argument1, argument2, Language::English);
    finding.offset = offset;
    finding.length = length;
}

std::vector<Finding> Checker::findings() {
    Line line;
    for (const char16_t* cursor = text.c_str(); next(cursor, line);)
        learn(line);
    settle();
    bool dead = false;
    for (const char16_t* cursor = text.c_str(); next(cursor, line);) {
        if (line.error.errorPosition) {
            judge(line, false);
            continue;
        }
        judge(line, dead && !line.isLabel);
        if (line.isLabel)
            dead = false;
        else if (const Op op = opOfName(line.tokens[0].text); op == Op::Goto || op == Op::Exit)
            dead = true;
    }
    for (const auto& [name, number] : numbers)
        if (firstSetOffset[number] != std::u16string::npos && !isRead[number] &&
            std::find(options.variables.begin(), options.variables.end(), name) ==
                options.variables.end())
            add(Severity::Warning, MessageCode::VariableUnused, firstSetOffset[number], name.size(),
                name);
    if (zeroAt != std::u16string_view::npos)
        add(Severity::Warning, MessageCode::ZeroCharacter, zeroAt, 1);
    if (options.alsoValidUtf8) {
        auto wide = std::find_if(whole.begin(), whole.end(), [](char16_t c) { return c > 0x7F; });
        if (wide != whole.end())
            add(Severity::Warning, MessageCode::SavedAsUtf8,
                static_cast<std::size_t>(wide - whole.begin()), 1);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
    std::vector<std::size_t> offsets;
    offsets.reserve(found.size());
    for (const Finding& finding : found)
        offsets.push_back(finding.offset);
    const std::vector<TextLocation> locations = locate(whole.data(), whole.size(), offsets);
    for (std::size_t k = 0; k < found.size(); ++k) {
        found[k].line = locations[k].line;
        found[k].column = locations[k].column;
    }
    return std::move(found);
}

} // namespace

std::vector<Finding> check(std::u16string_view text, const CheckOptions& options) {
    return Checker(text, options).findings();
}

} // namespace script
