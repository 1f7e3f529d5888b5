/*
 * Checks how registered messages reach Qt widgets. A message arrives as an event, the window's
 * event() offers it to its RegisteredMessageMap, and the handler added for that id runs. A sent
 * message runs the handler before the call returns and gives back its result. Posted and broadcast
 * messages wait in Qt's queue until the posted events are sent. Ids belong to names, so an id
 * registered in another source file finds the same handler.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <utility>
#include <vector>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "platform/qt/RegisteredMessageEvent.h"
#include "platform/qt/RegisteredMessageMap.h"
#include "tests/platform_qt/other_file_messages.h"

namespace {

// A window that handles registered messages through its map and logs what reached it.
class Receiver : public QWidget {
public:
    using QWidget::QWidget;
    // The map is asked first, and an event it does not take goes on to QWidget, which keeps the
    // window's normal behaviour.
    bool event(QEvent* e) override { return map.Dispatch(e) || QWidget::event(e); }

    RegisteredMessageMap map;
    std::vector<std::pair<uint32_t, LPARAM>> log;

    void Log(uint32_t id) {
        // id is captured by value because the handler runs long after Log has returned.
        map.Add(id, [this, id](WPARAM, LPARAM l) {
            log.emplace_back(id, l);
            return 0;
        });
    }
};

}  // namespace

TEST(RegisteredMessage, SentMessageReturnsTheHandlersResult) {
    Receiver view;
    int32_t seenX = 0, seenY = 0;
    WPARAM seenZ = 0;
    view.map.Add(msgUpdateImageView, [&](WPARAM w, LPARAM l) {
        seenZ = w;
        seenX = ParamPoint(l)[0];
        seenY = ParamPoint(l)[1];
        return LRESULT{42};
    });
    // The negative value checks that the sign survives the way through LPARAM.
    const int32_t xy[2] = {11, -3};
    EXPECT_EQ(SendRegisteredMessage(&view, msgUpdateImageView, 7, PointParam(xy)), 42);
    EXPECT_EQ(seenZ, 7u);
    EXPECT_EQ(seenX, 11);
    EXPECT_EQ(seenY, -3);
    // No entry, or no target: ignored, result 0.
    EXPECT_EQ(SendRegisteredMessage(&view, msgModifyVoiAll, 0, 0), 0);
    EXPECT_EQ(SendRegisteredMessage(nullptr, msgUpdateImageView, 0, 0), 0);
}

TEST(RegisteredMessage, AnotherFilesIdReachesTheHandler) {
    EXPECT_EQ(OtherFileImageViewId(), msgUpdateImageView);
    Receiver view;
    view.map.Add(msgUpdateImageView, [](WPARAM, LPARAM) { return LRESULT{1}; });
    EXPECT_EQ(SendRegisteredMessage(&view, OtherFileImageViewId(), 0, 0), 1);
}

TEST(RegisteredMessage, PostedMessagesArriveLaterInOrder) {
    Receiver frame;
    frame.Log(msgLink);
    frame.Log(msgTqClearWindows);
    EXPECT_TRUE(PostRegisteredMessage(&frame, msgLink, 0, 1));
    EXPECT_TRUE(PostRegisteredMessage(&frame, msgTqClearWindows, 0, 2));
    EXPECT_TRUE(PostRegisteredMessage(&frame, msgLink, 0, 3));
    EXPECT_FALSE(PostRegisteredMessage(nullptr, msgLink, 0, 4));
    // Still empty after three posts, so posting itself runs no handler.
    EXPECT_TRUE(frame.log.empty());
    QCoreApplication::sendPostedEvents();
    using Entry = std::pair<uint32_t, LPARAM>;
    // msgLink was posted twice and must arrive twice: equal ids are not merged, and the order
    // holds across different ids.
    EXPECT_EQ(frame.log, (std::vector<Entry>{{msgLink, 1}, {msgTqClearWindows, 2}, {msgLink, 3}}));
}

TEST(RegisteredMessage, BroadcastReachesEveryTopLevelWindowButNoChild) {
    Receiver first, second;
    // Owned and deleted by first. Having a parent makes it a child, so the broadcast must pass it
    // by although it has a handler for the id.
    auto* child = new Receiver(&first);
    for (Receiver* r : {&first, &second, child}) r->Log(msgCwUpdateMinmax);
    BroadcastRegisteredMessage(msgCwUpdateMinmax, WParamOf(-1), -1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(first.log.size(), 1u);
    EXPECT_EQ(second.log.size(), 1u);
    EXPECT_TRUE(child->log.empty());
}
