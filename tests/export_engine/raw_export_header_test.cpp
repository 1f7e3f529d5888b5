// The Interfile record of a raw export: where its pixel size and data scaling come from.
#include <gtest/gtest.h>

#include <string>

#include "export/engine/raw_export.h"

// The first row gives both sources and they disagree: 1000 pixels per metre would mean 1 mm, so
// the wanted 0.25 proves that the given size wins. In the second row a size of 0 counts as not
// given, and 1000 / 4000 = 0.25 mm comes from the resolution.
TEST(RawExportHeader, PixelSizeFromTheGivenSizeElseTheResolutionElseOneMillimetre) {
    struct Case {
        const char* name;
        float size;
        int32_t perMetre;
        float want;
    } cases[] = {
        {"a loaded volume's voxel", 0.25f, 1000, 0.25f},
        {"the image's resolution", 0, 4000, 0.25f},
        {"neither", 0, 0, 1.0f},
    };
    for (const Case& c : cases) {
        RawExportInputs in;
        in.prefix = "scan";
        in.width = 12;
        in.height = 10;
        in.bytesPerPixel = 2;
        in.images = 3;
        in.sizeX = in.sizeY = c.size;
        in.pelsPerMetreX = in.pelsPerMetreY = c.perMetre;
        const InterfileHeader h = MakeRawExportHeader(in);
        EXPECT_FLOAT_EQ(h.pixelSizeX, c.want) << c.name;
        EXPECT_FLOAT_EQ(h.pixelSizeY, c.want) << c.name;
        EXPECT_EQ(std::string(h.dataFileName), "scan.img");
        EXPECT_EQ(h.numberOfImages, 3);
        EXPECT_EQ(h.bytesPerPixel, 2);
    }
    RawExportInputs scaled;
    scaled.scaled = true;
    scaled.scale = 0.5f;
    scaled.offset = -3;
    EXPECT_FLOAT_EQ(MakeRawExportHeader(scaled).dataScalingFactor, 0.5f);
    EXPECT_FLOAT_EQ(MakeRawExportHeader(scaled).dataOffsetFactor, -3.0f);
    // The scale and offset still hold 0.5 and -3. With the flag off they must be ignored, and the
    // header gets the neutral factor 1 and offset 0.
    scaled.scaled = false;
    EXPECT_FLOAT_EQ(MakeRawExportHeader(scaled).dataScalingFactor, 1.0f);
    EXPECT_FLOAT_EQ(MakeRawExportHeader(scaled).dataOffsetFactor, 0.0f);
}
