// The document's slice-block read under a real progress window (offscreen): Stop pressed ends
// the read, and the status line gets its idle text back.
#include <gtest/gtest.h>

#include <QProgressBar>

#include "document/CTarvelDoc.h"
#include "platform/qt/CSimProgDlg.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/temp_dir.h"
#include "tests/support/value_series.h"

namespace {

TEST(DocumentSliceRange, ReadsUnderTheProgressWindowUntilStop) {
    tq::test::TempDir dir;
    // The 8-bit file keeps the high byte, so a voxel is x + 10 * slice: x 7 in slice 5 gives the
    // 57 checked below.
    const auto files =
        tq::test::WriteValueSeries(dir.file("s"), FixtureFormat::Bmp8, 8, 4, 6,
                                   [](int x, int, int s) { return uint16_t((x + 10 * s) << 8); });
    tq::test::RecordingFrame frame;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    VolumeBuffer volume;
    ASSERT_TRUE(AllocateVolume8(&volume, 6, 8, 4, 1, 0, 0, 0, 0, 0, 0, 1));
    volume.scaleX = 0.01f;
    CSimProgDlg window;
    ASSERT_TRUE(window.Create(CSimProgDlg::IDD, nullptr));
    std::string message;
    ASSERT_EQ(doc.ReadSlicesInto3D(message, files[0], 6, 0, 0, &volume, nullptr, 0, 0, 0, &window,
                                   0, nullptr, nullptr, 0),
              1)
        << message;
    EXPECT_EQ(volume.Row8(5, 3)[7], 57);
    // 5 of 6 slices in whole percent: 500 / 6 = 83. The bar stays at the last slice's index and is
    // not moved to 100.
    EXPECT_EQ(window.progressBar->value(), 83);
    EXPECT_EQ(frame.log, (tq::test::CallLog{"SetPaneText(0, For Help, press F1, 0)"}));

    // Pressed before the second read starts, so that read ends without delivering a slice.
    window.OnBnClickedCancel();
    EXPECT_EQ(doc.ReadSlicesInto3D(message, files[0], 6, 0, 0, &volume, nullptr, 0, 0, 0, &window,
                                   0, nullptr, nullptr, 0),
              0);
    EXPECT_EQ(message, "\nUser interruption. ");
    // The first read left 7 here, so the stopped read has blanked the old voxels rather than kept
    // them.
    EXPECT_EQ(volume.Row8(0, 3)[7], 0);
}

}  // namespace
