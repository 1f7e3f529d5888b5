/*
 * Checks the arithmetic that ties a box in a volume to its three rectangles and to the texts a
 * user reads or types. Rows count down from the top while y and z count up, so a start s and a
 * size n in a height H become rows H - s - n to H - s. The tests go from box to rectangles,
 * through coupling, signs and status texts, to typed and loaded regions that are turned back into
 * rectangles. The box helper leaves the x-y rectangle with its top below its bottom, so tests that
 * depend on ordered rows overwrite it first.
 */
#include <gtest/gtest.h>

#include "shell/engine/region_prompt.h"
#include "shell/engine/voi_box.h"
#include "shell/engine/voi_files.h"

namespace {

// A box x 10..30, y 20..40 (rows 40..60 of H 80), z 5..15 (rows 25..35 of D 40).
VoiRects Box() { return VoiRectsFromBox(10, 30, 20, 40, 5, 15, 80, 40); }

bool Same(const RECT& a, const RECT& b) {
    // The edges are compared as they stand, without putting them in order, so {10, 60, 30, 40} and
    // {10, 40, 30, 60} count as different.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST(VoiBox, RectanglesFromABox) {
    VoiRects r = Box();
    // y 20 and y 40 become rows 80 - 20 = 60 and 80 - 40 = 40, in that order.
    EXPECT_TRUE(Same(r.t, RECT{10, 60, 30, 40}));  // put in order by CRoi::SetRect
    EXPECT_TRUE(Same(r.c, RECT{10, 25, 30, 35}));
    EXPECT_TRUE(Same(r.s, RECT{5, 40, 15, 60}));
}

TEST(VoiBox, CouplingCarriesTheChangedRectangle) {
    VoiRects r = Box();
    r.t = RECT{10, 40, 30, 60};
    r.s = RECT{5, 40, 15, 60};
    // The coronal rectangle one row down moves the sagittal z range one voxel left.
    r.c = RECT{10, 26, 30, 36};
    // Coronal rows 26 to 36 of depth 40 give z 40 - 36 = 4 to 40 - 26 = 14. The mirroring swaps
    // which edge is the lower one.
    CoupleVoiRects(1, 40, r);
    EXPECT_TRUE(Same(r.s, RECT{4, 40, 14, 60}));
    EXPECT_EQ(r.t.left, 10);

    r.t = RECT{12, 41, 33, 58};
    // x goes to the coronal rectangle and the rows go to the sagittal one as they are, since both
    // sides count them the same way.
    CoupleVoiRects(0, 40, r);
    EXPECT_EQ(r.c.left, 12);
    EXPECT_EQ(r.c.right, 33);
    EXPECT_EQ(r.s.top, 41);
    EXPECT_EQ(r.s.bottom, 58);
    EXPECT_EQ(r.s.left, 4);  // its own z stays

    r.s = RECT{7, 44, 19, 50};
    // z 7 to 19 of depth 40 becomes coronal rows 40 - 19 = 21 to 40 - 7 = 33, while rows 44 to 50
    // are copied to the x-y rectangle, whose x range stays as set before.
    CoupleVoiRects(2, 40, r);
    EXPECT_EQ(r.t.top, 44);
    EXPECT_EQ(r.t.bottom, 50);
    EXPECT_EQ(r.c.top, 21);
    EXPECT_EQ(r.c.bottom, 33);
    EXPECT_EQ(r.t.left, 12);
}

TEST(VoiBox, SignsAroundTheCurrentPoint) {
    VoiRects r = Box();
    r.t = RECT{10, 40, 30, 60};
    VoiSigns inside = SignsAround(true, 20, 30, 10, 80, r);
    EXPECT_EQ(inside.t, 1);
    EXPECT_EQ(inside.c, 1);
    EXPECT_EQ(inside.s, 1);
    // x 10 lies on the left edge of two rectangles and z 15 on the right edge of the third, so no
    // sign stays positive.
    VoiSigns onEdges = SignsAround(true, 10, 19, 15, 80, r);  // strict: the edges are outside
    EXPECT_EQ(onEdges.t, -1);
    EXPECT_EQ(onEdges.c, -1);
    EXPECT_EQ(onEdges.s, -1);
    // The point that was inside before gives -1 once the first argument is false.
    VoiSigns hidden = SignsAround(false, 20, 30, 10, 80, r);
    EXPECT_EQ(hidden.t, -1);
}

TEST(VoiBox, StatusTextsInSourceVoxels) {
    VoiRects r = Box();
    r.t = RECT{10, 40, 30, 60};
    const int32_t resize[3] = {2, 2, 3};
    // Sizes and offsets are multiplied by the resize factor of their axis: 20 * 2 = 40 in x and 10
    // * 3 = 30 in z. The y offset counts from the bottom, (80 - 60) * 2 = 40.
    EXPECT_EQ(VoiStatusText(0, 100, 80, 40, 80, r, resize), "VOI (40x40x30)@(20,40,15)");
    r.c.left = 12;  // the coronal window's own x
    EXPECT_EQ(VoiStatusText(1, 100, 80, 40, 80, r, resize), "VOI (36x40x30)@(24,40,15)");
    r.s = RECT{6, 42, 18, 60};
    // y and z now come from the sagittal rectangle, (60 - 42) * 2 = 36 and (18 - 6) * 3 = 36. x is
    // 40 wide again, so it is not read from the narrowed coronal rectangle.
    EXPECT_EQ(VoiStatusText(2, 100, 80, 40, 80, r, resize), "VOI (40x36x36)@(20,40,18)");
    // Without a width there is no box to report, and the text is empty instead of showing a zero.
    r.t.right = r.t.left;
    EXPECT_EQ(VoiStatusText(0, 100, 80, 40, 80, r, resize), "");
    EXPECT_EQ(RoiStatusText(RECT{3, 10, 13, 50}, 50), "ROI (10x40)@(3,0)");
}

TEST(VoiBox, ProfileLengthUnits) {
    // The pixel size counts in micrometres: 100 * 0.5 = 50 um is written as 50000 nm, 10 * 12.5 =
    // 125 um keeps its unit and 4 * 50 = 200 um becomes 0.2 mm.
    EXPECT_EQ(ProfileLengthText(100, 0.5f), " 50000.0nm (100pixels)");
    EXPECT_EQ(ProfileLengthText(10, 12.5f), " 125.0um (10pixels)");
    EXPECT_EQ(ProfileLengthText(4, 50.0f), " 0.2mm (4pixels)");
}

TEST(RegionPrompt, VoiTextsAndReplies) {
    VoiRects r = Box();
    r.t = RECT{10, 40, 30, 60};
    const int32_t resize[3] = {2, 2, 1};
    // The prompt speaks in source voxels, so 100 x 80 x 40 times the factors 2, 2 and 1 gives 200
    // x 160 x 40.
    RegionPrompt p = VoiPrompt(100, 80, 40, r, resize);
    EXPECT_EQ(p.title, "Modify VOI, or save-to/load-from file");
    EXPECT_EQ(p.message, "VOI is defined on (XxYxZ): 200x160x40");
    EXPECT_EQ(p.label[0], "VOI offset (20, 40, 5) ");
    EXPECT_EQ(p.text[0], "20  40  5");
    EXPECT_EQ(p.label[1], "VOI dimension (40 40 10) ");
    EXPECT_EQ(p.text[1], "40  40  10");

    EXPECT_EQ(ReadTypedVoi(p, "20 40", p.text[1]).reply, "\nVOI offset values are invalid.");
    // Both fields are judged before the reply is built, so their messages add up.
    EXPECT_EQ(ReadTypedVoi(p, "a", "1").reply,
              "\nVOI offset values are invalid.\nVOI dimension values are invalid.");
    // Sending back the proposed texts unchanged has a reply of its own; an empty reply is kept for
    // input that can be applied.
    EXPECT_EQ(ReadTypedVoi(p, p.text[0], p.text[1]).reply, "\nThe VOI is not modified.");
    EXPECT_EQ(ReadTypedVoi(p, p.text[0], "4 0 3").reply, "\nInvalid VOI dimensions are given.");

    TypedRegion typed = ReadTypedVoi(p, "2 4 6 trailing", "10 20 5");
    ASSERT_EQ(typed.reply, "");
    // Typed source voxels are divided by the resize factors: offset 2 4 6 becomes 1 2 6 and size
    // 10 20 5 becomes 5 10 5. The rows then run from 80 - 2 - 10 = 68 to 80 - 2 = 78.
    ApplyTypedVoi(typed, resize, 80, 40, r);
    EXPECT_TRUE(Same(r.t, RECT{1, 68, 6, 78}));
    EXPECT_TRUE(Same(r.c, RECT{1, 29, 6, 34}));
    EXPECT_TRUE(Same(r.s, RECT{6, 68, 11, 78}));
}

TEST(RegionPrompt, RoiTextsAndReplies) {
    const RECT roi{3, 10, 13, 50};  // touches the bottom row of a 50-row image
    RegionPrompt p = RoiPrompt(64, 50, roi, false);
    EXPECT_EQ(p.title, "Modify ROI manually");
    EXPECT_EQ(p.message, "The ROI is defined on matrix (X x Y): 64 x 50");
    EXPECT_EQ(p.label[0], "ROI offset (3, 0) ");
    EXPECT_EQ(p.text[0], "3  0");
    EXPECT_EQ(p.label[1], "ROI dimension (10 40) ");
    EXPECT_EQ(RoiPrompt(64, 50, roi, true).title, "ROI for gating: size will be adpated for all");

    EXPECT_EQ(ReadTypedRoi(p, "3", p.text[1]).reply, "\nROI offset values are invalid.");
    EXPECT_EQ(ReadTypedRoi(p, p.text[0], "10 x").reply, "\nROI dimension values are invalid.");
    EXPECT_EQ(ReadTypedRoi(p, p.text[0], p.text[1]).reply, "\nThe ROI is not modified.");
    EXPECT_EQ(ReadTypedRoi(p, p.text[0], "0 4").reply, "\nInvalid ROI dimensions are given.");
    TypedRegion typed = ReadTypedRoi(p, "5 2", "8 6");
    ASSERT_EQ(typed.reply, "");
    // Offset 2 puts the bottom at row 50 - 2 = 48, and height 6 puts the top at 42.
    EXPECT_TRUE(Same(RoiFromTyped(typed, 50), RECT{5, 42, 13, 48}));
}

// Typed regions are checked in 64 bits: one that misses the image, or whose edges would not fit
// in 32 bits, is refused, however its numbers were typed.
TEST(RegionPrompt, TypedRoiOutsideTheImageRefused) {
    const RegionPrompt p = RoiPrompt(64, 48, RECT{3, 10, 13, 40}, false);
    // The row with offset y -2147483600 reaches up to y 47 and so overlaps the image, but its
    // bottom row, 48 + 2147483600 = 2147483648, is one more than 32 signed bits hold. Numbers that
    // do not fit 32 bits by themselves, such as 3000000000, get the invalid-values reply instead.
    struct Row {
        const char* offset;
        const char* size;
        const char* reply;
        // Compared only for rows with an empty reply, so refused rows leave it zero.
        RECT rect;
    } rows[] = {
        {"2000000000 0", "2000000000 5", "\nThe ROI lies outside the image.", {}},
        {"-5000 90000", "100000 7", "\nThe ROI lies outside the image.", {}},
        {"64 0", "5 5", "\nThe ROI lies outside the image.", {}},
        {"-5 0", "5 5", "\nThe ROI lies outside the image.", {}},
        {"0 48", "5 5", "\nThe ROI lies outside the image.", {}},
        {"0 -10", "5 10", "\nThe ROI lies outside the image.", {}},
        {"-2147483648 0", "2147483647 5", "\nThe ROI lies outside the image.", {}},
        {"0 -2147483600", "5 2147483647", "\nThe ROI lies outside the image.", {}},
        {"3000000000 0", "5 5", "\nROI offset values are invalid.", {}},
        {"0 0", "5 -3000000000", "\nROI dimension values are invalid.", {}},
        {"-5 -5", "10 10", "", {-5, 43, 5, 53}},  // overlaps a corner: taken as typed
        {"63 47", "1 1", "", {63, 0, 64, 1}},
        {"0 0", "64 48", "", {0, 0, 64, 48}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.offset) + " / " + row.size);
        const TypedRegion typed = ReadTypedRoi(p, row.offset, row.size);
        EXPECT_EQ(typed.reply, row.reply);
        if (typed.reply.empty()) {
            EXPECT_TRUE(Same(RoiFromTyped(typed, 48), row.rect));
        }
    }
}

