// A dataset opened in 2D saved again the way the 2D window shows it, file by file, each file
// read back by tifffile or PIL.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <cstring>
#include <filesystem>

#include "document/CTarvelDoc.h"
#include "document/engine/file_type_index.h"
#include "formats/file_names.h"
#include "formats/tif_file.h"
#include "platform/c_locale.h"
#include "platform/qt/CSimProgDlg.h"
#include "tests/document/document_windows.h"
#include "tests/support/RecordingDocumentFrame.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

using tq::test::RunPython;

// The first row of every file as Python's reader gives it (the picture's bottom row).
std::string BottomRows(const std::string& pattern, int count) {
    int status = 0;
    // Open puts its values into the first row it hands to WriteTif, which is the bottom of the
    // picture, while tifffile and PIL give rows from the top down; hence img[-1]. A pattern
    // without '%' names one single file. convert('L') turns a palette picture into the grey levels
    // a viewer would show, so PNG rows print as plain numbers.
    const std::string out = RunPython(R"(
import sys, numpy as np
for k in range(int(sys.argv[2])):
    f = sys.argv[1] % k if '%' in sys.argv[1] else sys.argv[1]
    if f.endswith('.tif'):
        import tifffile
        img = tifffile.imread(f)
    else:
        from PIL import Image
        img = np.asarray(Image.open(f).convert('L'))
    print(' '.join(str(v) for v in img[-1]))
)",
                                      {pattern, std::to_string(count)}, &status);
    // EXPECT_ rather than ASSERT_, because a gtest ASSERT_ can't be used in a function that
    // returns a value. Python's own output goes into the failure text.
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Members are destroyed in reverse order, so doc goes before the frame it points to and before the
// windows built on that frame. A new member that doc refers to has to be declared above it.
class SaveProcessedTest : public ::testing::Test {
protected:
    void SetUp() override { doc.SetFrame(&frame); }

    // `count` 16-bit (or 8-bit) pictures whose bottom row holds `values`, opened in 2D.
    void Open(const std::vector<uint16_t>& values, int count, bool sixteen, int height = 4,
              PrivateImageBlock* block = nullptr) {
        const int width = static_cast<int>(values.size());
        for (int k = 0; k < count; ++k) {
            // All rows start at 0 and just the first is filled, so a save that turned the picture
            // upside down would give BottomRows a line of zeros.
            std::vector<uint16_t> pixels(size_t(width) * height, 0);
            std::copy(values.begin(), values.end(), pixels.begin());
            const std::string path = folder.file(FormatC("src_rec%04d.tif", k));
            // Each value is cut to its low eight bits here, so a test that opens 8-bit pictures
            // has to keep its values at 255 or below. With 16-bit pictures this copy is made but
            // not written.
            std::vector<uint8_t> bytes(pixels.begin(), pixels.end());
            int error = 0;
            ASSERT_TRUE(WriteTif(path.c_str(),
                                 sixteen ? static_cast<const void*>(pixels.data()) : bytes.data(),
                                 sixteen ? 2 : 1, width, height, 10, 10, 0, nullptr, block, nullptr,
                                 &error, nullptr, 0, 0, 0, nullptr));
        }
        // No answers are scripted: loading a sound series is expected to ask nothing.
        ScriptedUser user;
        // The series is opened through its second file, which makes image 1 the current one; the
        // tests look for that number again after a save. count therefore has to be at least 2.
        ASSERT_EQ(doc.LoadDataset(folder.file("src_rec0001.tif"), -1, 0, 4, 0, 1), 0);
        ASSERT_EQ(doc.iViewMode, kView2D);
    }

    tq::test::TempDir folder;
    tq::test::RecordingFrame frame;
    tq::test::DocumentWindows windows{frame};
    CTarvelDoc doc;
};

