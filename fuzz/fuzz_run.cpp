// Fuzz target: compiles and runs a script under a step limit, with a stand-in for the console
// plug-in. The input is the script's length (two bytes, little-endian), the script, and then
// what `read` reads. Both parts are decoded like code page 936, simply: a byte below 0x80 is
// that character, a byte from 0x81 with the byte after it stands for a Chinese character (or
// for the ideographic space, as A1 A1 does), a zero byte ends the text.
//
// A run error must stand at a command. The whole outcome is then held against the reference
// interpreter, twice: on fresh variables, and again on the variables the first run left.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Differential.h"
#include "script/Script.h"

namespace {

constexpr std::uint64_t StepLimit = 10000;

void require(bool condition) {
    if (!condition) __builtin_trap();
}

std::u16string decode(const std::uint8_t* p, const std::uint8_t* end) {
    std::u16string text;
    while (p != end && *p != 0) {
        const unsigned lead = *p++;
        if (lead < 0x80) {
            text += static_cast<char16_t>(lead);
        } else if (lead == 0x80 || p == end || *p == 0) {
            text += u'\u20AC';
        } else {
            const unsigned trail = *p++;
            text += lead == 0xA1 && trail == 0xA1
                        ? u'\u3000'
                        : static_cast<char16_t>(0x4E00 + ((lead - 0x81) * 256 + trail) % 0x5200);
        }
    }
    return text;
}

// Every identifier of the text: the names the script may set.
std::vector<std::u16string> identifiers(const script::Script& aScript) {
    std::vector<std::u16string> names;
    for (const script::Command& aCommand : aScript.getCommands())
        for (const script::LexerToken& Token : aCommand.arguments)
            if (Token.type == script::LexerTokenType::Identifier) names.push_back(Token.text);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t scriptSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    const std::uint8_t* const scriptBytes = data + 2;
    reference::Case aCase;
    aCase.text = decode(scriptBytes, scriptBytes + scriptSize);
    aCase.input = decode(scriptBytes + scriptSize, data + size);

    script::Script aScript;
    aScript.setStepLimit(StepLimit);
    const script::Error compiled = aScript.compile(aCase.text);
    if (compiled.errorPosition) {
        require(compiled.errorPosition >= aCase.text.c_str() &&
                compiled.errorPosition <= aCase.text.c_str() + aCase.text.size());
        return 0;
    }
    reference::TestConsole console(aCase.input);
    aScript.addPlugin(&console);
    script::Environment aEnvironment;
    const script::Error aError = aScript.run(aEnvironment);
    if (aError.errorPosition) {
        bool atACommand = false;
        for (const script::Command& aCommand : aScript.getCommands())
            atACommand = atACommand || aCommand.position == aError.errorPosition;
        require(atACommand);
    }

    aCase.names = identifiers(aScript);
    aCase.stepLimit = StepLimit;
    aCase.runs = 2;
    reference::requireSame(aCase);
    return 0;
}
