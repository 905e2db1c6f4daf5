// A host that runs one script twice with ConsolePlugin, whose output never ends with writeln,
// and returns from main without flushing: everything the script wrote must still come out.

#include "console/ConsolePlugin.h"
#include "script/Script.h"

int main() {
    const std::u16string Code = u"write \"名字？\"\nread who\nwrite \"你好，\" who \"。\"\n";
    ConsolePlugin aConsole;
    script::Script aScript;
    aScript.addPlugin(&aConsole);
    if (aScript.compile(Code).errorPosition) return 1;
    for (int run = 0; run < 2; ++run) {
        script::Environment aEnvironment;
        if (aScript.run(aEnvironment).errorPosition) return 1;
    }
    return 0;
}
