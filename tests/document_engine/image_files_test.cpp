// The document's image readers over small real files: the fixture library's series, Debian
// tools' interop pictures, and Interfile and f4f files written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "document/engine/file_type_index.h"
#include "document/engine/image_files.h"
#include "formats/bmp_file.h"
#include "formats/dicom/dicom_reader.h"
#include "formats/file_names.h"
#include "formats/interfile_header.h"
#include "formats/tif_file.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

// The path starts at the source directory fixed at build time, so the pictures are found whatever
// folder the test is started from.
std::string Interop(const char* name) {
    return std::string(TARVEL_SOURCE_DIR) + "/tests/formats/image_fixtures/" + name;
}

// A one-image f4f stack of 32-bit floats.
void WriteF4f(const std::string& path, int width, int height, const std::vector<float>& values) {
    // The header is 64 floats, 256 bytes, with the pixel values straight after it. Slot 2 holds
    // the image count, 3 and 4 the size, and 5 the bits per pixel, which the bit-count test
    // patches to get a refused file.
    float header[64] = {};
    header[2] = 1;
    header[3] = static_cast<float>(width);
    header[4] = static_cast<float>(height);
    header[5] = 32;
    header[6] = 3;
    header[7] = 256;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(values.data()),
              static_cast<std::streamsize>(values.size() * 4));
}

constexpr FixtureFormat kPackedFormats[] = {FixtureFormat::Bmp8, FixtureFormat::Png8,
                                            FixtureFormat::Tif8};

// A series of 32 x 32 images whose last one is width x height instead.
std::vector<std::string> WriteSeriesWithLargerLast(const tq::test::TempDir& dir,
                                                   FixtureFormat format, int count, int width,
                                                   int height) {
    DatasetFixture fixture;
    // Count and extension are part of the folder name, so a test that loops over the formats gets
    // a separate series for each one.
    fixture.folder = dir.file(std::string("s") + std::to_string(count) + FixtureExtension(format));
    fixture.format = format;
    fixture.count = count;
    const auto files = WriteDataset(fixture);
    std::vector<uint16_t> big(static_cast<size_t>(width) * height, 1000);
    // Only the last file is overwritten, under its own name. The series still looks regular from
    // its names and from its first file, and the different size shows only when that last file is
    // read.
    WriteFixtureImage(files.back(), format, big.data(), width, height, 10, 0, 0);
    return files;
}

// An Interfile header of one data file beside it.
InterfileHeader Header(const std::string& dataFile, uint8_t format, uint8_t bytes, int width,
                       int height, int images) {
    InterfileHeader h{};
    // The copy stops one byte short of the field and the struct starts zeroed, so even a name that
    // is too long stays terminated.
    std::strncpy(h.dataFileName, dataFile.c_str(), sizeof h.dataFileName - 1);
    h.numberFormat = format;
    h.bytesPerPixel = bytes;
    h.numberOfImages = images;
    h.width = width;
    h.height = height;
    h.indexStep = 1;
    return h;
}

TEST(FileTypeIndex, ExtensionsWithoutRegardToCase) {
    // Index 12 stands for anything not recognised. That includes "a.tiff", since only the
    // three-letter form is known, and "/d.x/noext", where the dot belongs to the folder and must
    // not be taken for an extension.
    const std::pair<const char*, int> cases[] = {
        {"/d/a.BMP", 0}, {"/d/a.TiF", 1}, {"a.jpg", 2},   {"a.png", 3},      {"a.raw", 4},
        {"a.prj", 5},    {"a.img", 6},    {"a.f4f", 7},   {"a.dat", 8},      {"a.hdr", 9},
        {"a.dcm", 10},   {"a.iif", 11},   {"a.tiff", 12}, {"/d.x/noext", 12}};
    for (const auto& [name, index] : cases) EXPECT_EQ(GetFileTypeIndex(name), index) << name;
}

