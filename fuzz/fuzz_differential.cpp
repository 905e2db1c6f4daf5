// Fuzz target: the engine's interpreter against the reference interpreter on scripts built from
// the fuzzer's bytes. Each byte picks a piece of script from an alphabet of command names,
// variables, labels, operand tokens and line ends, so that most inputs compile and run; a byte
// 0xFF ends the script, and each byte after it picks a word of the input that read consumes.
// Any difference between the two runs aborts with a report, and so does script::check when it
// disagrees with the runs (reference::compareWithCheck), told of the probe's commands or not.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "Differential.h"

namespace {

// clang-format off
const std::vector<std::u16string> Alphabet = {
    // Built-in and plug-in command names, and names in other letter case
    u"\nset ", u"\nadd ", u"\nminus ", u"\nmul ", u"\ndiv ", u"\nidiv ", u"\nmod ", u"\nif ",
    u"\ngoto ", u"\nexit", u"\nwrite ", u"\nwriteln ", u"\nread ", u"\nnote ", u"\nfail ",
    u"\nodd ", u"\ntally ", u"\nSet ", u"\nfoo ",
    // Variables, also named like keywords and labels
    u"a ", u"b ", u"i ", u"x ", u"n ", u"goto ", u"is ", u"top ", u"y ",
    // Labels
    u"\ntop:", u"\nloop:", u"\nend:", u"\na:", u"top ", u"loop ", u"end ", u"gone ",
    // Comparison operators, right and wrong
    u"is ", u"is_not ", u"greater_than ", u"less_then ", u"greater_equal ", u"less_equal ",
    u"less_than ", u"IS ",
    // Integer and Real tokens
    u"0 ", u"1 ", u"2 ", u"3 ", u"7 ", u"007 ", u"65536 ", u"2147483647 ", u"2147483648 ",
    u"99999999999 ", u"100000000000000000 ", u"0.0 ", u"1.5 ", u"0.1 ", u"2.50 ",
    // String tokens
    u"\"\" ", u"\"-3\" ", u"\"+5\" ", u"\" 7\" ", u"\"7 \" ", u"\"1e3\" ", u"\"1d3\" ",
    u"\"-1e400\" ", u"\"1e400\" ", u"\"1e-400\" ", u"\"1e17\" ", u"\"-0\" ", u"\".5\" ",
    u"\"-2147483648\" ", u"\"-1\" ", u"\"abc\" ", u"\"goto\" ", u"\"1.#INF\" ", u"\"\uFF11\" ",
    u"\"\u3000 5\" ", u"\"4.9406564584124654e-324\" ", u"\"1.7976931348623157e308\" ",
    // Separators and characters the lexer refuses
    u"\n", u"\r\n", u"\r", u"  ", u"\t", u":", u"-", u".", u"\"", u"\u4E2D",
};

const std::vector<std::u16string> Words = {
    u"3 ", u"-7 ", u"1.5 ", u"1e3 ", u"abc ", u"007\n", u"\u4E2D ", u"99999999999 ", u"", u"\t",
};

const std::vector<std::u16string> Names = {
    u"a", u"b", u"i", u"x", u"n", u"goto", u"is", u"top", u"y",
};
// clang-format on

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    reference::Case aCase;
    std::size_t i = 0;
    for (; i < size && data[i] != 0xFF; ++i)
        aCase.text += Alphabet[data[i] % Alphabet.size()];
    for (++i; i < size; ++i)
        aCase.input += Words[data[i] % Words.size()];
    aCase.names = Names;
    aCase.initial = {{u"n", u"5"}, {u"b", u" 2"}};
    aCase.stepLimit = 2000;
    aCase.runs = 2;
    reference::requireSame(aCase);
    const reference::CheckAgreement agreements[] = {{{u"note", u"fail", u"odd", u"tally"}, false},
                                                    {{}, false}};
    for (const reference::CheckAgreement& agreement : agreements) {
        const std::string disagreement = reference::compareWithCheck(aCase, agreement);
        if (disagreement.empty()) continue;
        std::fprintf(stderr, "%s\n", disagreement.c_str());
        std::abort();
    }
    return 0;
}
