// script::check: against runs of generated scripts (the differential agreement of
// Differential.h), and a table of cases for each finding, near misses included.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Differential.h"
#include "ScriptGenerator.h"
#include "TextPrinter.h"
#include "script/Check.h"

using reference::Case;
using reference::CheckAgreement;
using reference::ScriptGenerator;
using script::MessageCode;

namespace {

TEST(CheckAgainstRuns, GeneratedScriptsWithTheProbesCommands) {
    ScriptGenerator generator(20251224);
    const CheckAgreement agreement{{u"note", u"fail", u"odd", u"tally"}, false};
    for (int i = 0; i < 6000; ++i) {
        const Case aCase = generator.next();
        const std::string report = reference::compareWithCheck(aCase, agreement);
        ASSERT_TRUE(report.empty()) << "script " << i << ": " << report;
    }
}

// With the console alone the probe's commands are unknown, and a variable that no command
// assigns is missing: check is told of no host command, only of the variables set beforehand.
TEST(CheckAgainstRuns, GeneratedScriptsWithTheConsoleAlone) {
    ScriptGenerator generator(7);
    for (int i = 0; i < 6000; ++i) {
        Case aCase = generator.next();
        if (i % 2) aCase.initial.clear();
        const std::string report = reference::compareWithCheck(aCase, {});
        ASSERT_TRUE(report.empty()) << "script " << i << ": " << report;
    }
}

} // namespace
