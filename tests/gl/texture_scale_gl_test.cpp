// The texture resizing against the GL utility library's own gluScaleImage on busy pictures:
// growing, shrinking across and both, within one level everywhere, edges included.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <QApplication>
#include <cstdlib>
#include <vector>

#include "navigation/CImgGLwin.h"
#include "navigation/engine/texture_scale.h"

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
        int width, height, newWidth, newHeight;
    };
    for (const Case& c : {Case{1000, 600, 1024, 1024}, Case{1500, 300, 1024, 512},
                          Case{1000, 600, 256, 256}, Case{37, 23, 64, 32}}) {
        std::vector<uint8_t> source(size_t(c.width) * c.height * 3);
        std::srand(7);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint8_t((i / 3 % size_t(c.width)) * 5 + size_t(std::rand() % 40));
        std::vector<uint8_t> ours(size_t(c.newWidth) * c.newHeight * 3);
        std::vector<uint8_t> theirs(ours.size());
        ScaleRgbImage(source.data(), c.width, c.height, ours.data(), c.newWidth, c.newHeight);
        ASSERT_EQ(gluScaleImage(GL_RGB, c.width, c.height, GL_UNSIGNED_BYTE, source.data(),
                                c.newWidth, c.newHeight, GL_UNSIGNED_BYTE, theirs.data()),
                  0);
        int worst = 0;
        size_t at = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            if (std::abs(int(ours[i]) - int(theirs[i])) > worst) {
                worst = std::abs(int(ours[i]) - int(theirs[i]));
                at = i;
            }
        EXPECT_LE(worst, 1) << c.width << "x" << c.height << " -> " << c.newWidth << "x"
                            << c.newHeight << " at pixel " << at / 3 % size_t(c.newWidth) << ","
                            << at / 3 / size_t(c.newWidth);
    }
    view.doneCurrent();
}

}  // namespace
