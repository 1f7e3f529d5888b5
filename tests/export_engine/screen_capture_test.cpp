// The capture picture's layout and painting, and the names, titles and questions of a run.
#include <gtest/gtest.h>

#include <vector>

#include "export/engine/screen_capture.h"

namespace {

// A panel filled with one colour byte (every byte of every pixel), rows padded to 4 bytes.
struct FilledPanel {
    // Owns the bytes that panel points to. The object has to outlive every CapturePanels that took
    // its panel, and a copy's panel would still point into the original's vector.
    std::vector<uint8_t> bits;
    CapturePanel panel;
    FilledPanel(int width, int height, uint8_t value) {
        // Three bytes per pixel, rounded up to whole 4-byte words: a width of 21 gives 63 bytes,
        // padded to 64.
        const size_t row = (size_t(width) * 3 + 3) / 4 * 4;
        bits.assign(row * height, value);
        panel = CapturePanel{bits.data(), width, height, uint32_t(row * height)};
    }
};

// The first byte, 0xE0, is the one Pixel reads back for the background.
constexpr uint8_t kFace[3] = {0xE0, 0xD0, 0xC0};

// Reads the first byte of a pixel, which is enough because a FilledPanel has the same byte
// everywhere. Both x and y count in buffer order, so row 0 is the first row in memory, and the row
// length must follow the same 4-byte padding as the picture.
uint8_t Pixel(const std::vector<uint8_t>& picture, const BITMAPINFOHEADER& h, int x, int y) {
    const size_t row = (size_t(h.biWidth) * 3 + 3) / 4 * 4;
    return picture[size_t(y) * row + size_t(x) * 3];
}

}  // namespace

TEST(ScreenCapture, TransaxialAloneHasAFivePixelFrameInTheBackground) {
    FilledPanel t(21, 13, 7);
    CapturePanels panels;
    panels.transaxial = t.panel;
    std::vector<uint8_t> picture;
    BITMAPINFOHEADER h{};
    ASSERT_TRUE(ComposeCapture(panels, kFace, picture, h));
    // 5 + 21 + 5 across and, below, 5 + 13 + 5 in height.
    EXPECT_EQ(h.biWidth, 31);
    EXPECT_EQ(h.biHeight, 23);
    EXPECT_EQ(h.biBitCount, 24);
    // 31 pixels take 93 bytes, padded to 96 per row.
    EXPECT_EQ(h.biSizeImage, 96u * 23u);
    EXPECT_EQ(h.biXPelsPerMeter, 1);
    for (int y = 0; y < h.biHeight; ++y)
        for (int x = 0; x < h.biWidth; ++x) {
            // The panel covers columns 5 to 25 and rows 5 to 17; everything else must be
            // background.
            const bool inside = x >= 5 && x < 26 && y >= 5 && y < 18;
            ASSERT_EQ(Pixel(picture, h, x, y), inside ? 7 : 0xE0) << x << "," << y;
        }
}

