// The command table: forms, argument roles and descriptions of every command the program knows.

#include "CommandTable.h"

#include <algorithm>
#include <string>

namespace lsp {

namespace {

using R = ArgumentRole;

// The four-iterator form of std::equal also compares lengths, so a mere prefix does not match. The
// comparison is exact on letter case: Set is not set. Widening b with a plain cast is enough only
// while the table's names stay ASCII.
bool same(std::u16string_view wide, std::string_view ascii) {
    return std::equal(wide.begin(), wide.end(), ascii.begin(), ascii.end(),
                      [](char16_t a, char b) { return a == char16_t(b); });
}

} // namespace

// The table is built on the first call and never changes afterwards, so pointers to its elements,
// as formsOf and formFor return them, stay valid. The order of rows matters: formFor needs the
// one-value if to come before the comparison if.
const std::vector<CommandForm>& commandForms() {
    static const std::vector<CommandForm> forms = {
        {"set",
         "set name value",
         {R::Target, R::Value},
         false,
         "把变量 name 设为 value 的文本，原样不变。",
         "Sets the variable name to the text of value, unchanged."},
        {"add",
         "add name value1 value2",
         {R::Target, R::Value, R::Value},
         false,
         "把 name 设为 value1 + value2、value1 − value2、value1 × value2。",
         "Set name to value1 + value2, value1 − value2, value1 × value2."},
        {"minus",
         "minus name value1 value2",
         {R::Target, R::Value, R::Value},
         false,
         "把 name 设为 value1 + value2、value1 − value2、value1 × value2。",
         "Set name to value1 + value2, value1 − value2, value1 × value2."},
        {"mul",
         "mul name value1 value2",
         {R::Target, R::Value, R::Value},
         false,
         "把 name 设为 value1 + value2、value1 − value2、value1 × value2。",
         "Set name to value1 + value2, value1 − value2, value1 × value2."},
        {"div",
         "div name value1 value2",
         {R::Target, R::Value, R::Value},
         false,
         "把 name 设为 value1 ÷ value2，总是用浮点数计算。",
         "Sets name to value1 ÷ value2, always in floating point."},
        {"idiv",
         "idiv name value1 value2",
         {R::Target, R::Value, R::Value},
         false,
         "整数除法。两个值都必须是整数文本。",
         "Integer division. Both values must be integer texts."},
        {"mod",
         "mod name value1 value2",
         {R::Target, R::Value, R::Value},
         false,
         "整数除法。两个值都必须是整数文本。",
         "Integer division. Both values must be integer texts."},
        {"goto",
         "goto label",
         {R::Label},
         false,
         "从标号行 label 之后的命令继续执行。",
         "Goes on at the command after the label line label."},
        {"if",
         "if value goto label",
         {R::Value, R::Keyword, R::Label},
         false,
         "当 value 是不为 0 的整数时跳转到 label，否则继续执行下一条命令。",
         "Jumps to label when value is an integer other than 0; otherwise goes on with the next "
         "command."},
        {"if",
         "if value1 operator value2 goto label",
         {R::Value, R::Operator, R::Value, R::Keyword, R::Label},
         false,
         "把两个值作为数比较，比较成立时跳转到 label。",
         "Compares the two values as numbers and jumps to label when the comparison holds."},
        {"exit", "exit", {}, false, "立即结束运行。", "Ends the run at once."},
        {"write",
         "write value ...",
         {R::Value},
         true,
         "依次输出每个值，中间不加任何东西，也不换行：变量的值，或者记号自身的文本（字符串不带引号"
         "，"
         "数按书写原样）。",
         "Prints each value in order, with nothing between them and no line end: a variable's "
         "value, or a token's own text (a string without its quotes, a number as written)."},
        {"writeln",
         "writeln value ...",
         {R::Value},
         true,
         "与 write 相同，然后换行。",
         "The same as write, then a line end."},
        {"read",
         "read name ...",
         {R::Target},
         true,
         "从标准输入依次为每个指定的变量读入一个单词，创建或替换该变量。",
         "Reads one word from standard input into each named variable, in order, creating or "
         "replacing it."},
    };
    return forms;
}

// Scans the whole table rather than stopping at the first match, because if has two rows and both
// are wanted. The pointers lead into the static table, so the caller must not delete them and may
// keep them after the vector is gone.
std::vector<const CommandForm*> formsOf(std::u16string_view name) {
    std::vector<const CommandForm*> found;
    for (const CommandForm& form : commandForms())
        if (same(name, form.name)) found.push_back(&form);
    return found;
}

// A name enters the list at its first row and is skipped at later ones, so the two rows of if give
// one entry. The views point at string literals and outlive the returned vector.
std::vector<std::string_view> commandNames() {
    std::vector<std::string_view> names;
    for (const CommandForm& form : commandForms())
        if (std::find(names.begin(), names.end(), form.name) == names.end())
            names.push_back(form.name);
    return names;
}

const std::vector<std::string_view>& comparisonWords() {
    static const std::vector<std::string_view> words = {
        "is", "is_not", "greater_than", "less_then", "greater_equal", "less_equal"};
    return words;
}

// The last matching row wins unless the loop breaks early, which matters for if alone. For "if x
// goto top", second is goto, so the search stops at the second if row and keeps the one-value
// form. For "if x is 3 goto top", second is "is", so the comparison form replaces it. An
// unfinished "if x" passes an empty second and also gets the comparison form.
const CommandForm* formFor(std::u16string_view command, std::u16string_view second) {
    const CommandForm* found = nullptr;
    for (const CommandForm& form : commandForms()) {
        if (!same(command, form.name)) continue;
        // if: the one-value form when its second argument is goto, the comparison form otherwise.
        if (found && same(second, "goto")) break;
        // No break here: a later row of the same name must still get its chance to replace this
        // one.
        found = &form;
    }
    return found;
}

// The index counts arguments from 0, without the command name, so callers subtract one from a
// token's number.
ArgumentRole roleIn(const CommandForm* form, std::size_t index) {
    if (!form) return R::Value; // a host's command: its identifiers name variables
    if (index < form->roles.size()) return form->roles[index];
    // For "write a b c", index 2 lies past the single role, and the repeated last role gives
    // Value. For exit, roles is empty and repeats is false, so the answer is None. A form that
    // repeats must list at least one role, because back() on an empty vector is undefined.
    return form->repeats ? form->roles.back() : R::None;
}

} // namespace lsp
