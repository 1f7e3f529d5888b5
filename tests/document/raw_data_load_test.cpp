// Float stacks and Interfile data opened through the whole road: their grey-mapping range and the
// data file an Interfile header names, over hand-made files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "document/CTarvelDoc.h"
#include "formats/interfile_header.h"
#include "formats/raw_stack.h"
#include "platform/dialog_codes.h"
#include "tests/document/document_windows.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr int kW = 8, kH = 6;

// A float stack of kW x kH slices, slice z filled with values[z], its header giving the range.
void WriteFloatStack(const std::string& path, const std::vector<float>& values, float headerMin,
                     float headerMax) {
    RawStackHeader header{};
    header.word[kRawImageCount] = float(values.size());
    header.word[kRawWidth] = kW;
    header.word[kRawHeight] = kH;
    header.word[kRawBitsPerPixel] = 32;
    header.word[kRawPixelType] = 3;
    header.word[kRawDataOffset] = sizeof(RawStackHeader);
    header.word[kRawPixelSizeX] = header.word[kRawPixelSizeY] = 0.01f;
    header.word[kRawMinValue] = headerMin;
    header.word[kRawMaxValue] = headerMax;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    for (float value : values) {
        const std::vector<float> slice(kW * kH, value);
        bytes.append(reinterpret_cast<const char*>(slice.data()), slice.size() * sizeof(float));
    }
    tq::test::WriteFileBytes(path, bytes);
}

// The header of reconstructed slices of `images` pictures of width x height in one data file.
InterfileHeader Header(const char* dataFile, InterfileNumberFormat format, uint8_t bytes,
                       int32_t images, int32_t width, int32_t height) {
    InterfileHeader h{};
    std::snprintf(h.dataFileName, sizeof h.dataFileName, "%s", dataFile);
    h.numberFormat = format;
    h.bytesPerPixel = bytes;
    h.typeOfData = kTomographicData;
    h.processStatus = kReconstructed;
    h.pixelSizeX = h.pixelSizeY = 0.01f;
    h.numberOfImages = images;
    h.width = width;
    h.height = height;
    h.sliceThickness = 1;
    return h;
}

class RawDataLoadTest : public ::testing::Test {
protected:
    void SetUp() override { doc.SetFrame(&frame); }

    uint8_t Shown(int x, int y) {
        const CDib& dib = windows.windows[int(ImageWindowId::TwoD)].dib;
        return dib.GetBits()[size_t(y) * dib.GetBytesPerLine() + size_t(x)];
    }

    tq::test::TempDir folder;
    tq::test::RecordingFrame frame;
    tq::test::DocumentWindows windows{frame};
    CTarvelDoc doc;
};

