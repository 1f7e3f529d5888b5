/*
 * Checks the text header and the separate data file of an image stack by writing them, reading
 * them back and reading hand-made headers. Most tests start from Record(), change a few fields and
 * pass the result to WriteInterfileHeader, which puts the keys into the header and the pixels into
 * the data file beside it. ReadInterfileHeader turns the keys back into a record, and
 * InterfileDataPath and ReadRawStack lead from that record to the pixels. Key() looks at single
 * keys without ReadInterfileHeader, so that an error made alike by writer and reader still shows.
 * Each test works in a temporary folder of its own.
 */
#include "formats/interfile_header.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

#include "core/settings.h"
#include "formats/failure_reasons.h"
#include "formats/raw_stack.h"
#include "platform/file_finder.h"
#include "tests/support/temp_dir.h"

namespace {

// A slice is 6 * 3 pixels of 2 bytes, so 36 bytes, and the data starts at byte 16. The two pixel
// sizes differ so that exchanged axes show.
InterfileHeader Record() {
    // Zeroed first, because fields not set here, such as firstIndex and indexStep, take part in
    // the comparison with the record read back.
    InterfileHeader h{};
    std::strcpy(h.originatingSystem, "Zephon");
    std::strcpy(h.versionOfKeys, "3.3");
    std::strcpy(h.conversionProgram, "Tarvel");
    std::strcpy(h.dataFileName, "scan.img");
    h.multipleDataFiles = 0;
    h.typeOfData = kTomographicData;
    h.processStatus = kReconstructed;
    h.numberFormat = kSignedInteger;
    h.bytesPerPixel = 2;
    h.pixelSizeX = 0.025f;
    h.pixelSizeY = 0.05f;
    h.dataScalingFactor = 2.5f;
    h.dataOffsetFactor = -1.0f;
    h.dataOffset = 16;
    h.numberOfImages = 2;
    h.width = 6;
    h.height = 3;
    h.sliceThickness = 2;
    return h;
}

std::string Key(const std::string& file, const char* key) {
    char text[255];
    ReadIniString(file.c_str(), "Data header", key, "<none>", text, sizeof text);
    return text;
}

// Opened as binary so that the length is the true number of bytes; a file that cannot be opened
// gives an empty string.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(InterfileHeader, WrittenSliceBySliceAndReadBack) {
    tq::test::TempDir dir;
    const std::string path = dir.file("scan.hdr");
    const InterfileHeader written = Record();
    // Slice 0 holds 0 down to -17 and slice 1 holds 100 down to 83. The ranges do not overlap, so
    // a wrong slice is recognised, and the negative numbers exercise the signed format.
    std::vector<int16_t> slices[2] = {std::vector<int16_t>(18), std::vector<int16_t>(18)};
    for (int n = 0; n < 2; ++n)
        for (int i = 0; i < 18; ++i)
            slices[n][static_cast<size_t>(i)] = static_cast<int16_t>(n * 100 - i);
    // Starts at a value that is not expected back, so the 0 checked below must have been written
    // by the call.
    int error = 9;
    for (int n = 0; n < 2; ++n) {
        // The flag n > 0 marks a later slice, for which the header is not written again; the last
        // argument is the slice's index.
        ASSERT_EQ(WriteInterfileHeader(path, slices[n].data(), written, n > 0, &error, n), 1);
        EXPECT_EQ(error, 0);
    }
    // 16 bytes before the data and two slices of 36 make 88, so the second call added to the file
    // instead of replacing it.
    EXPECT_EQ(Contents(dir.file("scan.img")).size(), 16u + 2 * 36);

