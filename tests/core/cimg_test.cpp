/*
 * These tests pin down how a CImg image sizes and pads its rows, when it holds its own pixels, and
 * when its row pointers lead into a caller's buffer. The notOwned flag separates those two states,
 * and assignment, CopyFromBuffer and CopyRect behave differently for each. An image whose
 * allocation or Attach fails ends up empty, which ExpectEmpty checks field by field. Many tests
 * fill pixels with values computed from row and column, so that a wrong offset shows as a wrong
 * number.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <numeric>
#include <vector>

#include "core/CImg.h"

using Img8 = CImg<unsigned char, float>;
using Img16 = CImg<unsigned short, float>;

namespace {

// Being empty is a state of all five fields together. The value range is left out because an empty
// image still carries the range of its pixel type.
template <class I>
void ExpectEmpty(const I& img) {
    EXPECT_EQ(img.rows, nullptr);
    EXPECT_EQ(img.width, 0);
    EXPECT_EQ(img.height, 0);
    EXPECT_EQ(img.stride, 0);
    EXPECT_EQ(img.notOwned, 0);
}

// A buffer of w x h 8-bit pixels whose value tells its position: 10 * row + column.
std::vector<unsigned char> Numbered(int w, int h, int pitch) {
    // Padding bytes hold 0xEE (238), above the pixel values used here (at most 49), so a read that
    // strays into padding stands out.
    std::vector<unsigned char> b(static_cast<size_t>(pitch) * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b[static_cast<size_t>(y) * pitch + x] = static_cast<unsigned char>(10 * y + x);
    return b;
}

}  // namespace

TEST(CImg, ConstructorWithZeroOrNegativeSizeIsEmpty) {
    // The first element spells out its type, which lets the bare braces after it become pairs of
    // int as well.
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {0, 0}, {-3, 4}, {4, -3}}) {
        Img16 img(w, h, 4);
        ExpectEmpty(img);
        EXPECT_EQ(img.max, 65535);
    }
}

TEST(CImg, RowRoundingPadsOnlyForAlignments2To8) {
    struct Case {
        int width, alignment, stride;
    };
    // Three 16-bit pixels take 6 bytes. Alignment 4 rounds that up to 8, while 16, 1, 0 and -4
    // leave it at 6. Alignment 6 adds nothing because 6 is already a multiple.
    for (auto c : std::vector<Case>{{3, 4, 8},
                                    {3, 6, 6},
                                    {3, 16, 6},
                                    {3, 1, 6},
                                    {3, 0, 6},
                                    {3, -4, 6},
                                    {3, 8, 8},
                                    {5, 2, 10},
                                    {4, 8, 8}}) {
        Img16 img(c.width, 2, c.alignment);
        EXPECT_EQ(img.stride, c.stride) << c.width << " pixels, alignment " << c.alignment;
    }
    EXPECT_EQ(Img8(5, 1, 4).stride, 8);
    EXPECT_EQ(Img8(5, 1, 16).stride, 5);
    // Seven pixels of three bytes make 21, rounded up to 24.
    EXPECT_EQ(CRgbImg(7, 1, 4).stride, 24);
}

TEST(CImg, OwnedImageIsOneZeroFilledBlockStartingAtRowZero) {
    Img16 img(3, 4, 4);
    ASSERT_NE(img.rows, nullptr);
    EXPECT_EQ(img.notOwned, 0);
    for (int y = 0; y < 4; ++y) {
        // The stride counts bytes, so the rows are compared as char pointers. Here 3 pixels are 6
        // bytes, padded to 8 per row.
        EXPECT_EQ(reinterpret_cast<char*>(img.rows[y]),
                  reinterpret_cast<char*>(img.rows[0]) + y * 8);
        for (int x = 0; x < 3; ++x) EXPECT_EQ(img.rows[y][x], 0);
    }
}

TEST(CImg, SizesThatOverflowOrCannotBeHadLeaveTheImageEmpty) {
    // The stride of 2^30 float pixels does not fit a 32-bit field.
    ExpectEmpty(CImg<float, float>{1 << 30, 2, 4});
    // Fits the fields but not the machine: 2^31 - 1 rows of 2^30 bytes.
    ExpectEmpty(Img8(1 << 30, INT_MAX, 4));
    ExpectEmpty(CImg<uint32_t, float>{INT_MAX, INT_MAX, 1});

    Img16 attached;
    std::vector<unsigned short> buffer(16);
    // The pointer is valid, so the size alone causes the refusal: INT_MAX two-byte pixels need a
    // row of 4294967294 bytes.
    EXPECT_EQ(attached.Attach(buffer.data(), SIZE{INT_MAX, 2}, 4, nullptr, 0), 0);
    ExpectEmpty(attached);

    Img8 copied(2, 2, 1);
    unsigned char pixel = 7;
    // The source is a single byte, so the copy has to give up before reading any pixels. The
    // former 2 x 2 image is dropped too, not kept.
    copied.CopyFromBuffer(&pixel, SIZE{INT_MAX, INT_MAX}, 4);
    ExpectEmpty(copied);
}

TEST(CImg, ValueRangesByPixelType) {
    const CImg<float, float> floats;
    // The float limits are the rounded literal 3.4e38, slightly inside FLT_MAX, and the minimum is
    // its negative, not the smallest positive float.
    EXPECT_EQ(floats.max, 3.4e38f);
    EXPECT_NE(floats.max, FLT_MAX);
    EXPECT_EQ(floats.min, -3.4e38f);
    // The outer parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((CImg<short, int>().max), 32767);
    EXPECT_EQ((CImg<short, int>().min), -32768);
    EXPECT_EQ((CImg<unsigned char, unsigned short>().max), 255);
    EXPECT_EQ((CImg<unsigned short, uint32_t>().max), 65535);
    const CImg<uint32_t, float> longs;
    EXPECT_EQ(longs.max, 4294967295u);
    EXPECT_EQ(longs.min, 0u);

    Img16 img(4, 4, 1);
    // Free puts a range narrowed by hand back to that of the pixel type, and a second call on the
    // emptied image changes nothing.
    img.max = 100;
    img.min = 5;
    img.Free();
    img.Free();
    EXPECT_EQ(img.max, 65535);
    EXPECT_EQ(img.min, 0);
}

TEST(CImg, ColourImagesKeepTheirRange) {
    CRgbImg img;
    EXPECT_EQ(img.max, CRgb{});
    img.max = CRgb{1, 2, 3};
    // For colour pixels SetValueRange leaves max as the caller set it, unlike the numeric types,
    // which have a range of their own.
    img.SetValueRange();
    EXPECT_EQ(img.max, (CRgb{1, 2, 3}));
}

TEST(CImg, AttachSubRectangleIsClippedToTheBuffer) {
    auto buffer = Numbered(10, 5, 12);  // 10 pixels padded to 12 bytes by alignment 4
    Img8 img;
    // Right and bottom are exclusive and get clipped to 10 and 5, giving 10 - 2 = 8 columns and 5
    // - 1 = 4 rows.
    const RECT r{2, 1, 100, 100};
    ASSERT_EQ(img.Attach(buffer.data(), SIZE{10, 5}, 4, &r, 0), 1);
    EXPECT_EQ(img.width, 8);
    EXPECT_EQ(img.height, 4);
    // The stride is worked out from the clipped width, 8, while consecutive rows still lie 12
    // bytes apart in the buffer. Code walking an attached sub-rectangle must therefore go through
    // rows, not step by stride.
    EXPECT_EQ(img.stride, 8);
    EXPECT_EQ(img.notOwned, 1);
    EXPECT_EQ(img.rows[0], buffer.data() + 12 + 2);
    EXPECT_EQ(img.rows[3][7], 10 * 4 + 9);
    EXPECT_EQ(img.max, 255);
}

TEST(CImg, AttachRefusesBadRectanglesAndArguments) {
    auto buffer = Numbered(10, 5, 10);
    struct Case {
        RECT r;
        const char* why;
    };
    // Only right and bottom are clipped. A negative left or top is refused, as is a rectangle that
    // holds no pixel of the buffer.
    for (auto c : std::vector<Case>{{{3, 0, 3, 5}, "left equals right"},
                                    {{10, 0, 12, 5}, "left at the width"},
                                    {{0, 2, 5, 2}, "top equals bottom"},
                                    {{0, 5, 5, 8}, "top at the height"},
                                    {{-1, 0, 5, 5}, "left before the buffer"},
                                    {{0, -2, 5, 5}, "top before the buffer"}}) {
        // The image starts out owning pixels, so the check also shows that a refused Attach
        // releases what was there.
        Img8 img(3, 3, 1);
        EXPECT_EQ(img.Attach(buffer.data(), SIZE{10, 5}, 1, &c.r, 0), 0) << c.why;
        ExpectEmpty(img);
    }
    Img8 img;
    EXPECT_EQ(img.Attach(nullptr, SIZE{10, 5}, 1, nullptr, 0), 0);
    EXPECT_EQ(img.Attach(buffer.data(), SIZE{0, 5}, 1, nullptr, 0), 0);
    EXPECT_EQ(img.Attach(buffer.data(), SIZE{10, 0}, 1, nullptr, 0), 0);
    EXPECT_EQ(img.Attach(buffer.data(), SIZE{-10, 5}, 1, nullptr, 0), 0);
    ExpectEmpty(img);
}

TEST(CImg, BottomUpAttachMakesTheLastBufferRowRowZero) {
    auto buffer = Numbered(4, 3, 4);
    Img8 img;
    // The last argument, 1, reverses the rows: row 0 starts at byte 2 * 4 = 8 and row 2 at the
    // buffer's start.
    ASSERT_EQ(img.Attach(buffer.data(), SIZE{4, 3}, 1, nullptr, 1), 1);
    EXPECT_EQ(img.rows[0], buffer.data() + 2 * 4);
    EXPECT_EQ(img.rows[2], buffer.data());
}

TEST(CImg, FreeingAnAttachedImageLeavesTheBufferUntouched) {
    auto buffer = Numbered(4, 3, 4);
    const auto before = buffer;
    {
        Img8 img;
        ASSERT_EQ(img.Attach(buffer.data(), SIZE{4, 3}, 1, nullptr, 0), 1);
        img.Free();
        ExpectEmpty(img);
        // Attached again so that the destructor, and not just Free, meets an image whose pixels
        // belong to the vector.
        ASSERT_EQ(img.Attach(buffer.data(), SIZE{4, 3}, 1, nullptr, 0), 1);
    }
    EXPECT_EQ(buffer, before);
}

TEST(CImg, AttachRowPointersLaysSixteenBitRowsTopDown) {
    std::vector<unsigned short> memory(6 * 4);
    std::iota(memory.begin(), memory.end(), 0);
    Img16 img(2, 2, 1);
    ASSERT_EQ(AttachRowPointers(img, memory.data(), SIZE{5, 4}, 4, nullptr, 0), 1);
    EXPECT_EQ(img.width, 5);
    EXPECT_EQ(img.stride, 12);
    EXPECT_EQ(img.rows[1][0], 6);  // pitch 12 bytes = 6 samples
    // The rectangle is clipped to columns 1 to 4 and covers memory rows 1 and 2. With the last
    // argument 1 they come in reverse: row 0 begins at sample 2 * 6 + 1 = 13, row 1 at 6 + 1 = 7.
    const RECT r{1, 1, 9, 3};
    ASSERT_EQ(AttachRowPointers(img, memory.data(), SIZE{5, 4}, 4, &r, 1), 1);
    EXPECT_EQ(img.width, 4);
    EXPECT_EQ(img.height, 2);
    EXPECT_EQ(img.rows[1][0], 7);
    EXPECT_EQ(img.rows[0][0], 13);
    EXPECT_EQ(AttachRowPointers(img, nullptr, SIZE{5, 4}, 4, nullptr, 0), 0);
    ExpectEmpty(img);
}

TEST(CImg, AssigningAnEmptyImageKeepsTheTarget) {
    Img8 target(3, 3, 1);
    target.rows[1][1] = 9;
    // Assigning an empty image is a no-op, not a way to clear the target; Free does that.
    target = Img8();
    ASSERT_NE(target.rows, nullptr);
    EXPECT_EQ(target.rows[1][1], 9);
}

TEST(CImg, AssigningToAnAttachedImageWritesTheOverlapIntoTheCallersBuffer) {
    std::vector<unsigned char> buffer(5 * 20, 0);
    Img8 target;
    ASSERT_EQ(target.Attach(buffer.data(), SIZE{5, 20}, 1, nullptr, 0), 1);
    Img8 source(10, 10, 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) source.rows[y][x] = static_cast<unsigned char>(1 + 10 * y + x);
    // The target keeps its 5 x 20 shape and its attachment, so only the shared 5 x 10 corner is
    // written. Source pixels start at 1, which tells them from the zeros in the buffer.
    target = source;
    EXPECT_EQ(target.width, 5);
    EXPECT_EQ(target.height, 20);
    EXPECT_EQ(target.notOwned, 1);
    EXPECT_EQ(buffer[9 * 5 + 4], 1 + 94);
    EXPECT_EQ(buffer[10 * 5], 0);
}

TEST(CImg, AssigningBetweenOwnedImagesOfDifferentStrideReallocates) {
    Img8 source(5, 2, 4);
    source.rows[1][4] = 42;
    source.max = 200;
    Img8 target(5, 2, 1);
    // Width and height match, but the strides are 8 and 5. The target takes over the source's
    // stride and value range, in memory of its own.
    target = source;
    EXPECT_EQ(target.stride, 8);
    EXPECT_EQ(target.notOwned, 0);
    EXPECT_NE(target.rows[0], source.rows[0]);
    EXPECT_EQ(target.rows[1][4], 42);
    EXPECT_EQ(target.max, 200);

    // An attached source gives an owned copy.
    auto buffer = Numbered(4, 2, 4);
    Img8 view;
    ASSERT_EQ(view.Attach(buffer.data(), SIZE{4, 2}, 1, nullptr, 0), 1);
    Img8 copy(view);
    EXPECT_EQ(copy.notOwned, 0);
    EXPECT_NE(copy.rows[0], buffer.data());
    EXPECT_EQ(copy.rows[1][3], 13);
}

TEST(CImg, CopyFromBufferReadsPaddedPitchOnlyWhenAttached) {
    // 3 pixels with alignment 4: pitch 4.
    const std::vector<unsigned char> source = {1, 2, 3, 4, 5, 6, 7, 8};
    Img8 owned;
    // An owned image reads the source as tightly packed, so row 1 begins at index 3 (value 4),
    // although its own rows are padded to 4 bytes.
    owned.CopyFromBuffer(source.data(), SIZE{3, 2}, 4);
    ASSERT_NE(owned.rows, nullptr);
    EXPECT_EQ(owned.stride, 4);
    EXPECT_EQ(owned.rows[1][0], 4);  // unpadded source rows

    std::vector<unsigned char> target(8, 0);
    Img8 attached;
    ASSERT_EQ(attached.Attach(target.data(), SIZE{3, 2}, 4, nullptr, 0), 1);
    attached.CopyFromBuffer(source.data(), SIZE{3, 2}, 4);
    EXPECT_EQ(attached.notOwned, 1);
    // Here source row 1 begins at index 4 (value 5). The padding bytes 4 and 8 are not copied, so
    // the target's stay 0.
    EXPECT_EQ(target, (std::vector<unsigned char>{1, 2, 3, 0, 5, 6, 7, 0}));

    owned.CopyFromBuffer(nullptr, SIZE{3, 2}, 4);
    EXPECT_EQ(owned.rows[1][0], 4);
}

TEST(CImg, CopyRectClipsTheSourceAndMakesATightImage) {
    Img8 source(10, 10, 4);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) source.rows[y][x] = static_cast<unsigned char>(10 * y + x);
    Img8 target;
    const POINT at{8, 8};
    const SIZE size{5, 5};
    // From (8, 8) only 2 of the 5 requested columns and rows remain. The result drops the source's
    // padding: stride 2, not 12.
    ASSERT_EQ(target.CopyRect(nullptr, &source, &at, &size), 1);
    EXPECT_EQ(target.width, 2);
    EXPECT_EQ(target.height, 2);
    EXPECT_EQ(target.stride, 2);
    EXPECT_EQ(target.rows[1][1], 99);

    const POINT outside{10, 0};
    EXPECT_EQ(target.CopyRect(nullptr, &source, &outside, nullptr), 0);
    Img8 empty;
    EXPECT_EQ(target.CopyRect(nullptr, &empty, nullptr, nullptr), 0);
    // The cast names the source's pixel type, which a bare nullptr would not.
    EXPECT_EQ(target.CopyRect(nullptr, static_cast<Img8*>(nullptr), nullptr, nullptr), 0);
}

TEST(CImg, CopyRectFromSixteenToEightBitsClampsToTheTargetRange) {
    Img16 source(2, 1, 1);
    source.rows[0][0] = 300;
    source.rows[0][1] = 17;
    Img8 target;
    ASSERT_EQ(target.CopyRect(nullptr, &source, nullptr, nullptr), 1);
    // 300 is clamped to 255; a plain cast to a byte would give 44.
    EXPECT_EQ(target.rows[0][0], 255);
    EXPECT_EQ(target.rows[0][1], 17);
    EXPECT_EQ(target.max, 255);
}

TEST(CImg, CopyRectIntoAnAttachedTargetIsClippedToIt) {
    std::vector<unsigned char> buffer(4 * 3, 0);
    Img8 target;
    ASSERT_EQ(target.Attach(buffer.data(), SIZE{4, 3}, 1, nullptr, 0), 1);
    Img8 source(3, 3, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) source.rows[y][x] = static_cast<unsigned char>(1 + 3 * y + x);
    const POINT at{2, 1};
    // Placed at column 2, row 1, the 3 x 3 source has room for 2 x 2 pixels: 1, 2 and 4, 5.
    ASSERT_EQ(target.CopyRect(&at, &source, nullptr, nullptr), 1);
    EXPECT_EQ(buffer, (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 4, 5}));
    const POINT beyond{4, 0};
    EXPECT_EQ(target.CopyRect(&beyond, &source, nullptr, nullptr), 0);
}

TEST(CImg, CopyRectWithinOneImageReadsASnapshot) {
    Img8 img(4, 1, 1);
    for (int x = 0; x < 4; ++x) img.rows[0][x] = static_cast<unsigned char>(x + 1);
    const POINT to{1, 0};
    const SIZE size{3, 1};
    // Source and target overlap by two pixels. Copying in place from left to right would smear the
    // first value into 1 1 1 1 instead of 1 1 2 3.
    ASSERT_EQ(img.CopyRect(&to, &img, nullptr, &size), 1);
    EXPECT_EQ(img.rows[0][1], 1);
    EXPECT_EQ(img.rows[0][2], 2);
    EXPECT_EQ(img.rows[0][3], 3);
}