TEST(ImageFileInfo, BitCountRules) {
    tq::test::TempDir dir;
    const std::string tif32 = dir.file("f32.tif");
    std::vector<uint32_t> pixels(16 * 8, 7);
    ASSERT_TRUE(WriteTif(tif32.c_str(), pixels.data(), 4, 16, 8, 10, 10, 0, nullptr, nullptr,
                         nullptr, nullptr, nullptr, 0, 0, 0, nullptr));
    DatasetFixture dicom;
    dicom.folder = dir.file("dcm");
    dicom.format = FixtureFormat::Dicom16;
    dicom.count = 1;
    const std::string dcm = WriteDataset(dicom)[0];
    const std::string f4f = dir.file("s.f4f");
    WriteF4f(f4f, 2, 1, {0, 1});
    std::string bits16 = tq::test::ReadFileBytes(f4f);
    const float sixteen = 16;
    // Byte 20 is where slot 5 of the float header starts, so this turns the stated 32 bits into 16
    // and leaves the rest of the file as it was.
    bits16.replace(5 * 4, 4, reinterpret_cast<const char*>(&sixteen), 4);
    const std::string f4f16 = dir.file("s16.f4f");
    tq::test::WriteFileBytes(f4f16, bits16);
    ImageReadContext context;
    context.wRgbToGrayCur = 2;
    struct Case {
        std::string file;
        int rgbToGrey;
        int ok;
        int bits;
        const char* reportHas;
    };
    // The bit count reported is the one the caller will get, not the one stored. A 1-bit BMP
    // counts as 8, a 24-bit BMP drops to 8 once a grey method is given, and the 32-bit TIF gives 8
    // with method 100 but stays 32 with 0. A refused file must name the reason for its own format.
    const Case cases[] = {
        {Interop("pil_bits1.bmp"), 0, 1, 8, ""},
        {Interop("pil_rgb24.bmp"), 0, 1, 24, ""},
        {Interop("pil_rgb24.bmp"), 4, 1, 8, ""},
        {tif32, 100, 1, 8, ""},
        {tif32, 0, 1, 32, ""},
        {Interop("pil_rgb.tif"), 0, 0, 0,
         "Invalid TIF (24-bit) format. Only 8-, 16- and 32-bit are allowed."},
        {Interop("pil_grey16.png"), 0, 0, 0,
         "Invalid JPG (16-bit) format. Allowed bit-depth are 8, 24 or 32 bits."},
        {Interop("pil_rgb.png"), 0, 1, 24, ""},
        {dcm, 0, 1, 16, ""},
        {f4f, 0, 1, 32, ""},
        {f4f16, 0, 0, 0, "Invalid f4f (16-bit) format. Only 32-bit is allowed."},
        {dir.file("x.txt"), 0, 0, 0,
         "\nInvalid file extension(bmp, jpg, png,  tif, dcm,  f4f): txt "},
    };
    for (const Case& c : cases) {
        // The old text must be gone after a success, so callers can take an empty report as the
        // sign that nothing went wrong.
        std::string report = "old";
        BITMAPINFOHEADER h{};
        EXPECT_EQ(GetImageFileInfo(c.file, report, &h, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, 4, c.rgbToGrey, context),
                  c.ok)
            << c.file;
        if (c.ok) {
            EXPECT_EQ(h.biBitCount, c.bits) << c.file;
            EXPECT_EQ(report, "");
        } else {
            EXPECT_NE(report.find(c.reportHas), std::string::npos) << report;
            EXPECT_NE(report.find("\nFailed to read file header from " + c.file + " "),
                      std::string::npos)
                << report;
        }
    }
    BITMAPINFOHEADER h{};
    std::string report;
    ASSERT_TRUE(GetImageFileInfo(Interop("pil_bits1.bmp"), report, &h, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, 4, 0, context));
    // The palette of the 1-bit file is reported with 256 entries, in step with the 8 bits per
    // pixel that the reader announces for it.
    EXPECT_EQ(h.biClrUsed, 256u);
}

