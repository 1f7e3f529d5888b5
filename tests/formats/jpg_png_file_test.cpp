/*
 * Writes small pictures into a temporary folder, reads them back and compares pixels, header
 * fields, calibration and error codes. Where a damaged or foreign input is needed, the tests take
 * the bytes of a good file, patch them at offsets found by searching for a marker, and save them
 * under a new name. A patched PNG chunk gets its checksum recomputed after the last edit, so that
 * the reader fails or passes on the edited content and not on the checksum. Output variables often
 * start at a value the reader would not return, which shows that it really wrote them.
 */
#include "formats/jpg_png_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <zlib.h>

#include "formats/failure_reasons.h"
#include "formats/tif_file.h"
#include "tests/formats/image_file_test_util.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::FieldAt;
using tq::test::FileBytes;
using tq::test::Fixture;
using tq::test::Pattern;
using tq::test::SetFieldAt;
using tq::test::TempDir;
using tq::test::WriteFileBytes;

// The braces zero the remaining fields, so a density found after reading must come from the file
// and not from this block.
PrivateImageBlock Range(int32_t low, int32_t high) {
    PrivateImageBlock block{};
    block.low = low;
    block.high = high;
    return block;
}

// Returns the offset of the first match, or bytes.size() when there is none. Presence is therefore
// checked as "less than size", and callers that index with the result depend on a match. The cast
// in the comparison matters for bytes above 127: where char is signed, '\xFF' would otherwise
// compare as -1 against 255.
size_t Find(const std::vector<uint8_t>& bytes, const std::string& what) {
    const auto same = [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); };
    return static_cast<size_t>(
        std::search(bytes.begin(), bytes.end(), what.begin(), what.end(), same) - bytes.begin());
}

// PNG stores its numbers with the high byte first. The swap gives that order only on a
// little-endian host.
void SetBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    tq::test::SetFieldAt<uint32_t>(bytes, at, __builtin_bswap32(value));
}

// Recomputes the checksum of the PNG chunk whose type starts at `type`.
void FixChunkChecksum(std::vector<uint8_t>& bytes, size_t type) {
    // The length field sits just before the chunk type and counts the data alone, while the
    // checksum covers type and data and follows them. For an IHDR chunk with 13 data bytes it is
    // computed over 17 bytes and stored at type + 17. Call this after the last change to the
    // chunk.
    const uint32_t length = __builtin_bswap32(FieldAt<uint32_t>(bytes, type - 4));
    SetBigEndian(bytes, type + 4 + length,
                 static_cast<uint32_t>(crc32(0, bytes.data() + type, length + 4)));
}

// A smooth picture, so that JPG keeps it closely.
std::vector<uint8_t> Smooth(int width, int height) {
    std::vector<uint8_t> v(static_cast<size_t>(width * height));
    // At 13 x 6 the values run from 40 to 86. At 64 x 64 the sum reaches 355, which the cast wraps
    // to 99, so the larger picture has jumps; the test that uses that size compares no pixels.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            v[static_cast<size_t>(y * width + x)] = static_cast<uint8_t>(40 + 3 * x + 2 * y);
    return v;
}

