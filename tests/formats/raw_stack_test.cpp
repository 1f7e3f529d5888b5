/*
 * Builds small raw image stacks in a temporary directory and checks what ReadRawHeader,
 * ReadRawStack and GetFileLength make of them. A stack is a header of float words followed by
 * pixels from byte 256, and a pixel's value can be computed from its position, so a read from the
 * wrong place shows up as a wrong number. Several output buffers are filled with a marker before
 * the call, which separates bytes the reader wrote from bytes it left alone. Readers return 1 on
 * success and 0 on failure, with the reason in the error argument. The last test writes its own
 * sparse file to reach offsets past 32 bits.
 */
#include "formats/raw_stack.h"

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

#include "formats/failure_reasons.h"
#include "formats/interfile_header.h"
#include "tests/support/temp_dir.h"

namespace {

// The three sizes differ, so mixing up width, height and image count would change the results. One
// image of 32-bit pixels takes 8 * 4 * 4 = 128 bytes.
constexpr int kWidth = 8, kHeight = 4, kImages = 3;

// The words are floats, even for counts and offsets; a float holds whole numbers exactly up to
// 2^24, which covers the offsets used here. Words not set stay zero.
RawStackHeader StackHeader(float bits, float width = kWidth, float height = kHeight) {
    RawStackHeader h{};
    h.word[kRawImageCount] = kImages;
    h.word[kRawWidth] = width;
    h.word[kRawHeight] = height;
    h.word[kRawBitsPerPixel] = bits;
    h.word[kRawDataOffset] = 256;
    return h;
}

// Columns stay below 10 and rows below 4, so the parts never carry into one another: image 2, row
// 1, column 5 gives 2015.
uint32_t Pixel(int image, int row, int column) {
    return static_cast<uint32_t>(image * 1000 + row * 10 + column);
}

// A stack of three 8 x 4 images of 32-bit pixels whose values name their image, row and column.
std::string WriteStack(const tq::test::TempDir& dir, const RawStackHeader& header,
                       const char* name = "stack.f4f") {
    // The pixels are 32-bit whatever the header says, so a test can pass a header that contradicts
    // the data. The loop order puts pixel (n, r, c) at byte 256 + ((n * 4 + r) * 8 + c) * 4.
    std::vector<uint32_t> pixels;
    for (int n = 0; n < kImages; ++n)
        for (int r = 0; r < kHeight; ++r)
            for (int c = 0; c < kWidth; ++c) pixels.push_back(Pixel(n, r, c));
    const std::string path = dir.file(name);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(&header), sizeof header);
    file.write(reinterpret_cast<const char*>(pixels.data()),
               static_cast<std::streamsize>(pixels.size() * 4));
    // The stream is closed by its destructor on return, so the file is complete before a caller
    // opens it.
    return path;
}

}  // namespace

