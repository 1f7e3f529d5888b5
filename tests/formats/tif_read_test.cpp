#include <gtest/gtest.h>

#include "formats/failure_reasons.h"
#include "formats/tif_file.h"
#include "tests/formats/image_file_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::BuildTiff;
using tq::test::FloatBits;
using tq::test::TempDir;
using tq::test::TiffTag;
using tq::test::WriteFileBytes;

// Samples of a 16-bit picture in the machine's byte order.
std::vector<uint8_t> Samples16(const std::vector<uint16_t>& values) {
    std::vector<uint8_t> bytes(values.size() * 2);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// A 6 x 4 8-bit picture whose top file row is 0..5, the next 10..15 and so on: pixel value
// 10 x (file row) + column.
std::vector<uint8_t> Grid() {
    std::vector<uint8_t> v;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) v.push_back(static_cast<uint8_t>(10 * y + x));
    return v;
}

// The delivered (bottom-up) pixel at column c, row r of a 6 x 4 grid read back.
uint8_t At(const std::vector<uint8_t>& out, int c, int r) {
    return out[static_cast<size_t>(r * 6 + c)];
}

class TifReadTest : public testing::Test {
protected:
    std::string Write(const std::vector<TiffTag>& tags, bool bigEndian = false) {
        const std::string path = dir_.file("grid.tif");
        WriteFileBytes(path, BuildTiff(bigEndian, 6, 4, 1, Grid(), tags));
        return path;
    }
    TempDir dir_;
};

TEST_F(TifReadTest, WithoutShiftTheTopFileRowComesLast) {
    WriteFileBytes(dir_.file("s.tif"),
                   BuildTiff(false, 4, 3, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    std::vector<uint8_t> out(12);
    TifShiftRecord shift{};
    ASSERT_EQ(ReadTif(dir_.file("s.tif").c_str(), out.data(), 1, 4, 3, nullptr, nullptr, nullptr,
                      &shift, nullptr, 0, 0, nullptr, 0, nullptr),
              1);
    EXPECT_EQ(out, (std::vector<uint8_t>{9, 10, 11, 12, 5, 6, 7, 8, 1, 2, 3, 4}));
}

TEST_F(TifReadTest, RowShiftCopiesTheNearestFilledRow) {
    const std::string path = Write({{0xF001, 9, 1, uint32_t(-2)}});
    std::vector<uint8_t> out(24);
    TifShiftRecord shift{};
    ASSERT_EQ(ReadTif(path.c_str(), out.data(), 1, 6, 4, nullptr, nullptr, nullptr, &shift, nullptr,
                      0, 0, nullptr, 0, nullptr),
              1);
    EXPECT_EQ(shift.rowShift, -2);
    // Bottom-up row r shows source row r - 2: rows 2, 3 show the bottom two file rows.
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(At(out, c, 2), 30 + c);
        EXPECT_EQ(At(out, c, 3), 20 + c);
        EXPECT_EQ(At(out, c, 0), 30 + c);
        EXPECT_EQ(At(out, c, 1), 30 + c);
    }
    // Without the shift record asked for, the stored shift is not applied.
    ASSERT_EQ(ReadTif(path.c_str(), out.data(), 1, 6, 4, nullptr, nullptr, nullptr, nullptr,
                      nullptr, 0, 0, nullptr, 0, nullptr),
              1);
    EXPECT_EQ(At(out, 0, 0), 30);
    EXPECT_EQ(At(out, 0, 3), 0);
}

TEST_F(TifReadTest, ColumnShiftOfEightBitPicturesClearsVacatedColumns) {
    for (int dc : {3, -3}) {
        const std::string path = Write({{0xF002, 9, 1, uint32_t(dc)}});
        std::vector<uint8_t> out(24);
        TifShiftRecord shift{};
        ASSERT_EQ(ReadTif(path.c_str(), out.data(), 1, 6, 4, nullptr, nullptr, nullptr, &shift,
                          nullptr, 0, 0, nullptr, 0, nullptr),
                  1);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 6; ++c) {
                const int source = c + dc;
                const int expected = source < 0 || source >= 6 ? 0 : 10 * (3 - r) + source;
                ASSERT_EQ(At(out, c, r), expected) << "dc " << dc << " c " << c << " r " << r;
            }
    }
}

TEST_F(TifReadTest, ColumnShiftOfSixteenBitRowsFillsWithTheMean) {
    struct Case {
        int dc;
        std::vector<uint16_t> expected;
    };
    for (const Case& c : {Case{2, {30, 40, 50, 40, 40, 40}}, Case{-2, {30, 30, 30, 20, 30, 40}}}) {
        WriteFileBytes(dir_.file("r.tif"),
                       BuildTiff(false, 6, 1, 2, Samples16({10, 20, 30, 40, 50, 60}),
                                 {{0xF002, 9, 1, uint32_t(c.dc)}}));
        std::vector<uint16_t> out(6);
        TifShiftRecord shift{};
        ASSERT_EQ(ReadTif(dir_.file("r.tif").c_str(), out.data(), 2, 6, 1, nullptr, nullptr,
                          nullptr, &shift, nullptr, 0, 0, nullptr, 0, nullptr),
                  1);
        EXPECT_EQ(out, c.expected) << c.dc;

        // The same through a rectangle of the whole row.
        const POINT origin{0, 0};
        const SIZE size{6, 1};
        std::fill(out.begin(), out.end(), 0);
        ASSERT_EQ(ReadTif(dir_.file("r.tif").c_str(), out.data(), 2, 6, 1, nullptr, &origin, &size,
                          &shift, nullptr, 0, 0, nullptr, 0, nullptr),
                  1);
        EXPECT_EQ(out, c.expected) << c.dc;
    }
}

