// What the Save commands propose: suffixes, titles, image numbers, data kinds, the rotation test
// and the default prefix of a multi-bin dataset.
#include <gtest/gtest.h>

#include <cmath>

#include "export/engine/save_command_names.h"
#include "tests/support/temp_dir.h"

namespace {

// Three different two-digit values, so an axis mix-up in "_x11y22z33" shows up in the suffix.
constexpr int kVoi[3] = {11, 22, 33};

}  // namespace

// Orientation 0 gives "_Tra", 1 "_Cor" and 2 "_Sag". A resize of 2 or 3 puts "_RS2" or "_RS3" in
// front. In view mode 3 the VOI origin takes that place, even when the resize is 2, as the second
// row shows.
TEST(SaveCommandNames, DatasetSuffixesAndTitles) {
    struct Case {
        int orientation, viewMode, resize;
        const char* suffix;
        const char* title;
    } cases[] = {
        {1, 2, 2, "_RS2_Cor", "Save resampled coronal(X-Z) images as a new dataset"},
        {1, 3, 2, "_x11y22z33_Cor", "Save VOI in coronal(X-Z) view as a new dataset"},
        {1, 2, 1, "_Cor", "Save coronal(X-Z) images as a new dataset"},
        {2, 2, 3, "_RS3_Sag", "Save resamped sagittal(Z-Y) images as a new dataset"},
        {2, 3, 1, "_x11y22z33_Sag", "Save VOI in sagittal(Z-Y) view as a new dataset"},
        {2, 2, 1, "_Sag", "Save sagittal(Z-Y) images as a new dataset"},
        {0, 2, 2, "_RS2_Tra", "Save resamped transaxial(X-Y) images(smoothed) as a new dataset"},
        {0, 3, 1, "_x11y22z33_Tra", "Save VOI(smoothed) in transaxial(X-Y) view as a new dataset"},
        {0, 2, 1, "_Tra", "Save transaxial(X-Y) images(smoothed) as a new dataset"},
    };
    for (const Case& c : cases) {
        const SaveNaming n = DatasetSaveNaming(c.orientation, c.viewMode, c.resize, kVoi);
        // The title doubles as the row's label here, so a wrong suffix names the case it belongs
        // to.
        EXPECT_EQ(n.suffix, c.suffix) << c.title;
        EXPECT_EQ(n.title, c.title);
    }
}

// The image number ends the suffix, except in view mode 1, which gives a bare "_Sng_" although n
// is 7. The transaxial view has two forms: "_TraSng7" at full size and "_RS2_Tra7" when resampled.
TEST(SaveCommandNames, SingleImageSuffixesTitlesAndNumbers) {
    struct Case {
        int orientation, viewMode, resizeX, n;
        const char* suffix;
        const char* title;
    } cases[] = {
        {1, 2, 1, 5, "_Cor5", "Save current coronal(X-Z) view as a single image"},
        {1, 3, 1, 5, "_x11y22z33_Cor5", "Save current partial coronal(X-Z) view as a single image"},
        {2, 2, 2, 6, "_RS2_Sag6", "Save current resamped sagittal(Z-Y) view as a single image"},
        {0, 2, 1, 7, "_TraSng7", "Save current transaxial(X-Y) view as a single image"},
        {0, 2, 2, 7, "_RS2_Tra7", "Save current transaxial(X-Y) view as a single image"},
        {0, 1, 1, 7, "_Sng_", "Save current image as a single image"},
    };
    for (const Case& c : cases) {
        const SaveNaming n = SingleImageNaming(c.orientation, c.viewMode, c.resizeX, kVoi, c.n);
        EXPECT_EQ(n.suffix, c.suffix) << c.title;
        EXPECT_EQ(n.title, c.title);
    }

    // The fields get different values, so a result built from the wrong one does not match by
    // chance.
    SingleImagePosition at;
    at.viewMode = 2;
    at.volHeight = 64;
    at.curX = 9;
    at.curY = 0;
    at.curZ = 5;
    at.resizeZ = 2;
    at.seqStep = 3;
    at.seqFirst = 100;
    // Coronal rows are counted from the other end of the volume: 64 - 1 - 0 = 63.
    EXPECT_EQ(SingleImageNumber(1, at), 63) << "the first row is the last from the top";
    // The sagittal number is curX as it stands, with no flip and no sequence step.
    EXPECT_EQ(SingleImageNumber(2, at), 9);
    // The slice's own file number, as the capture names it.
    EXPECT_EQ(SingleImageNumber(0, at), 5 * 2 * 3 + 100);
    // In view mode 3 the VOI's start is added to the slice and resizeZ drops out, though it is
    // still 2: (4 + 5) * 3 + 100 = 127, against 130 in view mode 2.
    at.viewMode = 3;
    at.voiZ = 4;
    EXPECT_EQ(SingleImageNumber(0, at), (4 + 5) * 3 + 100);
}