TEST(RawStack, HeaderDescribesTheImagesAndCarriesTheBlocks) {
    tq::test::TempDir dir;
    RawStackHeader h = StackHeader(32);
    // The two axes take different paths: 0.01 becomes 1000 / 0.01 = 100000 pixels per metre, while
    // a size of zero comes back as 1000000 instead of causing a division by zero.
    h.word[kRawPixelSizeX] = 0;
    h.word[kRawPixelSizeY] = 0.01f;
    // The first byte after the pixels, 256 + 3 * 128 = 640, which is where the 172 bytes appended
    // below land.
    const int blockAt = 256 + kImages * kWidth * kHeight * 4;
    h.word[kRawBlock172] = static_cast<float>(blockAt);
    // The append must follow WriteStack, which truncates the file. Its temporary stream is closed
    // at the end of the statement, before the header is read.
    const std::string path = WriteStack(dir, h);
    { std::ofstream(path, std::ios::binary | std::ios::app) << std::string(172, 'b'); }
    RawStackHeader read;
    // The 7s show that the reader overwrites the buffers: a block whose offset word is zero must
    // come back as zeros, not be left untouched.
    std::vector<uint8_t> b784(784, 7), b172(172, 7), b224(224, 7);
    BITMAPINFOHEADER info;
    int error = 0;
    ASSERT_EQ(ReadRawHeader(path, &read, b784.data(), b172.data(), b224.data(), &error, &info), 1);
    EXPECT_EQ(std::memcmp(&read, &h, sizeof h), 0);
    EXPECT_EQ(b784, std::vector<uint8_t>(784, 0));
    EXPECT_EQ(b172, std::vector<uint8_t>(172, 'b'));
    EXPECT_EQ(info.biSize, 40u);
    EXPECT_EQ(info.biWidth, kWidth);
    EXPECT_EQ(info.biHeight, kHeight);
    // The image count travels in biPlanes, and biSizeImage holds pixels, 8 * 4 = 32, not the 128
    // bytes of an image.
    EXPECT_EQ(info.biPlanes, kImages);
    EXPECT_EQ(info.biBitCount, 32);
    EXPECT_EQ(info.biSizeImage, static_cast<uint32_t>(kWidth * kHeight));
    EXPECT_EQ(info.biXPelsPerMeter, 1000000);
    EXPECT_EQ(info.biYPelsPerMeter, 100000);

    // A block that lies beyond the end of the file.
    h.word[kRawBlock224] = 1e6f;
    // This file ends at byte 640, far short of the offset 1000000. Outputs the caller does not
    // want are passed as null.
    const std::string broken = WriteStack(dir, h, "broken.f4f");
    EXPECT_EQ(ReadRawHeader(broken, nullptr, nullptr, nullptr, b224.data(), &error, nullptr), 0);
    EXPECT_EQ(error, kErrorCorruptFile);
}

TEST(RawStack, FailuresGiveTheirCodes) {
    tq::test::TempDir dir;
    int error = 0;
    EXPECT_EQ(ReadRawHeader("", nullptr, nullptr, nullptr, nullptr, &error, nullptr), 0);
    EXPECT_EQ(error, kErrorBadArguments);
    EXPECT_EQ(
        ReadRawHeader(dir.file("missing.f4f"), nullptr, nullptr, nullptr, nullptr, &error, nullptr),
        0);
    EXPECT_EQ(error, 2);
    // One byte less than the 256 that the header needs.
    std::ofstream(dir.file("short.f4f")) << std::string(255, 'x');
    EXPECT_EQ(
        ReadRawHeader(dir.file("short.f4f"), nullptr, nullptr, nullptr, nullptr, &error, nullptr),
        0);
    EXPECT_EQ(error, kErrorCorruptFile);
    EXPECT_EQ(GetFileLength(dir.file("short.f4f"), &error), 255);
    EXPECT_EQ(GetFileLength(dir.file("missing.f4f"), &error), 0);
    EXPECT_EQ(error, 2);

    std::vector<uint8_t> out(4096);
    const POINT origin{0, 0};
    const SIZE size{2, 2};
    const std::string path = WriteStack(dir, StackHeader(32));
    struct Case {
        const char* what;
        std::string path;
        void* buffer;
        int first, count;
        const POINT* origin;
        const SIZE* size;
    };
    // Each row spoils one argument of an otherwise valid call. The last two show that origin and
    // size must be given together or not at all.
    const Case bad[] = {
        {"no path", "", out.data(), 0, 1, nullptr, nullptr},
        {"no buffer", path, nullptr, 0, 1, nullptr, nullptr},
        {"no images", path, out.data(), 0, 0, nullptr, nullptr},
        {"negative first", path, out.data(), -1, 1, nullptr, nullptr},
        {"origin alone", path, out.data(), 0, 1, &origin, nullptr},
        {"size alone", path, out.data(), 0, 1, nullptr, &size},
    };
    for (const auto& c : bad) {
        // Cleared for each row, so that a code left by the row before cannot satisfy the check.
        error = 0;
        EXPECT_EQ(ReadRawStack(c.path, c.buffer, c.first, c.count, c.origin, c.size, &error,
                               nullptr, nullptr, nullptr, 0, 0),
                  0)
            << c.what;
        EXPECT_EQ(error, kErrorBadArguments) << c.what;
    }
    // Reading past the last image.
    EXPECT_EQ(ReadRawStack(path, out.data(), 3, 1, nullptr, nullptr, &error, nullptr, nullptr,
                           nullptr, 0, 0),
              0);
    // Images are counted from 0, so image 3 would start at 256 + 3 * 128 = 640, exactly where the
    // file ends.
    EXPECT_EQ(error, kErrorCorruptFile);
}