TEST_F(TifReadTest, FractionsExtraPairAndCallerShiftAddUp) {
    // Row shift 3 with fraction 0.6 works as 4 (fraction -0.4).
    const std::string path = Write({{0xF001, 9, 1, 3}, {0xF010, 11, 1, FloatBits(0.6f)}});
    std::vector<uint8_t> out(24);
    TifShiftRecord shift{};
    ASSERT_EQ(ReadTif(path.c_str(), out.data(), 1, 6, 4, nullptr, nullptr, nullptr, &shift, nullptr,
                      0, 0, nullptr, 0, nullptr),
              1);
    EXPECT_EQ(shift.rowShift, 4);
    EXPECT_NEAR(shift.rowFraction, -0.4f, 1e-6);
    EXPECT_EQ(shift.value13, 100);

    // With a stored column fraction of 0.499 an extra column shift of 0.002 tips the total over
    // one half; shifts of 0.001 or less are ignored.
    struct Case {
        float extraColumn;
        int expectedShift;
        float expectedFraction;
    };
    for (const Case c : {Case{0.0005f, 0, 0.499f}, Case{-0.0008f, 0, 0.499f},
                         Case{0.002f, 1, -0.499f}, Case{1.7f, 2, 0.199f}}) {
        const std::string p = Write({{0xF011, 11, 1, FloatBits(0.499f)},
                                     {0xF014, 11, 1, FloatBits(0.0f)},
                                     {0xF015, 11, 1, FloatBits(c.extraColumn)}});
        TifExtraShift extra{};
        TifShiftRecord s{};
        ASSERT_EQ(ReadTif(p.c_str(), out.data(), 1, 6, 4, nullptr, nullptr, nullptr, &s, nullptr, 0,
                          0, nullptr, 1, &extra),
                  1);
        EXPECT_EQ(extra.columnShift, c.extraColumn);
        EXPECT_EQ(s.columnShift, c.expectedShift) << c.extraColumn;
        EXPECT_NEAR(s.columnFraction, c.expectedFraction, 1e-5) << c.extraColumn;
        EXPECT_EQ(At(out, 0, 0), 30 + c.expectedShift);
    }

    // A voided extra pair counts for nothing and reads as cleared.
    const std::string voided = Write({{0xF015, 11, 1, FloatBits(2.0f)}, {0xF016, 11, 1, 0}});
    TifExtraShift extra{};
    ASSERT_EQ(ReadTif(voided.c_str(), out.data(), 1, 6, 4, nullptr, nullptr, nullptr, nullptr,
                      nullptr, 0, 0, nullptr, 1, &extra),
              1);
    EXPECT_EQ(extra.columnShift, 0);
    EXPECT_EQ(At(out, 0, 0), 30);

    // The caller's shift is rounded and added; it does not reach the record.
    const std::string plain = Write({});
    const float callerShift[2] = {1.5f, -0.4f};
    TifShiftRecord s{};
    ASSERT_EQ(ReadTif(plain.c_str(), out.data(), 1, 6, 4, nullptr, nullptr, nullptr, &s, nullptr, 0,
                      0, callerShift, 0, nullptr),
              1);
    EXPECT_EQ(s.columnShift, 0);
    EXPECT_EQ(At(out, 0, 0), 32);  // column shift 2
}

TEST_F(TifReadTest, RectanglesClipMoveAndFill) {
    // A window moved wholly out of the picture is cleared and succeeds.
    const std::string away = Write({{0xF002, 9, 1, uint32_t(-15)}});
    std::vector<uint8_t> out(100, 0xEE);
    const POINT origin{0, 0};
    const SIZE size{6, 4};
    TifShiftRecord shift{};
    ASSERT_EQ(ReadTif(away.c_str(), out.data(), 1, 6, 4, nullptr, &origin, &size, &shift, nullptr,
                      0, 0, nullptr, 0, nullptr),
              1);
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 24, [](uint8_t v) { return v == 0; }));

    // A 3 x 3 window at (2, 1) moved by 2 columns and 1 row: output (c, r) shows picture
    // (4 + c, 2 + r); the column past the edge copies the nearest filled pixel, the row past the
    // top the row below it.
    const std::string moved = Write({{0xF001, 9, 1, 1}, {0xF002, 9, 1, 2}});
    const POINT at{2, 1};
    const SIZE window{3, 3};
    out.assign(9, 0xEE);
    ASSERT_EQ(ReadTif(moved.c_str(), out.data(), 1, 6, 4, nullptr, &at, &window, &shift, nullptr, 0,
                      0, nullptr, 0, nullptr),
              1);
    // Picture row p (from the bottom) holds 10 x (3 - p) + column.
    EXPECT_EQ(out, (std::vector<uint8_t>{14, 15, 15, 4, 5, 5, 4, 5, 5}));

    // Outside the picture.
    const POINT bad{4, 0};
    int error = 0;
    EXPECT_EQ(ReadTif(moved.c_str(), out.data(), 1, 6, 4, nullptr, &bad, &window, nullptr, &error,
                      0, 0, nullptr, 0, nullptr),
              0);
    EXPECT_EQ(error, kErrorCorruptFile);
}

