// An outside host, written from the installed headers and docs/embedding.md alone. It checks
// each thing a host relies on and says "FAIL: ..." on standard error for each that does not
// hold (exit code 1). Its last act is a script whose output ends without writeln, left for the
// exit to write: the package test looks for it at the end of standard output.
// Usage: host SCRIPT.txt VERSION     (SCRIPT.txt in code page 936; VERSION the package's)

#include <atomic>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <console/ConsoleCommands.h>
#include <console/ConsoleMessages.h>
#include <console/ConsolePlugin.h>
#include <console/StreamConsole.h>
#include <platform/Text.h>
#include <script/CommandPlugin.h>
#include <script/Messages.h>
#include <script/Script.h>
#include <script/Values.h>
#include <script/Version.h>

namespace {

// Plain int, so check may only be called from the main thread. The worker threads in contracts
// count in an atomic of their own, and that total is checked after the join.
int failures = 0;

// Reports and carries on, so one run shows every broken expectation; main turns a nonzero count
// into exit code 1. The text in what is built by the caller even when holds is true, so its
// expression must be valid in the passing case too.
void check(bool holds, const std::string& what) {
    if (holds) return;
    ++failures;
    std::cerr << "FAIL: " << what << "\n";
}

std::string utf8(const std::u16string& text) {
    return platform::encodeUtf8(text);
}

using Variables = std::vector<std::pair<std::u16string, std::u16string>>;

// Two commands by name: double name value, and tally name (counts its calls in name).
script::CommandPlugin makeNumbers() {
    // The plug-in is returned by value and its handlers capture nothing. Scripts are given its
    // address, so each caller keeps the result in a named variable for as long as the script runs.
    script::CommandPlugin aPlugin;
    aPlugin.add(u"double", [](const script::Command& command, script::Environment& environment,
                              std::u16string& message) {
        std::u16string Value;
        // The count is tested first, so arguments[1] is read only when it exists. A wrong count
        // leaves message empty and gets the usage text below, while a failed operandValue keeps
        // its own message, as "double x y" does with 变量y不存在。 in errorKinds.
        if (command.arguments.size() != 2 ||
            !script::operandValue(command.arguments[1], environment, Value, message)) {
            if (message.empty()) message = u"double命令需要两个参数。";
            return script::PluginResult::Failed;
        }
        // toInteger is reached only with text that isInteger has accepted; anything else ends here
        // with the value quoted in the message.
        if (!script::isInteger(Value)) {
            message = Value + u"不是整数。";
            return script::PluginResult::Failed;
        }
        // The first argument is used as a name and not evaluated, so it need not exist before.
        // With n at 3, "double d n" stores 6 in d; with n at 50 it stores 100.
        environment.set(command.arguments[0].text,
                        script::integerToText(2 * script::toInteger(Value)));
        return script::PluginResult::Handled;
    });
    aPlugin.add(u"tally", [](const script::Command& command, script::Environment& environment,
                             std::u16string&) {
        // at() throws std::out_of_range when tally has no argument, where [] would be undefined
        // behaviour.
        const std::u16string& name = command.arguments.at(0).text;
        // A missing variable counts as 0, so the first call leaves 1. The count lives in the
        // environment and not in the plug-in, which gives each table a count of its own.
        const std::int32_t n =
            environment.contains(name) ? script::toInteger(environment.get(name)) : 0;
        environment.set(name, script::integerToText(n + 1));
        return script::PluginResult::Handled;
    });
    return aPlugin;
}

// A plug-in class of the host's own: fail text, always Failed with the text.
class FailPlugin final : public script::Plugin {
public:
    // NotHandled hands any other command on, so this class can stand beside other plug-ins. The
    // argument's text is taken as written: an identifier would give its name and not its value.
    script::PluginResult execute(const script::Command& command, script::Environment&,
                                 std::u16string& message) override {
        if (command.name != u"fail") return script::PluginResult::NotHandled;
        message = command.arguments.empty() ? u"失败。" : command.arguments[0].text;
        return script::PluginResult::Failed;
    }
};

// The fallback: false for each T with which the specialisation below cannot be formed.
template <class T, class = void> struct Compiles : std::false_type {};
// Chosen when Script::compile accepts a T. declval keeps the value category, so a const reference
// is tried as an lvalue and an rvalue reference as a temporary; a deleted or unfitting overload
// drops this specialisation silently and does not stop the build.
template <class T>
struct Compiles<T,
                std::void_t<decltype(std::declval<script::Script&>().compile(std::declval<T>()))>>
    : std::true_type {};

// The script file, as the console program reads it; errors as file:line:column.
void scriptFile(const char* path) {
    // Binary mode keeps the bytes as they are, so line ends reach the engine unconverted.
    std::ifstream file(path, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(file), {});
    std::u16string Code;
    std::size_t bad = 0;
    // Reading through istreambuf_iterator goes to the stream buffer and sets no state on the
    // stream, so file still tells here whether the opening succeeded. The empty text of a file
    // that is not there would otherwise decode without complaint.
    check(file && platform::decodeText(bytes, platform::Encoding::Cp936, Code, bad),
          "the script file decodes from code page 936");

    // The plug-ins, the two streams and the console are declared before the script that holds
    // their addresses, so they are destroyed after it. Code also has to stay: error positions
    // point into it.
    script::CommandPlugin numbers = makeNumbers();
    FailPlugin failing;
    std::istringstream in;
    std::ostringstream out;
    console::StreamConsole aConsole(in, out, platform::Encoding::Utf8);
    script::Script aScript;
    aScript.addPlugin(&aConsole);
    aScript.addPlugin(&numbers);
    aScript.addPlugin(&failing);
    check(aScript.compile(Code).kind == script::ErrorKind::None, "the script file compiles");

    // One compiled script, two environments, variables read afterwards.
    script::Environment first, second;
    // The script's n comes from the host. With 3 the doubled d is 6 and the run ends well; with 50
    // it is 100 and the script's own refusal stops the run.
    first.set(u"n", u"3");
    second.set(u"n", u"50");
    const script::Error e1 = aScript.run(first);
    const script::Error e2 = aScript.run(second);
    check(e1.kind == script::ErrorKind::None, "the first run succeeds");
    // Both runs are over by now and share one output stream, so this also shows that the second
    // run printed nothing before it stopped.
    check(out.str() == "值：6\n", "the first run prints 值：6, not " + out.str());
    check(e2.kind == script::ErrorKind::Plugin && e2.message == u"100太大。" && e2.line == 4 &&
              e2.column == 5,
          "the second run stops at 4:5 with 100太大。, not " + std::to_string(e2.line) + ":" +
              std::to_string(e2.column) + " " + utf8(e2.message));
    // Printed whether or not the checks hold, on standard error, which keeps it out of the
    // standard output whose end matters.
    std::cerr << path << ":" << e2.line << ":" << e2.column << ": " << utf8(e2.message) << "\n";
    check(first.get(u"d") == u"6" && second.get(u"d") == u"100", "each table has its own d");
    // n was set first, yet d is expected first: the order is that of the names and not of
    // insertion.
    check(first.list() == Variables{{u"d", u"6"}, {u"n", u"3"}},
          "list gives the variables in order");
    // The order of the operands is the test: the first remove finds d, the lookup then misses it,
    // and a second remove returns false because nothing was left to take.
    check(first.remove(u"d") && !first.contains(u"d") && !first.remove(u"d"), "remove");
}

void errorKinds() {
    script::CommandPlugin numbers = makeNumbers();
    FailPlugin failing;
    // Lines and columns count from 1; 0 and 0 stand for no error.
    struct Case {
        std::u16string text;
        script::ErrorKind kind;
        std::size_t line, column;
        std::u16string message;
    };
    // Columns count characters: in "  set b #" two blanks and six characters of "set b " put # at
    // 9. The tab before idiv counts as one column and "\r\n" as one line end, which gives 2:2. The
    // goto loop is the one case long enough to reach the limit of 10 steps.
    const std::vector<Case> cases = {
        {u"set a 1\n", script::ErrorKind::None, 0, 0, u""},
        {u"set a 1\n  set b #\n", script::ErrorKind::Compile, 2, 9, u"遇到不可识别字符：#。"},
        {u"\r\n\tidiv q 1 0\n", script::ErrorKind::Run, 2, 2, u"除数是0。"},
        {u"Set a 1\n", script::ErrorKind::Run, 1, 1, u"命令Set不可识别。"},
        {u"a:\ngoto a\n", script::ErrorKind::StepLimit, 2, 1,
         std::u16string(script::messages::StepLimitReached)},
        {u"double x y\n", script::ErrorKind::Plugin, 1, 1, u"变量y不存在。"},
        {u"set a 1\nfail \"坏了。\"\n", script::ErrorKind::Plugin, 2, 1, u"坏了。"},
    };
    for (const Case& c : cases) {
        script::Script aScript;
        aScript.addPlugin(&numbers);
        aScript.addPlugin(&failing);
        aScript.setStepLimit(10);
        script::Error aError = aScript.compile(c.text);
        script::Environment aEnvironment;
        // A compile error is kept as the result, so the comparison below sees the first failure
        // whichever stage it came from.
        if (aError.kind == script::ErrorKind::None) aError = aScript.run(aEnvironment);
        check(aError.kind == c.kind && aError.line == c.line && aError.column == c.column &&
                  aError.message == c.message,
              "error kind, line and column of " + utf8(c.text) + ": got " +
                  std::to_string(static_cast<int>(aError.kind)) + " " +
                  std::to_string(aError.line) + ":" + std::to_string(aError.column) + " " +
                  utf8(aError.message));
    }

    // After a failed compile nothing runs, and the compile error comes back.
    const std::u16string Code = u"tally t\nset a 1\nset b $\n";
    script::Script aScript;
    aScript.addPlugin(&numbers);
    const script::Error compiled = aScript.compile(Code);
    script::Environment aEnvironment;
    const script::Error ran = aScript.run(aEnvironment);
    check(ran.kind == script::ErrorKind::Compile && ran.errorPosition == compiled.errorPosition &&
              ran.line == 3 && aEnvironment.list().empty(),
          "a run after a failed compile runs nothing");

    // compile works on the caller's string, and errorPosition points into it, so the string must
    // outlive the script's use. These two assertions hold the interface to that when the host is
    // built: a named string is accepted, a temporary is not.
    static_assert(Compiles<const std::u16string&>::value);
    static_assert(!Compiles<std::u16string&&>::value, "a temporary must not compile");
}

void conversions() {
    std::u16string text;
    std::size_t bad = 0;
    // The byte 0x80 stands alone for the euro sign, after two characters of two bytes each. The
    // test beneath takes the same five bytes the other way.
    check(platform::decodeText("\xc4\xe3\xba\xc3\x80", platform::Encoding::Cp936, text, bad) &&
              text == u"你好€",
          "code page 936 decodes");
    check(platform::encodeText(u"你好€", platform::Encoding::Cp936) == "\xc4\xe3\xba\xc3\x80",
          "code page 936 encodes");
    // Four bytes become two char16_t units, a high and a low surrogate, and the character after
    // them must still decode from the right byte.
    check(
        platform::decodeText("\xf0\x9f\x98\x80\xe4\xbd\xa0", platform::Encoding::Utf8, text, bad) &&
            text == u"\U0001F600你",
        "UTF-8 decodes a surrogate pair");
    check(platform::encodeUtf8(u"\U0001F600") == "\xf0\x9f\x98\x80", "UTF-8 encodes a pair");
    // ED A0 80 would be the surrogate U+D800 written in UTF-8, which the encoding forbids. bad is
    // the byte offset where the trouble begins: 2, just after "ab".
    check(!platform::decodeUtf8("ab\xed\xa0\x80", text, bad) && bad == 2,
          "UTF-8 rejects an encoded surrogate");
}

void streams() {
    for (platform::Encoding encoding : {platform::Encoding::Utf8, platform::Encoding::Cp936}) {
        // The input tests the edges of read: blanks before the first word, one blank between the
        // words, and a line end directly after the second.
        std::istringstream in(platform::encodeText(u"  张三 李四\nnext", encoding));
        std::ostringstream out;
        console::StreamConsole aConsole(in, out, encoding);
        const std::u16string Code = u"write \"名字？\"\nread a b\nwriteln a \"和\" b\nwrite c\n";
        script::Script aScript;
        aScript.addPlugin(&aConsole);
        aScript.compile(Code);
        script::Environment aEnvironment;
        const script::Error aError = aScript.run(aEnvironment);
        check(out.str() == platform::encodeText(u"名字？张三和李四\n", encoding),
              "StreamConsole output");
        // c is never set, so the error from the last command also shows that the three before it
        // ran.
        check(aError.kind == script::ErrorKind::Plugin && aError.message == u"变量c不存在。",
              "StreamConsole's missing variable");
        std::string rest;
        // With a zero byte as delimiter getline takes all that is left, line ends included. The
        // newline after 李四 must still be there, since a host may go on reading the same stream
        // itself.
        std::getline(in, rest, '\0');
        check(rest == "\nnext", "StreamConsole reads no further than the word");
    }
    std::istringstream in;
    std::ostringstream out;
    // The stream is made to fail before the console writes, so the very first write has to notice
    // it.
    out.setstate(std::ios::failbit);
    console::StreamConsole aConsole(in, out, platform::Encoding::Utf8);
    const std::u16string Code = u"write 1\n";
    script::Script aScript;
    aScript.addPlugin(&aConsole);
    aScript.compile(Code);
    script::Environment aEnvironment;
    check(aScript.run(aEnvironment).message == console::messages::CannotWrite,
          "a failed stream stops the run");
}

void contracts() {
    // A plug-in that throws: the exception propagates; engine and environment stay usable.
    script::Script aScript;
    script::CommandPlugin aPlugin = makeNumbers();
    // Throws while explode exists, whatever its value, so the host below switches it on with an
    // empty string and off with remove.
    aPlugin.add(u"boom",
                [](const script::Command&, script::Environment& environment,
                   std::u16string&) -> script::PluginResult {
                    if (environment.contains(u"explode")) throw std::runtime_error("boom");
                    return script::PluginResult::Handled;
                });
    // Captures the script by reference in order to run it again from inside its own run. That ends
    // because the script sets depth to 1 before nested, and a depth other than 0 makes it exit
    // early.
    aPlugin.add(u"nested", [&aScript](const script::Command&, script::Environment& environment,
                                      std::u16string&) {
        script::Environment inner;
        inner.set(u"depth", u"1");
        aScript.run(inner);       // re-entrant, on another table
        aScript.run(environment); // and on the same one
        // Set after both inner runs, from a table that ran the script once: its count is 1, so
        // inner becomes 1.
        environment.set(u"inner", inner.get(u"count"));
        return script::PluginResult::Handled;
    });
    aScript.addPlugin(&aPlugin);
    const std::u16string Code = u"tally count\nboom\nif depth is 0 goto down\nexit\ndown:\n"
                                u"set depth 1\nnested\n";
    aScript.compile(Code);
    script::Environment aEnvironment;
    aEnvironment.set(u"explode", u"");
    bool thrown = false;
    try {
        // tally has already stored 1 in count when boom throws. What was done before the exception
        // stays in the table.
        aScript.run(aEnvironment);
    } catch (const std::runtime_error&) {
        thrown = true;
    }
    check(thrown && aEnvironment.get(u"count") == u"1", "a plug-in's exception propagates");
    aEnvironment.remove(u"explode");
    aEnvironment.set(u"depth", u"0");
    check(aScript.run(aEnvironment).kind == script::ErrorKind::None, "usable after a throw");
    // The thrown run left count at 1. This run makes it 2, and the nested run on the same table
    // makes it 3; the run on the other table counts apart and gives 1.
    check(aEnvironment.get(u"count") == u"3" && aEnvironment.get(u"inner") == u"1",
          "re-entrant runs: count " + utf8(aEnvironment.get(u"count")));

    // One compiled script, several threads, a table each.
    const std::u16string Loop = u"set s 0\nloop:\ndouble d i\nadd s s d\nminus i i 1\n"
                                u"if i greater_than 0 goto loop\n";
    script::CommandPlugin numbers = makeNumbers();
    script::Script shared;
    shared.addPlugin(&numbers);
    shared.compile(Loop);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // t is captured by value because the loop changes it while threads run. The script and the
    // counter are shared by reference and live until after the joins.
    for (int t = 1; t <= 4; ++t)
        threads.emplace_back([&shared, &wrong, t] {
            for (int round = 0; round < 20; ++round) {
                script::Environment own;
                // Each thread and round has its own n, from 100 to 419, so a value leaking from
                // one table to another would change a sum.
                const int n = 100 * t + round;
                own.set(u"i", script::integerToText(n));
                // The loop adds 2i for i from n down to 1, which is n(n + 1): 10100 for n = 100.
                // The largest, 419 * 420 = 175980, fits easily in an int.
                if (shared.run(own).errorPosition ||
                    own.get(u"s") != script::integerToText(n * (n + 1)))
                    ++wrong;
            }
        });
    // Joined before wrong is read and before shared and numbers, which the threads use, go out of
    // scope.
    for (std::thread& thread : threads)
        thread.join();
    check(wrong == 0, "runs on several threads");
}

// Misuses the engine refuses or survives, and what a host gets instead.
void misuses() {
    script::Script aScript;
    const std::u16string Other = u"set x 1\n";
    script::Error refused;
    script::CommandPlugin aPlugin;
    check(!aPlugin.add(u"set", nullptr), "CommandPlugin refuses a built-in name");
    // The handler keeps the refusal in refused and returns Handled, so the refusal itself does not
    // end the outer run and the script reaches reset.
    aPlugin.add(u"recompile", [&](const script::Command&, script::Environment&, std::u16string&) {
        refused = aScript.compile(Other);
        return script::PluginResult::Handled;
    });
    // Assigns a new table over the one the run is working on. It reports Handled, so the stop must
    // come from the engine noticing the change.
    aPlugin.add(u"reset",
                [](const script::Command&, script::Environment& environment, std::u16string&) {
                    environment = script::Environment();
                    return script::PluginResult::Handled;
                });
    aPlugin.add(u"quiet", [](const script::Command&, script::Environment&, std::u16string&) {
        return script::PluginResult::Failed;
    });
    aScript.addPlugin(&aPlugin);
    const std::u16string Code = u"set a 1\nrecompile\nreset\nset b 2\n";
    aScript.compile(Code);
    script::Environment aEnvironment;
    const script::Error aError = aScript.run(aEnvironment);
    check(refused.kind == script::ErrorKind::HostMisuse &&
              refused.message == script::messages::CompileWhileRunning,
          "compile while running is refused");
    check(aError.kind == script::ErrorKind::HostMisuse && aError.line == 3 &&
              aError.message == script::messages::TableReplaced,
          "a replaced table stops the run");
    // errorReport gets the same string that was compiled, since the error's position points into
    // it. The report is the message, then the line of the error and the one after it.
    check(script::errorReport(aError, Code) ==
              std::u16string(script::messages::TableReplaced) + u"\nreset\nset b 2\n\n",
          "the two-line report");
    const std::u16string Quiet = u"quiet\n";
    // No run is active any more, so this compile is accepted, although the one made during the run
    // was refused.
    aScript.compile(Quiet);
    check(aScript.run(aEnvironment).message == u"命令quiet执行失败。", "a Failed without text");

    script::Environment prepared;
    prepared.set(u"p", u"1");
    // Declarators are initialised from left to right, so the copy is taken before prepared is
    // emptied by the move.
    script::Environment copy = prepared, moved = std::move(prepared);
    copy.set(u"p", u"2");
    check(moved.get(u"p") == u"1" && copy.get(u"p") == u"2", "tables copy and move");
    // The standard library alone would promise only a valid, unspecified state after a move;
    // Environment is held to more, an empty table that can be filled again.
    check(prepared.list().empty(), "a moved-from table is empty"); // NOLINT: on purpose
    prepared.set(u"again", u"1");
    check(prepared.contains(u"again"), "a moved-from table is usable");
    check(aScript.removePlugin(&aPlugin) && aScript.getPlugins().empty(), "removePlugin");

    // The console commands over the host's own streams, through StreamsPlugin.
    struct Memory final : console::Streams {
        std::u16string written;
        void write(std::u16string_view text) override { written.append(text); }
        void flush() override {}
        // The script run on these streams only writes, so the input side needs no more than fixed
        // answers.
        std::int32_t peek() override { return -1; }
        void take() override {}
        bool outputFailed() override { return false; }
    } memory;
    console::StreamsPlugin onMemory(memory);
    const std::u16string Write = u"set v 5\nwriteln \"v=\" v\n";
    script::Script writer;
    writer.addPlugin(&onMemory);
    writer.compile(Write);
    script::Environment forWriter;
    check(writer.run(forWriter).kind == script::ErrorKind::None && memory.written == u"v=5\n",
          "StreamsPlugin");
}

// Written with write only, never flushed by the host: the exit writes it.
void consoleAtExit() {
    // Static, so that it outlives this function and main and is destroyed during the exit, which
    // is when the text still held is to come out. As a local it would end here and the exit would
    // have nothing to write.
    static ConsolePlugin aConsole;
    static const std::u16string Code = u"write \"再见，\" who\n";
    script::Script aScript;
    aScript.addPlugin(&aConsole);
    aScript.compile(Code);
    script::Environment aEnvironment;
    aEnvironment.set(u"who", u"世界");
    check(aScript.run(aEnvironment).kind == script::ErrorKind::None, "the console run");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: host SCRIPT.txt VERSION\n";
        return 2;
    }
    // One number is taken from the macro and two from the constants, so both forms in the header
    // are used.
    const std::string version = std::to_string(LINESCRIPT_VERSION_MAJOR) + "." +
                                std::to_string(script::VersionMinor) + "." +
                                std::to_string(script::VersionPatch);
    check(version == argv[2], "script/Version.h says " + version + ", the package " + argv[2]);
    scriptFile(argv[1]);
    errorKinds();
    conversions();
    streams();
    contracts();
    misuses();
    // endl matters: if this line stayed in the buffer of cout, it could come out after the
    // console's text, which has to be the last on standard output.
    std::cout << "checked" << std::endl; // the host's own line, flushed before the console's
    consoleAtExit();
    return failures ? 1 : 0;
}