TEST(RawStack, BitsPerPixelAreCheckedOnlyWhenReadFromTheFile) {
    tq::test::TempDir dir;
    std::vector<uint8_t> out(kWidth * kHeight * 4);
    // Wider than any pixel type: the header's description could not be the layout read.
    for (float bits : {12.0f, 4.0f, 72.0f, 1.66e35f}) {
        // The same file is rewritten for each value. The value 1.66e35 is outside the range of
        // int, so a plain cast ahead of the range check would be undefined.
        const std::string path = WriteStack(dir, StackHeader(bits));
        int error = 0;
        EXPECT_EQ(ReadRawStack(path, out.data(), 0, 1, nullptr, nullptr, &error, nullptr, nullptr,
                               nullptr, 0, 0),
                  0);
        EXPECT_EQ(error, kErrorCorruptFile) << bits;
        BITMAPINFOHEADER info{};
        error = 0;
        EXPECT_EQ(ReadRawHeader(path, nullptr, nullptr, nullptr, nullptr, &error, &info), 0)
            << bits;
        EXPECT_EQ(error, kErrorCorruptFile) << bits;
    }
    // Given by the caller, 12 bits are read as one byte per pixel.
    const RawStackHeader given = StackHeader(12);
    // The file's own header says 32 bits, so the result below shows that the caller's header is
    // the one followed.
    const std::string path = WriteStack(dir, StackHeader(32));
    ASSERT_EQ(ReadRawStack(path, out.data(), 0, 1, nullptr, nullptr, nullptr, &given, nullptr,
                           nullptr, 0, 0),
              1);
    EXPECT_EQ(out[0], 0);  // the low byte of pixel (0, 0, 0)
    // At one byte per pixel the 32 bytes read are the first row's eight 32-bit pixels, so out[4]
    // is the low byte of the second, whose value is 1.
    EXPECT_EQ(out[4], Pixel(0, 0, 1));
}

TEST(RawStack, ImagesAndCropsAreReadFromTheirPositions) {
    tq::test::TempDir dir;
    const std::string path = WriteStack(dir, StackHeader(32));
    std::vector<uint32_t> out(2 * kWidth * kHeight, 77);
    int images = 0;
    ASSERT_EQ(ReadRawStack(path, out.data(), 1, 2, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &images, 0, 0),
              1);
    // The count is that of the whole stack, not of the two images asked for.
    EXPECT_EQ(images, kImages);
    // Reading began at image 1, so output image n is stack image n + 1; the images follow one
    // another without gaps.
    for (int n = 0; n < 2; ++n)
        for (int r = 0; r < kHeight; ++r)
            for (int c = 0; c < kWidth; ++c)
                EXPECT_EQ(out[static_cast<size_t>((n * kHeight + r) * kWidth + c)],
                          Pixel(n + 1, r, c));

    // A crop that reaches past the right edge: the part beyond the image stays zero.
    const POINT origin{5, 1};
    const SIZE size{5, 2};
    // The marker 77 proves that the reader writes the zeros itself. Columns 5 to 9 are asked for
    // and only 5 to 7 exist, so each output row has three pixels and two zeros.
    std::vector<uint32_t> crop(10, 77);
    ASSERT_EQ(ReadRawStack(path, crop.data(), 2, 1, &origin, &size, nullptr, nullptr, nullptr,
                           nullptr, 0, 0),
              1);
    const std::vector<uint32_t> expected = {Pixel(2, 1, 5), Pixel(2, 1, 6), Pixel(2, 1, 7), 0, 0,
                                            Pixel(2, 2, 5), Pixel(2, 2, 6), Pixel(2, 2, 7), 0, 0};
    EXPECT_EQ(crop, expected);

    // A whole-width band from row 2, mirrored and flipped.
    const POINT band{0, 2};
    const SIZE bandSize{kWidth, 2};
    std::vector<uint32_t> rows(2 * kWidth);
    ASSERT_EQ(ReadRawStack(path, rows.data(), 0, 1, &band, &bandSize, nullptr, nullptr, nullptr,
                           nullptr, 1, 1),
              1);
    // Both reversals act within the band, not the whole image: the first output pixel is row 3,
    // column 7, value 37, and the second row starts with row 2, column 7, value 27.
    for (int c = 0; c < kWidth; ++c) {
        EXPECT_EQ(rows[static_cast<size_t>(c)], Pixel(0, 3, kWidth - 1 - c));
        EXPECT_EQ(rows[static_cast<size_t>(kWidth + c)], Pixel(0, 2, kWidth - 1 - c));
    }
}