// The range comes from the members' headers, or, when they tell nothing, from every eighth slice
// of the opened stack; either way widened by 5 % below and 20 % above.
TEST_F(RawDataLoadTest, FloatStackRanges) {
    struct Member {
        std::vector<float> values;
        float headerMin, headerMax;
    };
    std::vector<float> scanned(17, 5.0f);
    scanned[3] = 1000;  // not an eighth slice
    scanned[8] = 25;
    scanned[16] = -15;
    struct Case {
        const char* what;
        std::vector<Member> members;
        float low, high;
    };
    const Case cases[] = {
        {"header ranges", {{{0}, 10, 50}, {{0}, 0, 30}}, -2.5f, 60.0f},
        {"equal header ranges", {{scanned, 7, 7}}, -17.0f, 33.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tq::test::TempDir dir;
        for (size_t i = 0; i < c.members.size(); ++i)
            WriteFloatStack(dir.file("f000" + std::to_string(i) + ".f4f"), c.members[i].values,
                            c.members[i].headerMin, c.members[i].headerMax);
        ScriptedUser user;
        ASSERT_EQ(doc.LoadDataset(dir.file("f0000.f4f"), -1, 0, 4, 0, 1), 0);
        EXPECT_FLOAT_EQ(doc.fRawMin, c.low);
        EXPECT_FLOAT_EQ(doc.fRawMax, c.high);
        EXPECT_FLOAT_EQ(doc.recInfo.conversionMinimum, c.low);
        EXPECT_FLOAT_EQ(doc.recInfo.conversionMaximum, c.high);
        EXPECT_EQ(doc.recInfo.huSlope, 0.0f);
    }
}

TEST_F(RawDataLoadTest, AnInvertedHeaderRangeFailsTheLoad) {
    WriteFloatStack(folder.file("f0000.f4f"), {1}, 50, 10);
    WriteFloatStack(folder.file("f0001.f4f"), {1}, 40, 20);  // together 40 to 20
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    EXPECT_EQ(doc.LoadDataset(folder.file("f0000.f4f"), -1, 0, 4, 0, 1), 100);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Error!");
    EXPECT_EQ(user.shown()[0].text.toStdString(),
              "\nInvalid file header (invalid minimum/maximum range). ");
    EXPECT_EQ(doc.iViewMode, kViewNothing);
}

// The data file is the one of that name beside the header, whatever folder the header names and
// in whatever letter case: one file of all images, or one file per image.
TEST_F(RawDataLoadTest, InterfileDataIsTakenFromBesideItsHeader) {
    struct Case {
        const char* what;
        const char* named;  // "!name of data file"
        const char* onDisk;
        bool numbered;
    };
    const Case cases[] = {
        {"a folder above", "../x.img", "x.img", false},
        {"numbered files in other letter case", "X0000.IMG", "x0000.img", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tq::test::TempDir dir;
        const std::filesystem::path sub = dir.path() / "sub";
        std::filesystem::create_directory(sub);
        const std::string headerPath = (sub / "scan.hdr").string();
        InterfileHeader h = Header(c.onDisk, kUnsignedInteger, 1, 2, kW, kH);
        h.multipleDataFiles = c.numbered ? 1 : 0;
        h.indexStep = c.numbered ? 1 : 0;
        const std::string image(kW * kH, char(200));
        int error = 0;
        ASSERT_EQ(WriteInterfileHeader(headerPath, nullptr, h, false, &error, 0), 1);
        ASSERT_TRUE(
            WriteIniString(headerPath.c_str(), "Data header", "!name of data file", c.named));
        if (c.numbered) {
            tq::test::WriteFileBytes((sub / "x0000.img").string(), image);
            tq::test::WriteFileBytes((sub / "x0001.img").string(), image);
        } else {
            tq::test::WriteFileBytes((sub / c.onDisk).string(), image + image);
            tq::test::WriteFileBytes(dir.file(c.onDisk), std::string(2 * kW * kH, char(10)));
        }
        ScriptedUser user;
        ASSERT_EQ(doc.LoadDataset(headerPath, -1, 0, 4, 0, 1), 0);
        EXPECT_EQ(doc.iViewMode, kView2D);
        EXPECT_EQ(Shown(3, 2), 200);
    }
}

// Float Interfile data written by numpy (4 x 2, 10 images): the range comes from the pixels of
// slices 0 and 8, and every slice is mapped through it as numpy maps it (a value above the range,
// in a slice the scan skips, gives the top value).
TEST_F(RawDataLoadTest, FloatInterfileDataIsViewedThroughTheRangeOfItsPixels) {
    const std::string headerPath = folder.file("float.hdr");
    const InterfileHeader h = Header("float.img", kShortFloat, 4, 10, 4, 2);
    int error = 0;
    ASSERT_EQ(WriteInterfileHeader(headerPath, nullptr, h, false, &error, 0), 1);
    const char* script = R"(
import sys
import numpy as np
rng = np.random.default_rng(7)
a = rng.uniform(0, 800, (10, 2, 4)).astype('<f4')
a[0, 0, 0] = -91.5
a[8, 1, 3] = 946
a[3, 0, 1] = 2000
a.tofile(sys.argv[1])
scanned = a[::8]
low, high = np.float32(scanned.min()), np.float32(scanned.max())
d = np.float32((high - low) * np.float32(0.05))
high = np.float32(high + np.float32(4) * d)
low = np.float32(low - d)
print(repr(float(low)), repr(float(high)))
for z in range(10):
    v = a[z].astype(np.float64)
    m = np.where(v < low, 0, np.where(v > high, 65535,
                 np.trunc((v - float(low)) * 65535.0 / (float(high) - float(low)))))
    print(' '.join(str(int(x)) for x in m.ravel()))
)";
    std::istringstream out(tq::test::RunPython(script, {folder.file("float.img")}));
    double low = 0, high = 0;
    out >> low >> high;
    ASSERT_TRUE(out) << "numpy";
    ScriptedUser user;
    ASSERT_EQ(doc.LoadDataset(headerPath, -1, 0, 4, 0, 1), 0);
    EXPECT_EQ(doc.fRawMin, float(low));
    EXPECT_EQ(doc.fRawMax, float(high));
    for (int z = 0; z < 10; ++z) {
        std::vector<uint16_t> expected(8), got(8, 1);
        for (uint16_t& v : expected) out >> v;
        ASSERT_EQ(doc.ReadImageFile(folder.file("float.img"), 2, got.data(), 4, 2, nullptr, nullptr,
                                    nullptr, &error, 0, z, nullptr, 0, 0, 0),
                  1)
            << z << " error " << error;
        EXPECT_EQ(got, expected) << z;
    }
    // A data file that ends before slice 8 fails the load with the reader's text.
    std::filesystem::resize_file(folder.file("float.img"), 5 * 8 * 4);
    ScriptedUser again;
    again.AnswerMessageBox(IDOK);
    EXPECT_EQ(doc.LoadDataset(headerPath, -1, 0, 4, 0, 1), 100);
    ASSERT_EQ(again.shown().size(), 1u);
    EXPECT_EQ(again.shown()[0].caption, "Error!");
    EXPECT_EQ(again.shown()[0].text.toStdString(),
              "\nFailed to read data: " + folder.file("float.img"));
}

}  // namespace