TEST_F(SaveProcessedTest, SixteenBitWindowSpansTheWholeTiffRange) {
    Open({0, 1000, 2000, 3000, 5000, 65535}, 3, true);
    // The window [1000, 3000] is stretched over 0..65535: 2000 gives trunc(1000 x 65535 / 2000) =
    // trunc(32767.5) = 32767. Values up to 1000 become 0 and values from 3000 on become 65535,
    // which is why 5000 and 65535 can't be told apart in the result.
    doc.fWindowMin = 1000;
    doc.fWindowMax = 3000;
    std::string message;
    ASSERT_EQ(doc.SaveProcessedImages(message, folder.file("win").c_str(), kFileTif, 0, 9, 0, 0), 1)
        << message;
    EXPECT_EQ(BottomRows(folder.file("win%04d.tif"), 3),
              "0 0 32767 65535 65535 65535\n0 0 32767 65535 65535 65535\n0 0 32767 65535 65535 "
              "65535\n");
    // The log belongs to a finished series; the failing saves below check that none is left.
    EXPECT_TRUE(std::filesystem::exists(folder.file("win.log")));
    // The window shows the source again.
    EXPECT_EQ(doc.iCurImage, 1);
    // Row 0 is the bottom row. The value has to be the source's 2000 again and not the 32767
    // written to the file, so the save must put back the picture it replaced while it ran.
    EXPECT_EQ(windows.windows[3].pImg16->rows[0][2], 2000);
}

// 257 is 65535 / 255, so both ends of the 8-bit range land exactly on the ends of the 16-bit one:
// 1 gives 257, 100 gives 25700 and 255 gives 65535. A shift by eight bits would stop at 65280.
TEST_F(SaveProcessedTest, EightBitDataIntoTiffAreWidenedByTwoFiftySeven) {
    Open({0, 1, 100, 255}, 2, false);
    std::string message;
    ASSERT_EQ(doc.SaveProcessedImages(message, folder.file("wide").c_str(), kFileTif, 0, 9, 0, 0),
              1)
        << message;
    EXPECT_EQ(BottomRows(folder.file("wide%04d.tif"), 2), "0 257 25700 65535\n0 257 25700 65535\n");
}

TEST_F(SaveProcessedTest, GammaQuarterBendsTheEightBitValues) {
    Open({0, 64, 128, 255}, 2, false);
    // With this scheme, 25 per cent acts as the exponent 0.5. 64 gives sqrt(64 / 255) x 255 =
    // 127.7, plus 0.5 and cut to 128; 128 gives 180.7 and so 181. The ends 0 and 255 stay where
    // they are.
    doc.iColorScheme = 20;
    doc.iGammaPercent = 25;
    std::string message;
    // The fourth argument is 1 here and the file read back is plain gam.png, where the saves with
    // 0 number their files with four digits.
    ASSERT_EQ(doc.SaveProcessedImages(message, folder.file("gam").c_str(), kFilePng, 1, 9, 0, 0), 1)
        << message;
    // trunc((v / 255)^0.5 x 255 + 0.5)
    EXPECT_EQ(BottomRows(folder.file("gam.png"), 1).substr(0, 11), "0 128 181 2");
}

TEST_F(SaveProcessedTest, AnImageOfAnotherSizeEndsTheSeriesWithItsText) {
    Open({10, 20, 30, 40}, 4, true);
    // Image 2 is wider than the others.
    std::vector<uint16_t> wide(5 * 4, 7);
    int error = 0;
    // The file is replaced after Open, so the document has already taken 4x4 as the size of the
    // series and meets the 5x4 picture only while saving.
    ASSERT_TRUE(WriteTif(folder.file("src_rec0002.tif").c_str(), wide.data(), 2, 5, 4, 10, 10, 0,
                         nullptr, nullptr, nullptr, &error, nullptr, 0, 0, 0, nullptr));
    ScriptedUser user;
    // The loader's own notice of the odd image, then the writer's failure.
    user.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
    std::string message;
    // Result 0 is the failure; the reason is in message as well as in the second box.
    EXPECT_EQ(doc.SaveProcessedImages(message, folder.file("bad").c_str(), kFileTif, 0, 9, 0, 0),
              0);
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[1].caption, "Error");
    EXPECT_NE(
        message.find("\nInconsistent dataset: Sequence 2 has dimension 5x4 instead of 4x4 \n"),
        std::string::npos)
        << message;
    // Files written before the odd image stay on the disk. The series ends at that image, so there
    // is neither a file for it nor a log.
    EXPECT_TRUE(std::filesystem::exists(folder.file("bad0001.tif")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("bad0002.tif")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("bad.log")));
    // Reading the wide image must not leave its width of 5 behind in the document.
    EXPECT_EQ(doc.nCurImageWidth, 4);
}