TEST(ImageFileInfo, CutAndGarbledHeadersGiveTheReason) {
    tq::test::TempDir dir;
    const std::string cut = dir.file("cut.bmp");
    // A BMP starts with a 14-byte file header and a 40-byte info header, so 20 bytes end inside
    // the second one. The TIF below has its full length but no valid byte-order mark at the start.
    tq::test::WriteFileBytes(cut, tq::test::ReadFileBytes(Interop("pil_grey8.bmp")).substr(0, 20));
    const std::string garbled = dir.file("garbled.tif");
    tq::test::WriteFileBytes(garbled, std::string(300, 'x'));
    for (const std::string& file : {cut, garbled}) {
        std::string report;
        EXPECT_EQ(GetImageFileInfo(file, report, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, 4, 0, ImageReadContext{}),
                  0);
        // Searching backwards from position 0 can only match at the very start, so this is a test
        // for the prefix. The size check after it then requires some text beyond the prefix,
        // whatever its wording.
        EXPECT_EQ(
            report.rfind("\nFailed to read file header from " + file + " \nPossible reason: ", 0),
            0u)
            << report;
        EXPECT_GT(report.size(),
                  std::string("\nFailed to read file header from  \nPossible reason: ").size() +
                      file.size());
    }
}

TEST(ImageFileInfo, SeriesOutputs) {
    tq::test::TempDir dir;
    DatasetFixture fixture;
    fixture.folder = dir.file("series");
    fixture.indices = {3, 5, 7, 9, 11};
    const auto files = WriteDataset(fixture);
    DatasetFixture single = fixture;
    single.folder = dir.file("single");
    single.indices = {4};
    const auto one = WriteDataset(single);
    // An Interfile header gives its own image count.
    const std::string hdr = dir.file("stack.hdr");
    const uint8_t image[4] = {};
    ASSERT_TRUE(WriteInterfileHeader(hdr, image, Header("stack.img", kUnsignedInteger, 1, 2, 2, 3),
                                     false, nullptr, 0));
    // The series is asked for through its middle file, index 7, and must still give first 3, step
    // 2 and count 5. A single file gives 0 for first and step although its own index is 4. The
    // Interfile header supplies count 3 and the index step of 1 written into it.
    struct Case {
        std::string file;
        int count, first, step;
    } cases[] = {{files[2], 5, 3, 2}, {one[0], 1, 0, 0}, {hdr, 3, 0, 1}};
    for (const Case& c : cases) {
        // Starting at -1 makes the expected zeros meaningful, because they must have been written
        // by the call.
        int count = -1, first = -1, step = -1;
        std::string report;
        ASSERT_TRUE(GetImageFileInfo(c.file, report, nullptr, &count, &first, &step, nullptr,
                                     nullptr, nullptr, nullptr, 4, 0, ImageReadContext{}));
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(step, c.step);
    }
}

TEST(ReadImageFile, F4fOnlyIntoSixteenBits) {
    tq::test::TempDir dir;
    const std::string f4f = dir.file("s.f4f");
    WriteF4f(f4f, 4, 2, {-1, 0, 1, 2, 3, 4, 5, 9});
    ImageReadContext context;
    context.fRawMin = 0;
    context.fRawMax = 4;
    uint8_t bytes[8] = {};
    int error = 0;
    // One byte per pixel is refused for this format with its own code, -10, although the size fits
    // the buffer.
    EXPECT_EQ(ReadImageFile(f4f, 1, bytes, 4, 2, nullptr, nullptr, nullptr, &error, 0, 0, nullptr,
                            0, 0, 0, context),
              0);
    EXPECT_EQ(error, -10);
    uint16_t words[8] = {};
    ASSERT_EQ(ReadImageFile(f4f, 2, words, 4, 2, nullptr, nullptr, nullptr, &error, 0, 0, nullptr,
                            0, 0, 0, context),
              1);
    // The raw range 0 .. 4 is stretched over 0 .. 65535 and the fraction is cut off: 1 gives
    // 16383.75, stored as 16383. Below the range -1 becomes 0, and above it 5 and 9 become 65535.
    const uint16_t expected[8] = {0, 0, 16383, 32767, 49151, 65535, 65535, 65535};
    EXPECT_EQ(0, std::memcmp(words, expected, sizeof words));
}

