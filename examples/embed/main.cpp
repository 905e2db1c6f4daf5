// dice_host: runs a UTF-8 script file with the console commands and two commands of its own:
//   roll target sides    stores a pseudo-random number from 1 to sides (fixed sequence)
//   clock target         stores the seconds since 1970
// Usage: dice_host SCRIPT [STEP_LIMIT]

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <console/ConsolePlugin.h>
#include <script/Script.h>
#include <script/Values.h>

namespace {

class DicePlugin : public script::Plugin {
public:
    script::PluginResult execute(const script::Command& command, script::Environment& environment,
                                 std::u16string& message) override {
        if (command.name == u"roll")
            return roll(command, environment, message);
        if (command.name == u"clock")
            return clock(command, environment, message);
        return script::PluginResult::NotHandled;
    }

private:
    std::uint32_t state = 2463534242u; // xorshift32: the same rolls on every run

    // roll target sides
    script::PluginResult roll(const script::Command& command, script::Environment& environment,
                              std::u16string& message) {
        const auto& args = command.arguments;
        if (args.size() != 2 || args[0].type != script::LexerTokenType::Identifier) {
            message = u"roll命令需要一个变量名和面数作为参数。";
            return script::PluginResult::Failed;
        }
        std::u16string sides = args[1].text;
        if (args[1].type == script::LexerTokenType::Identifier) {
            if (!environment.contains(sides)) {
                message = u"变量" + sides + u"不存在。";
                return script::PluginResult::Failed;
            }
            sides = environment.get(sides);
        }
        if (!script::isInteger(sides) || script::toInteger(sides) < 1) {
            message = sides + u"不是正整数。";
            return script::PluginResult::Failed;
        }
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        auto n = static_cast<std::int32_t>(state % static_cast<std::uint32_t>(script::toInteger(sides)));
        environment.set(args[0].text, script::integerToText(n + 1));
        return script::PluginResult::Handled;
    }

    // clock target
    script::PluginResult clock(const script::Command& command, script::Environment& environment,
                               std::u16string& message) {
        if (command.arguments.size() != 1 ||
            command.arguments[0].type != script::LexerTokenType::Identifier) {
            message = u"clock命令需要一个变量名作为参数。";
            return script::PluginResult::Failed;
        }
        auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
        environment.set(command.arguments[0].text, script::numberToText(static_cast<double>(seconds)));
        return script::PluginResult::Handled;
    }
};

// UTF-8 to 16-bit text; a byte that does not fit gives U+FFFD.
std::u16string fromUtf8(const std::string& bytes) {
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size();) {
        auto b = static_cast<unsigned char>(bytes[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= bytes.size() + (extra == 0)) {
            text.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        std::uint32_t c = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        i += static_cast<std::size_t>(extra) + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(c));
        }
    }
    return text;
}

std::string toUtf8(const std::u16string& text) {
    std::string bytes;
    for (char16_t c : text) {
        if (c < 0x80) {
            bytes.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return bytes;
}

ConsolePlugin console;
DicePlugin dice;

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: dice_host SCRIPT [STEP_LIMIT]\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::cerr << "dice_host: cannot open " << argv[1] << "\n";
        return 2;
    }
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::u16string text = fromUtf8(bytes.str());

    script::Script engine;
    engine.addPlugin(&console);
    engine.addPlugin(&dice);
    if (argc > 2)
        engine.setStepLimit(std::stoull(argv[2]));

    script::Error error = engine.compile(text);
    if (!error.errorPosition) {
        script::Environment variables;
        error = engine.run(variables);
    }
    std::cout.flush();
    if (error.errorPosition) {
        script::TextLocation where = script::locate(text, error.errorPosition);
        std::cerr << argv[1] << ":" << where.line << ":" << where.column << ": "
                  << toUtf8(error.message) << "\n";
        return 1;
    }
    return 0;
}
