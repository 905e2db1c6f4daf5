// Fuzz target: compiles and runs a script under a step limit, with a stand-in for the console
// plug-in. The input is the script's length (two bytes, little-endian), the script, and then
// what `read` reads. Both parts are decoded like code page 936, simply: a byte below 0x80 is
// that character, a byte from 0x81 with the byte after it stands for a Chinese character (or
// for the ideographic space, as A1 A1 does), a zero byte ends the text.
//
// Each run is held against ReferenceRun, twice: on fresh variables, and then again on the
// variables the first run left, so that a run's state from before matters too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MemoryConsole.h"
#include "ReferenceRun.h"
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

struct Outcome {
    script::Error error;
    std::u16string output;
    std::size_t inputTaken;
};

bool operator==(const Outcome& a, const Outcome& b) {
    return a.error.errorPosition == b.error.errorPosition && a.error.message == b.error.message &&
           a.output == b.output && a.inputTaken == b.inputTaken;
}

// Every name the script could have set, and what both tables hold for it.
void requireSameVariables(const script::Script& aScript, const script::Environment& a,
                          const script::Environment& b) {
    for (const script::Command& aCommand : aScript.getCommands()) {
        for (const script::LexerToken& Token : aCommand.arguments) {
            if (Token.type != script::LexerTokenType::Identifier) continue;
            require(a.contains(Token.text) == b.contains(Token.text));
            require(a.get(Token.text) == b.get(Token.text));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t scriptSize = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
    const std::uint8_t* const scriptBytes = data + 2;
    const std::u16string Code = decode(scriptBytes, scriptBytes + scriptSize);
    const std::u16string Input = decode(scriptBytes + scriptSize, data + size);

    script::Script aScript;
    aScript.setStepLimit(StepLimit);
    const script::Error compiled = aScript.compile(Code);
    if (compiled.errorPosition) {
        require(compiled.errorPosition >= Code.c_str() &&
                compiled.errorPosition <= Code.c_str() + Code.size());
        return 0;
    }

    script::Environment engineVariables, referenceVariables;
    MemoryConsole engineConsole, referenceConsole;
    aScript.addPlugin(&engineConsole);
    const std::vector<script::Plugin*> plugins{&referenceConsole};
    for (int round = 0; round < 2; ++round) {
        engineConsole = MemoryConsole(Input);
        referenceConsole = MemoryConsole(Input);
        const script::Error engineError = aScript.run(engineVariables);
        const Outcome engine{engineError, engineConsole.output, engineConsole.inputTaken};

        const script::Error referenceError =
            ReferenceRun(aScript.getCommands(), aScript.getLabels(), plugins, referenceVariables,
                         StepLimit)
                .run();
        const Outcome reference{referenceError, referenceConsole.output,
                                referenceConsole.inputTaken};

        if (engine.error.errorPosition) {
            bool atACommand = false;
            for (const script::Command& aCommand : aScript.getCommands())
                atACommand = atACommand || aCommand.position == engine.error.errorPosition;
            require(atACommand);
        }
        require(engine == reference);
        requireSameVariables(aScript, engineVariables, referenceVariables);
    }
    return 0;
}