// Interfile values of every sign code into 8 and 16 bits, clamped to the raw range.
TEST(ReadImageFile, InterfileValuesClampedToTheRawRange) {
    tq::test::TempDir dir;
    struct Case {
        uint8_t format;
        uint8_t bytes;
        std::vector<uint8_t> data;  // four values, little-endian
        int out;
        std::vector<uint16_t> expected;
    };
    // Each value is cut to its lowest `size` bytes, low byte first, so negative numbers come out
    // in two's complement at either width.
    auto words = [](std::initializer_list<int32_t> v, int size) {
        std::vector<uint8_t> b;
        for (int32_t x : v)
            for (int i = 0; i < size; ++i) b.push_back(static_cast<uint8_t>(x >> (8 * i)));
        return b;
    };
    auto floats = [](std::initializer_list<float> v) {
        std::vector<uint8_t> b(v.size() * 4);
        std::memcpy(b.data(), std::data(v), b.size());
        return b;
    };
    // With the range 100 .. 500 the value 300 lies halfway, which gives 32767 in 16 bits and 127
    // in 8 after cutting the fraction. In the last case source and target are both unsigned
    // 16-bit, so the range is not applied and 1 and 2 stay as they are.
    const Case cases[] = {
        {kUnsignedInteger, 4, words({0, 100, 300, 1000}, 4), 2, {0, 0, 32767, 65535}},
        {kUnsignedInteger, 2, words({0, 100, 300, 1000}, 2), 1, {0, 0, 127, 255}},
        {kSignedInteger, 2, words({-500, 100, 300, 600}, 2), 2, {0, 0, 32767, 65535}},
        {kSignedInteger, 4, words({-70000, 200, 400, 70000}, 4), 1, {0, 127, 255, 255}},
        {kShortFloat, 4, floats({-1.f, 100.f, 200.f, 1e9f}), 2, {0, 0, 32767, 65535}},
        {kUnsignedInteger, 2, words({1, 2, 65535, 7}, 2), 2, {1, 2, 65535, 7}},  // copied unchanged
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string hdr = dir.file("v" + std::to_string(n++) + ".hdr");
        // The data file takes the first two characters of the header's name, "v0" to "v5", so each
        // case has its own pair of files. From ten cases on the names would repeat.
        const InterfileHeader h =
            Header(GetFileName(hdr).substr(0, 2) + ".img", c.format, c.bytes, 2, 2, 1);
        ASSERT_TRUE(WriteInterfileHeader(hdr, c.data.data(), h, false, nullptr, 0));
        InterfileHeader read{};
        RawStackHeader raw{};
        // The header is read back from disk because the reader needs both parsed structs through
        // the context. The file name alone is not enough for Interfile data.
        ASSERT_TRUE(ReadInterfileHeader(hdr, &read, &raw, nullptr, nullptr));
        ImageReadContext context;
        context.pInterfileHeader = &read;
        context.pRawStackHeader = &raw;
        // Signed 32-bit values use the range 0 .. 400, so 200 becomes 200 / 400 * 255 = 127.5,
        // stored as 127. The float case below narrows the range to 100 .. 300 to put 200 at the
        // middle.
        context.fRawMin = c.format == kSignedInteger && c.bytes == 4 ? 0.f : 100.f;
        context.fRawMax = c.format == kSignedInteger && c.bytes == 4 ? 400.f : 500.f;
        if (c.format == kShortFloat) {
            context.fRawMin = 100;
            context.fRawMax = 300;
        }
        if (c.format == kSignedInteger && c.bytes == 2) {
            context.fRawMin = 100;
            context.fRawMax = 500;
        }
        std::vector<uint16_t> out(4, 0xABCD);
        int error = 0;
        ASSERT_EQ(ReadImageFile(hdr, c.out, out.data(), 2, 2, nullptr, nullptr, nullptr, &error, 0,
                                0, nullptr, 0, 0, 0, context),
                  1)
            << error;
        std::vector<uint16_t> got(4);
        // The buffer is always made of 16-bit words. For one-byte output the four results sit in
        // its first four bytes and have to be picked out bytewise.
        for (int i = 0; i < 4; ++i)
            got[i] = c.out == 2 ? out[i] : reinterpret_cast<uint8_t*>(out.data())[i];
        EXPECT_EQ(got, c.expected) << "case " << n - 1;
    }
}

