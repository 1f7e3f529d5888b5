/*
 * Checks the TIFF writer and readers from both sides. Files from WriteTif are parsed into a
 * Written, which exposes the directory and raw bytes so that the exact layout can be compared, and
 * are also read back through ReadTifHeader and ReadTif. Files from BuildTiff or with altered bytes
 * supply what the writer does not produce: big-endian data, unusual tags and damaged structures.
 * The tested calls return 1 for success and put the reason for a failure into an optional error
 * pointer.
 */
#include "formats/tif_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "formats/failure_reasons.h"
#include "formats/tif_directory.h"
#include "tests/formats/image_file_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::BuildTiff;
using tq::test::FieldAt;
using tq::test::FileBytes;
using tq::test::FloatBits;
using tq::test::Pattern;
using tq::test::TempDir;
using tq::test::TiffTag;
using tq::test::WriteFileBytes;

// Keeps the parsed directory together with the file's bytes, because a directory entry has room
// for 4 bytes. Larger data is stored elsewhere in the file and the entry holds its offset, which a
// test follows with FieldAt.
struct Written {
    TifDirectory directory;
    std::vector<uint8_t> bytes;

    // Empty when the tag is absent, which some tests check for. If a tag occurs twice the first
    // entry counts.
    std::optional<TifEntry> Entry(uint16_t tag) const {
        for (const TifEntry& e : directory.entries)
            if (e.tag == tag) return e;
        return std::nullopt;
    }
    // The tag must be present, since the empty result of Entry is not checked here. For data that
    // does not fit the entry, such as a table of two strips, this is the offset of the data and
    // not the data.
    uint32_t Value(uint16_t tag) const { return directory.Number(*Entry(tag)); }
};

// Opening and parsing return 0 for success, unlike WriteTif with its 1. EXPECT is used because a
// function with a return value cannot hold an ASSERT, so the caller still gets a Written after a
// failure, possibly with no entries.
Written Parse(const std::string& path) {
    Written w;
    InputFile file;
    EXPECT_EQ(file.Open(path.c_str()), 0);
    EXPECT_EQ(ReadTifDirectory(file, w.directory), 0);
    w.bytes = FileBytes(path);
    return w;
}

// The other members are zeroed. Equal limits stand for no range at all, and the writer then leaves
// the range tags out.
PrivateImageBlock Range(int32_t low, int32_t high) {
    PrivateImageBlock block{};
    block.low = low;
    block.high = high;
    return block;
}

// A strip takes as many whole rows as fit 8192 bytes. At 100 bytes a row that is 81 rows or 8100
// bytes, which leaves 19 rows or 1900 bytes for a second strip.
TEST(TifFile, StripsFollowTheEightKilobyteRule) {
    TempDir dir;
    const auto pixels = Pattern(100 * 100);
    ASSERT_EQ(WriteTif(dir.file("a.tif").c_str(), pixels.data(), 1, 100, 100, 10, 10, 0, nullptr,
                       nullptr, nullptr, nullptr, nullptr, 0, 0, -1, nullptr),
              1);
    Written a = Parse(dir.file("a.tif"));
    EXPECT_EQ(a.Value(278), 81u);
    EXPECT_EQ(a.Entry(273)->count, 2u);
    const uint32_t counts = a.Value(279), offsets = a.Value(273);
    // With two strips the offsets and the byte counts are tables of 32-bit numbers outside the
    // directory. The pixels begin at 16, after the 8-byte header and the 8-byte name.
    EXPECT_EQ(FieldAt<uint32_t>(a.bytes, offsets), 16u);
    EXPECT_EQ(FieldAt<uint32_t>(a.bytes, offsets + 4), 16u + 8100u);
    EXPECT_EQ(FieldAt<uint32_t>(a.bytes, counts), 8100u);
    EXPECT_EQ(FieldAt<uint32_t>(a.bytes, counts + 4), 1900u);
    // Bytes 4 to 7 of the header point to the directory, which follows the pixels. The other 48
    // bytes before it are the header, the name, 8 bytes of tables for each of the 2 strips, and
    // two resolution rationals of 8 bytes.
    EXPECT_EQ(FieldAt<uint32_t>(a.bytes, 4), (2u + 4u) * 8u + 10000u);
    // The length 8 is given so that the closing zero byte is compared too; without it the string
    // would end before the zero.
    EXPECT_EQ(std::string(a.bytes.begin() + 8, a.bytes.begin() + 16), std::string("Korvane\0", 8));
    EXPECT_EQ(a.directory.entries.size(), 14u);

    // 60 * 100 = 6000 bytes fit one strip. 8192 / 60 would allow 136 rows, so the rows per strip
    // stop at the height of 100.
    ASSERT_EQ(WriteTif(dir.file("b.tif").c_str(), pixels.data(), 1, 60, 100, 10, 10, 0, nullptr,
                       nullptr, nullptr, nullptr, nullptr, 0, 0, -1, nullptr),
              1);
    Written b = Parse(dir.file("b.tif"));
    EXPECT_EQ(b.Entry(273)->count, 1u);
    // A single offset fits the entry, so this is already the position of the pixels and there is
    // no table to follow.
    EXPECT_EQ(b.Value(273), 16u);
    EXPECT_EQ(b.Value(279), 6000u);
    EXPECT_EQ(b.Value(278), 100u);
}

