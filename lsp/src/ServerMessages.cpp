// The server's own messages: one table, in the order of the Text enumeration.

#include "ServerMessages.h"

#include <iterator>
#include <vector>

namespace lsp {

namespace {

// Builds the server's replies from a fixed table in which a row holds a code and one pattern per
// language. say() and codeOf() both go through entry(), which uses the enumerator's value as the
// row number, so a misplaced row would give the wrong message. A new enumerator needs its row at
// the same position here, with its arguments numbered alike in both languages.
constexpr ServerMessage Messages[] = {
    {Text::VariableSetOn, "lsp-variable-set", "变量 {1}：在第 {2} 行设置。",
     "Variable {1}: set on line {2}."},
    {Text::VariableNeverSet, "lsp-variable-unset", "变量 {1}：本脚本中没有设置它的命令。",
     "Variable {1}: nothing in this script sets it."},
    {Text::LabelLine, "lsp-label", "标号 {1}：第 {2} 行，有 {3} 处跳转用到它。",
     "Label {1}: line {2}; jumps that name it: {3}."},
    {Text::LabelUndefined, "lsp-label-undefined", "标号 {1}：没有定义它的行，有 {2} 处跳转用到它。",
     "Label {1}: no line defines it; jumps that name it: {2}."},
    {Text::NotALabelName, "lsp-rename-invalid",
     "{1}不是一个合法的标号名称：标号以 ASCII 字母或下划线开头，后面是 ASCII 字母、数字和下划线。",
     "{1} is not a valid label name: a label starts with an ASCII letter or an underscore, "
     "followed by ASCII letters, digits and underscores."},
    {Text::NoLabelHere, "lsp-rename-none", "这里没有可以改名的标号。",
     "There is no label here to rename."},
    {Text::NotInitialized, "lsp-not-initialized", "服务器尚未初始化。",
     "The server has not been initialized."},
    {Text::ShutDown, "lsp-shut-down", "服务器已经关闭，只接受 exit。",
     "The server has shut down; only exit is accepted."},
    {Text::UnknownMethod, "lsp-unknown-method", "不支持的方法：{1}。", "Unsupported method: {1}."},
    {Text::UnknownDocument, "lsp-unknown-document", "没有打开的文档：{1}。",
     "No such open document: {1}."},
    {Text::LinePastEnd, "lsp-line-past-end", "第 {1} 行在文档末尾之后（文档共 {2} 行）。",
     "Line {1} is past the end of the document ({2} lines)."},
    {Text::BadParameters, "lsp-bad-params", "参数不合要求：{1}。", "Invalid parameters: {1}."},
    {Text::BadMessage, "lsp-bad-json", "消息不是合法的 JSON：{1}。",
     "The message is not valid JSON: {1}."},
    {Text::BadHeader, "lsp-bad-header", "消息头缺少合法的 Content-Length。",
     "The message header lacks a valid Content-Length."},
};

// Compares each row's enumerator with the row's index. Being constexpr, it lets the static_assert
// below stop a build in which, say, two rows were swapped.
constexpr bool inOrder() {
    for (std::size_t i = 0; i < std::size(Messages); ++i)
        if (Messages[i].text != static_cast<Text>(i)) return false;
    return true;
}
static_assert(inOrder(), "the messages stand in the order of the Text enumeration");

// The lookup is a plain index without a search, so it relies on the order asserted above.
const ServerMessage& entry(Text text) {
    return Messages[static_cast<std::size_t>(text)];
}

} // namespace

std::string say(Text text, Language language, std::initializer_list<std::string> arguments) {
    const ServerMessage& message = entry(text);
    const std::string_view pattern =
        language == Language::Chinese ? message.chinese : message.english;
    const std::vector<std::string> filled(arguments);
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A placeholder is exactly a brace, one digit from 1 to 9 and a closing brace; other text
        // is copied as it stands. The size test must come before pattern[i + 2] is read.
        if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' &&
            pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const std::size_t k = std::size_t(pattern[i + 1] - '1');
            // A placeholder without a matching argument vanishes from the result. The argument is
            // not scanned again, so a "{2}" inside it stays as text.
            if (k < filled.size()) out += filled[k];
            // Together with the loop's own step this passes the three characters of the
            // placeholder.
            i += 2;
            continue;
        }
        out += pattern[i];
    }
    return out;
}

std::string_view codeOf(Text text) {
    return entry(text).code;
}

} // namespace lsp
