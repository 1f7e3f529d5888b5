// Advanced > "Save As Raw Data" through the real frame over a series opened in 2D; the data
// file is read back by numpy and the header by Python's ini reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "document/CTarvelDoc.h"
#include "formats/tif_file.h"
#include "platform/c_locale.h"
#include "platform/dialog_codes.h"
#include "shell/CMainFrame.h"
#include "tests/document/volume_load_fixture.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each test writes its own series into a temporary folder, opens it through the document and runs
// the export command on the frame. Open must come before Run, because the export works on the
// dataset that the document holds.
class RawExportTest : public ::testing::Test {
protected:
    // `count` 16-bit images of `size` x `size`, pixel (x, y) of image k = k * 1000 + y * 7 + x,
    // `perMetre` pixels a metre (1 mm a pixel unless told), opened in 2D.
    void Open(int count, int size, int perMetre = 1000) {
        for (int k = 0; k < count; ++k) {
            std::vector<uint16_t> pixels(size_t(size) * size);
            // The rows differ by 7 and the images by 1000, so a swapped row or image shows up. The
            // largest value, 9 * 1000 + 511 * 7 + 511 = 13088 for ten images of 512, still fits 16
            // bits.
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    pixels[size_t(y) * size + x] = static_cast<uint16_t>(k * 1000 + y * 7 + x);
            int error = 0;
            // ASSERT macros return from the function they stand in, so this helper has to return
            // void.
            ASSERT_TRUE(WriteTif(folder.file(FormatC("raw%04d.tif", k)).c_str(), pixels.data(), 2,
                                 size, size, perMetre, perMetre, 0, nullptr, nullptr, nullptr,
                                 &error, nullptr, 0, 0, 0, nullptr));
        }
        ScriptedUser quiet;
        ASSERT_EQ(doc.LoadDataset(folder.file("raw0000.tif"), -1, 0, 4, 0, 1), 0);
        ASSERT_EQ(doc.iViewMode, kView2D);
        // Engineering mode is set on the document directly, so there is no box to answer for it.
        doc.bEngineeringMode = 1;
    }
    // The confirmation is the first box shown; `answer` is IDOK to export or IDCANCEL to stop
    // there.
    void Run(int answer) {
        ScriptedUser user;
        user.AnswerMessageBox(answer);
        ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_SAVE_AS_RAW_DATA));
        EXPECT_EQ(user.shown()[0].caption, "Attention!");
    }

    // Members are destroyed in reverse order, so the frame goes before the document it points to,
    // and the folder goes last.
    tq::test::TempDir folder;
    CTarvelDoc doc;
    CMainFrame frame{&doc};
};

TEST_F(RawExportTest, TenImagesOverALongerOldFileGiveTheImagesAndTheHeaderKeys) {
    Open(10, 512);
    // The old file is longer than the new data, so an export that wrote over it without shortening
    // it would leave a tail and fail the size check.
    tq::test::WriteFileBytes(folder.file("raw.img"), std::string(6000000, 'x'));
    Run(IDOK);
    // 10 images * 512 * 512 pixels * 2 bytes = 5242880.
    ASSERT_EQ(fs::file_size(folder.file("raw.img")), 5242880u);
    int status = 0;
    // The script prints three lines: how the rows lie against the TIFF files, the header's keys in
    // file order, and the lines of six chosen keys. The whole output is compared below, so a key
    // that is added, lost or moved fails the test.
    const std::string out = tq::test::RunPython(R"(
import sys, numpy as np, tifffile
folder = sys.argv[1]
data = np.fromfile(folder + '/raw.img', dtype='<u2').reshape(10, 512, 512)
images = np.stack([tifffile.imread(folder + '/raw%04d.tif' % k) for k in range(10)])
print('as read' if (data == images).all() else 'rows reversed' if (data == images[:, ::-1, :]).all() else 'different')
keys = [line.split('=')[0] for line in open(folder + '/raw.hdr').read().splitlines()[1:] if '=' in line]
print('|'.join(keys))
wanted = ('!number of bytes per pixel', '!total number of images', 'scaling factor (mm/pixel) [1]', 'scaling factor (mm/pixel) [2]', 'Data scaling factor', 'Data offset factor')
print([l for l in open(folder + '/raw.hdr').read().splitlines() if l.split('=')[0] in wanted])
)",
                                                {folder.path().string()}, &status);
    ASSERT_EQ(status, 0) << out;
    // The samples go as the 2D window holds them, bottom row first, as the program's own Interfile
    // reader takes them back.
    EXPECT_EQ(
        out,
        "rows reversed\n!Format Label|!originating system|!version of keys|conversion program|"
        "!name of data file|Multiple data file|Starting data file sequence|Data file "
        "sequence step|!data offset in bytes|!number format|!number of bytes per pixel|"
        "!total number of images|!matrix size [1]|!matrix size [2]|slice thickness "
        "(pixels)|scaling factor (mm/pixel) [1]|scaling factor (mm/pixel) [2]|Data scaling "
        "factor|Data offset factor|!type of data|process status\n"
        "['!number of bytes per pixel=2', '!total number of images=10', 'scaling factor "
        "(mm/pixel) [1]=1.000000', 'scaling factor (mm/pixel) [2]=1.000000', 'Data scaling "
        "factor=1.000000', 'Data offset factor=0.000000']\n");
}