TEST(ReadImageFile, InterfileDataNamedWithAFolderIsReadBesideTheHeader) {
    tq::test::TempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    const std::string hdr = dir.file("sub/x.hdr");
    const InterfileHeader h = Header("x.img", kUnsignedInteger, 1, 2, 1, 1);
    const uint8_t data[2] = {5, 250};
    ASSERT_TRUE(WriteInterfileHeader(hdr, data, h, false, nullptr, 0));
    std::string text = tq::test::ReadFileBytes(hdr);
    const size_t at = text.find("x.img");
    ASSERT_NE(at, std::string::npos);
    // Only the header text changes; the real data stays in sub/x.img. The name now points to the
    // parent folder, where the next write puts a file with other values. Getting 5 and 250 shows
    // that the folder part of the name is dropped.
    text.replace(at, 5, "../x.img");
    tq::test::WriteFileBytes(hdr, text);
    tq::test::WriteFileBytes(dir.file("x.img"), "\x01\x02");  // the folder the name points into
    InterfileHeader read{};
    RawStackHeader raw{};
    ASSERT_TRUE(ReadInterfileHeader(hdr, &read, &raw, nullptr, nullptr));
    ImageReadContext context;
    context.pInterfileHeader = &read;
    context.pRawStackHeader = &raw;
    uint8_t out[2] = {};
    ASSERT_EQ(ReadImageFile(hdr, 1, out, 2, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, 0,
                            0, 0, context),
              1);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 250);
}

// A series whose third file is larger than the first is refused at that file: nothing is written
// past the caller's buffer (AddressSanitizer watches the exact-size buffers).
TEST(ReadImageFile, FileLargerThanTheRowsIsRefused) {
    tq::test::TempDir dir;
    for (FixtureFormat format : kPackedFormats) {
        const auto files = WriteSeriesWithLargerLast(dir, format, 3, 64, 64);
        for (int i = 0; i < 3; ++i) {
            // The buffer has exactly the size of a 32 x 32 image and a known filling. An overrun
            // is caught at its end, and a partial write shows as a changed count of 0x5A bytes.
            std::vector<uint8_t> buffer(32 * 32, 0x5A);
            int error = 0;
            const int ok =
                ReadImageFile(files[i], 1, buffer.data(), 32, 32, nullptr, nullptr, nullptr, &error,
                              0, i, nullptr, 0, 0, 0, ImageReadContext{});
            EXPECT_EQ(ok, i < 2 ? 1 : 0) << files[i];
            if (i == 2) {
                // Code -4 stands for a picture that does not fit the caller's rows. The count
                // shows that the size is checked before the first byte is written, so a caller's
                // earlier contents survive the failure.
                EXPECT_EQ(error, -4);
                EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x5A), 32 * 32) << files[i];
            }
        }
    }
}