// Checks the calibration from both sides: through the header reader, and as raw bytes inside the
// files. The pixel size of 10 becomes 1000000 / 10 = 100000 pixels per metre, which is the density
// expected in the block and in both header fields.
TEST(JpgPngFile, CalibrationTravelsAsTheUserComment) {
    TempDir dir;
    const auto pixels = Pattern(8 * 4);
    PrivateImageBlock block = Range(100, 3000);
    for (const char* name : {"c.png", "c.jpg"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(WriteJpgPng(dir.file(name).c_str(), 90, 1, pixels.data(), 8, 4, 10, 10, nullptr,
                              &block, 0, 0),
                  1);
        // Declared inside the loop so that values read from the PNG cannot make the JPG checks
        // pass.
        BITMAPINFOHEADER header{};
        PrivateImageBlock read{};
        int present = 0;
        ASSERT_EQ(ReadJpgPngHeader(dir.file(name).c_str(), &header, nullptr, &read, &present), 1);
        EXPECT_EQ(read.low, 100);
        EXPECT_EQ(read.high, 3000);
        EXPECT_EQ(read.density, 100000);
        EXPECT_EQ(present, 1);
        EXPECT_EQ(header.biXPelsPerMeter, 100000);
        EXPECT_EQ(header.biYPelsPerMeter, 100000);
        EXPECT_EQ(header.biBitCount, 8);
    }
    const auto png = FileBytes(dir.file("c.png"));
    // The explicit length of 19 keeps the closing zero byte in the search text: 18 characters plus
    // the terminator. Built from the literal alone, the string would stop before it.
    EXPECT_LT(Find(png, std::string("HU 100 3000 100000\0", 19)), png.size());
    // The chunk has to precede the pixel data, so a reader that stops at the first IDAT has
    // already met the calibration.
    EXPECT_LT(Find(png, "eXIf"), Find(png, "IDAT"));
    const auto jpg = FileBytes(dir.file("c.jpg"));
    EXPECT_LT(Find(jpg, std::string("Korvane\0", 8)), jpg.size());

    // Without a block (or with low = high) the files carry 0, 0, which reads as present.
    PrivateImageBlock flat = Range(5, 5);
    for (const char* name : {"n.png", "n.jpg"}) {
        // name[2] is the first letter of the extension, so the PNG is written with no block and
        // the JPG with low = high = 5. Both ways of having no calibration are covered by one loop.
        ASSERT_EQ(WriteJpgPng(dir.file(name).c_str(), 90, 1, pixels.data(), 8, 4, 10, 10, nullptr,
                              name[2] == 'p' ? nullptr : &flat, 0, 0),
                  1);
        BITMAPINFOHEADER header{};
        // Starts at 9, 9 so that the zeros below prove that the reader stored them.
        PrivateImageBlock read = Range(9, 9);
        int present = 0;
        ASSERT_EQ(ReadJpgPngHeader(dir.file(name).c_str(), &header, nullptr, &read, &present), 1);
        EXPECT_EQ(read.low, 0) << name;
        EXPECT_EQ(read.high, 0);
        EXPECT_EQ(present, 1);
    }
}

// A file whose calibration item is not recognised must still open: the header call returns 1, the
// range becomes -1, -1 and present becomes 0. This differs from a file written without
// calibration, which gives 0, 0 and present 1.
TEST(JpgPngFile, ForeignItemsReadAsAbsentBlock) {
    TempDir dir;
    const auto pixels = Pattern(8 * 4);
    PrivateImageBlock block = Range(1, 2);
    ASSERT_EQ(WriteJpgPng(dir.file("c.jpg").c_str(), 90, 1, pixels.data(), 8, 4, 10, 10, nullptr,
                          &block, 0, 0),
              1);
    ASSERT_EQ(WriteJpgPng(dir.file("c.png").c_str(), 90, 1, pixels.data(), 8, 4, 10, 10, nullptr,
                          &block, 0, 0),
              1);
    auto jpg = FileBytes(dir.file("c.jpg"));
    // Only the case of the fourth letter changes, so the name has to match exactly, including
    // case. JPG segments carry no checksum, and nothing needs repairing here.
    jpg[Find(jpg, "Korvane") + 3] = 'V';
    WriteFileBytes(dir.file("bad.jpg"), jpg);
    // PNG texts with another first word, or too few numbers.
    const auto png = FileBytes(dir.file("c.png"));
    auto word = png;
    word[Find(word, "HU 1 2")] = 'X';
    auto short_ = png;
    // Offset 4 is the space after the first number. A zero there ends the text early while the
    // chunk keeps its length.
    short_[Find(short_, "HU 1 2") + 4] = 0;  // "HU 1"
    // Both edits lie inside the eXIf chunk. With a stale checksum the files would test damage
    // handling and not the parsing of the text.
    for (auto* bytes : {&word, &short_}) FixChunkChecksum(*bytes, Find(*bytes, "eXIf"));
    WriteFileBytes(dir.file("word.png"), word);
    WriteFileBytes(dir.file("short.png"), short_);
    for (const char* name : {"bad.jpg", "word.png", "short.png"}) {
        BITMAPINFOHEADER header{};
        PrivateImageBlock read{};
        int present = 9;
        ASSERT_EQ(ReadJpgPngHeader(dir.file(name).c_str(), &header, nullptr, &read, &present), 1);
        EXPECT_EQ(read.low, -1) << name;
        EXPECT_EQ(read.high, -1);
        EXPECT_EQ(present, 0);
    }
    // A colour JPG that carries the program's item is delivered as grey from its blue byte.
    auto colour = FileBytes(Fixture("pil_rgb.jpg"));
    // The segment starts with a two-byte marker and a two-byte length, so it begins four bytes
    // before "Exif". The length counts itself but not the marker, hence the + 2 on the next line.
    const size_t app1 = Find(jpg, "Exif") - 4;
    const size_t length = static_cast<size_t>(jpg[app1 + 2] << 8 | jpg[app1 + 3]) + 2;
    auto good = FileBytes(dir.file("c.jpg"));
    // Offsets found in the edited copy also hold for the good file, because the edit replaced one
    // byte and moved nothing. The segment goes in at offset 2, directly behind the start-of-image
    // marker that must stay first.
    colour.insert(colour.begin() + 2, good.begin() + static_cast<long>(app1),
                  good.begin() + static_cast<long>(app1 + length));
    WriteFileBytes(dir.file("calibrated_rgb.jpg"), colour);
    // The fixture is 37 x 23. The two buffers differ in size because the same picture comes back
    // with one byte per pixel when it carries the item and with three when it does not.
    std::vector<uint8_t> grey(37 * 23), bgr(37 * 23 * 3);
    ASSERT_EQ(ReadJpgPng(dir.file("calibrated_rgb.jpg").c_str(), grey.data(), nullptr, nullptr,
                         nullptr, nullptr, 0, 0),
              1);
    ASSERT_EQ(ReadJpgPng(Fixture("pil_rgb.jpg").c_str(), bgr.data(), nullptr, nullptr, nullptr,
                         nullptr, 0, 0),
              1);
    // Rows are packed without padding, so pixel i starts at byte 3 * i and its first byte is blue.
    for (size_t i = 0; i < grey.size(); ++i) ASSERT_EQ(grey[i], bgr[3 * i]) << i;
}

TEST(JpgPngFile, ResolutionLimitsAndQuality) {
    TempDir dir;
    const auto pixels = Pattern(4 * 4);
    ASSERT_EQ(WriteJpgPng(dir.file("s.png").c_str(), 90, 1, pixels.data(), 4, 4, 0.3f, 0.3f,
                          nullptr, nullptr, 0, 0),
              1);
    ASSERT_EQ(WriteJpgPng(dir.file("s.jpg").c_str(), 90, 1, pixels.data(), 4, 4, 0.3f, 0.3f,
                          nullptr, nullptr, 0, 0),
              1);
    const auto png = FileBytes(dir.file("s.png"));
    // Skips the four letters of the chunk type to reach the horizontal density. A pixel size of
    // 0.3 gives 1000000 / 0.3, cut to 3333333.
    const size_t phys = Find(png, "pHYs") + 4;
    // About 84666.7 dots per inch, kept as pixels per metre.
    EXPECT_EQ(__builtin_bswap32(FieldAt<uint32_t>(png, phys)), 3333333u);
    const auto jpg = FileBytes(dir.file("s.jpg"));
    // From the "J" on, the unit is at offset 7 and the horizontal density at 8 and 9, high byte
    // first. The density has only 16 bits, so the value of over 84000 dots per inch is held at
    // 65535 and does not wrap.
    const size_t jfif = Find(jpg, "JFIF");
    EXPECT_EQ(jpg[jfif + 7], 1);  // dots per inch
    EXPECT_EQ(jpg[jfif + 8] << 8 | jpg[jfif + 9], 65535);

    // Pixels per metre given directly.
    ASSERT_EQ(WriteJpgPng(dir.file("m.png").c_str(), 90, 1, pixels.data(), 4, 4, 50000, 25000,
                          nullptr, nullptr, 1, 0),
              1);
    BITMAPINFOHEADER header{};
    PrivateImageBlock block{};
    ASSERT_EQ(ReadJpgPngHeader(dir.file("m.png").c_str(), &header, nullptr, &block, nullptr), 1);
    EXPECT_EQ(block.density, 50000);
    EXPECT_EQ(header.biYPelsPerMeter, 50000);  // the block's density stands for both

    // Quality 101 is refused before the output file is created, so a bad call leaves nothing
    // behind on disk.
    int error = 0;
    EXPECT_EQ(WriteJpgPng(dir.file("q.jpg").c_str(), 101, 1, pixels.data(), 4, 4, 10, 10, &error,
                          nullptr, 0, 0),
              0);
    EXPECT_EQ(error, kErrorBadArguments);
    EXPECT_FALSE(std::filesystem::exists(dir.file("q.jpg")));
}

// Each case is written, read back whole, then read again as a flipped rectangle, and finally asked
// for a rectangle that does not fit.
TEST(JpgPngFile, GreyRoundTripsRampsPaddingRectanglesAndFlips) {
    TempDir dir;
    const int width = 13, height = 6;
    const auto pixels = Smooth(width, height);
    // 16 is the width of 13 rounded up to a multiple of four, which leaves three padding bytes a
    // row. Cases with pad set pass this buffer, and the writer has to skip those bytes.
    std::vector<uint8_t> padded(16 * height);
    for (int i = 0; i < height; ++i)
        std::copy_n(pixels.begin() + i * width, width, padded.begin() + i * 16);
    // Tolerance is 0 for the lossless PNG cases and 1 or 2 for JPG. With rising set to 0 the PNG
    // still reads back as the original values, while the JPG comes back as 255 minus them: a first
    // pixel of 40 is expected near 215.
    struct Case {
        const char* name;
        int quality;
        int rising;
        bool pad;
        int tolerance;
        bool inverted;
    };
    for (const Case c :
         {Case{"r.png", 0, 1, false, 0, false}, Case{"f.png", 0, 0, true, 0, false},
          Case{"r.jpg", 100, 1, true, 1, false}, Case{"f.jpg", 95, 0, false, 2, true}}) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(WriteJpgPng(dir.file(c.name).c_str(), c.quality, c.rising,
                              c.pad ? padded.data() : pixels.data(), width, height, 10, 10, nullptr,
                              nullptr, 0, c.pad),
                  1);
        // Exactly width * height bytes: the reader has to deliver packed rows even when the source
        // was padded.
        std::vector<uint8_t> back(pixels.size());
        int error = 5;
        ASSERT_EQ(ReadJpgPng(dir.file(c.name).c_str(), back.data(), nullptr, nullptr, nullptr,
                             &error, 0, 0),
                  1);
        EXPECT_EQ(error, 0);
        for (size_t i = 0; i < back.size(); ++i)
            ASSERT_NEAR(back[i], c.inverted ? 255 - pixels[i] : pixels[i], c.tolerance) << i;

        // A rectangle from the bottom-left, with both flips.
        const POINT origin{3, 2};
        const SIZE size{4, 3};
        std::vector<uint8_t> part(12);
        ASSERT_EQ(ReadJpgPng(dir.file(c.name).c_str(), part.data(), nullptr, &origin, &size,
                             nullptr, 0, kJpgPngMirror | kJpgPngReverseRows),
                  1);
        // Comparing with the earlier full read, not with the source, cancels the JPG loss and
        // allows exact equality. The first byte of the part is row 4, column 6 of the buffer, and
        // the last is row 2, column 3, so both directions are reversed.
        for (int r = 0; r < 3; ++r)
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(part[static_cast<size_t>(r * 4 + x)],
                          back[static_cast<size_t>((2 + 2 - r) * width + 3 + 3 - x)]);
        // Column 10 plus a width of 4 ends at 14, one past the picture's 13 columns. The request
        // is refused as a whole and not clipped.
        const POINT outside{10, 0};
        EXPECT_EQ(ReadJpgPng(dir.file(c.name).c_str(), part.data(), nullptr, &outside, &size,
                             &error, 0, 0),
                  0);
        EXPECT_EQ(error, kErrorBadArguments);
    }
}

