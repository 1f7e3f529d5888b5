// From files on disk to the windows: series loaded by Load3D into memory and into the page store,
// then navigated.
#include <string>
#include <vector>

#include "platform/c_locale.h"
#include "tests/document/navigation_fixture.h"
#include "tests/document/volume_load_fixture.h"
#include "tests/support/ScriptedUser.h"

namespace {

using tq::test::Value16;
using tq::test::Value8;

// Writes a small series to disk, loads it with Load3D, moves to several positions and compares
// each pixel of the three windows with the function that produced the files. The base fixture
// supplies the document, frame and windows. The order matters: clear the document, prepare the
// load, choose memory or pages, load, lay out the windows, then navigate. A wrong voxel can thus
// come from reading, storing or reslicing.
class NavigationLoadTest : public tq::test::NavigationFixture {
protected:
    // All three sizes differ, so a mix-up of axes shows. In an 8-bit picture a row of 13 pixels is
    // padded to 16 bytes, which exposes code that takes width for row length.
    static constexpr int kWidth = 13, kHeight = 9, kSlices = 7;  // 13: no multiple of 4

    // The series "<prefix>0000.<ext>" ... whose pixel (x, y) of image z is the function's value
    // (the high byte of 8-bit formats).
    std::string WriteSeries(FixtureFormat format, const std::string& prefix) {
        std::vector<uint16_t> pixels(size_t(kWidth) * kHeight);
        std::string first;
        for (int z = 0; z < kSlices; ++z) {
            // The writer takes 16-bit pixels for both formats, so an 8-bit value such as 0x5A is
            // passed as 0x5A00.
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    pixels[size_t(y) * kWidth + x] = format == FixtureFormat::Tif16
                                                         ? Value16(x, y, z)
                                                         : uint16_t(Value8(x, y, z) << 8);
            const std::string path =
                folder.file(prefix + FormatC("%04d.%s", z, FixtureExtension(format)));
            WriteFixtureImage(path, format, pixels.data(), kWidth, kHeight, 10.0f, 0, 0);
            if (z == 0) first = path;
        }
        return first;
    }
};

TEST_F(NavigationLoadTest, EightBitSeriesInMemoryAndSixteenBitSeriesInPagesNavigateToTheirVoxels) {
    ScriptedUser user;
    const struct {
        FixtureFormat format;
        const char* prefix;
        int keep, bytes;
    } cases[] = {{FixtureFormat::Bmp8, "bmp_", 1, 1}, {FixtureFormat::Tif16, "scan_rec", 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        // The second pass starts with the volume of the first still loaded, so the document is
        // emptied before it.
        doc.ClearDocument(1, 1, 0);
        tq::test::PrepareLoad(doc, WriteSeries(c.format, c.prefix));
        doc.bKeepInMemory = c.keep;
        ASSERT_EQ(doc.Load3D(), kSlices);
        ASSERT_EQ(doc.bImg3DInRam, c.keep);
        doc.bShowCoronal = doc.bShowSagittal = 1;
        doc.iUpdateMask = 7;
        LayOutWindows(kWidth, kHeight, kSlices, c.bytes);
        const int positions[][3] = {{kWidth / 2, kHeight / 2, kSlices / 2},
                                    {0, 0, 0},
                                    {kWidth - 1, kHeight - 1, kSlices - 1}};
        for (const auto& p : positions) {
            SCOPED_TRACE(::testing::Message() << p[0] << "," << p[1] << "," << p[2]);
            // NavigateTo brings the mask down to 0, as checked below, so it is raised again before
            // each move.
            doc.iUpdateMask = 7;
            // Cleared so that the SetPosition found afterwards belongs to this move and not to an
            // earlier one.
            frame.log.clear();
            ASSERT_EQ(doc.NavigateTo(p[0], p[1], p[2], 0, 255, 0), 1);
            EXPECT_TRUE(Logged(tq::test::CallText("SetPosition", 1, p[0], p[1], p[2], -1, 0)));
            EXPECT_EQ(doc.iUpdateMask, 0);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    // 8-bit data is read from the display bits, where the range 0 to 255 leaves
                    // values as they are; 16-bit data is read from the window's own 16-bit image,
                    // ahead of any reduction to 8 bits.
                    if (c.bytes == 1)
                        ASSERT_EQ(Bit(0, x, y), Value8(x, y, p[2]));
                    else
                        ASSERT_EQ(windows[0].pImg16->rows[y][x], Value16(x, y, p[2]));
                }
            for (int i = 0; i < kSlices; ++i) {
                // The coronal window has x across and the slice as its row, at the fixed y of the
                // position.
                for (int x = 0; x < kWidth; ++x) {
                    if (c.bytes == 1)
                        ASSERT_EQ(Bit(1, x, i), Value8(x, p[1], i));
                    else
                        ASSERT_EQ(windows[1].pImg16->rows[i][x], Value16(x, p[1], i));
                }
                // The sagittal window has the slice across and y as its row, at the fixed x.
                for (int y = 0; y < kHeight; ++y) {
                    if (c.bytes == 1)
                        ASSERT_EQ(Bit(2, i, y), Value8(p[0], y, i));
                    else
                        ASSERT_EQ(windows[2].pImg16->rows[y][i], Value16(p[0], y, i));
                }
            }
        }
    }
}

}  // namespace