// Panels sit 5 pixels apart and 5 from the border. The full standard layout is 5 + 40 + 5 + 25 + 5
// = 80 wide and 5 + 30 + 5 + 20 + 5 = 65 high. The alternative layout swaps the two rows, so the
// transaxial panel starts at row 5 + 20 + 5 = 30. Without a sagittal panel the annotation moves
// into its place, and without a coronal one it goes above the transaxial. The tall annotation
// starts at row 40 and needs 40 + 50 + 5 = 95.
TEST(ScreenCapture, PanelsArePlacedByLayout) {
    // wT 40 hT 30, coronal 40 x 20, sagittal 25 x 30, annotation 25 x 20 or larger.
    FilledPanel t(40, 30, 1), c(40, 20, 2), s(25, 30, 3), a(25, 20, 4), tall(25, 50, 4);
    struct Case {
        const char* name;
        bool coronal, sagittal;
        // Points at a panel in the test body, as copying a FilledPanel would leave its panel tied
        // to the original's bytes.
        const FilledPanel* annotation;
        bool alt;
        int width, height;
        CapturePlace tPlace, cPlace, sPlace, aPlace;
    };
    const Case cases[] = {
        {"all, standard", true, true, &a, false, 80, 65, {true, 5, 5}, {true, 5, 40}, {true, 50, 5},
         {true, 50, 40}},
        {"all, alternative", true, true, &a, true, 80, 65, {true, 5, 30}, {true, 5, 5},
         {true, 50, 30}, {true, 50, 5}},
        {"coronal without sagittal", true, false, &a, false, 80, 65, {true, 5, 5}, {true, 5, 40},
         {}, {true, 50, 5}},
        {"no coronal: annotation above", false, true, &a, false, 80, 65, {true, 5, 5}, {},
         {true, 50, 5}, {true, 5, 40}},
        {"no coronal, alternative, no sagittal", false, false, &a, true, 50, 65, {true, 5, 5}, {},
         {}, {true, 5, 40}},
        {"a taller annotation grows the picture", true, true, &tall, false, 80, 95, {true, 5, 5},
         {true, 5, 40}, {true, 50, 5}, {true, 50, 40}},
    };
    for (const Case& k : cases) {
        // Built anew for each row, so a panel left out stays at its default and counts as absent.
        CapturePanels panels;
        panels.transaxial = t.panel;
        if (k.coronal) panels.coronal = c.panel;
        if (k.sagittal) panels.sagittal = s.panel;
        if (k.annotation) panels.annotation = k.annotation->panel;
        panels.altLayout = k.alt;
        const CaptureLayout l = PlanCapture(panels);
        EXPECT_EQ(l.width, k.width) << k.name;
        EXPECT_EQ(l.height, k.height) << k.name;
        // Both arrays use the order transaxial, coronal, sagittal, annotation. The fill values 1
        // to 4 follow it too, which lets the pixel check below expect p + 1. Both annotation
        // panels are filled with 4, so the rule holds whichever one a row uses.
        const CapturePlace* got[] = {&l.transaxial, &l.coronal, &l.sagittal, &l.annotation};
        const CapturePlace* want[] = {&k.tPlace, &k.cPlace, &k.sPlace, &k.aPlace};
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(got[p]->shown, want[p]->shown) << k.name << " panel " << p;
            // A hidden panel's column and row are not compared.
            if (!want[p]->shown) continue;
            EXPECT_EQ(got[p]->column, want[p]->column) << k.name << " panel " << p;
            EXPECT_EQ(got[p]->row, want[p]->row) << k.name << " panel " << p;
        }
        // Each panel's pixels land where its place says.
        std::vector<uint8_t> picture;
        BITMAPINFOHEADER h{};
        ASSERT_TRUE(ComposeCapture(panels, kFace, picture, h));
        for (int p = 0; p < 4; ++p) {
            if (got[p]->shown) {
                // Samples the panel's first corner. An offset error in either direction would hit
                // the background or another panel's value.
                EXPECT_EQ(Pixel(picture, h, got[p]->column, got[p]->row), p + 1) << k.name << p;
            }
        }
    }
}

// The same vector serves both pictures, as when one buffer is kept between captures: first 18 x 18
// pixels, then 74 x 58.
TEST(ScreenCapture, TheBufferGrowsForALargerPicture) {
    FilledPanel small(8, 8, 1), large(64, 48, 2);
    CapturePanels panels;
    panels.transaxial = small.panel;
    std::vector<uint8_t> picture;
    BITMAPINFOHEADER h{};
    ASSERT_TRUE(ComposeCapture(panels, kFace, picture, h));
    panels.transaxial = large.panel;
    ASSERT_TRUE(ComposeCapture(panels, kFace, picture, h));
    // At least the needed size, since a buffer may stay larger than the picture in it.
    EXPECT_GE(picture.size(), size_t(h.biSizeImage));
    // The last pixel of the large panel: column 5 + 64 - 1 = 68, row 5 + 48 - 1 = 52. It lies far
    // outside the first picture.
    EXPECT_EQ(Pixel(picture, h, 68, 52), 2);
    // With no panel at all there is nothing to compose, and the call reports failure.
    EXPECT_FALSE(ComposeCapture(CapturePanels{}, kFace, picture, h));
}

