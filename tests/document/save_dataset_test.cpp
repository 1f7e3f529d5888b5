// The document's slice series writer: the palette of its BMP files comes from the image-control
// panel's colour scale over the full range, and the scale is set back over the display window;
// a VOI one voxel deep is written without a progress window and cannot be stopped.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "display/CColorScale.h"
#include "document/CTarvelDoc.h"
#include "formats/bmp_file.h"
#include "platform/qt/CSimProgDlg.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_volumes.h"

namespace {

using tq::test::CallLog;
using tq::test::RecordingFrame;

TEST(SaveDataset, BmpPaletteIsTheColourSchemeOverTheFullRange) {
    tq::test::TempDir dir;
    VolumeBuffer volume;
    tq::test::FillVolume8(volume, 8, 8, 3);
    volume.scaleX = 0.02f;
    CColorScale scale;
    const ColorScheme blackBody = 12;
    scale.SetScale(blackBody, 30, 200, 0, 50);
    RecordingFrame frame;
    frame.navigation.colorScale = &scale;
    CTarvelDoc doc;
    doc.SetFrame(&frame);
    doc.iSchemeLow = 30;
    doc.iSchemeHigh = 200;

    std::string message;
    int last = -1, first = -1;
    ASSERT_EQ(doc.SaveDataset(message, RegPose(), vec3(8, 8, 1), vec3(0, 0, 1), dir.file("bb"), 0,
                              &volume, nullptr, 0, 0, nullptr, nullptr, nullptr, &last, &first,
                              nullptr, nullptr, 0, 0),
              1)
        << message;
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 1);

    CDib reference;
    reference.Create(SIZE{256, 1}, 8, blackBody, 0, 255, -1, -1, 50, 0, nullptr);
    BITMAPINFOHEADER header{};
    RGBQUAD palette[256]{};
    ASSERT_TRUE(ReadBmpHeader(dir.file("bb0001.bmp").c_str(), &header, nullptr, palette, nullptr));
    EXPECT_EQ(header.biClrUsed, 256u);
    EXPECT_EQ(std::memcmp(palette, reference.GetColorTable(), sizeof palette), 0);
    EXPECT_EQ(scale.dibBar.GetWindowLow(), 30);
    EXPECT_EQ(scale.dibBar.GetWindowHigh(), 200);
    EXPECT_EQ(frame.log, (CallLog{"SetPaneText(0, Saving dataset ..., 1)",
                                  "SetPaneText(0, For Help, press F1, 1)"}));
}

// The caller's window has Stop pressed already: a series of many planes one voxel deep runs to
// its end without showing it, in every orientation; three slices deep it shows and stops.
TEST(SaveDataset, AVoiOneVoxelDeepShowsNoProgressAndCannotBeStopped) {
    struct Case {
        uint8_t orientation;
        float depth;
        size_t files;
        bool shown;
    };
    const Case cases[] = {{0, 1, 1, false}, {1, 1, 12, false}, {2, 1, 8, false}, {0, 3, 1, true}};
    VolumeBuffer volume;
    tq::test::FillVolume8(volume, 8, 12, 3);
    volume.scaleX = 0.02f;
    for (const Case& c : cases) {
        tq::test::TempDir dir;
        CTarvelDoc doc;
        CSimProgDlg window;
        ASSERT_TRUE(window.Create(CSimProgDlg::IDD, nullptr));
        window.cancelled = 1;
        std::string message;
        EXPECT_EQ(doc.SaveDataset(message, RegPose(), vec3(8, 12, c.depth), vec3(0, 0, 0),
                                  dir.file("deep"), 3, &volume, nullptr, c.orientation, 0, nullptr,
                                  nullptr, &window, nullptr, nullptr, nullptr, nullptr, 0, 0),
                  1)
            << message;
        const auto files = std::distance(std::filesystem::directory_iterator(dir.path()),
                                         std::filesystem::directory_iterator());
        EXPECT_EQ(size_t(files), c.files) << int(c.orientation) << " " << c.depth;
        // A caller's window is shown and advanced but left open.
        EXPECT_EQ(window.isVisible(), c.shown) << int(c.orientation) << " " << c.depth;
    }
}

}  // namespace
