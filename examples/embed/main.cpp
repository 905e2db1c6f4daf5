// dice_host: runs a script file (code page 936, as the console program reads it) with the
// console commands and two commands of its own:
//   roll target sides    stores a pseudo-random number from 1 to sides (a fixed sequence)
//   clock target         stores the seconds since 1970
// Errors go to standard error as file:line:column: message. Exit code 0, or 1 after an error.
// Usage: dice_host SCRIPT [STEP_LIMIT]

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include <console/ConsolePlugin.h>
#include <platform/Text.h>
#include <script/CommandPlugin.h>
#include <script/Script.h>
#include <script/Values.h>

namespace {

std::uint32_t state = 2463534242u; // xorshift32: the same rolls on every run

// roll target sides
script::PluginResult rollCommand(const script::Command& command, script::Environment& environment,
                                 std::u16string& message) {
    const auto& args = command.arguments;
    if (args.size() != 2 || args[0].type != script::LexerTokenType::Identifier) {
        message = u"roll命令需要一个变量名和面数作为参数。";
        return script::PluginResult::Failed;
    }
    std::u16string sides;
    if (!script::operandValue(args[1], environment, sides, message))
        return script::PluginResult::Failed; // 变量…不存在。
    if (!script::isInteger(sides) || script::toInteger(sides) < 1) {
        message = sides + u"不是正整数。";
        return script::PluginResult::Failed;
    }
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const auto n = state % static_cast<std::uint32_t>(script::toInteger(sides));
    environment.set(args[0].text, script::integerToText(static_cast<std::int32_t>(n) + 1));
    return script::PluginResult::Handled;
}

// clock target
script::PluginResult clockCommand(const script::Command& command, script::Environment& environment,
                                  std::u16string& message) {
    if (command.arguments.size() != 1 ||
        command.arguments[0].type != script::LexerTokenType::Identifier) {
        message = u"clock命令需要一个变量名作为参数。";
        return script::PluginResult::Failed;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
    environment.set(command.arguments[0].text, script::numberToText(static_cast<double>(seconds)));
    return script::PluginResult::Handled;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: dice_host SCRIPT [STEP_LIMIT]\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(file), {});
    std::u16string Code; // lives as long as the engine: every position points into it
    std::size_t badOffset = 0;
    if (!file || !platform::decodeText(bytes, platform::Encoding::Cp936, Code, badOffset)) {
        std::cerr << "dice_host: cannot read " << argv[1] << " as code page 936\n";
        return 2;
    }

    ConsolePlugin aConsole;
    script::CommandPlugin aDice;
    aDice.add(u"roll", rollCommand);
    aDice.add(u"clock", clockCommand);

    script::Script aScript;
    aScript.addPlugin(&aConsole);
    aScript.addPlugin(&aDice);
    if (argc > 2) aScript.setStepLimit(std::stoull(argv[2]));

    script::Environment aEnvironment;
    script::Error aError = aScript.compile(Code);
    if (aError.kind == script::ErrorKind::None) aError = aScript.run(aEnvironment);
    console::flushOutput(); // the script's output before the error line
    if (aError.kind != script::ErrorKind::None) {
        std::cerr << argv[1] << ":" << aError.line << ":" << aError.column << ": "
                  << platform::encodeText(aError.message, platform::Encoding::Utf8) << "\n";
        return 1;
    }
    return 0;
}