TEST_F(SaveProcessedTest, ATruncatedFileInTheMiddleFailsAtItsSequence) {
    Open({10, 20, 30, 40}, 4, true);
    // 100 bytes are left of the file, too few for the picture. It is cut after Open, so the
    // loading succeeds and the failure comes in the middle of the save.
    std::filesystem::resize_file(folder.file("src_rec0002.tif"), 100);
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    std::string message;
    EXPECT_EQ(doc.SaveProcessedImages(message, folder.file("cut").c_str(), kFilePng, 0, 9, 0, 0),
              0);
    EXPECT_NE(message.find("Failed to read at sequence 2.\n"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(folder.file("cut.log")));
    // A failed save has to restore the view just as a good one does: image 1 is current again and
    // the window holds its last value, 40, although the read after it broke off.
    EXPECT_EQ(doc.iCurImage, 1);
    EXPECT_EQ(windows.windows[3].pImg16->rows[0][3], 40);
}

TEST_F(SaveProcessedTest, UnknownFormatsAreRefusedBeforeTheFirstFile) {
    Open({10, 20}, 2, true);
    ScriptedUser user;
    // One box is expected for the refusal, and the save returns 0.
    user.AnswerMessageBox(IDOK);
    std::string message;
    EXPECT_EQ(doc.SaveProcessedImages(message, folder.file("odd").c_str(), kFileRaw, 0, 9, 0, 0),
              0);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()) ||
                !std::filesystem::exists(folder.file("odd.log")));
}

// A series of five files is saved without a progress window; six show one, whose text a timer
// reads at every file: the first with a single per-cent sign, then the share of files done.
// (The navigation image made at the end reads the files under a window of its own.)
TEST_F(SaveProcessedTest, SixFilesShowTheProgressWindowAndFiveDoNot) {
    struct Case {
        int files;
        std::vector<std::string> seen;
    };
    // The share is cut, not rounded: 1 of 6 files is 16.67 and shows as 16%, 4 of 6 is 66.67 and
    // shows as 66%. With five files the list is empty, as no window may appear at all.
    const Case cases[] = {
        {5, {}},
        {6,
         {"Saving images ..... 0% done", "Saving transaxial(X-Y) images ..... 0% done",
          "Saving transaxial(X-Y) images ..... 16% done",
          "Saving transaxial(X-Y) images ..... 33% done",
          "Saving transaxial(X-Y) images ..... 50% done",
          "Saving transaxial(X-Y) images ..... 66% done"}}};
    for (const Case& c : cases) {
        // The output gets a folder of its own because Open writes both series into the fixture's
        // folder, the second over the first.
        tq::test::TempDir out;
        Open({10, 20, 30}, c.files, true);
        // Declared before the timer, so it outlives the timer whose handler writes to it.
        std::vector<std::string> seen;
        QTimer watcher;
        // The handler looks at visible progress windows only and takes texts that start with
        // "Saving", which leaves out the window of the navigation image. A text equal to the last
        // one taken is dropped, so the list doesn't depend on how often the timer fires.
        QObject::connect(&watcher, &QTimer::timeout, [&seen] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<CSimProgDlg*>(widget);
                    window != nullptr && window->isVisible() &&
                    window->textEdit->text().startsWith("Saving") &&
                    (seen.empty() || seen.back() != window->textEdit->text().toStdString()))
                    seen.push_back(window->textEdit->text().toStdString());
        });
        // A zero interval fires each time Qt processes events, so texts are gathered whenever the
        // save lets the event loop run.
        watcher.start(0);
        std::string message;
        EXPECT_EQ(doc.SaveProcessedImages(message, out.file("run").c_str(), kFileTif, 0, 9, 0, 0),
                  1)
            << message;
        watcher.stop();
        EXPECT_EQ(seen, c.seen) << c.files;
        EXPECT_TRUE(std::filesystem::exists(out.file(FormatC("run%04d.tif", c.files - 1))));
    }
}

