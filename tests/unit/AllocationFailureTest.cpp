// Allocation failure: representative scripts compiled and run with one allocation failing, the
// 1st, the 2nd, and so on until a run needs no more. Each time std::bad_alloc must come out of
// compile or run (or the outcome is the normal one), nothing may leak, and the same engine must
// compile and run the script normally afterwards.
//
// This binary replaces the global allocation functions with counting ones that can be told to
// throw; they allocate with malloc, so the leak checker of the sanitizer build still sees them.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "Differential.h"
#include "script/Script.h"

namespace {

struct AllocationCounter {
    long live = 0;             // blocks handed out and not yet freed
    std::size_t counted = 0;   // allocations since arm()
    std::size_t failFrom = 0;  // the first allocation to fail; 0: none
    bool failAfterToo = false; // every allocation after failFrom fails as well
    bool armed = false;

    void arm(std::size_t n, bool persistent) {
        counted = 0;
        failFrom = n;
        failAfterToo = persistent;
        armed = true;
    }
    void disarm() { armed = false; }
    bool failureHit() const { return failFrom != 0 && counted >= failFrom; }
};
AllocationCounter counter;

void* allocate(std::size_t size) {
    if (counter.armed) {
        ++counter.counted;
        if (counter.counted == counter.failFrom ||
            (counter.failAfterToo && counter.failFrom != 0 && counter.counted > counter.failFrom))
            throw std::bad_alloc();
    }
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    ++counter.live;
    return block;
}

void release(void* block) noexcept {
    if (!block) return;
    --counter.live;
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}

namespace {

using script::Environment;
using script::Script;

struct Outcome {
    long errorOffset = -1; // into the script text; -1: none
    std::u16string message;
    std::u16string output;
    std::u16string total; // the variable `total` afterwards

    bool operator==(const Outcome& o) const {
        return errorOffset == o.errorOffset && message == o.message && output == o.output &&
               total == o.total;
    }
};

Outcome compileAndRun(Script& aScript, reference::TestConsole& console,
                      const std::u16string& text) {
    Outcome outcome;
    script::Error aError = aScript.compile(text);
    Environment aEnvironment;
    if (!aError.errorPosition) aError = aScript.run(aEnvironment);
    if (aError.errorPosition) outcome.errorOffset = aError.errorPosition - text.c_str();
    outcome.message = aError.message;
    outcome.output = console.output;
    outcome.total = aEnvironment.get(u"total");
    return outcome;
}

struct Case {
    const char* what;
    std::u16string text;
    std::u16string input;
    bool fails; // the normal outcome is an error
};

// Long names and texts, so that strings allocate instead of living in the string object.
const Case Cases[] = {
    {"runs to its end",
     u"set counter_of_rounds 0\n"
     u"set total \"0000000000000000000000\"\n"
     u"read first_operand_read second_operand_read\n"
     u"round_of_the_loop:\n"
     u"  add counter_of_rounds counter_of_rounds 1\n"
     u"  add total total first_operand_read\n"
     u"  minus difference_of_both total second_operand_read\n"
     u"  mul product_of_both difference_of_both \"1.2500000000000\"\n"
     u"  div quotient_of_both product_of_both 3\n"
     u"  idiv integer_quotient counter_of_rounds 2\n"
     u"  mod integer_remainder counter_of_rounds 2\n"
     u"  write \"round number \" counter_of_rounds \": \" quotient_of_both \" \"\n"
     u"  writeln integer_quotient \" remainder \" integer_remainder\n"
     u"  if integer_remainder goto odd_round_label\n"
     u"  set last_even_round_seen counter_of_rounds\n"
     u"odd_round_label:\n"
     u"  if counter_of_rounds less_then 6 goto round_of_the_loop\n"
     u"if 1 is_not 1 goto never_reached_label\n"
     u"writeln \"the total after all the rounds is \" total\n"
     u"exit\n"
     u"never_reached_label:\n",
     u"1234567 76543.21", false},
    {"stops at a run-time error",
     u"set total \"a value that is no number at all\"\n"
     u"writeln \"about to fail on purpose with a long message\"\n"
     u"add result_of_the_addition total 1\n",
     u"", true},
    {"stops at a missing variable",
     u"set total 5\nloop_label_name:\nminus total total 1\n"
     u"if total greater_than 0 goto loop_label_name\n"
     u"writeln a_variable_with_a_long_name_that_nobody_set\n",
     u"", true},
    {"stops in the plug-in", u"set total 1\nread \"not a variable name at all\"\n", u"", true},
    {"stops at an unknown command", u"set total 1\nan_unknown_command_name 1 2 3\n", u"", true},
    {"fails to compile",
     u"set total 1\nthe_label_defined_twice:\nwriteln total\nthe_label_defined_twice:\n", u"",
     true},
    {"fails to compile at a character",
     u"set total 1\nwriteln \"text before the character\" total ?\n", u"", true},
};

TEST(AllocationFailure, EveryAllocationMayFail) {
    for (const Case& c : Cases) {
        SCOPED_TRACE(c.what);
        Outcome normal;
        {
            Script aScript;
            reference::TestConsole console(c.input);
            aScript.addPlugin(&console);
            normal = compileAndRun(aScript, console, c.text);
        }
        ASSERT_EQ(normal.errorOffset >= 0, c.fails);
        for (bool persistent : {false, true}) {
            SCOPED_TRACE(persistent ? "that and every later allocation fail" : "one fails");
            bool hit = true;
            std::size_t n = 1;
            for (; hit; ++n) {
                const long liveBefore = counter.live;
                bool threw = false, sameOutcome = false, sameAfterwards = false;
                {
                    Outcome outcome, afterwards;
                    Script aScript;
                    reference::TestConsole console(c.input);
                    aScript.addPlugin(&console);
                    counter.arm(n, persistent);
                    try {
                        outcome = compileAndRun(aScript, console, c.text);
                    } catch (const std::bad_alloc&) {
                        threw = true;
                    }
                    hit = counter.failureHit();
                    counter.disarm();
                    console = reference::TestConsole(c.input);
                    afterwards = compileAndRun(aScript, console, c.text);
                    sameOutcome = outcome == normal;
                    sameAfterwards = afterwards == normal;
                }
                const long leaked = counter.live - liveBefore;
                ASSERT_EQ(leaked, 0) << "allocation " << n;
                ASSERT_TRUE(threw || sameOutcome) << "allocation " << n;
                ASSERT_TRUE(sameAfterwards) << "allocation " << n;
                ASSERT_TRUE(hit || !threw) << "allocation " << n;
            }
            EXPECT_GT(n, 10u) << "the script should allocate";
        }
    }
}

} // namespace