TEST(TifFile, ResolutionRationalsAndTheirReading) {
    TempDir dir;
    const uint8_t pixels[4] = {};
    struct Case {
        float size;
        uint32_t numerator, denominator;
    };
    // The resolution is 25400 micron per inch divided by the pixel size. 10 gives 2540 / 1, 12
    // gives 2116.667 as 2116667 / 1000, and 200 gives 127 as 1270000 / 10000: lower resolutions
    // get a larger denominator.
    for (const Case c : {Case{10, 2540, 1}, Case{12, 2116667, 1000}, Case{200, 1270000, 10000}}) {
        const std::string path = dir.file("r.tif");
        ASSERT_EQ(WriteTif(path.c_str(), pixels, 1, 2, 2, c.size, c.size, 0, nullptr, nullptr,
                           nullptr, nullptr, nullptr, 0, 0, -1, nullptr),
                  1);
        Written w = Parse(path);
        // The entry holds the offset of the rational, with the numerator first and the denominator
        // 4 bytes after it.
        EXPECT_EQ(FieldAt<uint32_t>(w.bytes, w.Value(282)), c.numerator) << c.size;
        EXPECT_EQ(FieldAt<uint32_t>(w.bytes, w.Value(282) + 4), c.denominator);
        EXPECT_EQ(FieldAt<uint32_t>(w.bytes, w.Value(283)), c.numerator);
    }
    // Different sizes for the two directions would show a swap of the axes.
    ASSERT_EQ(WriteTif(dir.file("10.tif").c_str(), pixels, 1, 2, 2, 10, 20, 0, nullptr, nullptr,
                       nullptr, nullptr, nullptr, 0, 0, -1, nullptr),
              1);
    float x = 0, y = 0;
    BITMAPINFOHEADER header{};
    ASSERT_EQ(ReadTifHeader(dir.file("10.tif").c_str(), 0, nullptr, nullptr, &x, &y, &header,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              1);
    EXPECT_FLOAT_EQ(x, 10);
    EXPECT_FLOAT_EQ(y, 20);
    // Pixels per metre are 1000000 divided by the size in micron: 100000 for 10 and 50000 for 20.
    EXPECT_EQ(header.biXPelsPerMeter, 100000);
    EXPECT_EQ(header.biYPelsPerMeter, 50000);
    // An 8-bit image reports a full table of 256 colours although it was written without one.
    EXPECT_EQ(header.biClrUsed, 256u);

    // Without resolution entries the pixel sizes read as -1.
    WriteFileBytes(dir.file("none.tif"), BuildTiff(false, 2, 2, 1, Pattern(4)));
    ASSERT_EQ(ReadTifHeader(dir.file("none.tif").c_str(), 0, nullptr, nullptr, &x, &y, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -1);
}

TEST(TifFile, PrivateTagsRoundTrip) {
    TempDir dir;
    const auto pixels = Pattern(3 * 2 * 2);
    struct Case {
        PrivateImageBlock block;
        uint8_t asFloat;
        bool rangeWritten;
    };
    // Limits of float images travel as the bit patterns of the floats in the block's integer
    // fields, with asFloat telling how to read them. The last case has equal limits and so writes
    // no range.
    const Case cases[] = {
        {Range(-1000, 4000), 0, true},
        {Range(static_cast<int32_t>(FloatBits(-0.5f)), static_cast<int32_t>(FloatBits(2.25f))), 1,
         true},
        {Range(7, 7), 0, false},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("p.tif");
        TifShiftRecord shift{-3, 5, 0, 0, 0, 0};
        TifExtraShift extra{};
        extra.rowShift = 0.25f;
        extra.columnShift = -1.5f;
        const uint16_t state = 1;
        ASSERT_EQ(WriteTif(path.c_str(), pixels.data(), 2, 3, 2, 10, 10, 0, nullptr, &c.block,
                           &shift, nullptr, &state, c.asFloat, 0, -1, &extra),
                  1);
        Written w = Parse(path);
        EXPECT_EQ(w.Entry(0xFF00).has_value(), c.rangeWritten);
        // 14 basic entries, then 2 for the whole shifts, 1 for the state, 2 for the extra shifts
        // and 2 for the range if there is one. The zero fractions of the shift record get no
        // entries.
        EXPECT_EQ(w.directory.entries.size(), 14u + 2u + 1u + 2u + (c.rangeWritten ? 2u : 0u));

        PrivateImageBlock block{};
        TifShiftRecord readShift{};
        TifExtraShift readExtra{};
        uint16_t readState = 0;
        // 9 has to be replaced even when the file has no range, in which case the answer is 0.
        uint8_t isFloat = 9;
        int width = 0, height = 0;
        BITMAPINFOHEADER header{};
        ASSERT_EQ(ReadTifHeader(path.c_str(), 0, &width, &height, nullptr, nullptr, &header, &block,
                                &readShift, nullptr, &readState, &isFloat, &readExtra),
                  1);
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(header.biBitCount, 16);
        EXPECT_EQ(readShift.rowShift, -3);
        EXPECT_EQ(readShift.columnShift, 5);
        EXPECT_EQ(readShift.value13, 100);  // absent, so raised to 100
        EXPECT_EQ(readState, 1);
        // Exact comparison works because 0.25 and -1.5 are stored as binary floats and have no
        // rounding.
        EXPECT_EQ(readExtra.rowShift, 0.25f);
        EXPECT_EQ(readExtra.columnShift, -1.5f);
        EXPECT_EQ(isFloat, c.rangeWritten ? c.asFloat : 0);
        EXPECT_EQ(block.low, c.rangeWritten ? c.block.low : 0);
        EXPECT_EQ(block.high, c.rangeWritten ? c.block.high : 0);
    }
}

TEST(TifFile, ShiftRecordIsNormalisedOnReading) {
    TempDir dir;
    // Types 9 and 11 are the signed 32-bit integer and the float of TIFF; the last number of an
    // entry is its value as raw bits.
    const std::vector<TiffTag> tags = {
        {0xF001, 9, 1, 3},
        {0xF002, 9, 1, uint32_t(-2)},
        {0xF010, 11, 1, FloatBits(0.6f)},
        {0xF011, 11, 1, FloatBits(1.5f)},
        {0xF012, 11, 1, FloatBits(7.0f)},
        {0xF013, 11, 1, FloatBits(0.5f)},
    };
    // The private values must come out the same in both byte orders.
    for (bool bigEndian : {false, true}) {
        WriteFileBytes(dir.file("s.tif"), BuildTiff(bigEndian, 2, 2, 1, Pattern(4), tags));
        TifShiftRecord shift{};
        ASSERT_EQ(ReadTifHeader(dir.file("s.tif").c_str(), 0, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, &shift, nullptr, nullptr, nullptr, nullptr),
                  1);
        // A fraction above one half is carried into the whole shift: 3 + 0.6 becomes 4 - 0.4,
        // which is the same total.
        EXPECT_EQ(shift.rowShift, 4);
        EXPECT_NEAR(shift.rowFraction, -0.4f, 1e-6);
        EXPECT_EQ(shift.columnShift, -2);
        EXPECT_EQ(shift.columnFraction, 0);  // 1.5 is no fraction
        EXPECT_EQ(shift.value12, 7.0f);
        // The 0.5 in the file lies under the lower limit of 100 and is raised to it, whereas
        // value12 above passes through unchanged.
        EXPECT_EQ(shift.value13, 100);
    }
}

TEST(TifFile, PrivateTagScannerReportsPresence) {
    TempDir dir;
    struct Case {
        std::vector<TiffTag> tags;
        int presence;
        int extraPresent;
    };
    // Presence is -1 without a shift record, 0 with the whole shifts alone, 1 with whole shifts
    // and fractions, and 2 with fractions but no whole shifts. The extra shift is reported
    // separately and does not change that number.
    const Case cases[] = {
        {{}, -1, 0},
        {{{0xF001, 9, 1, 1}, {0xF002, 9, 1, 2}}, 0, 0},
        {{{0xF001, 9, 1, 1}, {0xF002, 9, 1, 2}, {0xF010, 11, 1, 0}, {0xF011, 11, 1, 0}}, 1, 0},
        {{{0xF010, 11, 1, 0}, {0xF011, 11, 1, 0}, {0xF013, 11, 1, 0}}, 2, 0},
        {{{0xF014, 11, 1, FloatBits(1.5f)}, {0xF015, 11, 1, FloatBits(2.5f)}}, -1, 1},
        {{{0xF014, 11, 1, FloatBits(1.5f)}, {0xF015, 11, 1, FloatBits(2.5f)}, {0xF016, 11, 1, 0}},
         -1,
         0},
        // Only a FLOAT 0xF016 voids the pair.
        {{{0xF014, 11, 1, FloatBits(1.5f)}, {0xF016, 3, 1, 0}}, -1, 1},
    };
    for (const Case& c : cases) {
        WriteFileBytes(dir.file("t.tif"), BuildTiff(false, 2, 2, 1, Pattern(4), c.tags));
        // 5 is no valid answer for any of the three, so it shows whether the call stored one.
        int presence = 5, extraPresent = 5, error = 5;
        TifExtraShift extra{};
        TifShiftRecord shift{};
        const int result = ReadWriteTifPrivateTags(dir.file("t.tif").c_str(), &shift, &error, 1, 0,
                                                   &presence, &extraPresent, &extra);
        EXPECT_EQ(presence, c.presence);
        EXPECT_EQ(extraPresent, c.extraPresent);
        // Whole shifts are needed for a result of 1. Fractions alone, presence 2, give 0, and so
        // does an extra shift alone.
        EXPECT_EQ(result, c.presence == 0 || c.presence == 1 ? 1 : 0);
        EXPECT_EQ(error, 0);
        // When a float 0xF016 voids the pair, its values 1.5 and 2.5 must not reach the caller.
        if (c.extraPresent == 0) {
            EXPECT_EQ(extra.rowShift, 0);
            EXPECT_EQ(extra.columnShift, 0);
        }
    }
    // Without either record the error says so, and asking for extra-present makes the result 1.
    int error = 0, extraPresent = 0;
    // This uses the file left by the last case, which has an extra shift but no shift record. The
    // loop got error 0 for the same file because it asked for the presence; with a null pointer
    // there, the error code carries that information.
    EXPECT_EQ(ReadWriteTifPrivateTags(dir.file("t.tif").c_str(), nullptr, &error, 1, 0, nullptr,
                                      &extraPresent, nullptr),
              1);
    EXPECT_EQ(error, kErrorCorruptFile);
}

// A short entry ends at 65535, and 70000 would wrap to 4464. The type is chosen for each entry, so
// the height of 2 stays short. A row is also longer than the 8192 bytes of a strip: 8192 / 70000
// is 0, yet a strip must hold at least one row for the pixels to come back.
TEST(TifFile, SizesBeyondShortEntriesAreWrittenAsLong) {
    TempDir dir;
    const auto pixels = Pattern(70000 * 2);
    ASSERT_EQ(WriteTif(dir.file("wide.tif").c_str(), pixels.data(), 1, 70000, 2, 10, 10, 0, nullptr,
                       nullptr, nullptr, nullptr, nullptr, 0, 0, -1, nullptr),
              1);
    Written w = Parse(dir.file("wide.tif"));
    EXPECT_EQ(w.Entry(256)->type, kTifLong);
    EXPECT_EQ(w.Entry(257)->type, kTifShort);
    int width = 0, height = 0;
    ASSERT_EQ(ReadTifHeader(dir.file("wide.tif").c_str(), 0, &width, &height, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(width, 70000);
    EXPECT_EQ(height, 2);
    std::vector<uint8_t> back(pixels.size());
    ASSERT_EQ(ReadTif(dir.file("wide.tif").c_str(), back.data(), 1, width, height, nullptr, nullptr,
                      nullptr, nullptr, nullptr, 0, 0, nullptr, 0, nullptr),
              1);
    EXPECT_EQ(back, pixels);
}

TEST(TifFile, BadHeadersAndBrokenFilesFail) {
    TempDir dir;
    const auto pixels = Pattern(16 * 16);
    ASSERT_EQ(WriteTif(dir.file("g.tif").c_str(), pixels.data(), 1, 16, 16, 10, 10, 0, nullptr,
                       nullptr, nullptr, nullptr, nullptr, 0, 0, -1, nullptr),
              1);
    const auto good = FileBytes(dir.file("g.tif"));
    // The mark promises big-endian numbers while the 42 after it is stored as 2A 00, which then
    // reads as 10752.
    auto mmLittle = good;
    mmLittle[0] = mmLittle[1] = 'M';
    auto other = good;
    other[0] = other[1] = 'X';
    // The directory is well formed but asks for 10000000000 bytes of pixels where the file has 64.
    // That product does not fit 32 bits either.
    auto huge = BuildTiff(false, 100000, 100000, 1, Pattern(64));
    // The directory stands at the end of the file, so this takes away the 4-byte link to the next
    // directory and more than one 12-byte entry.
    auto cutDirectory = good;
    cutDirectory.resize(cutDirectory.size() - 20);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"cut header", {good.begin(), good.begin() + 6}},
        {"MM with 42 little-endian", mmLittle},
        {"other mark", other},
        {"cut directory", cutDirectory},
        {"100000 x 100000", huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(dir.file("x.tif"), c.bytes);
        int error = 0;
        int width = 0;
        EXPECT_EQ(ReadTifHeader(dir.file("x.tif").c_str(), 0, &width, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, &error, nullptr, nullptr, nullptr),
                  0);
        // An empty file can be opened, so it counts as corrupt and not as a failure to open.
        EXPECT_EQ(error, kErrorCorruptFile);
    }
    // The pixel reader refuses rows the file cannot hold before writing anything.
    WriteFileBytes(dir.file("huge.tif"), huge);
    // Far smaller than the size passed below, so even the first row would overrun it if pixels
    // were written before the check.
    uint8_t small[16];
    int error = 0;
    EXPECT_EQ(ReadTif(dir.file("huge.tif").c_str(), small, 1, 100000, 100000, nullptr, nullptr,
                      nullptr, nullptr, &error, 0, 0, nullptr, 0, nullptr),
              0);
    EXPECT_EQ(error, kErrorCorruptFile);
    // Strip and colour-map tables whose declared length runs past the file are refused before a
    // buffer of that length is taken.
    for (const uint32_t tag : {273u, 320u}) {
        auto bytes = BuildTiff(false, 16, 16, 1, Pattern(256), {{320, 3, 3 * 256, 8}});
        // Entries start after a 2-byte count and take 12 bytes each: tag at 0, type at 2, number
        // of values at 4, value or offset at 8. The loop stops before the closing 4-byte link.
        const uint32_t directory = FieldAt<uint32_t>(bytes, 4);
        for (size_t e = directory + 2; e < bytes.size() - 4; e += 12) {
            // The image is declared as a palette image so that the reader has a reason to load the
            // colour map.
            if (FieldAt<uint16_t>(bytes, e) == 262)
                tq::test::SetFieldAt<uint16_t>(bytes, e + 8, 3);  // palette colour
            // 0x40000000 values of 2 bytes are 2 GiB. At 4 bytes each the length is 2^32, which
            // becomes 0 in 32-bit arithmetic and could slip past a simple comparison with the file
            // size.
            if (FieldAt<uint16_t>(bytes, e) == tag)
                tq::test::SetFieldAt<uint32_t>(bytes, e + 4, 0x40000000u);
        }
        WriteFileBytes(dir.file("table.tif"), bytes);
        RGBQUAD palette[256];
        std::vector<uint8_t> out(256);
        error = 0;
        EXPECT_EQ(ReadTif(dir.file("table.tif").c_str(), out.data(), 1, 16, 16, palette, nullptr,
                          nullptr, nullptr, &error, 0, 0, nullptr, 0, nullptr),
                  0)
            << tag;
        EXPECT_EQ(error, kErrorCorruptFile);
    }
    // 16 * 16 pixels need 256 bytes and the file holds 100 of them, so the tables are in order and
    // the pixels run out.
    WriteFileBytes(dir.file("cut.tif"), BuildTiff(false, 16, 16, 1, Pattern(100)));
    std::vector<uint8_t> out(256);
    error = 0;
    EXPECT_EQ(ReadTif(dir.file("cut.tif").c_str(), out.data(), 1, 16, 16, nullptr, nullptr, nullptr,
                      nullptr, &error, 0, 0, nullptr, 0, nullptr),
              0);
    EXPECT_EQ(error, kErrorCorruptFile);
    error = 0;
    EXPECT_EQ(ReadTifHeader(dir.file("missing.tif").c_str(), 0, nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, &error, nullptr, nullptr, nullptr),
              0);
    // A file that does not exist gives the system's own code, which keeps it apart from a corrupt
    // one.
    EXPECT_EQ(error, 2);
}

TEST(TifFile, RoundTripsEveryDepthPitchAndColourMap) {
    TempDir dir;
    struct Case {
        int bytesPerPixel;
        int width;
        int pitch;  // 0: packed
        bool palette;
    };
    for (const Case c : {Case{1, 5, 0, false}, Case{1, 5, 8, true}, Case{2, 7, 0, false},
                         Case{2, 3, 12, false}, Case{4, 3, 0, false}}) {
        SCOPED_TRACE(testing::Message()
                     << c.bytesPerPixel << " bytes, width " << c.width << " pitch " << c.pitch);
        const int height = 5;
        const size_t row = static_cast<size_t>(c.width * c.bytesPerPixel);
        const size_t pitch = c.pitch > 0 ? static_cast<size_t>(c.pitch) : row;
        // The source includes the padding at the end of each row. In the case of width 3 with 2
        // bytes and pitch 12, a row has 6 bytes of pixels and 6 that must not get into the file.
        const auto source = Pattern(pitch * height, 4);
        RGBQUAD palette[256];
        // RGBQUAD lists blue, green, red. Entry 200 is blue 200, green 55, red 100, three
        // different values, so exchanged channels would be noticed.
        for (int i = 0; i < 256; ++i)
            palette[i] = RGBQUAD{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
        PrivateImageBlock block = Range(-5, 500);
        const std::string path = dir.file("rt.tif");
        ASSERT_EQ(WriteTif(path.c_str(), source.data(), c.bytesPerPixel, c.width, height, 5, 5, 256,
                           c.palette ? palette : nullptr, &block, nullptr, nullptr, nullptr, 0,
                           c.pitch, -1, nullptr),
                  1);
        BITMAPINFOHEADER header{};
        PrivateImageBlock readBlock{};
        ASSERT_EQ(ReadTifHeader(path.c_str(), 0, nullptr, nullptr, nullptr, nullptr, &header,
                                &readBlock, nullptr, nullptr, nullptr, nullptr, nullptr),
                  1);
        EXPECT_EQ(header.biBitCount, 8 * c.bytesPerPixel);
        EXPECT_EQ(readBlock.low, -5);
        EXPECT_EQ(readBlock.high, 500);
        std::vector<uint8_t> back(row * height);
        RGBQUAD readPalette[256] = {};
        ASSERT_EQ(ReadTif(path.c_str(), back.data(), c.bytesPerPixel, c.width, height, readPalette,
                          nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0, nullptr),
                  1);
        // Rows are compared one at a time because they lie `pitch` bytes apart in the source and
        // `row` bytes apart in the packed result.
        for (int i = 0; i < height; ++i)
            ASSERT_TRUE(std::equal(back.begin() + i * row, back.begin() + (i + 1) * row,
                                   source.begin() + i * pitch));
        // Without a colour map in the file the reader fills the palette with a grey ramp, where
        // entry 200 is 200 in each channel. This holds for the deeper images too.
        const RGBQUAD expected = c.palette ? palette[200] : RGBQUAD{200, 200, 200, 0};
        EXPECT_EQ(readPalette[200].rgbRed, expected.rgbRed);
        EXPECT_EQ(readPalette[200].rgbGreen, expected.rgbGreen);
        EXPECT_EQ(readPalette[200].rgbBlue, expected.rgbBlue);
    }
}

}  // namespace
