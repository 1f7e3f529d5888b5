// Copies following one another: two frames in one process meeting in one link folder, a record
// sent by Python's own socket module, and a rotation that needs the volume in memory.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <cstring>
#include <vector>

#include "core/window_messages.h"
#include "display/CImageWinEx.h"
#include "document/engine/link_session.h"
#include "platform/dialog_codes.h"
#include "platform/link_channel.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_volumes.h"

namespace tq::test {
namespace {

constexpr int kW = 37, kH = 29, kS = 23;
constexpr int kCode = 143015;

// A frame over a document holding a kW x kH x kS volume in 3D viewing, in memory or in a page
// store, with three real image windows behind the recording view.
struct LinkedCopy : FrameFixture {
    CImageWinEx windows[3];
    TempDir pages;

    LinkedCopy(const std::string& linkFolder, bool inMemory) {
        view.windows[ImageWindowId::Transaxial] = &windows[0];
        view.windows[ImageWindowId::Coronal] = &windows[1];
        view.windows[ImageWindowId::Sagittal] = &windows[2];
        Make().SetLinkFolder(linkFolder);
        if (inMemory) {
            doc.pImg3D = std::make_unique<VolumeBuffer>();
            FillVolume8(*doc.pImg3D, kW, kH, kS);
            doc.bImg3DInRam = 1;
        } else {
            EXPECT_TRUE(FillPages(doc.memMgr, kW, kH, kS, 1, pages.path().string()));
        }
        doc.imgHeader.biWidth = kW;
        doc.imgHeader.biHeight = kH;
        doc.dsInfo.iTotalSeq = kS;
        doc.nVolWidth = kW;
        doc.nVolHeight = kH;
        doc.nVolSlices = doc.nVolSlicesTotal = kS;
        doc.bVolumeLoaded = 1;
        doc.iViewMode = kView3D;
        doc.bShowCoronal = doc.bShowSagittal = 1;
        const SIZE sizes[] = {{kW, kH}, {kW, kS}, {kS, kH}};
        for (int i = 0; i < 3; ++i) {
            windows[i].bExtended = 1;
            windows[i].dib.Create(sizes[i], 8, 0, 0, 255, -1, -1, 50, false, nullptr);
            windows[i].CreateDisplayImage(1);
        }
        doc.iUpdateMask = 7;
        EXPECT_EQ(doc.NavigateTo(1, 1, 1, 1, 255, 0), 1);
    }
    // The frame goes first, so that the document's last clearing reaches none of it.
    ~LinkedCopy() { frame.reset(); }

    bool At(int x, int y, int z) const {
        return doc.iCurX == x && doc.iCurY == y && doc.iCurZ == z;
    }
    int Link(int code) {
        std::string message;
        return doc.SetLinkMode(message, code, 0, 0);
    }
};

// Every record waiting on `channel`, after the event loop has had its turn.
std::vector<LinkViewState> Drain(LinkChannel& channel) {
    QTest::qWait(50);
    std::vector<LinkViewState> records;
    while (const auto bytes = channel.Receive()) {
        LinkViewState r;
        std::memcpy(&r, bytes->data(), sizeof r);
        records.push_back(r);
    }
    return records;
}

TEST(FrameLinkReceiver, AInitialisesBJoinsAndFollowsAsDragWithoutEcho) {
    TempDir folder;
    LinkedCopy a(folder.path().string(), true), b(folder.path().string(), true);
    LinkChannel observer(folder.path().string());
    ASSERT_TRUE(observer.IsOpen());
    a.doc.SetLinkClock([] { return ClockTime{14, 30, 15}; });
    ASSERT_EQ(a.doc.NavigateTo(10, 12, 7, 1, 255, 0), 1);

    ASSERT_EQ(a.Link(a.doc.MakeLinkSessionCode()), 1);
    EXPECT_EQ(a.doc.linkState.sessionCode, kCode);
    ASSERT_EQ(b.Link(-kCode), 1);
    EXPECT_TRUE(b.frame->windowTitle().endsWith("       Link enabled: wait for 143015   "));
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.At(10, 12, 7); }, 5000));
    EXPECT_EQ(b.doc.linkState.sessionCode, kCode);
    EXPECT_TRUE(b.frame->windowTitle().endsWith("       Linked:  143015   "));
    // A's start, B's announcement, A's answer.
    const std::vector<LinkViewState> handshake = Drain(observer);
    ASSERT_EQ(handshake.size(), 3u);
    EXPECT_EQ(handshake[0].sessionCode, kCode);
    EXPECT_EQ(handshake[1].sessionCode, -kCode);
    EXPECT_EQ(handshake[2].sessionCode, kCode);
    EXPECT_EQ(handshake[2].x, 10);

    // A's drag moves B; B's move is not sent back.
    ASSERT_EQ(a.doc.NavigateTo(20, 5, 3, 1, 255, 1), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.At(20, 5, 3); }, 5000));
    const std::vector<LinkViewState> after = Drain(observer);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].x, 20);
    EXPECT_TRUE(a.At(20, 5, 3));
}

