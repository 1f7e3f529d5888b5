// Float stacks and Interfile data opened through the whole road: their grey-mapping range and the
// data file an Interfile header names, over hand-made files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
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
        InterfileHeader h{};
        std::snprintf(h.dataFileName, sizeof h.dataFileName, "%s", c.onDisk);
        h.multipleDataFiles = c.numbered ? 1 : 0;
        h.indexStep = c.numbered ? 1 : 0;
        h.numberFormat = kUnsignedInteger;
        h.bytesPerPixel = 1;
        h.typeOfData = kTomographicData;
        h.processStatus = kReconstructed;
        h.pixelSizeX = h.pixelSizeY = 0.01f;
        h.numberOfImages = 2;
        h.width = kW;
        h.height = kH;
        h.sliceThickness = 1;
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

}  // namespace