// The sample reader refuses a file larger than the caller's header says, and reads one that fits.
TEST(ReadImageData, FileLargerThanTheHeaderIsRefused) {
    tq::test::TempDir dir;
    for (FixtureFormat format : kPackedFormats) {
        // Here only the width is too large, 40 against 32, while the height matches. A check of
        // the height alone would let this file through.
        const auto files = WriteSeriesWithLargerLast(dir, format, 2, 40, 32);
        BITMAPINFOHEADER header{};
        header.biWidth = 32;
        header.biHeight = 32;
        header.biBitCount = 8;
        for (int i = 0; i < 2; ++i) {
            std::vector<uint8_t> buffer(32 * 32, 0x5A);
            std::string report;
            EXPECT_EQ(ReadImageData(files[i], report, 1, buffer.data(), &header, nullptr, nullptr,
                                    nullptr, 0, 0, 0, 0, ImageReadContext{}),
                      i == 0 ? 1 : 0)
                << files[i];
            if (i == 1) {
                EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x5A), 32 * 32) << files[i];
            }
        }
    }
}

// The roads of the viewer's reader give what the format readers give: a crop, rows spread to a
// wider stride, the DICOM frame of an image number, and the overlay's resampling.
TEST(ReadImageFile, Roads) {
    tq::test::TempDir dir;
    // A stride of 0 asks for rows without gaps. The lambda returns a value, so it has to use
    // EXPECT, because a fatal ASSERT can only be used in a function that returns void.
    const auto packed = [](const std::string& file, int width, int height, int bytes) {
        std::vector<uint8_t> out(static_cast<size_t>(width) * height * bytes);
        int error = 0;
        EXPECT_EQ(ReadImageFile(file, bytes, out.data(), width, height, nullptr, nullptr, nullptr,
                                &error, 0, 0, nullptr, 0, 0, 0, ImageReadContext{}),
                  1)
            << file << " " << error;
        return out;
    };
    for (FixtureFormat format : {FixtureFormat::Bmp8, FixtureFormat::Png8, FixtureFormat::Tif8}) {
        DatasetFixture fixture;
        fixture.folder = dir.file(std::string("r") + FixtureExtension(format));
        fixture.format = format;
        fixture.count = 1;
        const std::string file = WriteDataset(fixture)[0];
        const std::vector<uint8_t> whole = packed(file, 32, 32, 1);
        // A crop of 8 x 6 at (4, 5), counted from the bottom-left like the rows.
        const POINT origin{4, 5};
        const SIZE size{8, 6};
        std::vector<uint8_t> crop(8 * 6);
        // With a crop given, its own size sets the row length, and the 99 x 99 passed as the image
        // size plays no part. The first cropped byte is whole[5 * 32 + 4], offset 164.
        ASSERT_EQ(ReadImageFile(file, 1, crop.data(), 99, 99, nullptr, &origin, &size, nullptr, 0,
                                0, nullptr, 0, 0, 0, ImageReadContext{}),
                  1)
            << file;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(crop[y * 8 + x], whole[(y + 5) * 32 + x + 4]) << file;
        if (format == FixtureFormat::Bmp8) continue;  // BMP rows stay packed
        // Rows of 32 bytes start 40 bytes apart, so 8 bytes lie between them. Only the 32 image
        // bytes of each row are compared.
        std::vector<uint8_t> wide(40 * 32, 0xEE);
        ASSERT_EQ(ReadImageFile(file, 1, wide.data(), 32, 32, nullptr, nullptr, nullptr, nullptr,
                                40, 0, nullptr, 0, 0, 0, ImageReadContext{}),
                  1);
        for (int y = 0; y < 32; ++y)
            EXPECT_EQ(0, std::memcmp(&wide[y * 40], &whole[y * 32], 32)) << file << " row " << y;
    }

    DatasetFixture dicom;
    dicom.folder = dir.file("frames");
    dicom.format = FixtureFormat::Dicom16;
    dicom.dicomFrames = 3;
    const std::string dcm = WriteDataset(dicom)[0];
    DatasetInfo info{};
    info.iFirstSeq = 10;
    info.iSeqStep = 2;
    info.nFrames = 3;
    ImageReadContext context;
    context.dsInfo = &info;
    std::vector<uint16_t> frame(32 * 32), direct(32 * 32);
    // Image number 14 in a series that starts at 10 with step 2 is (14 - 10) / 2 = 2 frames after
    // the first, the third of three. Without the dataset info in the context the reader could not
    // make this step from number to frame.
    ASSERT_EQ(ReadImageFile(dcm, 2, frame.data(), 32, 32, nullptr, nullptr, nullptr, nullptr, 0, 14,
                            nullptr, 0, 0, 0, context),
              1);
    BITMAPINFOHEADER h{};
    h.biWidth = h.biHeight = 32;
    h.biBitCount = 16;
    ASSERT_EQ(ReadDicom(dcm.c_str(), direct.data(), &h, 2, nullptr, 1, 0, nullptr, nullptr, nullptr,
                        nullptr),
              1);
    EXPECT_EQ(frame, direct);

    DatasetFixture grey;
    grey.folder = dir.file("overlay");
    grey.count = 1;
    const std::string bmp = WriteDataset(grey)[0];
    const std::vector<uint8_t> plain = packed(bmp, 32, 32, 1);
    OverlaySetup setup;
    setup.primaryWidth = setup.primaryHeight = setup.secondaryWidth = setup.secondaryHeight = 32;
    setup.shiftX = 3;
    std::vector<uint8_t> expected(32 * 32);
    ResampleOverlaySlice8(setup, expected.data(), -1, plain.data(), plain.data());
    // The shift of 3 must really change the picture. If both were equal, the loop below could not
    // tell an applied overlay from a skipped one.
    ASSERT_NE(expected, plain);
    // The same setup is passed both times. The flag alone decides, and with 1 the file's own
    // pixels come back untouched.
    for (int noOverlay : {0, 1}) {
        std::vector<uint8_t> out(32 * 32);
        ASSERT_EQ(ReadImageFile(bmp, 1, out.data(), 32, 32, nullptr, nullptr, nullptr, nullptr, 0,
                                0, &setup, noOverlay, 0, 0, ImageReadContext{}),
                  1);
        EXPECT_EQ(out, noOverlay ? plain : expected);
    }
}

