// The commands a script can use, as the editor shows them: each one's form, the part each
// argument plays, and one line saying what it does, in Chinese and in English. The forms are the
// headings of the commands' sections in docs/guide.zh.md and docs/guide.en.md and the lines are
// the first sentences of those sections: the table and the guides stay in step
// (tests/lsp/check_command_table.py compares them).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace lsp {

// What an argument place holds.
enum class ArgumentRole {
    Target,   // a variable the command sets
    Value,    // a variable's value or a token's own text
    Label,    // a label's name
    Operator, // one of if's comparison words
    Keyword,  // the word goto inside an if
    None,     // past the arguments the command takes
};

struct CommandForm {
    std::string_view name;
    std::string_view form; // e.g. "set name value"; the words after the name are parameters
    std::vector<ArgumentRole> roles;
    bool repeats = false;     // the last role repeats: write value ...
    std::string_view chinese; // what it does
    std::string_view english;
};

// Every form, in the guides' order; `if` has two.
const std::vector<CommandForm>& commandForms();
// The forms of the command `name` (none for a name no plug-in of the program gives).
std::vector<const CommandForm*> formsOf(std::u16string_view name);
// The command names, each once, in the guides' order.
std::vector<std::string_view> commandNames();

// The comparison words of if, in the order the interpreter tries them.
const std::vector<std::string_view>& comparisonWords();

// The form a command line follows: `second` is its second argument's text (empty if none),
// which tells the two forms of if apart. Null for a name no plug-in of the program gives.
const CommandForm* formFor(std::u16string_view command, std::u16string_view second);
// The role of argument `index` in a line of `form`; a host's command (null) takes values.
ArgumentRole roleIn(const CommandForm* form, std::size_t index);

} // namespace lsp
