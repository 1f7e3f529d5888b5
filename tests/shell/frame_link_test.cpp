// The frame's side of the link: the document's record reaches the other running copies only
// while it is one they could follow.
#include <gtest/gtest.h>

#include <QMenu>
#include <cstring>

#include "document/engine/link_session.h"
#include "platform/link_channel.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/temp_dir.h"

namespace tq::test {
namespace {

// Copies as many raw bytes as a link record holds, so a received datagram can be compared with the
// document's state byte by byte instead of field by field. The state must therefore be at least as
// large as the array.
LinkRecordBytes BytesOf(const LinkViewState& record) {
    LinkRecordBytes bytes;
    std::memcpy(bytes.data(), &record, bytes.size());
    return bytes;
}

// The peer stands in for another running copy: it listens in the same folder the frame is told to
// use. The folder is declared before the peer because the peer's initialiser already needs its
// path.
struct LinkedFrame : FrameFixture {
    TempDir folder;
    LinkChannel peer{folder.path().string()};

    LinkedFrame() {
        Make().SetLinkFolder(folder.path().string());
        doc.iViewMode = kView2D;
        doc.nImageWidth = 640;
        doc.nImageHeight = 480;
        doc.dsInfo.iTotalSeq = 100;
        doc.iCurImage = 7;
    }
};

TEST(FrameLink, StartingASessionSendsTheDocumentsRecordToThePeer) {
    LinkedFrame f;
    ASSERT_TRUE(f.peer.IsOpen());
    std::string message;
    // With 0 as the last argument the new session is announced at once; the next test passes 1 to
    // fill the record without sending it.
    ASSERT_EQ(f.doc.SetLinkMode(message, 123456, 0, 0), 1);
    const std::optional<LinkRecordBytes> got = f.peer.Receive();
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, BytesOf(f.doc.linkState));
    LinkViewState decoded{};
    EXPECT_TRUE(DecodeLinkRecord(got->data(), got->size(), decoded));
    // In 2D the record's z carries the current image, which the fixture set to 7.
    EXPECT_EQ(decoded.z, 7);
    EXPECT_EQ(decoded.sessionCode, 123456);
    EXPECT_FALSE(f.peer.Receive().has_value());
}

// Each case starts from the same good record and changes one thing, so a wrong result points at
// that one condition.
TEST(FrameLink, NothingIsSentUnlessAMemberOrJoinerWithTheImageGeometry) {
    LinkedFrame f;
    std::string message;
    ASSERT_EQ(f.doc.SetLinkMode(message, 123456, 0, 1), 1);  // filled, not sent
    const LinkViewState filled = f.doc.linkState;
    struct Case {
        const char* what;
        void (*change)(CTarvelDoc&);
        bool sent;
    };
    // The codes probe both sides of the limit: 100 and -100 stay silent while 101 and -101 go out,
    // so the magnitude must exceed 100. The sign does not matter, since a negative code is a copy
    // asking to join.
    const Case cases[] = {
        {"as filled", [](CTarvelDoc&) {}, true},
        {"inactive", [](CTarvelDoc& d) { d.bLinkActive = 0; }, false},
        {"code 99", [](CTarvelDoc& d) { d.linkState.sessionCode = 99; }, false},
        {"code -99", [](CTarvelDoc& d) { d.linkState.sessionCode = -99; }, false},
        {"code 0", [](CTarvelDoc& d) { d.linkState.sessionCode = 0; }, false},
        {"code 100", [](CTarvelDoc& d) { d.linkState.sessionCode = 100; }, false},
        {"code -100", [](CTarvelDoc& d) { d.linkState.sessionCode = -100; }, false},
        {"code 101", [](CTarvelDoc& d) { d.linkState.sessionCode = 101; }, true},
        {"code -101", [](CTarvelDoc& d) { d.linkState.sessionCode = -101; }, true},
        {"joining -123456", [](CTarvelDoc& d) { d.linkState.sessionCode = -123456; }, true},
        {"width 0", [](CTarvelDoc& d) { d.linkState.sourceWidth = 0; }, false},
        {"height 0", [](CTarvelDoc& d) { d.linkState.sourceHeight = 0; }, false},
        {"count 0", [](CTarvelDoc& d) { d.linkState.imageCount = 0; }, false},
        {"bins 0", [](CTarvelDoc& d) { d.linkState.bins = 0; }, false},
    };
    for (const Case& c : cases) {
        // The flag and the record are put back each round, because a case such as "inactive" would
        // otherwise silence the ones after it.
        f.doc.bLinkActive = 1;
        f.doc.linkState = filled;
        c.change(f.doc);
        f.frame->BroadcastLinkState();
        // Reading also empties the peer's queue, so a record sent in this round cannot be taken
        // for one of the next.
        const std::optional<LinkRecordBytes> got = f.peer.Receive();
        EXPECT_EQ(got.has_value(), c.sent) << c.what;
        if (got) {
            EXPECT_EQ(*got, BytesOf(f.doc.linkState)) << c.what;
        }
    }
}

TEST(FrameLink, EnableLinkSitsInActionsAndIsOfferedForAVolumeIn3D) {
    LinkedFrame f;
    QMenu* actions = nullptr;
    for (QMenu* menu : f.frame->findChildren<QMenu*>())
        if (menu->title() == "&Actions") actions = menu;
    ASSERT_NE(actions, nullptr);
    // The third entry is indexed below, so a shorter menu must end the test here.
    ASSERT_GE(actions->actions().size(), 3);
    EXPECT_EQ(actions->actions()[2]->objectName(), "32928");
    EXPECT_TRUE(actions->actions()[2]->text().startsWith("Enable Link Function"));

    CommandState state;
    ASSERT_TRUE(f.frame->UpdateCommand(CMainFrame::ID_ENABLE_LINK, state));
    EXPECT_FALSE(state.enabled);  // 2D
    f.doc.bVolumeLoaded = 1;
    f.doc.iViewMode = kView3D;
    f.frame->UpdateCommand(CMainFrame::ID_ENABLE_LINK, state);
    EXPECT_TRUE(state.enabled);
    EXPECT_FALSE(state.checked);
    f.doc.bLinkActive = 1;
    f.frame->UpdateCommand(CMainFrame::ID_ENABLE_LINK, state);
    EXPECT_TRUE(state.checked);
    // The flag was raised by hand without a session behind it, so it is lowered again before the
    // fixture is torn down.
    f.doc.bLinkActive = 0;
}

}  // namespace
}  // namespace tq::test
