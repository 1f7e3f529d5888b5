/*
 * Checks that RegisterWindowMessageA gives one number per name, whatever the case of its letters
 * and whichever thread asks. The numbers lie from 0xC000 to 0xFFFF, so 0 can stand for a null or
 * empty name.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/registered_messages.h"

TEST(RegisteredMessages, OneIdPerNameWithoutRegardToCase) {
    uint32_t id = RegisterWindowMessageA("test_Registered_One");
    EXPECT_GE(id, 0xC000u);
    EXPECT_LE(id, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessageA("test_Registered_One"), id);
    EXPECT_EQ(RegisterWindowMessageA("TEST_REGISTERED_ONE"), id);
    EXPECT_NE(RegisterWindowMessageA("test_Registered_Two"), id);
    EXPECT_EQ(RegisterWindowMessageA(""), 0u);
    EXPECT_EQ(RegisterWindowMessageA(nullptr), 0u);
}

TEST(RegisteredMessages, ThreadsRegisteringTheSameNamesAgree) {
    std::vector<std::vector<uint32_t>> seen(4);
    std::vector<std::thread> threads;
    for (auto& ids : seen)
        threads.emplace_back([&ids] {
            for (int i = 0; i < 50; ++i)
                ids.push_back(
                    RegisterWindowMessageA(("test_threads_" + std::to_string(i)).c_str()));
        });
    // Each thread fills its own list without a lock, so the lists may be compared only after all
    // threads have been joined.
    for (auto& thread : threads) thread.join();
    for (const auto& ids : seen) EXPECT_EQ(ids, seen.front());
    EXPECT_EQ(std::set<uint32_t>(seen.front().begin(), seen.front().end()).size(), 50u);
}
