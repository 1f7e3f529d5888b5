/*
 * Checks, code by code, the text that FailureReason gives for error numbers, including the two
 * ends of int's range and codes that have no text of their own.
 */
#include <gtest/gtest.h>

#include <string>

#include "formats/failure_reasons.h"

TEST(FailureReason, TextsOfTheErrorCodes) {
    struct Case {
        int code;
        const char* text;
    };
    // Naming Case in the first entry gives the braced list its element type; without it nothing
    // could be deduced. The lowest int is written as a subtraction because 2147483648 does not fit
    // an int.
    for (auto c : {Case{-11, "undefined"},
                   {-10, "Invalid file type"},
                   {-9, "Undefined"},
                   {-7, "Undefined"},
                   {-6, "Undefined"},
                   {-5, "Jpeg file error"},
                   {-4, "invalid or corrupted file"},
                   {-3, "run time error (unspecified)"},
                   {-2, "memory violation/failure"},
                   {-1, "run-time check: possible programming error"},
                   {0, "no error"},
                   {1, "generic error"},
                   {2, "file not found"},
                   {3, "bad path"},
                   {4, "too many open files"},
                   {5, "access denied"},
                   {6, "invalid file"},
                   {7, "remove current dir (not allowed)"},
                   {8, "directory full"},
                   {9, "bad seek"},
                   {10, "hardware IO error"},
                   {11, "sharing violation"},
                   {12, "lock violation"},
                   {13, "disk full"},
                   {14, "undefined"},
                   {17, "undefined"},
                   {19, "undefined"},
                   {20, "undefined"},
                   {25, "undefined"},
                   {-2147483647 - 1, "undefined"},
                   {2147483647, "undefined"}}) {
        // Comparing as std::string compares characters, case included: -9 must give "Undefined"
        // but -11 "undefined".
        EXPECT_EQ(std::string(FailureReason(c.code)), c.text) << "code " << c.code;
    }
}
