// Saving the 3D view's scene: the frame on screen as a 24-bit BMP or a colour JPG, read back by
// PIL, and the names and states that write nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <fstream>
#include <sstream>
#include <string>

#include "display/engine/CDib.h"
#include "navigation/CImgGLwin.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

// PIL's reading of the file beside the frame the widget grabbed (top-down R, G, B rows):
// "<mode> <width> <height> <largest difference> <mean difference>".
constexpr const char* kCompare = R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
mode = im.mode
w, h = im.size
got = im.convert('RGB').tobytes()
want = open(sys.argv[2], 'rb').read()
diffs = [abs(a - b) for a, b in zip(got, want)] if len(got) == len(want) else [999]
print(mode, w, h, max(diffs), round(sum(diffs) / len(diffs), 2))
)";

class SceneSave : public testing::Test {
protected:
    CImgGLwin view;
    tq::test::TempDir dir;

    void Show(int width, int height) {
        view.resize(width, height);
        view.show();
        for (int i = 0; i < 200 && !view.isValid(); ++i) QApplication::processEvents();
        ASSERT_EQ(view.bGLReady, 1);
        view.SetVolume(64, 64, 64, 1, 1, 1);
        view.SetSlicePositions(20, 32, 40, 1, 1, 1);
        for (int i = 0; i < 3; ++i) {
            CDib& dib = dibs[i];
            dib.Create({48, 32}, 24, 0, 0, 255, -1, -1, 50, 0, nullptr);
            uint8_t* bits = dib.GetBits();
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 48 * 3; ++x)
                    bits[y * 144 + x] = static_cast<uint8_t>(x * (i + 1) + y * 5);
        }
        view.SetTexturesFromDibs(&dibs[0], &dibs[1], &dibs[2], 0, 1);
        view.SetViewOrientation(1);
    }

    // The frame as the widget shows it, cut to `width` columns, as raw R, G, B rows.
    std::string GrabRaw(int width) {
        const QImage frame = view.grabFramebuffer().convertToFormat(QImage::Format_RGB888);
        const std::string path = dir.file("frame.raw");
        std::ofstream out(path, std::ios::binary);
        for (int y = 0; y < frame.height(); ++y)
            out.write(reinterpret_cast<const char*>(frame.constScanLine(y)), width * 3);
        return path;
    }

    CDib dibs[3];
};

TEST_F(SceneSave, UpperCaseBmpIsThe24BitFrameAndJpgIsItsColourPicture) {
    Show(320, 240);
    const std::string raw = GrabRaw(320);
    std::string error;
    const std::string bmp = dir.file("x.BMP");
    ASSERT_EQ(view.SaveScene(bmp.c_str(), error), 1) << error;
    EXPECT_EQ(tq::test::RunPython(kCompare, {bmp, raw}), "RGB 320 240 0 0.0\n");

    const std::string jpg = dir.file("x.jpg");
    ASSERT_EQ(view.SaveScene(jpg.c_str(), error), 1) << error;
    std::string mode;
    int w = 0, h = 0, largest = 0;
    double mean = 0;
    std::istringstream(tq::test::RunPython(kCompare, {jpg, raw})) >> mode >> w >> h >> largest >>
        mean;
    EXPECT_EQ(mode, "RGB");
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    // Quality 100 with the usual halved chroma: a few levels on this busy scene; swapped
    // channels or rows would differ by tens.
    EXPECT_LT(mean, 6.0);
}

TEST_F(SceneSave, WidthIsCutToAMultipleOfFourAndOtherNamesWriteNothing) {
    Show(301, 200);
    const std::string raw = GrabRaw(300);
    std::string error;
    const std::string bmp = dir.file("cut.bmp");
    ASSERT_EQ(view.SaveScene(bmp.c_str(), error), 1) << error;
    EXPECT_EQ(tq::test::RunPython(kCompare, {bmp, raw}), "RGB 300 200 0 0.0\n");

    const std::string png = dir.file("x.png");
    EXPECT_EQ(view.SaveScene(png.c_str(), error), 0);
    EXPECT_EQ(error, "Only bmp and jpg formats are supported.");
    EXPECT_FALSE(std::ifstream(png).good());

    EXPECT_EQ(view.SaveScene(nullptr, error), 0);
    EXPECT_EQ(error, "Null pointer for file name (possible programming error)!");

    const std::string inMissingFolder = dir.file("missing/x.bmp");
    EXPECT_EQ(view.SaveScene(inMissingFolder.c_str(), error), 0);
    EXPECT_EQ(error.rfind("Failed to write current image into " + inMissingFolder +
                              " as color image:\n ",
                          0),
              0u)
        << error;
}

TEST(SceneSaveWithoutContext, AViewNeverShownIsNotInitialized) {
    CImgGLwin view;
    std::string error;
    EXPECT_EQ(view.SaveScene("/tmp/never.bmp", error), 0);
    EXPECT_EQ(error, "openGL window is not initialized!");
}

}  // namespace
