// A record broadcast by one channel arrives through the event loop at the other's receiver.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <vector>

#include "platform/qt/LinkChannelNotifier.h"
#include "tests/support/temp_dir.h"

// Two channels open the same path, one to send and one to listen, and the records cross between
// them within this one process.
TEST(LinkChannelNotifier, DeliversEachRecordFromTheEventLoop) {
    tq::test::TempDir dir;
    LinkChannel sender(dir.file("link")), listener(dir.file("link"));
    ASSERT_TRUE(listener.IsOpen());
    std::vector<LinkRecordBytes> received;
    // The callback refers to received, which is declared before the notifier and so is destroyed
    // after it.
    LinkChannelNotifier notifier(listener,
                                 [&](const LinkRecordBytes& r) { received.push_back(r); });
    LinkRecordBytes first{}, second{};
    first[0] = 1;
    second[0] = 2;
    ASSERT_EQ(sender.Broadcast(first), 1);
    ASSERT_EQ(sender.Broadcast(second), 1);
    QElapsedTimer waited;
    waited.start();
    // Ends with the second record or after 5000 ms, so a lost record gives a short count below,
    // and the assertion stops before received[1] is read.
    while (received.size() < 2 && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0][0], 1);
    EXPECT_EQ(received[1][0], 2);
}