// Axis 0 is Z, 1 is Y, 2 is X and 3 runs through the bins. A choice the view cannot show falls
// back to 0: bins need more than one bin, X needs the sagittal panel, Y needs the coronal one, and
// a 2D view has neither X nor Y. Running through bins stays valid in 2D.
TEST(ScreenCapture, AxisIsCorrectedToWhatTheViewShows) {
    struct Case {
        int axis, bins;
        bool view2D, coronal, sagittal;
        int want;
    } cases[] = {
        {3, 1, false, true, true, 0}, {3, 2, true, true, true, 3},  {2, 1, false, true, false, 0},
        {2, 1, false, true, true, 2}, {1, 1, false, false, true, 0}, {1, 1, true, true, true, 0},
        {2, 1, true, true, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValidCaptureAxis(c.axis, c.bins, c.view2D, c.coronal, c.sagittal), c.want)
            << c.axis << " " << c.bins << " " << c.view2D;
    EXPECT_EQ(CaptureQuestion(2, false),
              "The current animation option is to cine through sagittal(Z-Y) images along "
              "X-axis.\nDo you want to save a series of screen images? \nAnswer NO to save "
              "current screen display only. \n(Note: under remote-desk-top, this function will "
              "fail!)");
    // With true as the second argument the question speaks of slices along Z, although axis 1 was
    // passed. Only the opening sentence is compared.
    EXPECT_EQ(CaptureQuestion(1, true).rfind(
                  "The current animation option is to cine through image slices (Z-axis).\n", 0),
              0u);
}

// A series leaves the moving axis out of its suffix: along Y it keeps "_X12Z56_". For a volume the
// title's range ends at first + frames, so the X run in a VOI reads 7 - 107 for 100 frames. The 2D
// run along Z names its first and last file instead, 3 - 40, which makes 38 frames.
TEST(ScreenCapture, RunNamesTitlesAndFrames) {
    CaptureInputs base;
    base.viewMode = 2;
    base.at = CapturePosition{12, 34, 56, 1};
    base.volWidth = 100;
    base.volHeight = 90;
    base.volSlices = 120;
    base.seqStep = 1;
    struct Case {
        const char* name;
        bool series;
        int viewMode, axis, bins;
        const char* suffix;
        const char* title;
        int frames, firstFrame;
    } cases[] = {
        {"single 3D", false, 2, 0, 1, "_X12Y34Z56", "Save current image display as shown", 1, 0},
        {"single 3D bins", false, 2, 0, 3, "_T1X12Y34Z56", "Save current image display as shown",
         1, 0},
        {"single 2D", false, 1, 0, 1, "_Scr", "Save current image display as shown", 1, 0},
        {"Z one bin", true, 2, 0, 1, "_Scr_", "Save screen images changing along Z axis: 0 - 120",
         120, 0},
        {"Z bins", true, 2, 0, 3, "_Scr_T1_", "Save screen images changing along Z axis: 0 - 120",
         120, 0},
        {"Y", true, 2, 1, 1, "_X12Z56_", "Save screen images changing along Y axis: 0 - 90", 90,
         0},
        {"X bins", true, 2, 2, 2, "_T1Y34Z56_", "Save screen images changing along X axis: 0 - 100",
         100, 0},
        {"X VOI", true, 3, 2, 1, "_Y34Z56_", "Save screen images changing along X axis: 7 - 107",
         100, 7},
        {"bins 3D", true, 2, 3, 4, "_X12Y34Z56_",
         "Save screen images changing through different bins: 0 - 4", 4, 0},
        {"bins 2D", true, 1, 3, 4, "_Z9_", "Save screen images changing through different bins: 0 - 4",
         4, 0},
        {"Z 2D", true, 1, 0, 1, "_Scr_", "Save screen images changing along Z axis: 3 - 40", 38, 3},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row, so no setting leaks into the next.
        CaptureInputs in = base;
        in.series = c.series;
        in.viewMode = c.viewMode;
        in.axis = c.axis;
        in.bins = c.bins;
        // Set for every row, yet expected to matter only in view mode 3: the other X run still
        // starts at 0.
        in.voiX = 7;
        // The 2D run through bins names this image, "_Z9_", in place of the 3D position.
        in.curImage = 9;
        // The file numbers count for the 2D run along Z. The 3D runs along Z ignore them and go
        // from 0 to volSlices.
        in.filesFirst = 3;
        in.filesLast = 40;
        in.filesFound = 38;
        const CapturePlan plan = PlanCaptureRun(in);
        EXPECT_EQ(plan.suffix, c.suffix) << c.name;
        EXPECT_EQ(plan.title, c.title) << c.name;
        EXPECT_EQ(plan.frames, c.frames) << c.name;
        EXPECT_EQ(plan.firstFrame, c.firstFrame) << c.name;
    }
}