TEST(RawStack, AnInterfileRecordDescribesTheData) {
    tq::test::TempDir dir;
    const std::string path = WriteStack(dir, StackHeader(32));
    InterfileHeader record{};
    record.width = kWidth;
    record.height = kHeight;
    record.bytesPerPixel = 4;
    record.dataOffset = 256;
    std::vector<uint32_t> out(kWidth * kHeight);
    ASSERT_EQ(ReadRawStack(path, out.data(), 2, 1, nullptr, nullptr, nullptr, nullptr, &record,
                           nullptr, 0, 0),
              1);
    // The last pixel, 2037, is right only if offset, width, height and pixel size all come out
    // right: image 2 starts at 256 + 2 * 128 = 512.
    EXPECT_EQ(out.back(), Pixel(2, kHeight - 1, kWidth - 1));
}

// An 8-bit stack of 1 MiB images whose image 4200 starts beyond 4 GiB; the file is sparse.
TEST(RawStack, StacksBeyondFourGibibytesAreAddressedIn64Bits) {
    tq::test::TempDir dir;
    constexpr int kSide = 1024, kImage = 4200;
    constexpr int64_t kImageBytes = int64_t{kSide} * kSide;
    // The product is computed in 64 bits because kImageBytes is int64_t. It comes to 4404019456,
    // while 4 GiB is 4294967296.
    constexpr int64_t kStart = 256 + kImage * kImageBytes;
    static_assert(kStart > (int64_t{1} << 32));
    RawStackHeader h = StackHeader(8, kSide, kSide);
    // Replaces the count of 3 set by StackHeader; index 4200 needs 4201 images.
    h.word[kRawImageCount] = kImage + 1;
    const std::string path = dir.file("huge.f4f");
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> image(static_cast<size_t>(kImageBytes));
    // The row term is needed: 1024 * 7 is a multiple of 256, so with i * 7 alone all rows would be
    // equal and a read from the wrong row would pass.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + i / kSide);
    ASSERT_EQ(pwrite(fd, &h, sizeof h, 0), static_cast<ssize_t>(sizeof h));
    // The gap between header and image is never written and reads as zeros. An offset cut to 32
    // bits would be 109052160, inside that gap, and the comparison would fail.
    ASSERT_EQ(pwrite(fd, image.data(), image.size(), kStart), static_cast<ssize_t>(image.size()));
    close(fd);

    std::vector<uint8_t> out(image.size(), 1);
    int images = 0;
    ASSERT_EQ(ReadRawStack(path, out.data(), kImage, 1, nullptr, nullptr, nullptr, nullptr, nullptr,
                           &images, 0, 0),
              1);
    EXPECT_EQ(out, image);
    EXPECT_EQ(images, kImage + 1);

    // Columns 1000 to 1029 of a 1024-wide image: 24 exist and 6 must be zero. Rows 1020 to 1023
    // are the last four.
    const POINT origin{1000, 1020};
    const SIZE size{30, 4};
    std::vector<uint8_t> crop(30 * 4, 1);
    ASSERT_EQ(ReadRawStack(path, crop.data(), kImage, 1, &origin, &size, nullptr, nullptr, nullptr,
                           nullptr, 0, 0),
              1);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 30; ++c)
            EXPECT_EQ(crop[static_cast<size_t>(r * 30 + c)],
                      c < 24 ? image[static_cast<size_t>((1020 + r) * kSide + 1000 + c)] : 0);
    // The true length, 4405068032, does not fit the 32-bit result, which is held at its maximum
    // instead of wrapping.
    EXPECT_EQ(GetFileLength(path), INT32_MAX);
}
