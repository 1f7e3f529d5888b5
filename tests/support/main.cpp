/*
 * Parses Google Test's flags, then calls MakeHermetic before running the tests.
 */
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    tq::test::MakeHermetic();
    return RUN_ALL_TESTS();
}