    InterfileHeader read;
    RawStackHeader raw;
    BITMAPINFOHEADER info;
    ASSERT_EQ(ReadInterfileHeader(path, &read, &raw, &info, &error), 1);
    InterfileHeader expected = written;  // the three descriptive texts are written, not read
    std::memset(expected.originatingSystem, 0, sizeof expected.originatingSystem);
    std::memset(expected.versionOfKeys, 0, sizeof expected.versionOfKeys);
    std::memset(expected.conversionProgram, 0, sizeof expected.conversionProgram);
    EXPECT_EQ(read, expected);
    EXPECT_EQ(Key(path, "!originating system"), "Zephon");
    EXPECT_EQ(raw.word[kRawInterfileMark], 1331.0f);
    EXPECT_EQ(raw.word[kRawImageCount], 2.0f);
    EXPECT_EQ(raw.word[kRawBitsPerPixel], 16.0f);
    EXPECT_EQ(raw.word[kRawPixelType], 1.0f);
    EXPECT_EQ(raw.word[kRawDataOffset], 16.0f);
    EXPECT_FLOAT_EQ(raw.word[kRawSliceSpacing], 0.05f);
    EXPECT_EQ(raw.word[kRawProcessStatus], 2.0f);
    EXPECT_EQ(info.biWidth, 6);
    EXPECT_EQ(info.biHeight, 3);
    EXPECT_EQ(info.biBitCount, 16);
    // 1000 / 0.025 is 40000 pixels a metre across and 1000 / 0.05 is 20000 down, the sizes in the
    // record being millimetres.
    EXPECT_EQ(info.biXPelsPerMeter, 40000);
    EXPECT_EQ(info.biYPelsPerMeter, 20000);
    EXPECT_EQ(info.biSize, 0u);

    std::vector<int16_t> back(18);
    // Index 1 is the second slice, counted from 0, which starts at byte 16 + 36 = 52. The stored
    // numbers come back unscaled: 100 stays 100 although the record has a scaling of 2.5 and an
    // offset of -1.
    ASSERT_EQ(ReadRawStack(InterfileDataPath(path, read), back.data(), 1, 1, nullptr, nullptr,
                           &error, nullptr, &read, nullptr, 0, 0),
              1);
    EXPECT_EQ(back, slices[1]);
}

TEST(InterfileHeader, AHeaderNamingAMissingDataFileGivesFileNotFound) {
    tq::test::TempDir dir;
    const std::string path = dir.file("scan.hdr");
    // With a null pixel pointer the header is written but no data file, which is the state this
    // test needs.
    ASSERT_EQ(WriteInterfileHeader(path, nullptr, Record(), false, nullptr, 0), 1);
    InterfileHeader read;
    int error = 9;
    // Reading the header succeeds without its data file; the absence is reported only when the
    // pixels are asked for.
    ASSERT_EQ(ReadInterfileHeader(path, &read, nullptr, nullptr, &error), 1);
    std::vector<int16_t> out(18);
    EXPECT_EQ(ReadRawStack(InterfileDataPath(path, read), out.data(), 0, 1, nullptr, nullptr,
                           &error, nullptr, &read, nullptr, 0, 0),
              0);
    EXPECT_EQ(error, 2);
    EXPECT_STREQ(FailureReason(error), "file not found");
}

TEST(InterfileHeader, DataFilesAreFoundIgnoringLetterCaseAndNeverOutsideTheHeadersFolder) {
    tq::test::TempDir dir;
    // The temporary stream closes at the end of the statement, so the file exists before the
    // lookup. The path returned has to carry the spelling found on disk, not the one in the
    // record.
    std::ofstream(dir.file("SCAN.IMG")) << 'x';
    InterfileHeader h = Record();
    EXPECT_EQ(InterfileDataPath(dir.file("scan.hdr"), h), dir.file("SCAN.IMG"));

    std::strcpy(h.dataFileName, "../escaped.img");
    // Real pixels are needed here: with a null pointer no data file would appear anywhere and the
    // two checks on its place would prove nothing.
    std::vector<int16_t> slice(18, 5);
    ASSERT_EQ(WriteInterfileHeader(dir.file("up.hdr"), slice.data(), h, false, nullptr, 0), 1);
    EXPECT_TRUE(FileExists(dir.file("escaped.img")));
    EXPECT_FALSE(FileExists((dir.path().parent_path() / "escaped.img").string()));
    // Other programs read the key as written: it names the file beside the header.
    const std::string written = tq::test::ReadFileBytes(dir.file("up.hdr"));
    EXPECT_NE(written.find("!name of data file=escaped.img"), std::string::npos);
    EXPECT_EQ(written.find("../"), std::string::npos);
    InterfileHeader read;
    ASSERT_EQ(ReadInterfileHeader(dir.file("up.hdr"), &read, nullptr, nullptr, nullptr), 1);
    EXPECT_STREQ(read.dataFileName, "escaped.img");
}