// A calibrated 16-bit series under a narrow window: the 8-bit files carry the Hounsfield values
// of the window's ends, the TIFF files the source's block unchanged, all with the 10 um pixel.
TEST_F(SaveProcessedTest, PixelSizeAndCalibrationBlockReadBackByPython) {
    // The tag and range go into the source files through WriteTif. The saved TIFF files must give
    // the range 100 to 3000 back in their tags 0xFF00 and 0xFF01, whatever the window is.
    PrivateImageBlock source{};
    std::memcpy(source.tag, kPrivateBlockTag, sizeof source.tag);
    source.low = 100;
    source.high = 3000;
    Open({0, 1000, 2000, 3000}, 2, true, 4, &source);
    doc.recInfo.huSlope = 0.1f;
    doc.recInfo.huIntercept = -1000;
    // The ends put into the formula below: 1000 gives 3.05 - 900 = -896.95, cut to -896, and 3000
    // gives 9.16 - 900 = -890.84, cut to -890. Cutting goes towards zero, so rounding down would
    // give -897 and -891.
    doc.fWindowMin = 1000;
    doc.fWindowMax = 3000;
    // The three formats share one stem and differ by extension, so they can lie side by side for
    // the script.
    for (int format : {kFileTif, kFilePng, kFileBmp}) {
        std::string message;
        ASSERT_EQ(doc.SaveProcessedImages(message, folder.file("hu").c_str(), format, 0, 9, 0, 0),
                  1)
            << message;
    }
    // Ends of [1000, 3000]: trunc(v x 0.1 x 2000 / 65535 + 0.1 x 1000 - 1000).
    int status = 0;
    // In a BMP file the four bytes at offset 10 tell where the pixels start. The calibration is
    // looked for 56 bytes before that point: an eight-byte tag and then two little-endian 32-bit
    // integers. The PNG comment is read by the exiftool program, which has to be installed. 2540
    // dots per inch is 25400 um / 10 um.
    const std::string out = RunPython(R"(
import struct, subprocess, sys, tifffile
from PIL import Image
stem = sys.argv[1]
for k in range(2):
    with tifffile.TiffFile(stem + '%04d.tif' % k) as tif:
        page = tif.pages[0]
        x = page.tags['XResolution'].value
        print('tif', round(x[0] / x[1]), page.tags[0xFF00].value, page.tags[0xFF01].value)
    png = stem + '%04d.png' % k
    comment = subprocess.run(['exiftool', '-b', '-UserComment', png], capture_output=True).stdout
    print('png', round(Image.open(png).info['dpi'][0]), comment.rstrip(b'\0').decode())
    bmp = open(stem + '%04d.bmp' % k, 'rb').read()
    at = struct.unpack_from('<I', bmp, 10)[0] - 56
    print('bmp', round(Image.open(stem + '%04d.bmp' % k).info['dpi'][0]), bmp[at:at + 8],
          *struct.unpack_from('<ii', bmp, at + 8))
)",
                                      {folder.file("hu")}, &status);
    ASSERT_EQ(status, 0) << out;
    // Both pictures hold the same values, so the second file must print the same three lines as
    // the first.
    const std::string perFile =
        "tif 2540 100 3000\npng 2540 HU -896 -890 100000\n"
        "bmp 2540 b'Korvane\\x00' -896 -890\n";
    EXPECT_EQ(out, perFile + perFile);
}

}  // namespace