// Sends one datagram to every socket of the folder, as a copy of another build would.
constexpr char kPythonSender[] = R"(
import os, socket, struct, sys
folder, token, x, y, z = sys.argv[1], sys.argv[2].encode(), *map(int, sys.argv[3:6])
w, h, s = 37, 29, 23
record = struct.pack('<B48sB15xB30x16H3H2x3ff3f8xi', 0, token, 0, 2,
                     w, h, s, 1, w, h, s, 1, 1, 1, 1, 1, x, y, z, 0, 0, 0, 0,
                     0, 0, 0, 0.0, 0, 0, 0, 143015)
assert len(record) == 176
sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
for name in os.listdir(folder):
    sock.sendto(struct.pack('<I', 170171) + record, os.path.join(folder, name))
print('sent')
)";

TEST(FrameLinkReceiver, ARecordFromPythonsSocketMovesACopyUnlessItsTokenIsWrong) {
    TempDir folder;
    LinkedCopy c(folder.path().string(), true);
    ASSERT_EQ(c.Link(kCode), 1);
    std::string wrong = linkToken;
    wrong[20] = wrong[20] == 'A' ? 'B' : 'A';
    ASSERT_EQ(RunPython(kPythonSender, {folder.path().string(), wrong, "30", "20", "10"}),
              "sent\n");
    QTest::qWait(200);
    EXPECT_TRUE(c.At(1, 1, 1));
    ASSERT_EQ(RunPython(kPythonSender, {folder.path().string(), linkToken, "30", "20", "10"}),
              "sent\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.At(30, 20, 10); }, 5000));
}

LinkRecordBytes Rotated(const LinkViewState& own, uint16_t x, uint16_t y, uint16_t z) {
    LinkViewState r = own;
    r.x = x;
    r.y = y;
    r.z = z;
    // Tilted about x: the z axis moves, so the planes must be cut from memory.
    const float first[3] = {1, 0, 0}, second[3] = {0, 0.8f, 0.6f};
    std::memcpy(r.axis0, first, sizeof first);
    std::memcpy(r.axis1, second, sizeof second);
    r.axesPresent = 1.0f;
    LinkRecordBytes bytes;
    std::memcpy(bytes.data(), &r, bytes.size());
    return bytes;
}

TEST(FrameLinkReceiver, ARotatedRecordBringsADiskVolumeIntoMemoryOrSaysWhyNot) {
    TempDir folder;
    for (const bool memoryShort : {false, true}) {
        LinkedCopy c(folder.path().string(), false);
        ASSERT_EQ(c.Link(kCode), 1);
        ScriptedUser user;
        if (memoryShort) {
            c.doc.availableMemory = [] { return uint64_t{0}; };
            user.AnswerMessageBox(IDOK);
        }
        ASSERT_EQ(c.frame->OnCopyData(Rotated(c.doc.linkState, 12, 13, 14)), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.At(12, 13, 14); }, 5000)) << memoryShort;
        // Without the volume in memory the position still comes, unturned.
        EXPECT_EQ(GetRotationAngleZ(c.doc.poseView, nullptr), memoryShort ? 0 : 1);
        EXPECT_NEAR(c.doc.poseView.axis1.z, memoryShort ? 0.0f : 0.6f, 1e-6) << memoryShort;
        EXPECT_EQ(c.doc.bImg3DInRam, memoryShort ? 0 : 1);
        if (memoryShort) {
            ASSERT_EQ(user.shown().size(), 1u);
            EXPECT_EQ(user.shown()[0].caption, "Error!");
            EXPECT_TRUE(user.shown()[0].text.endsWith("\nFailed loading. No 3D rotation possible."));
            EXPECT_TRUE(user.shown()[0].text.startsWith("Failed to allocate"));
        } else {
            EXPECT_TRUE(user.shown().empty());
        }
    }
}

}  // namespace
}  // namespace tq::test