// Each damaged file is given to the header reader and to the pixel reader, because damage in the
// pixel data is expected to show only in the second.
TEST(JpgPngFile, BrokenFilesGiveARealErrorCode) {
    TempDir dir;
    const auto pixels = Smooth(64, 64);
    ASSERT_EQ(WriteJpgPng(dir.file("g.png").c_str(), 0, 1, pixels.data(), 64, 64, 10, 10, nullptr,
                          nullptr, 0, 0),
              1);
    ASSERT_EQ(WriteJpgPng(dir.file("g.jpg").c_str(), 90, 1, pixels.data(), 64, 64, 10, 10, nullptr,
                          nullptr, 0, 0),
              1);
    const auto png = FileBytes(dir.file("g.png"));
    const auto jpg = FileBytes(dir.file("g.jpg"));
    auto hugePng = png;  // IHDR width and height 100000, checksum fixed up below
    // Width and height are the first two fields behind the chunk type, at offsets 4 and 8. With
    // the checksum repaired, the size itself is the only thing left to refuse.
    const size_t ihdr = Find(png, "IHDR");
    SetBigEndian(hugePng, ihdr + 4, 100000);
    SetBigEndian(hugePng, ihdr + 8, 100000);
    FixChunkChecksum(hugePng, ihdr);
    auto badCrc = png;
    // Flips a byte of the compressed data and leaves the checksum stale on purpose. XOR with 0xFF
    // is certain to change the byte, whatever it was.
    badCrc[Find(png, "IDAT") + 6] ^= 0xFF;
    auto hugeJpg = jpg;  // SOF0 height and width 60000
    // Behind the two marker bytes come a two-byte length and one byte of precision, so height is
    // at offset 5 and width at offset 7. 0xEA60 is 60000.
    const size_t sof = Find(jpg, "\xFF\xC0");
    hugeJpg[sof + 5] = hugeJpg[sof + 7] = 0xEA;
    hugeJpg[sof + 6] = hugeJpg[sof + 8] = 0x60;
    auto tif = FileBytes(Fixture("tiffcp_grey16_lzw.tif"));
    // zstd may stand for 32768 bytes a byte, not for 65535 x 65535 16-bit pixels in 2610 bytes.
    auto hugeZstd = FileBytes(Fixture("tiffcp_big16_zstd.tif"));
    // A TIFF holds the offset of its first directory at byte 4. The directory starts with a 16-bit
    // entry count, followed by entries of 12 bytes, which gives the + 2 and the step of 12 below.
    const uint32_t directory = FieldAt<uint32_t>(hugeZstd, 4);
    for (size_t i = 0, e = directory + 2; i < FieldAt<uint16_t>(hugeZstd, directory);
         ++i, e += 12) {
        const auto tag = FieldAt<uint16_t>(hugeZstd, e);
        // Tags 256 and 257 are width and height. Type 3 is a 16-bit value, so the write has to
        // match the entry's type. The claimed picture needs 65535 * 65535 * 2, about 8.6 billion
        // bytes, while 2610 * 32768 allows about 85.5 million.
        if (tag == 256 || tag == 257) {
            if (FieldAt<uint16_t>(hugeZstd, e + 2) == 3)
                SetFieldAt<uint16_t>(hugeZstd, e + 8, 65535);
            else
                SetFieldAt<uint32_t>(hugeZstd, e + 8, 65535);
        }
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int headerCode;  // 0: the header still reads
        int pixelCode;
    };
    // The type is judged by content: text and an empty file fail as an unknown type despite their
    // extension, while 12 bytes holding the full PNG signature count as a corrupt PNG. Truncated
    // JPGs give the JPG code, but an oversized one gives the corrupt-file code.
    const Case cases[] = {
        {"text.png",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
         kErrorFileType,
         kErrorFileType},
        {"empty.png", {}, kErrorFileType, kErrorFileType},
        {"cut_signature.png",
         {png.begin(), png.begin() + 12},
         kErrorCorruptFile,
         kErrorCorruptFile},
        {"cut_pixels.png", {png.begin(), png.end() - 30}, 0, kErrorCorruptFile},
        {"bad_crc.png", badCrc, 0, kErrorCorruptFile},
        {"huge.png", hugePng, kErrorCorruptFile, kErrorCorruptFile},
        {"cut_header.jpg", {jpg.begin(), jpg.begin() + 100}, kErrorJpeg, kErrorJpeg},
        {"cut_pixels.jpg", {jpg.begin(), jpg.end() - 200}, 0, kErrorJpeg},
        {"huge.jpg", hugeJpg, kErrorCorruptFile, kErrorCorruptFile},
        {"cut_lzw.tif", {tif.begin(), tif.begin() + 200}, kErrorCorruptFile, kErrorCorruptFile},
        {"huge_zstd.tif", hugeZstd, kErrorCorruptFile, kErrorCorruptFile},
    };
    // Room for 8192 bytes, enough for the real pictures but far too small for the sizes claimed by
    // the huge cases. Those have to be rejected before any pixel is stored.
    std::vector<uint8_t> out(64 * 64 * 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir.file(c.name), c.bytes);
        BITMAPINFOHEADER header{};
        int error = 0;
        EXPECT_EQ(ReadJpgPngHeader(dir.file(c.name).c_str(), &header, &error, nullptr, nullptr),
                  c.headerCode == 0);
        EXPECT_EQ(error, c.headerCode);
        // Cleared so that the code left by the header call cannot satisfy the pixel check.
        error = 0;
        EXPECT_EQ(ReadJpgPng(dir.file(c.name).c_str(), out.data(), nullptr, nullptr, nullptr,
                             &error, 0, 0),
                  0);
        EXPECT_EQ(error, c.pixelCode);
    }
    int error = 0;
    BITMAPINFOHEADER header{};
    EXPECT_EQ(ReadJpgPngHeader(dir.file("missing.png").c_str(), &header, &error, nullptr, nullptr),
              0);
    // 2 is the system's "no such file" code. The write further down gets it too, because the
    // missing parent folder is not created.
    EXPECT_EQ(error, 2);
    error = 0;
    EXPECT_EQ(WriteJpgPng(dir.file("no/folder.png").c_str(), 90, 1, pixels.data(), 64, 64, 10, 10,
                          &error, nullptr, 0, 0),
              0);
    EXPECT_EQ(error, 2);
    // A TIFF that the codec cannot read gives the codec's code through the TIFF readers too.
    error = 0;
    // Uses the truncated file that the loop above left in the folder, so this has to come after
    // it.
    EXPECT_EQ(ReadTif(dir.file("cut_lzw.tif").c_str(), out.data(), 2, 37, 23, nullptr, nullptr,
                      nullptr, nullptr, &error, 0, 0, nullptr, 0, nullptr),
              0);
    EXPECT_EQ(error, kErrorCorruptFile);
}

}  // namespace