TEST_F(RawExportTest, CancelOrATruncatedImageReplacesNothing) {
    Open(3, 16);
    tq::test::WriteFileBytes(folder.file("raw.img"), "old data");
    Run(IDCANCEL);
    EXPECT_EQ(tq::test::ReadFileBytes(folder.file("raw.img")), "old data");
    EXPECT_FALSE(fs::exists(folder.file("raw.hdr")));

    // The file is cut after Open, so loading succeeded and the export is the first to meet the
    // damage. One image holds 16 * 16 * 2 = 512 bytes of samples, which 100 bytes cannot contain.
    // The image before it is intact, so output may already have begun when the error comes.
    fs::resize_file(folder.file("raw0001.tif"), 100);
    ScriptedUser user;
    user.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
    ASSERT_TRUE(frame.RunCommand(CMainFrame::ID_SAVE_AS_RAW_DATA));
    EXPECT_EQ(user.shown().back().caption, "Error!");
    EXPECT_EQ(tq::test::ReadFileBytes(folder.file("raw.img")), "old data");
    EXPECT_FALSE(fs::exists(folder.file("raw.hdr")));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    // Three images and the old raw.img.
    EXPECT_EQ(names.size(), 4u) << "no temporary file is left behind";
}

TEST_F(RawExportTest, ImagesWithoutResolutionTakeTheDatasetsPixelSize) {
    Open(2, 8, 0);
    // With no resolution in the image header, the scale has to come from the document's pixel
    // size.
    ASSERT_EQ(doc.imgHeader.biXPelsPerMeter, 0);
    // 2500 micrometres are 2.5 mm and 500 are 0.5 mm. The two values differ so that X and Y cannot
    // change places unnoticed in keys [1] and [2].
    doc.fPixelSizeX = 2500;  // micrometres
    doc.fPixelSizeY = 500;
    Run(IDOK);
    const std::string header = tq::test::ReadFileBytes(folder.file("raw.hdr"));
    EXPECT_NE(header.find("scaling factor (mm/pixel) [1]=2.500000"), std::string::npos) << header;
    EXPECT_NE(header.find("scaling factor (mm/pixel) [2]=0.500000"), std::string::npos) << header;
}

TEST_F(RawExportTest, LoadedVolumeIsWrittenFromThePageStore) {
    Open(4, 16);
    std::string report;
    // Zero asks for a volume that is not kept in memory; the bImg3DInRam check below makes sure
    // that the export cannot take it from there.
    const uint8_t keep = 0;
    {
        // The block ends this scripted person before Run creates its own.
        ScriptedUser quiet;
        ASSERT_TRUE(frame.LoadFor3DViewing(report, nullptr, &keep, nullptr, nullptr, nullptr, 1, 4))
            << report;
    }
    ASSERT_EQ(doc.bImg3DInRam, 0);
    Run(IDOK);
    const std::string data = tq::test::ReadFileBytes(folder.file("raw.img"));
    ASSERT_EQ(data.size(), size_t(4 * 16 * 16 * 2));
    for (int k = 0; k < 4; ++k) {
        // A slice is 16 rows of 32 bytes (16 pixels of 2 bytes), so slice k starts at byte k * 512
        // of the data file.
        const std::vector<uint8_t> slice = tq::test::VolumeSlice(doc, k, 32, 16);
        EXPECT_EQ(data.substr(size_t(k) * 512, 512), std::string(slice.begin(), slice.end())) << k;
    }
    const std::string header = tq::test::ReadFileBytes(folder.file("raw.hdr"));
    EXPECT_NE(header.find("!total number of images=4"), std::string::npos) << header;
    EXPECT_NE(header.find("scaling factor (mm/pixel) [1]=1.000000"), std::string::npos) << header;
}

}  // namespace
