// Slice bitmaps made into textures against the GL utility library's own gluScaleImage of the
// bitmap's red, green, blue copy: growing, shrinking across and both, 24-bit and indexed
// bitmaps with padded rows, a size kept as it is, within one level everywhere, edges included,
// alpha opaque.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <QApplication>
#include <cstdlib>
#include <vector>

#include "display/engine/CDib.h"
#include "navigation/CImgGLwin.h"
#include "navigation/TextureImage.h"

namespace {

TEST(TextureScale, StaysWithinOneLevelOfTheLibrarysScaling) {
    CImgGLwin view;
    view.resize(64, 64);
    view.show();
    for (int i = 0; i < 200 && !view.isValid(); ++i) QApplication::processEvents();
    ASSERT_EQ(view.bGLReady, 1);
    view.makeCurrent();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    struct Case {
        int width, height, bits, largest, newWidth, newHeight;
    };
    // 37 and 1001 wide: rows padded to 40 and 1004 pixels, as CopyBitsRgb gives them.
    for (const Case& c : {Case{1000, 600, 24, 1024, 1024, 1024},
                          Case{1500, 300, 24, 1024, 1024, 512}, Case{1000, 600, 24, 256, 256, 256},
                          Case{37, 23, 24, 1024, 64, 32}, Case{1001, 300, 8, 1024, 1024, 512},
                          Case{700, 900, 8, 256, 256, 256}, Case{512, 256, 8, 1024, 512, 256}}) {
        CDib dib;
        dib.Create({c.width, c.height}, c.bits, c.bits == 8 ? 12 : 0, 0, 255, -1, -1, 50, 0,
                   nullptr);
        const size_t stride = dib.GetBytesPerLine();
        std::srand(7);
        for (size_t i = 0; i < stride * size_t(c.height); ++i)
            dib.GetBits()[i] = uint8_t((i % stride) * 5 / 3 + size_t(std::rand() % 40));
        SIZE size{};
        const std::unique_ptr<uint8_t[]> rgb = dib.CopyBitsRgb(&size);
        ASSERT_TRUE(rgb);
        std::vector<uint8_t> theirs(size_t(c.newWidth) * c.newHeight * 3);
        ASSERT_EQ(gluScaleImage(GL_RGB, size.cx, size.cy, GL_UNSIGNED_BYTE, rgb.get(), c.newWidth,
                                c.newHeight, GL_UNSIGNED_BYTE, theirs.data()),
                  0);
        uint8_t error = 9;
        const std::unique_ptr<TextureImage> ours = LoadTextureImage(&dib, c.largest, 1, &error);
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(error, kTextureOk);
        ASSERT_EQ(ours->width, c.newWidth);
        ASSERT_EQ(ours->height, c.newHeight);
        int worst = 0, opaque = 1;
        size_t at = 0;
        for (size_t p = 0; p < size_t(c.newWidth) * c.newHeight; ++p) {
            for (size_t k = 0; k < 3; ++k) {
                const int gap = std::abs(int(ours->data[p * 4 + k]) - int(theirs[p * 3 + k]));
                if (gap > worst) worst = gap, at = p;
            }
            opaque &= ours->data[p * 4 + 3] == 255;
        }
        EXPECT_LE(worst, 1) << c.width << "x" << c.height << " -> " << c.newWidth << "x"
                            << c.newHeight << " at pixel " << at % size_t(c.newWidth) << ","
                            << at / size_t(c.newWidth);
        EXPECT_EQ(opaque, 1) << c.width << "x" << c.height;
    }
    view.doneCurrent();
}

}  // namespace