// Every window of an unshifted picture, 8-bit and 16-bit: output (c, r) shows picture
// (x0 + c, y0 + r), whose bottom-up row p is file row 3 - p.
TEST_F(TifReadTest, EveryWindowOfAnUnshiftedPictureReadsItsOwnPixels) {
    std::vector<uint16_t> wide;
    for (const uint8_t v : Grid()) wide.push_back(static_cast<uint16_t>(1000 * v + 7));
    WriteFileBytes(dir_.file("g8.tif"), BuildTiff(false, 6, 4, 1, Grid()));
    WriteFileBytes(dir_.file("g16.tif"), BuildTiff(false, 6, 4, 2, Samples16(wide)));
    for (int x0 = 0; x0 < 6; ++x0)
        for (int y0 = 0; y0 < 4; ++y0)
            for (int w = 1; x0 + w <= 6; ++w)
                for (int h = 1; y0 + h <= 4; ++h) {
                    SCOPED_TRACE(testing::Message() << x0 << "," << y0 << " " << w << "x" << h);
                    const POINT origin{x0, y0};
                    const SIZE size{w, h};
                    std::vector<uint8_t> out8(size_t(w * h), 0xEE);
                    std::vector<uint16_t> out16(size_t(w * h), 0xEEEE);
                    ASSERT_EQ(ReadTif(dir_.file("g8.tif").c_str(), out8.data(), 1, 6, 4, nullptr,
                                      &origin, &size, nullptr, nullptr, 0, 0, nullptr, 0, nullptr),
                              1);
                    ASSERT_EQ(ReadTif(dir_.file("g16.tif").c_str(), out16.data(), 2, 6, 4, nullptr,
                                      &origin, &size, nullptr, nullptr, 0, 0, nullptr, 0, nullptr),
                              1);
                    for (int r = 0; r < h; ++r)
                        for (int c = 0; c < w; ++c) {
                            const int value = 10 * (3 - (y0 + r)) + x0 + c;
                            EXPECT_EQ(out8[size_t(r * w + c)], value);
                            EXPECT_EQ(out16[size_t(r * w + c)], 1000 * value + 7);
                        }
                }
}

TEST_F(TifReadTest, BigEndianSamplesAndFlips) {
    std::vector<uint16_t> values(6 * 4);
    for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint16_t>(1000 * i + 7);
    WriteFileBytes(dir_.file("be.tif"), BuildTiff(true, 6, 4, 2, Samples16(values)));
    std::vector<uint16_t> out(values.size());
    ASSERT_EQ(ReadTif(dir_.file("be.tif").c_str(), out.data(), 2, 6, 4, nullptr, nullptr, nullptr,
                      nullptr, nullptr, kTifReverseRows, 0, nullptr, 0, nullptr),
              1);
    EXPECT_EQ(out, values);  // reversed rows: top row first, as stored
    const POINT origin{1, 1};
    const SIZE size{2, 2};
    std::vector<uint16_t> part(4);
    ASSERT_EQ(ReadTif(dir_.file("be.tif").c_str(), part.data(), 2, 6, 4, nullptr, &origin, &size,
                      nullptr, nullptr, kTifMirror, 0, nullptr, 0, nullptr),
              1);
    // Bottom-up rows 1 and 2 are file rows 2 and 1; columns 1 and 2, mirrored.
    EXPECT_EQ(part, (std::vector<uint16_t>{values[14], values[13], values[8], values[7]}));

    // 32-bit samples of a big-endian file come in the machine's order too.
    const std::vector<uint32_t> wide = {0x01020304u, 0xA0B0C0D0u, 7u, 0xFFFF0000u};
    std::vector<uint8_t> bytes(16);
    std::memcpy(bytes.data(), wide.data(), 16);
    WriteFileBytes(dir_.file("be32.tif"), BuildTiff(true, 2, 2, 4, bytes));
    std::vector<uint32_t> read(4);
    ASSERT_EQ(ReadTif(dir_.file("be32.tif").c_str(), read.data(), 4, 2, 2, nullptr, nullptr,
                      nullptr, nullptr, nullptr, kTifReverseRows, 0, nullptr, 0, nullptr),
              1);
    EXPECT_EQ(read, wide);
}

}  // namespace
