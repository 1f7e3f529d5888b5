/*
 * Loads image files through CDib and checks three things: that the ending of the name picks the
 * reader, that a read which fails midway leaves no bitmap behind, and that message boxes appear
 * just where they are expected. The inputs are fixtures from the source tree, a raw stack put
 * together in memory, and damaged copies written to a temporary directory. ScriptedUser plays the
 * person at a message box: a test queues an answer before the call that shows the box and
 * afterwards reads the recorded text from shown().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "display/engine/CDib.h"
#include "formats/failure_reasons.h"
#include "formats/raw_stack.h"
#include "platform/dialog_codes.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Fixture(const std::string& folder, const std::string& name) {
    return std::string(TARVEL_SOURCE_DIR) + "/tests/formats/" + folder + "/" + name;
}

// A raw image stack of one 4 x 2 8-bit image.
std::string WriteStack(const tq::test::TempDir& dir, const std::string& name) {
    RawStackHeader header{};
    header.word[kRawImageCount] = 1;
    header.word[kRawWidth] = 4;
    header.word[kRawHeight] = 2;
    header.word[kRawBitsPerPixel] = 8;
    // The pixels are appended directly behind the header, so this offset has to equal the header's
    // size. 4 x 2 pixels of 8 bits make the 8 bytes that follow.
    header.word[kRawDataOffset] = 256;
    std::string file(reinterpret_cast<const char*>(&header), sizeof header);
    file += std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    tq::test::WriteFileBytes(dir.file(name), file);
    return dir.file(name);
}

TEST(DibLoad, EveryTypeLoadsByItsName) {
    tq::test::TempDir dir;
    const std::vector<std::string> paths = {Fixture("image_fixtures", "pil_grey8.bmp"),
                                            Fixture("image_fixtures", "pil_grey8.jpg"),
                                            Fixture("image_fixtures", "pil_rgb.png"),
                                            Fixture("image_fixtures", "tifffile_grey16.tif"),
                                            Fixture("dicom_fixtures", "s16_explicit.dcm"),
                                            WriteStack(dir, "stack.f4f")};
    for (const std::string& path : paths) {
        CDib dib;
        int high = -1, low = -1;
        EXPECT_EQ(dib.Load(path.c_str(), 0, 0, &high, &low), 1) << path;
        EXPECT_NE(dib.GetBits(), nullptr) << path;
    }
    // "tiff" ends in "iff" and counts as TIFF; "jpeg" ends in "peg" and does not load.
    std::filesystem::copy_file(Fixture("image_fixtures", "tifffile_grey8.tif"),
                               dir.file("slice.TIFF"));
    std::filesystem::copy_file(Fixture("image_fixtures", "pil_grey8.jpg"), dir.file("slice.jpeg"));
    CDib dib;
    // The upper-case ending shows that case does not matter. The same object is used for the next
    // call, so that there is a bitmap to lose when the .jpeg name is refused.
    EXPECT_EQ(dib.Load(dir.file("slice.TIFF").c_str(), 7, 0, nullptr, nullptr), 1);
    EXPECT_EQ(dib.Load(dir.file("slice.jpeg").c_str(), 0, 0, nullptr, nullptr), 0);
    EXPECT_NE(dib.GetBits(), nullptr);  // refused before anything was freed
    EXPECT_EQ(dib.Load(nullptr, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(dib.LoadBmp(nullptr, 0), 0);
    EXPECT_EQ(dib.LoadTif(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(dib.LoadJpgPng(nullptr), 0);
    EXPECT_EQ(dib.LoadDicom(nullptr, 0, 1, nullptr, nullptr), 0);
}

TEST(DibLoad, CutAndGarbledFilesFailWithoutAHalfReadBitmap) {
    tq::test::TempDir dir;
    const std::vector<std::string> sources = {Fixture("image_fixtures", "pil_grey8.bmp"),
                                              Fixture("image_fixtures", "pil_rgb24.bmp"),
                                              Fixture("image_fixtures", "pil_grey8.jpg"),
                                              Fixture("image_fixtures", "pil_rgb.png"),
                                              Fixture("image_fixtures", "tifffile_grey16.tif"),
                                              Fixture("image_fixtures", "tiffcp_grey8_deflate.tif"),
                                              Fixture("dicom_fixtures", "u16_frames_explicit.dcm"),
                                              Fixture("dicom_fixtures", "rgb_rle.dcm"),
                                              WriteStack(dir, "stack.f4f")};
    for (const std::string& source : sources) {
        const std::string bytes = tq::test::ReadFileBytes(source);
        const std::string name = std::filesystem::path(source).filename().string();
        std::string garbled = bytes;
        // The first 8 bytes stay, so a signature such as PNG's survives and the reader gets into
        // the file. From there each seventh byte changes, and it really changes for any value b: b
        // * 31 + 17 equals b modulo 256 only if 30 * b + 17 is a multiple of 256, and that sum is
        // odd.
        for (size_t i = 8; i < garbled.size(); i += 7)
            garbled[i] = static_cast<char>(garbled[i] * 31 + 17);
        const std::vector<std::pair<std::string, std::string>> copies = {
            {"cut_" + name, bytes.substr(0, bytes.size() * 2 / 3)},
            {"head_" + name, bytes.substr(0, 40)},
            {"garbled_" + name, garbled}};
        for (const auto& [copy, content] : copies) {
            tq::test::WriteFileBytes(dir.file(copy), content);
            ScriptedUser user;
            const bool stack = name.ends_with(".f4f");
            // A raw stack reports its failure in a box even through Load, while the other types
            // fail silently. The answer has to be queued before Load runs.
            if (stack) user.AnswerMessageBox(IDOK);
            CDib dib;
            const int loaded = dib.Load(dir.file(copy).c_str(), 0, 0, nullptr, nullptr);
            if (loaded) {
                // A garbled file may still decode; then it is whole.
                EXPECT_NE(dib.GetBits(), nullptr) << copy;
                continue;
            }
            EXPECT_EQ(dib.GetBits(), nullptr) << copy;
            EXPECT_EQ(dib.GetHeader(), nullptr) << copy;
            if (stack) {
                ASSERT_EQ(user.shown().size(), 1u) << copy;
                const std::string text = user.shown()[0].text.toStdString();
                // Which of the three beginnings appears depends on how the damage shows: an
                // unreadable header, missing pixel data or contents that make no sense.
                EXPECT_TRUE(
                    text.starts_with("Failed reading file header from " + dir.file(copy) + ": ") ||
                    text.starts_with("Failed to read file " + dir.file(copy) + ": ") ||
                    text.starts_with("Invalid file " + dir.file(copy) + ": "))
                    << text;
            } else {
                EXPECT_TRUE(user.shown().empty()) << copy;
            }
        }
    }
}

TEST(DibLoad, BmpAndDicomBoxesOnlyWhenAsked) {
    tq::test::TempDir dir;
    const std::string bytes = tq::test::ReadFileBytes(Fixture("image_fixtures", "pil_grey8.bmp"));
    const std::string cut = dir.file("cut.bmp");
    // The cut comes off the end, so the headers are intact and the failure happens in the pixel
    // data.
    tq::test::WriteFileBytes(cut, bytes.substr(0, bytes.size() - 100));

    CDib dib;
    // Gives the object a good bitmap first, so the null check after the failed load shows that the
    // old pixels are gone as well. The last argument 1 asks for a message box.
    ASSERT_EQ(dib.LoadBmp(Fixture("image_fixtures", "pil_grey8.bmp").c_str(), 1), 1);
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    EXPECT_EQ(dib.LoadBmp(cut.c_str(), 1), 0);
    // The pixel read failed after the new header was taken: nothing of it stays.
    EXPECT_EQ(dib.GetBits(), nullptr);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].text.toStdString(),
              "Reading failed for " + cut + ". \nFailed reading data: " +
                  FailureReason(kErrorCorruptFile) + "(error code -4)\n");

    const std::string missing = dir.file("missing.bmp");
    user.AnswerMessageBox(IDOK);
    EXPECT_EQ(dib.LoadBmp(missing.c_str(), 1), 0);
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[1].text.toStdString(),
              "Reading failed for " + missing + ". \nFailed reading BMP file header. \n");
    // No answer is queued for this silent call. The count of shown boxes, still 2 further down,
    // covers it together with the silent DICOM failure.
    EXPECT_EQ(dib.LoadBmp(missing.c_str(), 0), 0);

    // A frame the file does not have fails after the header was taken.
    const std::string dicom = Fixture("dicom_fixtures", "u16_frames_explicit.dcm");
    ASSERT_EQ(dib.LoadDicom(dicom.c_str(), 0, 1, nullptr, nullptr), 1);
    // The flag works the other way round from LoadBmp's: 1 keeps LoadDicom silent and 0 brings up
    // the box. Frame 0 loaded just before, so the file itself is good and the missing frame alone
    // causes the failure.
    EXPECT_EQ(dib.LoadDicom(dicom.c_str(), 99, 1, nullptr, nullptr), 0);
    EXPECT_EQ(dib.GetBits(), nullptr);
    EXPECT_EQ(user.shown().size(), 2u);
    user.AnswerMessageBox(IDOK);
    EXPECT_EQ(dib.LoadDicom(dicom.c_str(), 99, 0, nullptr, nullptr), 0);
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_TRUE(user.shown()[2].text.toStdString().starts_with("Reading failed for " + dicom +
                                                               ". \nFailed reading data: "));
}

}  // namespace
