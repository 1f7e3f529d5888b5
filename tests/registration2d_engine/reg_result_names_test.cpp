// The names of the 2D registration's result files and the difference picture.
#include <gtest/gtest.h>

#include <string>

#include "registration2d/engine/RegResultNames.h"

// Checks how result names are put together and how the difference picture is computed. A chosen
// extension is trimmed, lower-cased and replaced by png when it is not accepted. Target and
// difference names take that choice, while the reference takes an extension of its own.
TEST(RegResultNames, ExtensionsAndNames) {
    EXPECT_EQ(OfferedResultExtension("/d/scan.PNG", 1), "PNG");
    EXPECT_EQ(OfferedResultExtension("/d/scan.tif", 2), "bmp");
    EXPECT_EQ(OfferedResultExtension("/d/scan.bmp", 3), "bmp");
    EXPECT_EQ(ChosenResultExtension("  Jpeg "), "jpg");
    EXPECT_EQ(ChosenResultExtension("BMP"), "bmp");
    EXPECT_EQ(ChosenResultExtension("tif"), "png");
    EXPECT_EQ(ChosenResultExtension(""), "png");

    const std::string offered = OfferedResultExtension("/d/scan.PNG", 1);
    const RegResultNames n =
        MakeRegResultNames("/d/", "/d/scan.PNG", "/e/ref.tif", ChosenResultExtension("Jpeg"),
                           ReferenceResultExtension(1, offered));
    EXPECT_EQ(n.target, "/d/scan_tar.jpg");
    EXPECT_EQ(n.reference, "/d/ref_ref.PNG");  // the first-offered extension, not the choice
    EXPECT_EQ(n.difference, "/d/ref_diff.jpg");
    EXPECT_EQ(ReferenceResultExtension(3, "png"), "bmp");
    EXPECT_TRUE(IsBmpExtension("BmP"));
    EXPECT_FALSE(IsBmpExtension("png"));
}

TEST(RegResultNames, PathLengthQuestion) {
    const std::string folder(200, 'f');
    // The limit falls between 251 and 252 characters of folder plus file stem: 200 + 52 is too
    // long, 200 + 51 still fits.
    EXPECT_TRUE(ResultPathTooLong(folder, "/x/" + std::string(52, 't') + ".png", "/x/r.png"));
    EXPECT_FALSE(ResultPathTooLong(folder, "/x/" + std::string(51, 't') + ".png", "/x/r.png"));
    EXPECT_TRUE(ResultPathTooLong(folder, "/x/t.png", "/x/" + std::string(52, 'r') + ".png"));
}

TEST(RegResultNames, DifferenceClamps) {
    uint8_t t[4] = {0, 255, 100, 10};
    const uint8_t r[4] = {255, 0, 100, 20};
    // The result overwrites the target buffer with target - reference + 128, clamped to 0..255: 10
    // - 20 + 128 = 118, while 0 - 255 + 128 = -127 becomes 0.
    MakeDifferenceImage(t, r, 4);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 255);
    EXPECT_EQ(t[2], 128);
    EXPECT_EQ(t[3], 118);
}
