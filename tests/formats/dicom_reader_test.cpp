/*
 * Checks how DICOM images become bitmap headers and pixel buffers, through ReadDicomHeader and
 * ReadDicom. Expected samples come from the .pixels file beside a fixture, which holds the top row
 * first, while the reader fills buffers bottom-up, so comparisons flip the row index with height -
 * 1 - y. Cases that need particular attributes write a one-row file with Sixteen and read it back
 * through its Read. A successful read returns 1; a refusal returns 0 and leaves a negative code in
 * error. The last tests use false frame counts and damaged files, where the buffer is sized from a
 * header that may not match the data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/CImg.h"
#include "formats/bmp_file.h"
#include "formats/dicom/CDicomFile.h"
#include "formats/dicom/dicom_reader.h"
#include "tests/formats/dicom_test_bytes.h"
#include "tests/support/temp_dir.h"

using tq::test::DicomBytes;
using tq::test::DicomFixture;
using tq::test::ReadWholeFile;

namespace {

// Only these four fields are set; the rest, biSize among them, stay zero. The positive height
// stands for a bottom-up bitmap, the row order the tests expect back.
BITMAPINFOHEADER Header(int width, int height, int bits, uint32_t colours = 0) {
    BITMAPINFOHEADER h{};
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = static_cast<uint16_t>(bits);
    h.biClrUsed = colours;
    return h;
}

std::vector<uint16_t> Samples(const std::string& bytes) {
    // The division drops an odd last byte, so the copy cannot run past the input.
    std::vector<uint16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// A 16-bit grey file of one row of samples, with the attributes given as extra elements.
struct Sixteen {
    tq::test::TempDir dir;
    // dir must stay declared above path: members are initialised in declaration order, and this
    // initialiser calls dir.file.
    std::string path = dir.file("sixteen.dcm");

    // Bits Allocated is fixed at 16, while bitsStored and highBit go into the file unchecked, so a
    // test can describe impossible layouts such as a high bit of 40. The sample count becomes
    // Columns through a 16-bit cast and must not exceed 65535.
    Sixteen(const std::vector<uint16_t>& samples, uint16_t bitsStored, uint16_t highBit,
            bool isSigned, const std::function<void(DicomBytes&)>& extra = {}) {
        DicomBytes b;
        b.Syntax("1.2.840.10008.1.2.1");
        // Calling an empty std::function throws, hence the check. The extra elements land ahead of
        // Rows and Columns whatever their tag numbers.
        if (extra) extra(b);
        b.US(0x0028, 0x0010, 1).US(0x0028, 0x0011, static_cast<uint16_t>(samples.size()));
        b.US(0x0028, 0x0100, 16).US(0x0028, 0x0101, bitsStored).US(0x0028, 0x0102, highBit);
        b.US(0x0028, 0x0103, isSigned ? 1 : 0);
        b.Explicit(0x7FE0, 0x0010, "OW",
                   std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2));
        b.Write(path);
    }

    // The row read at `bits` (8 or 16), with the window outputs.
    std::vector<int> Read(int bits, float* low = nullptr, float* high = nullptr,
                          int* error = nullptr) {
        CDicomFile probe;
        probe.Load(path.c_str());
        const int width = probe.imagePixel.columns.value;
        const BITMAPINFOHEADER h = Header(width, 1, bits);
        // Rows are rounded up to a multiple of four bytes: 5 samples take (5 + 3) / 4 * 4 = 8
        // bytes at 8 bits, and (10 + 3) / 4 * 4 = 12 at 16 bits.
        std::vector<uint8_t> buffer((width * bits / 8 + 3) / 4 * 4);
        // A failed expectation here is reported but does not stop the helper, so the caller still
        // gets a row to compare.
        EXPECT_EQ(
            ReadDicom(path.c_str(), buffer.data(), &h, 0, nullptr, 1, 0, error, low, high, nullptr),
            1);
        std::vector<int> row(width);
        // At 16 bits the low byte comes first, so bytes 0x34 0x12 give 0x1234. With a single row
        // there is nothing to flip.
        for (int x = 0; x < width; ++x)
            row[x] = bits == 8 ? buffer[x] : buffer[2 * x] | buffer[2 * x + 1] << 8;
        return row;
    }
};

}  // namespace

TEST(DicomReader, HeaderDescribesTheFrames) {
    // h starts uninitialised, so the check of biSize against 0 relies on the call writing that
    // field itself.
    BITMAPINFOHEADER h;
    float ratio = -1;
    int bits = -1, error = 0;
    EXPECT_EQ(
        ReadDicomHeader(DicomFixture("u16_frames_explicit.dcm").c_str(), &h, &ratio, &bits, &error),
        3);
    EXPECT_EQ(h.biWidth, 7);
    EXPECT_EQ(h.biHeight, 4);
    EXPECT_EQ(h.biBitCount, 16);
    EXPECT_EQ(h.biXPelsPerMeter, 100000);  // 0.01 mm
    EXPECT_EQ(h.biYPelsPerMeter, 100000);
    EXPECT_EQ(h.biSize, 0u);
    // biBitCount describes the buffer to allocate, bits the significant part of a sample: here 12
    // of 16.
    EXPECT_EQ(bits, 12);
    EXPECT_FLOAT_EQ(ratio, 1.0f);
    EXPECT_EQ(error, 0);

    EXPECT_EQ(ReadDicomHeader(DicomFixture("palette8.dcm").c_str(), &h, nullptr, nullptr, &error),
              1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(ReadDicomHeader(DicomFixture("rgb_rle.dcm").c_str(), &h, nullptr, nullptr, &error),
              1);
    EXPECT_EQ(h.biBitCount, 24);

    // The slice spacing 0.02 over the pixel spacing 0.01 gives the ratio 2 checked below.
    // MONOCHROME1 makes the header ask for 8 bits although the samples take 16. The trailing space
    // keeps the value's length even, as DICOM requires.
    Sixteen monochrome1({1, 2}, 16, 15, false, [](DicomBytes& b) {
        b.Explicit(0x0018, 0x0088, "DS", "0.02").Explicit(0x0028, 0x0004, "CS", "MONOCHROME1 ");
        b.Explicit(0x0028, 0x0030, "DS", "0.01");
    });
    EXPECT_EQ(ReadDicomHeader(monochrome1.path.c_str(), &h, &ratio, nullptr, &error), 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_FLOAT_EQ(ratio, 2.0f);
    Sixteen plain({1, 2}, 16, 15, false);
    EXPECT_EQ(ReadDicomHeader(plain.path.c_str(), &h, &ratio, nullptr, &error), 1);
    // Without a pixel spacing a pixel counts as 1 mm, which is 1000 per metre; the 0.01 mm of the
    // first fixture gave 1000 / 0.01 = 100000.
    EXPECT_EQ(h.biXPelsPerMeter, 1000);
    EXPECT_EQ(ReadDicomHeader(nullptr, &h, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, -1);
}

// 5 x 3 pixels of 8 bits: straight into a padded bottom-up buffer, or packed through the
// intermediate buffer, or cropped.
TEST(DicomReader, EightBitLayouts) {
    const std::string name = DicomFixture("grey8_explicit.dcm");
    const std::string pixels = ReadWholeFile(DicomFixture("grey8_explicit.pixels"));
    const BITMAPINFOHEADER h = Header(5, 3, 8);
    // The 0xEE fill shows which bytes the read touches: a row of 5 pixels takes 8 bytes, and its
    // last 3 must still be 0xEE afterwards.
    std::vector<uint8_t> padded(3 * 8, 0xEE);
    ASSERT_EQ(ReadDicom(name.c_str(), padded.data(), &h, 0, nullptr, 1, 0, nullptr, nullptr,
                        nullptr, nullptr),
              1);
    // The sixth argument picks the row layout: 1 pads rows to four bytes, 0 packs them, so 3 rows
    // of 5 fit in 15 bytes.
    std::vector<uint8_t> packed(15, 0xEE);
    ASSERT_EQ(ReadDicom(name.c_str(), packed.data(), &h, 0, nullptr, 0, 0, nullptr, nullptr,
                        nullptr, nullptr),
              1);
    for (int row = 0; row < 3; ++row) {
        const std::string fileRow = pixels.substr(size_t(2 - row) * 5, 5);  // bottom-up
        EXPECT_EQ(std::string(padded.begin() + row * 8, padded.begin() + row * 8 + 5), fileRow);
        EXPECT_EQ(std::string(padded.begin() + row * 8 + 5, padded.begin() + row * 8 + 8),
                  "\xEE\xEE\xEE");
        EXPECT_EQ(std::string(packed.begin() + row * 5, packed.begin() + row * 5 + 5), fileRow);
    }

    // A 2 x 2 crop at (1, 1): memory rows 1 and 2 of the bottom-up frame, columns 1 and 2.
    const BITMAPINFOHEADER crop = Header(2, 2, 8);
    const POINT origin{1, 1};
    // Four bytes hold the whole crop, so its rows come out packed even though the sixth argument
    // is 1.
    std::vector<uint8_t> cropped(4);
    ASSERT_EQ(ReadDicom(name.c_str(), cropped.data(), &crop, 0, nullptr, 1, 0, nullptr, nullptr,
                        nullptr, &origin),
              1);
    // Memory row 1 is file row 1, whose column 1 is at byte 5 + 1 = 6; memory row 2 is file row 0,
    // so its part starts at byte 1.
    EXPECT_EQ(std::string(cropped.begin(), cropped.end()),
              pixels.substr(6, 2) + pixels.substr(1, 2));

    // A crop that leaves the frame, or a buffer too narrow for the file's pixels, is refused.
    int error = 0;
    // This asks for columns 4 and 5 of a frame whose last column is 4.
    const POINT outside{4, 0};
    EXPECT_EQ(ReadDicom(name.c_str(), cropped.data(), &crop, 0, nullptr, 1, 0, &error, nullptr,
                        nullptr, &outside),
              0);
    EXPECT_EQ(error, -1);
    // The header allows one byte per pixel, and a seventh argument of 0 asks for no conversion to
    // grey, so colour pixels do not fit.
    const BITMAPINFOHEADER narrow = Header(6, 4, 8);
    std::vector<uint8_t> rgb(4 * 8);
    error = 0;
    EXPECT_EQ(ReadDicom(DicomFixture("rgb_explicit.dcm").c_str(), rgb.data(), &narrow, 0, nullptr,
                        1, 0, &error, nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(error, -1);
}

TEST(DicomReader, SixteenBitWindowsAndShifts) {
    const std::string name = DicomFixture("u16_frames_explicit.dcm");
    // The frames follow one another, 7 * 4 = 28 samples each, so sample (x, y) of frame f is at (f
    // * 4 + y) * 7 + x.
    const std::vector<uint16_t> stored =
        Samples(ReadWholeFile(DicomFixture("u16_frames_explicit.pixels")));
    const int width = 7, height = 4;
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const BITMAPINFOHEADER h16 = Header(width, height, 16), h8 = Header(width, height, 8);
        std::vector<uint16_t> wide(width * height);
        // This buffer is read with padded rows, 7 bytes rounded up to 8, while the 16-bit one is
        // packed at 7 samples a row; hence the different strides below.
        std::vector<uint8_t> narrow(8 * height);
        float low = -1, high = -1;
        ASSERT_EQ(ReadDicom(name.c_str(), wide.data(), &h16, frame, nullptr, 0, 0, nullptr, &low,
                            &high, nullptr),
                  1);
        EXPECT_EQ(low, 0);
        EXPECT_EQ(high, 4095);  // no window: the range of 12 stored bits
        ASSERT_EQ(ReadDicom(name.c_str(), narrow.data(), &h8, frame, nullptr, 1, 0, nullptr, &low,
                            &high, nullptr),
                  1);
        EXPECT_EQ(high, 255);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint16_t v = stored[(size_t(frame) * height + y) * width + x];
                EXPECT_EQ(wide[size_t(height - 1 - y) * width + x], v);
                // Integer division rounds down: a sample of 2048 gives 522240 / 4095 = 127.
                EXPECT_EQ(narrow[size_t(height - 1 - y) * 8 + x], v * 255 / 4095);
            }
    }

    float low, high;
    // Center 1000 and Width 400 span 800 to 1200. At 16 bits the samples come back unchanged and
    // the window is only reported through low and high. At 8 bits it is applied: 1000 gives 200 *
    // 255 / 400 = 127, and values outside clamp to 0 or 255.
    Sixteen window({700, 800, 1000, 1200, 1500}, 16, 15, false, [](DicomBytes& b) {
        b.Explicit(0x0028, 0x1050, "DS", "1000").Explicit(0x0028, 0x1051, "DS", "400 ");
    });
    EXPECT_EQ(window.Read(16, &low, &high), (std::vector<int>{700, 800, 1000, 1200, 1500}));
    EXPECT_EQ(low, 800);
    EXPECT_EQ(high, 1200);
    EXPECT_EQ(window.Read(8), (std::vector<int>{0, 0, 127, 255, 255}));

    // With 12 bits stored and the high bit at 15, samples move down by 15 + 1 - 12 = 4 bits, so
    // 0xFFF0 becomes 0x0FFF.
    Sixteen highBit({0xFFF0, 0x0010}, 12, 15, false);
    EXPECT_EQ(highBit.Read(16), (std::vector<int>{0x0FFF, 0x0001}));
    // The same sum gives 40 + 1 - 1 = 40 here, and C++ leaves a shift by the operand's width or
    // more undefined.
    Sixteen beyond({0xFFFF, 0x1234}, 1, 40, false);  // every bit shifted out, not a shift by 40
    EXPECT_EQ(beyond.Read(16), (std::vector<int>{0, 0}));

    // MONOCHROME1 shows the lowest value as white, so the 8-bit result is inverted across the
    // 12-bit range.
    Sixteen monochrome1({0, 4095}, 12, 11, false,
                        [](DicomBytes& b) { b.Explicit(0x0028, 0x0004, "CS", "MONOCHROME1 "); });
    EXPECT_EQ(monochrome1.Read(8), (std::vector<int>{255, 0}));
}

// Signed samples keep their order at 16 bits: -32768 is the darkest value, 32767 the brightest.
TEST(DicomReader, SignedSamples) {
    const std::string name = DicomFixture("s16_implicit.dcm");
    const std::string stored = ReadWholeFile(DicomFixture("s16_implicit.pixels"));
    std::vector<int16_t> values(stored.size() / 2);
    std::memcpy(values.data(), stored.data(), stored.size());
    const BITMAPINFOHEADER h = Header(6, 5, 16);
    std::vector<uint16_t> out(30);
    float low, high;
    ASSERT_EQ(
        ReadDicom(name.c_str(), out.data(), &h, 0, nullptr, 0, 0, nullptr, &low, &high, nullptr),
        1);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 65535);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(out[size_t(4 - y) * 6 + x], values[size_t(y) * 6 + x] + 32768);
    EXPECT_EQ(out[24], 0);      // -32768, top-left of the file, in the bottom row
    EXPECT_EQ(out[25], 65535);  // 32767
    EXPECT_EQ(out[26], 32768);  // 0

    // The window in stored values: Center 40, Width 400 in HU with intercept -1024 is 864..1264.
    Sixteen hu({864, 1064, 1264, static_cast<uint16_t>(-1000)}, 16, 15, true, [](DicomBytes& b) {
        b.Explicit(0x0028, 0x1050, "DS", "40").Explicit(0x0028, 0x1051, "DS", "400 ");
        b.Explicit(0x0028, 0x1052, "DS", "-1024 ").Explicit(0x0028, 0x1053, "DS", "1 ");
    });
    EXPECT_EQ(hu.Read(8, &low, &high), (std::vector<int>{0, 127, 255, 0}));
    EXPECT_EQ(high, 255);
}

TEST(DicomReader, ColourAndPalette) {
    const std::string rgbName = DicomFixture("rgb_rle.dcm");
    const std::string rgb = ReadWholeFile(DicomFixture("rgb_rle.pixels"));
    const BITMAPINFOHEADER h24 = Header(6, 4, 24), h8 = Header(6, 4, 8);
    std::vector<uint8_t> colour(4 * 20), grey(4 * 8);  // rows padded to 20 and 8 bytes
    ASSERT_EQ(ReadDicom(rgbName.c_str(), colour.data(), &h24, 0, nullptr, 1, 0, nullptr, nullptr,
                        nullptr, nullptr),
              1);
    // A nonzero seventh argument with an 8-bit header turns colour into grey. The same number goes
    // to RgbToGrey below, so both sides use one method.
    ASSERT_EQ(ReadDicom(rgbName.c_str(), grey.data(), &h8, 0, nullptr, 1, 5, nullptr, nullptr,
                        nullptr, nullptr),
              1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // The fixture stores red first and the bitmap blue first, so the three bytes are
            // swapped before comparing.
            const size_t i = (size_t(y) * 6 + x) * 3;
            const uint8_t bgr[3] = {uint8_t(rgb[i + 2]), uint8_t(rgb[i + 1]), uint8_t(rgb[i])};
            const uint8_t* got = &colour[size_t(3 - y) * 20 + x * 3];
            EXPECT_EQ(std::memcmp(got, bgr, 3), 0) << x << " " << y;
            EXPECT_EQ(grey[size_t(3 - y) * 8 + x], RgbToGrey(bgr, 5));
        }

    const std::string paletteName = DicomFixture("palette8.dcm");
    const std::string colours = ReadWholeFile(DicomFixture("palette8.pixels"));
    const BITMAPINFOHEADER hp = Header(8, 3, 8, 256);
    RGBQUAD palette[256];
    std::vector<uint8_t> indices(24), luminance(24), alone(24);
    // Three reads of one file: with 0 the buffer gets palette indices and palette the colours;
    // with 4 it gets grey values, which must be the same whether or not the caller passes a
    // palette.
    ASSERT_EQ(ReadDicom(paletteName.c_str(), indices.data(), &hp, 0, palette, 1, 0, nullptr,
                        nullptr, nullptr, nullptr),
              1);
    ASSERT_EQ(ReadDicom(paletteName.c_str(), luminance.data(), &hp, 0, palette, 1, 4, nullptr,
                        nullptr, nullptr, nullptr),
              1);
    ASSERT_EQ(ReadDicom(paletteName.c_str(), alone.data(), &hp, 0, nullptr, 1, 4, nullptr, nullptr,
                        nullptr, nullptr),
              1);
    EXPECT_EQ(luminance, alone);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x) {
            const size_t i = (size_t(y) * 8 + x) * 3;
            const uint8_t bgr[3] = {uint8_t(colours[i + 2]), uint8_t(colours[i + 1]),
                                    uint8_t(colours[i])};
            // Indices are checked through the returned palette, because the fixture holds the
            // resulting RGB colours rather than the indices.
            const RGBQUAD& entry = palette[indices[size_t(2 - y) * 8 + x]];
            EXPECT_EQ(entry.rgbRed, bgr[2]);
            EXPECT_EQ(entry.rgbGreen, bgr[1]);
            EXPECT_EQ(entry.rgbBlue, bgr[0]);
            EXPECT_EQ(luminance[size_t(2 - y) * 8 + x], RgbToGrey(bgr, 4));
        }
}

// Files that are not DICOM, or are cut short, are refused at once with -4 ("invalid or corrupted
// file"); what cannot be opened with -5; a compressed syntax other than RLE with -2.
TEST(DicomReader, RefusesWhatItCannotRead) {
    tq::test::TempDir dir;
    const std::string dicom = ReadWholeFile(DicomFixture("u16_frames_explicit.dcm"));
    // A bare bitmap header: 54 bytes (0x36) as both file size and pixel offset, then the size of
    // the info header, 40.
    std::string bmp = "BM" + std::string(52, '\0');
    bmp[2] = 0x36;
    bmp[10] = 0x36;
    bmp[14] = 40;
    DicomBytes past;
    past.Syntax("1.2.840.10008.1.2.1").US(0x0028, 0x0100, 8).US(0x0028, 0x0010, 2);
    // The element declares 0x7FF0 = 32752 bytes but only 7 follow, so its length runs past the end
    // of the file.
    past.ExplicitWithLength(0x0008, 0x0070, "LO", 0x7FF0).Raw("Korvane");
    DicomBytes jpeg;
    jpeg.Syntax("1.2.840.10008.1.2.4.50").US(0x0028, 0x0100, 8).US(0x0028, 0x0010, 2);
    // The pixel data is only an empty item and the end marker, so the expected -2 must come from
    // the syntax and not from the lack of a frame.
    jpeg.US(0x0028, 0x0011, 2).ExplicitWithLength(0x7FE0, 0x0010, "OB", kDicomUndefinedLength);
    jpeg.Header(0xFFFE, 0xE000, 0).Header(0xFFFE, 0xE0DD, 0);
    // Cutting 10 bytes from the end leaves at least the first of three 56-byte frames whole, yet
    // reading frame 0 is refused too: a short file is not read in part.
    const struct {
        const char* name;
        std::string bytes;
        int error;
    } cases[] = {
        {"picture.bmp", bmp, -4},
        {"notes.txt", "Scan log\r\n[System]\r\nScanner=1172\r\n", -4},
        {"cut.dcm", dicom.substr(0, dicom.size() - 10), -4},
        {"cut_in_header.dcm", dicom.substr(0, 300), -4},
        {"past_end.dcm", past.str(), -4},
        {"jpeg.dcm", jpeg.str(), -2},
        {"empty.dcm", "", -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        DicomBytes(false).Raw(c.bytes).Write(path);
        BITMAPINFOHEADER h;
        int error = 0;
        EXPECT_EQ(ReadDicomHeader(path.c_str(), &h, nullptr, nullptr, &error), 0);
        EXPECT_EQ(error, c.error);
        const BITMAPINFOHEADER want = Header(7, 4, 16);
        std::vector<uint16_t> buffer(28);
        // Reset so that the code left by the header call cannot satisfy the check on ReadDicom.
        error = 0;
        EXPECT_EQ(ReadDicom(path.c_str(), buffer.data(), &want, 0, nullptr, 1, 0, &error, nullptr,
                            nullptr, nullptr),
                  0);
        EXPECT_EQ(error, c.error);
    }
    BITMAPINFOHEADER h;
    int error = 0;
    EXPECT_EQ(ReadDicomHeader(dir.file("absent.dcm").c_str(), &h, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, -5);
}

// Rows, Columns and Number of Frames are what callers size their buffers and count their series
// by: never more than the pixel data holds.
TEST(DicomReader, FramesArePinnedToThePixelData) {
    tq::test::TempDir dir;
    // RLE frames counted by their fragments: a Number of Frames of 9 over three.
    std::string rle = ReadWholeFile(DicomFixture("u16_frames_rle.dcm"));
    // These bytes are an element head: tag (0028,0008) in little-endian order, type IS, length 2.
    // The size 8 is passed because the literal holds zero bytes that would otherwise end it. The
    // value starts at offset 8, and replacing one digit keeps the lengths in the file valid.
    const size_t frames = rle.find(std::string("\x28\x00\x08\x00IS\x02\x00", 8));
    ASSERT_NE(frames, std::string::npos);
    rle[frames + 8] = '9';
    const std::string nine = dir.file("nine_of_three.dcm");
    DicomBytes(false).Raw(rle).Write(nine);

    const struct {
        std::string path;
        int frames;  // what the header says; 0: refused
        int error;
    } cases[] = {
        {DicomFixture("claims_two_billion_frames.dcm"), 3, 0},
        {nine, 3, 0},
        {DicomFixture("claims_huge_frame.dcm"), 0, -4},
        {DicomFixture("rgb16_explicit.dcm"), 0, -4},  // colour at 16 bits: not a format shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        BITMAPINFOHEADER h{};
        int error = 0;
        EXPECT_EQ(ReadDicomHeader(c.path.c_str(), &h, nullptr, nullptr, &error), c.frames);
        EXPECT_EQ(error, c.error);
        // Read with a header of the file's own size: the last frame held is read, the next
        // refused with a code.
        CDicomFile dicom;
        // Load accepts even the files that ReadDicomHeader refuses, so the size can be taken from
        // them as well.
        ASSERT_EQ(dicom.Load(c.path.c_str()), 1);
        const int columns = dicom.imagePixel.columns.value, rows = dicom.imagePixel.rows.value;
        // The product is taken in 64 bits because a claimed size may overflow an int. Such frames
        // are skipped before a buffer is sized from them.
        if (columns * int64_t{rows} > 4096) continue;
        const BITMAPINFOHEADER want = Header(columns, rows, dicom.imagePixel.bitsAllocated.value);
        std::vector<uint8_t> buffer(size_t(rows) * ((columns * want.biBitCount + 31) / 32 * 4));
        // For 3 frames this tries index 2, which must be read, and 3, which must fail with -4. For
        // a refused file it skips -1 and tries 0.
        for (int k : {c.frames - 1, c.frames}) {
            if (k < 0) continue;
            error = 0;
            const int read = ReadDicom(c.path.c_str(), buffer.data(), &want, k, nullptr, 1, 0,
                                       &error, nullptr, nullptr, nullptr);
            EXPECT_EQ(read, k < c.frames ? 1 : 0) << k;
            EXPECT_EQ(error, k < c.frames ? 0 : -4) << k;
        }
    }
    // The grey frame reader refuses colour samples whoever calls it.
    CDicomFile rgb16;
    ASSERT_EQ(rgb16.Load(DicomFixture("rgb16_explicit.dcm").c_str()), 1);
    CImg<unsigned short, uint32_t> samples;
    EXPECT_EQ(rgb16.ReadFrame16(&samples, 0), 0);
}

// Files cut anywhere or with bytes changed at random, read with the header of the intact file (as
// a series is read with its first file's header): refused or read, never a crash or a read or
// write outside the file and the buffer (ASan and UBSan watch).
TEST(DicomReader, CutAndCorruptedFilesAreReadSafely) {
    tq::test::TempDir dir;
    const std::string path = dir.file("damaged.dcm");
    uint32_t seed = 12345;
    // A linear congruential generator whose unsigned arithmetic wraps at 32 bits. The fixed seed
    // repeats the same sequence on each run, so a failure can be reproduced.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (const char* name : {"u16_frames_fragments_rle.dcm", "palette8.dcm", "rgb_rle.dcm",
                             "sequences_undefined_implicit.dcm", "u16_frames_bigendian.dcm"}) {
        SCOPED_TRACE(name);
        const std::string intact = ReadWholeFile(DicomFixture(name));
        BITMAPINFOHEADER h;
        // The assertion ends the test before a buffer is sized from a header that was not filled
        // in.
        ASSERT_GT(ReadDicomHeader(DicomFixture(name).c_str(), &h, nullptr, nullptr, nullptr), 0);
        std::vector<uint8_t> buffer(size_t(h.biHeight) *
                                    ((h.biWidth * h.biBitCount + 31) / 32 * 4));
        RGBQUAD palette[256];
        auto attempt = [&](const std::string& bytes) {
            DicomBytes(false).Raw(bytes).Write(path);
            // The damaged file's own header goes into got and is not used; h must stay that of the
            // intact file because it describes the buffer.
            BITMAPINFOHEADER got;
            int error = 0;
            ReadDicomHeader(path.c_str(), &got, nullptr, nullptr, &error);
            // Results go unchecked, since a damaged file may be refused or still be readable.
            // frame doubles as the seventh argument, so the second pass also covers a conversion
            // to grey where the format allows it.
            for (int frame = 0; frame < 2; ++frame)
                ReadDicom(path.c_str(), buffer.data(), &h, frame, h.biClrUsed ? palette : nullptr,
                          1, frame, &error, nullptr, nullptr, nullptr);
        };
        // Starts with an empty file and stops short of the full size, so each attempt is truly
        // cut.
        for (size_t cut = 0; cut < intact.size(); cut += 37) attempt(intact.substr(0, cut));
        for (int i = 0; i < 80; ++i) {
            std::string bytes = intact;
            // At most three bytes change, as positions may coincide. The new value takes the
            // generator's top eight bits, because its low bits repeat in short cycles.
            for (int j = 0; j < 3; ++j)
                bytes[next() % bytes.size()] = static_cast<char>(next() >> 24);
            attempt(bytes);
        }
    }
}
