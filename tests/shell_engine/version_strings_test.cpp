/*
 * Checks how version texts are parsed and compared, and how the last launched version is
 * remembered so that the welcome appears once per new version. TakeNewLaunchVersion compares with
 * the stored text and replaces it when it answers true, so the order of the calls in the last case
 * matters.
 */
#include <gtest/gtest.h>

#include "core/settings.h"
#include "shell/engine/version_strings.h"

namespace {

TEST(VersionStrings, ParseCountsTheNumbersRead) {
    int n[4];
    // The result is the count of numbers found, -1 for a blank text and 0 for a text without
    // numbers. Numbers that are missing read as 0.
    EXPECT_EQ(ParseVersionString("VERSION: 1.5.6.7", n), 4);
    EXPECT_EQ(n[0] * 1000 + n[1] * 100 + n[2] * 10 + n[3], 1567);
    EXPECT_EQ(ParseVersionString("Version: 2.3", n), 2);
    EXPECT_EQ(n[2], 0);
    EXPECT_EQ(ParseVersionString("   ", n), -1);
    EXPECT_EQ(ParseVersionString("beta", n), 0);
}

TEST(VersionStrings, CompareExamples) {
    struct Case {
        const char* first;
        const char* second;
        int fields;
        int result;
    };
    // Fields are compared as numbers, so 10 is above 6. 1 means the second version is newer and -1
    // that the first is; 2 appears where a text holds fewer numbers than the fields asked for, as
    // with 4 numbers against 9 fields.
    for (const Case& c : {Case{"Version: 1.5.6", "Version: 1.5.10", 3, 1},
                          Case{"Version: 1.5.6", "Version: 1.5.10", 2, 0},
                          Case{"version: 1.5", "Version: 1.5.6", 3, 2},
                          Case{"Version: 1.6.0", "Version: 1.5.9", 3, -1},
                          Case{"Version: 1.5.6", "VERSION: 1.5.6", 3, 0},
                          Case{"Version: 1.5.6.1", "Version: 1.5.6.2", 9, 2},
                          Case{"Version: 1.5.6", "Version: 2.0.0", 0, 0}}) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        EXPECT_EQ(CompareVersionStrings(c.first, c.second, c.fields), c.result);
    }
}

std::string Stored() {
    char text[128] = {};
    // Passing 127 leaves the last byte of the zeroed buffer as terminator.
    ReadRegString("Tarvel", "LastLaunch", "Version last launch", "", text, 127);
    return text;
}

TEST(VersionStrings, WelcomeOncePerNewVersion) {
    // Clears the stored entry, so that the next call sees a first start whatever ran before.
    WriteRegString("Tarvel", "LastLaunch", nullptr, nullptr);
    EXPECT_TRUE(TakeNewLaunchVersion("Version: 1.5.6"));  // first start
    EXPECT_EQ(Stored(), "Version: 1.5.6");
    EXPECT_FALSE(TakeNewLaunchVersion("Version: 1.5.6"));
    // An older version is not new, and the stored one must survive it.
    EXPECT_FALSE(TakeNewLaunchVersion("Version: 1.5.5"));
    EXPECT_EQ(Stored(), "Version: 1.5.6");
    EXPECT_TRUE(TakeNewLaunchVersion("Version: 1.5.7"));
    EXPECT_EQ(Stored(), "Version: 1.5.7");
    WriteRegString("Tarvel", "LastLaunch", "Version last launch", "Version: 1.5");
    EXPECT_TRUE(TakeNewLaunchVersion("Version: 1.5.7"));  // two numbers: rewritten
    EXPECT_EQ(Stored(), "Version: 1.5.7");
}

}  // namespace