TEST(InterfileHeader, KeysAndDefaultsWhenReading) {
    tq::test::TempDir dir;
    const std::string path = dir.file("h.hdr");
    // The label is accepted with other capitals and with spaces around the equals sign. The header
    // leaves out many keys and gives an unknown number format, to bring out the defaults.
    std::ofstream(path)
        << "[Data header]\r\n!format label = KORVANE interfile\r\n"
           "Multiple data file=no\r\nStarting data file sequence=5\r\nData file sequence step=2\r\n"
           "!number format=complex\r\nscaling factor (mm/pixel) [1]=0.5\r\n"
           "!type of data=gated\r\nprocess status=OTHER\r\n";
    InterfileHeader h;
    int error = 9;
    ASSERT_EQ(ReadInterfileHeader(path, &h, nullptr, nullptr, &error), 1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(h.multipleDataFiles, 0);
    // The file says 5 and 2, but with "Multiple data file=no" the sequence keys are ignored and
    // both numbers stay 0.
    EXPECT_EQ(h.firstIndex, 0);
    EXPECT_EQ(h.indexStep, 0);
    // An unknown text such as "complex" falls back to unsigned integers and is not an error.
    EXPECT_EQ(h.numberFormat, kUnsignedInteger);
    EXPECT_EQ(h.numberOfImages, 1);
    EXPECT_EQ(h.sliceThickness, 1);
    EXPECT_EQ(h.pixelSizeX, 0.5f);
    // Only the size for axis [1] is given, and the other axis takes it over.
    EXPECT_EQ(h.pixelSizeY, 0.5f);
    EXPECT_EQ(h.dataScalingFactor, 1.0f);
    EXPECT_EQ(h.typeOfData, kGatedData);
    EXPECT_EQ(h.processStatus, kOtherStatus);

    std::ofstream(dir.file("s.hdr"))
        << "[Data header]\r\n!Format Label=Korvane Interfile\r\nMultiple data file=Yes\r\n"
           "Starting data file sequence=5\r\nData file sequence step=2\r\n";
    // The same record is used again, so 1, 5 and 2 have to replace the 0s of the first header.
    ASSERT_EQ(ReadInterfileHeader(dir.file("s.hdr"), &h, nullptr, nullptr, &error), 1);
    EXPECT_EQ(h.multipleDataFiles, 1);
    EXPECT_EQ(h.firstIndex, 5);
    EXPECT_EQ(h.indexStep, 2);
}

TEST(InterfileHeader, RefusedHeaders) {
    tq::test::TempDir dir;
    InterfileHeader h;
    int error = 0;
    // One header has a label that is not the expected one, the other has none at all; both count
    // as corrupt, though the section itself is there.
    std::ofstream(dir.file("other.hdr")) << "[Data header]\r\n!Format Label=Interfile\r\n";
    std::ofstream(dir.file("none.hdr")) << "[Data header]\r\n!matrix size [1]=4\r\n";
    for (const char* name : {"other.hdr", "none.hdr"}) {
        EXPECT_EQ(ReadInterfileHeader(dir.file(name), &h, nullptr, nullptr, &error), 0) << name;
        EXPECT_EQ(error, kErrorCorruptFile) << name;
    }
    EXPECT_EQ(ReadInterfileHeader(dir.file("missing.hdr"), &h, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, 2);
    ASSERT_EQ(WriteInterfileHeader(dir.file("good.hdr"), nullptr, Record(), false, nullptr, 0), 1);
    // The file is good, so the error can only come from the null record: it is the one output that
    // must be given, while the others may be null.
    EXPECT_EQ(ReadInterfileHeader(dir.file("good.hdr"), nullptr, nullptr, nullptr, &error), 0);
    EXPECT_EQ(error, kErrorBadArguments);
}

TEST(InterfileHeader, WrittenTextsForFactorsAndCodes) {
    tq::test::TempDir dir;
    struct Case {
        float scaling, offset;
        uint8_t format, type, status;
        const char* scalingText;
        const char* offsetText;
        const char* formatText;
        const char* typeText;
        const char* statusText;
    };
    // A scaling of 0 becomes 1 only when the offset is 0 too; with an offset of 5 it is kept.
    // Values as small as 1e-7 count as 0, so the third row gives 1.000000 and an offset without a
    // minus sign. The codes 7, 9 and 7 of the first row show the texts used when no other one
    // fits.
    const Case cases[] = {
        {0, 0, 7, 9, 7, "1.000000", "0.000000", "unsigned integer", "Other", "Other"},
        {0, 5, kShortFloat, kRoiData, kSinogram, "0.000000", "5.000000", "short float", "ROI",
         "Sinogram"},
        {1e-7f, -1e-7f, kLongFloat, kStaticData, kAcquired, "1.000000", "0.000000", "long float",
         "Static", "Acquired"},
    };
    for (const auto& c : cases) {
        InterfileHeader h = Record();
        h.dataScalingFactor = c.scaling;
        h.dataOffsetFactor = c.offset;
        h.numberFormat = c.format;
        h.typeOfData = c.type;
        h.processStatus = c.status;
        // All cases write to the same file, so each also shows that the texts of the one before
        // are replaced.
        const std::string path = dir.file("codes.hdr");
        ASSERT_EQ(WriteInterfileHeader(path, nullptr, h, false, nullptr, 0), 1);
        EXPECT_EQ(Key(path, "Data scaling factor"), c.scalingText);
        EXPECT_EQ(Key(path, "Data offset factor"), c.offsetText);
        EXPECT_EQ(Key(path, "!number format"), c.formatText);
        EXPECT_EQ(Key(path, "!type of data"), c.typeText);
        EXPECT_EQ(Key(path, "process status"), c.statusText);
    }
}

TEST(InterfileHeader, RewritingKeepsForeignKeysAndALaterSliceWritesNoHeader) {
    tq::test::TempDir dir;
    const std::string path = dir.file("scan.hdr");
    // Holds a foreign section, a foreign key inside the header's own section and an old width of
    // 99. The first two have to survive the rewrite, while the width becomes 6.
    std::ofstream(path)
        << "[Notes]\r\nwho=me\r\n[Data header]\r\nextra=1\r\n!matrix size [1]=99\r\n";
    InterfileHeader h = Record();
    h.multipleDataFiles = 1;
    h.firstIndex = 3;
    h.indexStep = 2;
    ASSERT_EQ(WriteInterfileHeader(path, nullptr, h, false, nullptr, 0), 1);
    EXPECT_EQ(Key(path, "extra"), "1");
    EXPECT_EQ(Key(path, "!matrix size [1]"), "6");
    EXPECT_EQ(Key(path, "Multiple data file"), "yes");
    EXPECT_EQ(Key(path, "Starting data file sequence"), "3");
    EXPECT_EQ(Key(path, "scaling factor (mm/pixel) [1]"), "0.025000");
    char who[16];
    ReadIniString(path.c_str(), "Notes", "who", "", who, sizeof who);
    EXPECT_STREQ(who, "me");

    int error = 9;
    // The flag for a later slice together with null pixels leaves nothing to write, and that still
    // counts as success with error 0.
    EXPECT_EQ(WriteInterfileHeader(dir.file("untouched.hdr"), nullptr, h, true, &error, 0), 1);
    EXPECT_EQ(error, 0);
    EXPECT_FALSE(FileExists(dir.file("untouched.hdr")));
    // Neither call in this test passes pixels, so the data file must not exist either.
    EXPECT_FALSE(FileExists(dir.file("scan.img")));
}