// A colour file without a grey method does not fit one-byte rows, but fits the 3D loader's rows
// of three times the width.
TEST(ReadImageFile, ColourIntoOneByteRows) {
    tq::test::TempDir dir;
    DatasetFixture fixture;
    fixture.folder = dir.file("rgb");
    fixture.format = FixtureFormat::Bmp24;
    fixture.width = 8;
    fixture.height = 4;
    fixture.count = 1;
    fixture.indexLength = 0;
    const std::string file = WriteDataset(fixture)[0];
    std::vector<uint8_t> narrow(8 * 4, 0x5A);
    int error = 0;
    // Eight colour pixels need 24 bytes, but the row offers 8, so the file is refused with -4
    // before anything is written.
    EXPECT_EQ(ReadImageFile(file, 1, narrow.data(), 8, 4, nullptr, nullptr, nullptr, &error, 0, 0,
                            nullptr, 0, 0, 0, ImageReadContext{}),
              0);
    EXPECT_EQ(error, -4);
    EXPECT_EQ(std::count(narrow.begin(), narrow.end(), 0x5A), 8 * 4);
    // The caller states the width as 24, three bytes for each of the 8 pixels, and the same file
    // then fits with one byte per pixel.
    std::vector<uint8_t> wide(24 * 4, 0);
    EXPECT_EQ(ReadImageFile(file, 1, wide.data(), 24, 4, nullptr, nullptr, nullptr, &error, 0, 0,
                            nullptr, 0, 0, 0, ImageReadContext{}),
              1);
    std::vector<uint8_t> grey(8 * 4, 0);
    // Grey method 4 brings each pixel down to one byte, so the narrow rows that were refused above
    // are now wide enough.
    EXPECT_EQ(ReadImageFile(file, 1, grey.data(), 8, 4, nullptr, nullptr, nullptr, &error, 0, 0,
                            nullptr, 0, 0, 4, ImageReadContext{}),
              1);
}