TEST(RegionPrompt, TypedVoiOutsideTheVolumeRefused) {
    VoiRects r = Box();
    r.t = RECT{10, 40, 30, 60};
    const int32_t resize[3] = {2, 2, 1};
    const RegionPrompt p = VoiPrompt(100, 80, 40, r, resize);  // 200 x 160 x 40 source voxels
    EXPECT_EQ(ReadTypedVoi(p, "2000000000 0 0", "2000000000 5 5").reply,
              "\nThe VOI lies outside the volume.");
    EXPECT_EQ(ReadTypedVoi(p, "0 160 0", "5 5 5").reply, "\nThe VOI lies outside the volume.");
    // Starting at -5 with depth 5 ends at 0 and covers no slice.
    EXPECT_EQ(ReadTypedVoi(p, "0 0 -5", "5 5 5").reply, "\nThe VOI lies outside the volume.");
    EXPECT_EQ(ReadTypedVoi(p, "0 0 40", "5 5 5").reply, "\nThe VOI lies outside the volume.");
    // The last source voxel of each axis is the furthest start that is still accepted.
    EXPECT_EQ(ReadTypedVoi(p, "199 159 39", "1 1 1").reply, "");
}

TEST(VoiFiles, ProposedLogAndLoadedBoxes) {
    // The extension and the 4 digits in front of it are dropped before .log is added.
    EXPECT_EQ(ProposedVoiLog("/data/scan/scan_rec0012.bmp", 4), "/data/scan/scan_rec.log");
    // The stem is shorter than 4 characters, so nothing of it is left in front of the extension.
    EXPECT_EQ(ProposedVoiLog("a.bmp", 4), ".log");

    VoiDefinition voi;
    voi.start[0] = 10;
    voi.start[1] = 20;
    voi.start[2] = 5;
    voi.size[0] = 20;
    voi.size[1] = 20;
    voi.size[2] = 10;
    float scale[3];
    // A difference of 1 in each axis is used as it is; 2 asks to resize.
    voi.imageSize[0] = 65;
    voi.imageSize[1] = 47;
    voi.imageSize[2] = 17;
    EXPECT_EQ(LoadedVoiReply(voi, false, 64, 48, 16, scale), "");
    EXPECT_FLOAT_EQ(scale[0], 1);
    voi.imageSize[0] = 32;
    voi.imageSize[1] = 24;
    voi.imageSize[2] = 8;
    EXPECT_EQ(LoadedVoiReply(voi, true, 64, 48, 16, scale),
              "No rotation is contained in the loaded VOI. However, the current image is rotated. "
              "The rotation will be "
              "reset.\nThe loaded VOI has different global dimensions (32 x 24 x 8 instead of 64 x "
              "48 x 16. Will be "
              "proportionally resized.  \n");
    EXPECT_FLOAT_EQ(scale[2], 2);
    const VoiRects r = RectsFromLoadedVoi(voi, scale, 48, 16);
    // Start 20 and size 20 double to 40 and 40, which gives rows 48 - 80 = -32 to 48 - 40 = 8. The
    // box reaches beyond the volume and is not cut to it.
    EXPECT_TRUE(Same(r.t, RECT{20, -32, 60, 8}));
    EXPECT_TRUE(Same(r.s, RECT{10, -32, 30, 8}));
    EXPECT_TRUE(Same(r.c, RECT{20, -14, 60, 6}));

    const float voxel[3] = {10, 10, 20};
    VoiRects ordered = Box();
    ordered.t = RECT{10, 40, 30, 60};
    ordered.s = RECT{5, 40, 15, 60};
    const VoiDefinition back = VoiFromRects(ordered, 64, 80, 40, voxel, RegPose());
    // The way back mirrors the rows again: 80 - 60 = 20.
    EXPECT_EQ(back.start[1], 20);
    EXPECT_EQ(back.size[1], 20);
    EXPECT_EQ(back.size[2], 10);
}
