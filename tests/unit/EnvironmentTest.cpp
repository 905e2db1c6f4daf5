// Environment: variables by exact name, values by copy.

#include <gtest/gtest.h>

#include "TextPrinter.h"

#include "script/Environment.h"

namespace {

TEST(Environment, NewTableHoldsNothing) {
    script::Environment aEnvironment;
    EXPECT_FALSE(aEnvironment.contains(u""));
    EXPECT_FALSE(aEnvironment.contains(u"x"));
    EXPECT_TRUE(aEnvironment.get(u"x").empty());
    EXPECT_FALSE(aEnvironment.contains(u"x")); // get adds nothing
}

TEST(Environment, SetReplacesAndNamesAreExact) {
    script::Environment aEnvironment;
    aEnvironment.set(u"x", u"5");
    EXPECT_EQ(aEnvironment.get(u"x"), u"5");
    aEnvironment.set(u"x", u"7");
    EXPECT_EQ(aEnvironment.get(u"x"), u"7");
    // Lookup folds neither case nor a trailing space, so x, X and "x " are three different names.
    EXPECT_FALSE(aEnvironment.contains(u"X"));
    EXPECT_FALSE(aEnvironment.contains(u"x "));
    // An empty value still counts as a variable. get returns an empty string here just as it does
    // for a missing name, so only contains tells the two apart.
    aEnvironment.set(u"empty", u"");
    EXPECT_TRUE(aEnvironment.contains(u"empty"));
    EXPECT_TRUE(aEnvironment.get(u"empty").empty());
}

TEST(Environment, ValuesAreCopies) {
    script::Environment aEnvironment;
    std::u16string name = u"v", value = u"abc";
    aEnvironment.set(name, value);
    // Changing the source strings after set, and later the string get returned, must not reach the
    // table.
    value = u"changed";
    name = u"w";
    std::u16string got = aEnvironment.get(u"v");
    got = u"also changed";
    EXPECT_EQ(aEnvironment.get(u"v"), u"abc");
    EXPECT_FALSE(aEnvironment.contains(u"w"));
}

} // namespace