// The kinds follow the sample size: 8 bits give 1, 16 or 32 bits give 2, and 24 bits give 3. A
// 16-bit volume drops to kind 1 when it is in memory and eightBit is set; with either flag off it
// stays at 2.
TEST(SaveCommandNames, DataKindByViewAndVolume) {
    struct Case {
        int viewMode, bits, volumeBytes;
        bool inMemory, eightBit;
        int want;
    } cases[] = {
        {1, 32, 0, false, false, 2}, {1, 8, 0, false, false, 1},  {1, 24, 0, false, false, 3},
        {2, 16, 2, false, false, 2}, {2, 16, 2, true, true, 1},   {2, 16, 2, true, false, 2},
        {2, 8, 1, true, true, 1},    {3, 24, 3, false, false, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveDataKind(c.viewMode, c.bits, c.volumeBytes, c.inMemory, c.eightBit), c.want)
            << c.viewMode << " " << c.bits << " " << c.volumeBytes << " " << c.inMemory;
}

TEST(SaveCommandNames, ATurnAboutZRotatesOnlyTheCoronalAndSagittalPlanes) {
    RegPose pose;
    // A fresh pose has no turn, so no orientation asks for rotation.
    for (int o = 0; o < 3; ++o) EXPECT_FALSE(SaveNeedsRotation(o, pose)) << o;
    // Axis 2 is z. Turning about it keeps the transaxial planes parallel to themselves, while the
    // coronal and sagittal planes swing round with it.
    pose.RotateAboutAxis(0.3f, 2);
    EXPECT_FALSE(SaveNeedsRotation(0, pose));
    EXPECT_TRUE(SaveNeedsRotation(1, pose));
    EXPECT_TRUE(SaveNeedsRotation(2, pose));
    // Turns add up in the same pose. This one is about x and tilts the z axis, so the transaxial
    // planes no longer match the stored slices either.
    pose.RotateAboutAxis(0.2f, 0);
    EXPECT_TRUE(SaveNeedsRotation(0, pose));

    // An unturned pose leaves no rotation entry, and the three factors appear in the order they
    // were passed, as 2x2x1.
    EXPECT_EQ(SavedDatasetHistory(1, 2, 2, 1, RegPose()), "...COR. Resized(2x2x1):3D mean. ");
    RegPose turned;
    turned.SetEulerAngles(30, 0, 0);
    const std::string history = SavedDatasetHistory(0, 1, 1, 1, turned);
    // rfind with position 0 is a starts-with test. The angles that follow are left open, so their
    // number format can change without breaking this check.
    EXPECT_EQ(history.rfind("...TRA. Rotated(deg): (", 0), 0u) << history;
    EXPECT_EQ(RotationWarning(2),
              "Saving sagittal(Z-Y) images with rotation applied requires 3D-data to be kept in "
              "memory.\n This implies: \n       Output can only be in a 8-bit format (BMP, JPG or "
              "PNG).\n       If Gamma function is used for display, it will not be taken into "
              "account.\nContinue? ");
}

TEST(SaveCommandNames, SeveralBinsProposeTheCurrentBinsPrefix) {
    tq::test::TempDir dir;
    // Bin 2 of 4 opened; the current bin is the fourth.
    for (int bin = 1; bin <= 4; ++bin)
        tq::test::WriteFileBytes(dir.file("scan~#0" + std::to_string(bin) + "04~0000.bmp"), "x");
    // One set of inputs is changed step by step below; fields set earlier carry over into the
    // later checks.
    SavePrefixInputs in;
    in.filePath = dir.file("scan~#0204~0000.bmp");
    in.bins = 4;
    in.viewMode = 2;
    in.binEntry = 5;  // 1-based entry of bin 4
    // Only the bin digits change, 02 to 04. The slice number and the extension are cut off after
    // the last '~'.
    EXPECT_EQ(DefaultSavePrefix(in), "scan~#0404~");
    in.viewMode = 1;  // 2D viewing keeps the bin of the name
    EXPECT_EQ(DefaultSavePrefix(in), "scan~#0204~");
    // From here viewMode is still 1, and the prefix is expected to stay that of the opened file's
    // name.
    in.bins = 1;
    EXPECT_EQ(DefaultSavePrefix(in), "scan~#0204~");
    in.bins = 4;
    in.overlay = true;
    EXPECT_EQ(DefaultSavePrefix(in), "scan~#0204~");
}