TEST(ReadImageFile, ArgumentRules) {
    uint8_t buffer[4] = {};
    // Zero and four bytes per pixel are out of range. Three is refused here because it comes with
    // a grey method, whose result has one byte per pixel.
    const std::pair<int, int> refused[] = {{0, 0}, {4, 0}, {3, 4}};  // bytes per pixel, method
    for (const auto& [bytes, method] : refused) {
        int error = 0;
        EXPECT_EQ(ReadImageFile("a.bmp", bytes, buffer, 1, 1, nullptr, nullptr, nullptr, &error, 0,
                                0, nullptr, 0, 0, method, ImageReadContext{}),
                  0);
        EXPECT_EQ(error, -1);
    }
    // A stride shorter than a row.
    int error = 0;
    // Two pixels of two bytes need 4 bytes per row, so a stride of 3 would make the rows overlap.
    // This gives the argument code -1, not the size code -4.
    EXPECT_EQ(ReadImageFile("a.dcm", 2, buffer, 2, 1, nullptr, nullptr, nullptr, &error, 3, 0,
                            nullptr, 0, 0, 0, ImageReadContext{}),
              0);
    EXPECT_EQ(error, -1);
    std::string report;
    BITMAPINFOHEADER h{};
    // The header is still 0 x 0 here, yet the report speaks of the bytes per pixel, so that
    // argument is judged first. The size is filled in before the next call so that only the
    // extension is left to fail.
    EXPECT_EQ(ReadImageData("a.bmp", report, 5, buffer, &h, nullptr, nullptr, nullptr, 0, 0, 0, 0,
                            ImageReadContext{}),
              0);
    EXPECT_EQ(report, "Invalid number of bytes per pixel!\n");
    h.biWidth = h.biHeight = 1;
    EXPECT_EQ(ReadImageData("a.xyz", report, 1, buffer, &h, nullptr, nullptr, nullptr, 0, 0, 0, 0,
                            ImageReadContext{}),
              0);
    // The same string was passed twice and holds only the second message, so each call replaces
    // the report and does not add to it.
    EXPECT_EQ(report, "Invalid file format: a.xyz\n");
}

}  // namespace

namespace {

// Every reader lays its rows `stride` bytes apart, BMP (whose reader writes packed rows) too.
TEST(ReadImageFile, RowsLandAtTheCallersStride) {
    tq::test::TempDir dir;
    // A width of 13 is no multiple of four, so BMP rows in the file are padded to 16 bytes while
    // packed rows would be 13 apart. A reader that ignored the stride would put row 1 at byte 13
    // and not at 16.
    constexpr int kWidth = 13, kHeight = 5, kStride = 16;
    std::vector<uint16_t> pixels(kWidth * kHeight);
    // The 8-bit formats keep the high byte, so pixel i reads back as i. The 65 pixels end at 64,
    // which fits a byte and never equals the 0xEE filling.
    for (int i = 0; i < kWidth * kHeight; ++i) pixels[size_t(i)] = uint16_t(i << 8);
    for (FixtureFormat format : {FixtureFormat::Bmp8, FixtureFormat::Tif8, FixtureFormat::Png8}) {
        const std::string path = dir.file(std::string("odd.") + FixtureExtension(format));
        WriteFixtureImage(path, format, pixels.data(), kWidth, kHeight, 10, 0, 0);
        std::vector<uint8_t> rows(kStride * kHeight, 0xEE);
        int error = 0;
        ASSERT_EQ(ReadImageFile(path, 1, rows.data(), kWidth, kHeight, nullptr, nullptr, nullptr,
                                &error, kStride, 0, nullptr, 0, 0, 0, ImageReadContext{}),
                  1)
            << path;
        // Only the 13 image bytes of each row are checked. What the three bytes up to the next row
        // hold is left open.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ASSERT_EQ(rows[size_t(y) * kStride + x], y * kWidth + x)
                    << path << " " << x << "," << y;
    }
}

}  // namespace
