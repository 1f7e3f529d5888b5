#include <gtest/gtest.h>

#include "display/engine/ImageWindowModel.h"
#include "display/engine/matrix_mapping.h"

namespace {

// An 8 x 8 grey 16-bit window over a 16 x 16 client area; the client point of image (x, y).
struct Readout {
    ImageWindowModel w;
    RECT rect{0, 0, 16, 16};
    SIZE size{8, 8};

    Readout() {
        w.dib.Create(size, 8, 0, 0, 255, -1, -1, 50, 1, nullptr);
        w.CreateDisplayImage(2);
    }
    POINT At(int x, int y) const {
        POINT m{x, y}, c{};
        MatrixToClient(&m, &c, &rect, &size);
        return c;
    }
    void SetPixel(int x, int y, uint16_t raw, uint8_t shown) {
        w.pImg16->rows[y][x] = raw;
        w.dib.GetBits()[y * w.dib.GetBytesPerLine() + x] = shown;
    }
};

}  // namespace

TEST(ImageWindowReadout, CoordinatesValueAndPercent) {
    Readout r;
    r.SetPixel(3, 4, 1234, 128);
    r.w.iSlice = 10;
    r.w.iCoordFactor[0] = r.w.iCoordFactor[1] = r.w.iCoordFactor[2] = 2;
    std::string text;
    POINT image{};
    ASSERT_EQ(r.w.FormatPixelValue(text, r.At(3, 4), &r.size, &r.rect, &image), 1);
    EXPECT_EQ(text, "(6, 8, 20)=1234 (50%)");
    EXPECT_EQ(image.x, 3);
    EXPECT_EQ(image.y, 4);

    // The coronal and sagittal windows put the slice into y and x; offsets replace factors.
    r.w.iViewType = 2;
    r.w.bCoordOffsets = 1;
    r.w.iCoordOffset[0] = 100;
    r.w.iZBase = 5;
    r.w.iZScale = 2;
    ASSERT_EQ(r.w.FormatPixelValue(text, r.At(3, 4), &r.size, &r.rect, nullptr), 1);
    EXPECT_EQ(text, "(110, 4, 11)=1234 (50%)");

    EXPECT_EQ(r.w.FormatPixelValue(text, POINT{40, 4}, &r.size, &r.rect, nullptr), 0);
    EXPECT_EQ(text, "");
}

TEST(ImageWindowReadout, CalibratedValues) {
    Readout r;
    r.SetPixel(1, 1, 1000, 10);
    r.w.SetUnitConversion(1, 0.5f, -10.0f);
    EXPECT_EQ(r.w.bValueCalibrated, 1);
    std::string text;
    r.w.FormatPixelValue(text, r.At(1, 1), &r.size, &r.rect, nullptr);
    EXPECT_EQ(text, "(1, 1, 0)=490.0 (3%)");
    r.w.SetUnitConversion(1, 0.001f, 0.0f);
    r.w.FormatPixelValue(text, r.At(1, 1), &r.size, &r.rect, nullptr);
    EXPECT_EQ(text, "(1, 1, 0)=1.000000 (3%)");
    // Within 0.001 of the identity counts as no conversion; an invalid one keeps the old values.
    r.w.SetUnitConversion(1, 1.0005f, 0.0002f);
    EXPECT_EQ(r.w.bValueCalibrated, 0);
    r.w.SetUnitConversion(0, 7.0f, 7.0f);
    EXPECT_FLOAT_EQ(r.w.fValueScale, 1.0005f);
}
