// "Save ..." over a pair loaded by "Load": the options dialog answered as a person does, the
// series read back by tifffile and PIL, their logs by configparser, the question before older
// series are deleted, Cancel, the folder mends and the failure texts.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dialog_codes.h"
#include "platform/qt/CSimProgDlg.h"
#include "tests/registration3d/reg3d_fixture.h"
#include "tests/support/run_python.h"

namespace fs = std::filesystem;

namespace {

std::string Text(const ScriptedUser::Shown& shown) { return shown.text.toStdString(); }

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Listed(const std::string& folder) {
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// What the person does in "Save images after registration".
struct SaveChoice {
    bool reference = false;
    bool difference = false;
    int range = -1;   // 0 as displayed, 1 original; -1 as it comes up
    int format = -1;  // 0 png, 1 bmp, 2 jpg
    int region = -1;  // 0 whole volume, 1 VOI
    int resolution = -1;
    std::string folder;  // typed into the edit when not empty
    int button = IDOK;
};

template <class T>
T* Child(QDialog& d, int id) {
    return d.findChild<T*>(QString::number(id));
}

void Pick(QDialog& d, int id, int index) {
    if (index < 0) return;
    QComboBox* box = Child<QComboBox>(d, id);
    box->setCurrentIndex(index);
    emit box->activated(index);
}

class Reg3DSaveTest : public Reg3DPanelTest {
protected:
    // Two equal 16-bit phantoms of 24 x 24 x 8 voxels of 10 um, loaded as the person does.
    void LoadEqualPair() {
        target = Series("tar_rec", 24, 8, 10.0f, FixtureFormat::Tif16);
        reference = Series("ref_rec", 24, 8, 10.0f, FixtureFormat::Tif16);
        LoadByButton(target, reference);
    }

    // Queues the person's answers in the dialog; `shown` receives the dialog's folder as it
    // came up.
    void AnswerSaveDialog(const SaveChoice& c, std::string* shown = nullptr) {
        user.AnswerDialog([c, shown](QDialog& d) {
            if (shown != nullptr) *shown = Child<QLineEdit>(d, 1183)->text().toStdString();
            if (c.reference) Child<QCheckBox>(d, 1064)->click();
            if (c.difference) Child<QCheckBox>(d, 1065)->click();
            Pick(d, 1056, c.range);
            Pick(d, 1057, c.format);
            Pick(d, 1055, c.region);
            Pick(d, 1054, c.resolution);
            if (!c.folder.empty())
                Child<QLineEdit>(d, 1183)->setText(QString::fromStdString(c.folder));
            QTest::mouseClick(Child<QPushButton>(d, c.button), Qt::LeftButton);
            return d.result();
        });
    }

    std::string Registration() const { return folder.file("data/Registration"); }
    std::string Status() const { return panel.status->text().toStdString(); }

    std::string target, reference;
};

constexpr const char* kSixteenBitQuestion =
    "Given output file format ignored (TIFF will be used instead): original data range (16-bit) "
    "is chosen. \nContinue?";

}  // namespace

TEST_F(Reg3DSaveTest, WholePairAtTheOriginalRangeReadsBackAsTheDatasetsWithTheirLogs) {
    LoadEqualPair();
    SaveChoice c;
    c.reference = true;
    c.difference = true;
    c.range = 1;
    std::string shownFolder;
    AnswerSaveDialog(c, &shownFolder);
    user.AnswerMessageBox(IDOK);  // the 16-bit question
    panel.saveButton->click();
    EXPECT_EQ(user.pending(), 0u);
    EXPECT_EQ(shownFolder, Registration() + "/");
    EXPECT_EQ(Text(user.shown().back()), kSixteenBitQuestion);
    EXPECT_EQ(Status(), "Save target reference difference images:  done.");
    EXPECT_EQ(doc.bBusy.load(), 0);
    EXPECT_EQ(panel.bBusy.load(), 0);
    EXPECT_TRUE(panel.saveButton->isEnabled());
    // The choices are remembered by the panel and the document.
    EXPECT_EQ(panel.saveOptions.dataRange, 1);
    EXPECT_EQ(panel.saveOptions.combined, 1);
    EXPECT_EQ(panel.saveOptions.saveReference, 1);
    EXPECT_EQ(doc.iRegSaveOption[2], 1);
    EXPECT_EQ(doc.iRegSaveOption[4], 1);
    EXPECT_EQ(doc.iRegSaveOption[5], 1);

    const std::string checked = tq::test::RunPython(R"(
import sys, os, configparser, numpy as np, tifffile
out, data = sys.argv[1:3]
names = os.listdir(out)
for kind, src in (('tar_rec_Tar', 'tar_rec'), ('ref_rec_Ref', 'ref_rec'), ('tar_rec_Diff', None)):
    files = sorted(n for n in names if n.startswith(kind) and n.endswith('.tif') and '_spr' not in n)
    assert files == ['%s%04d.tif' % (kind, z) for z in range(8)], files
    for z, n in enumerate(files):
        got = tifffile.imread(os.path.join(out, n))
        if src:
            want = tifffile.imread(os.path.join(data, '%s%04d.tif' % (src, z)))
            assert got.dtype == np.uint16 and np.array_equal(got, want), (n, np.abs(got.astype(int) - want).max())
        else:
            assert np.all(got == 32768), n
    log = configparser.ConfigParser(strict=False, interpolation=None)
    log.optionxform = str
    log.read(os.path.join(out, kind + '.log'))
    assert log['File name convention']['Filename Prefix'] == kind
    assert log['File name convention']['Filename Index Length'] == '4'
    conv = log['Image conversion']
    assert conv['Converted by'].startswith('Tarvel (Version: '), conv['Converted by']
    print(kind, conv['Conversion description'])
    if src:
        assert conv['Original configuration file'] == os.path.join(data, src + '.log')
)",
                                                    {Registration(), folder.file("data")});
    EXPECT_EQ(checked,
              "tar_rec_Tar As target image(3D reg): no-VOI original-data-range loaded-resolution."
              "Transform: 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, 0.000000.\n"
              "ref_rec_Ref Saved as reference image(3D reg).\n"
              "tar_rec_Diff Saved as diff image(3D reg): no-VOI original-data-range "
              "loaded-resolution.Transform: 0.000000, 0.000000, 0.000000, 0.000000, 0.000000, "
              "0.000000.\n");  // configparser drops the final space
    // Each series has its side view beside it.
    for (const char* spr : {"tar_rec_Tar_spr.tif", "ref_rec_Ref_spr.tif", "tar_rec_Diff_spr.tif"})
        EXPECT_TRUE(fs::exists(Registration() + "/" + spr)) << spr;
}

TEST_F(Reg3DSaveTest, VoiOfTheMainViewIsWrittenWidenedToFour) {
    LoadEqualPair();
    // Transaxial box 5 wide from x 3, rows 6 to 13; coronal rows 2 to 5 of the 8 slices.
    windows[0].roi.rcBound = RECT{3, 6, 8, 13};
    windows[1].roi.rcBound = RECT{3, 2, 8, 5};
    ASSERT_EQ(windows[0].roi.szImage.cx, 24);
    ASSERT_EQ(windows[1].roi.szImage.cy, 8);
    SaveChoice c;
    c.region = 1;
    c.range = 1;
    AnswerSaveDialog(c);
    user.AnswerMessageBox(IDOK);
    panel.saveButton->click();
    EXPECT_EQ(Status(), "Save target image:  done.");
    const std::string checked = tq::test::RunPython(R"(
import sys, os, numpy as np, tifffile
out, data = sys.argv[1:3]
files = sorted(n for n in os.listdir(out) if n.endswith('.tif') and '_spr' not in n)
# z0 = 8 - 5 = 3, three slices
assert files == ['tar_rec_Tar0003.tif', 'tar_rec_Tar0004.tif', 'tar_rec_Tar0005.tif'], files
for n in files:
    z = int(n[-8:-4])
    got = tifffile.imread(os.path.join(out, n))
    src = tifffile.imread(os.path.join(data, 'tar_rec%04d.tif' % z))
    assert got.shape == (7, 8), got.shape
    assert np.array_equal(got, src[6:13, 3:11]), n
print('ok')
)",
                                                    {Registration(), folder.file("data")});
    EXPECT_EQ(checked, "ok\n");
}

TEST_F(Reg3DSaveTest, OlderSeriesAreListedAndKeptUnlessThePersonAgrees) {
    LoadEqualPair();
    SaveChoice png;
    png.format = 0;
    AnswerSaveDialog(png);  // no older series: no question
    panel.saveButton->click();
    ASSERT_EQ(Status(), "Save target image:  done.");
    const std::string out = Registration() + "/";
    std::ofstream(out + "tar_rec_Tar0099.png") << "older";
    std::ofstream(out + "tar_rec_Tar0000.bmp") << "another kind";
    const std::vector<std::string> before = Listed(out);
    const std::string firstBytes = Bytes(out + "tar_rec_Tar0000.png");
    const std::string logBytes = Bytes(out + "tar_rec_Tar.log");

    // Cancel: nothing deleted, nothing written.
    AnswerSaveDialog(png);
    user.AnswerMessageBox(IDCANCEL);
    panel.saveButton->click();
    EXPECT_EQ(Text(user.shown().back()),
              "These series exist already and will be deleted before saving:\n"
              "tar_rec_Tar????.png\nContinue?");
    EXPECT_EQ(user.shown().back().caption, "Attention!");
    EXPECT_EQ(Listed(out), before);
    EXPECT_EQ(Bytes(out + "tar_rec_Tar0000.png"), firstBytes);
    EXPECT_EQ(Bytes(out + "tar_rec_Tar.log"), logBytes);
    EXPECT_EQ(Bytes(out + "tar_rec_Tar0099.png"), "older");

    // OK: the older png series goes, the bmp of the same name stays.
    AnswerSaveDialog(png);
    user.AnswerMessageBox(IDOK);
    panel.saveButton->click();
    EXPECT_EQ(Status(), "Save target image:  done.");
    EXPECT_FALSE(fs::exists(out + "tar_rec_Tar0099.png"));
    EXPECT_TRUE(fs::exists(out + "tar_rec_Tar0007.png"));
    EXPECT_EQ(Bytes(out + "tar_rec_Tar0000.bmp"), "another kind");
}

TEST_F(Reg3DSaveTest, TypedFoldersGetTheirSlashAndAreMadeOrRefused) {
    LoadEqualPair();
    SaveChoice typed;
    typed.format = 1;
    typed.folder = folder.file("typed/deeper");  // missing, without its final '/'
    AnswerSaveDialog(typed);
    panel.saveButton->click();
    EXPECT_EQ(Status(), "Save target image:  done.");
    EXPECT_TRUE(fs::exists(folder.file("typed/deeper/tar_rec_Tar0000.bmp")));
    EXPECT_FALSE(fs::exists(folder.file("typed/deepertar_rec_Tar0000.bmp")));
    EXPECT_EQ(panel.strSaveFolder, folder.file("typed/deeper/"));

    // A folder under a file cannot be made: the box, and nothing is written.
    SaveChoice impossible = typed;
    impossible.folder = target + "/sub";
    AnswerSaveDialog(impossible);
    user.AnswerMessageBox(IDOK);
    panel.saveButton->click();
    EXPECT_EQ(Text(user.shown().back()), "Failed to create the output folder: " + target + "/sub/");
    EXPECT_EQ(panel.bBusy.load(), 0);

    // A path of 260 characters or more: the dialog again, here cancelled.
    SaveChoice longPath = typed;
    longPath.folder = folder.file(std::string(250, 'x'));
    AnswerSaveDialog(longPath);
    user.AnswerMessageBox(IDOK);
    std::string shownAgain;
    SaveChoice cancel;
    cancel.button = IDCANCEL;
    AnswerSaveDialog(cancel, &shownAgain);
    panel.saveButton->click();
    EXPECT_EQ(user.pending(), 0u);
    EXPECT_EQ(Text(user.shown()[user.shown().size() - 2]),
              "The output file path would be too long (>260). \nPlease select a shorter file "
              "path.");
    EXPECT_EQ(shownAgain, longPath.folder + "/");
    EXPECT_TRUE(Listed(longPath.folder).empty());
}

TEST_F(Reg3DSaveTest, CancelKeepsTheChoicesAndMipViewsAskFirst) {
    LoadEqualPair();
    const int32_t remembered[6] = {doc.iRegSaveOption[0], doc.iRegSaveOption[1],
                                   doc.iRegSaveOption[2], doc.iRegSaveOption[3],
                                   doc.iRegSaveOption[4], doc.iRegSaveOption[5]};
    SaveChoice c;
    c.region = 1;
    c.format = 2;
    c.button = IDCANCEL;
    AnswerSaveDialog(c);
    panel.saveButton->click();
    EXPECT_EQ(panel.saveOptions.region, 1);
    EXPECT_EQ(panel.saveOptions.fileFormat, 2);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(doc.iRegSaveOption[k], remembered[k]) << k;
    EXPECT_FALSE(fs::exists(Registration() + "/tar_rec_Tar0000.jpg"));

    // Over MIP views: the question; Cancel ends the command before the dialog.
    panel.iViewOption = 1;
    user.AnswerMessageBox(IDCANCEL);
    panel.saveButton->click();
    EXPECT_EQ(user.shown().back().caption, "Attention");
    EXPECT_EQ(Text(user.shown().back()).substr(0, 61),
              "The current view type is not the normal 3D orthognal views.  ");
    EXPECT_EQ(panel.iViewOption, 1);
    // OK switches to the planes and goes on to the dialog.
    user.AnswerMessageBox(IDOK);
    AnswerSaveDialog(c);
    panel.saveButton->click();
    EXPECT_EQ(panel.iViewOption, 0);
    EXPECT_EQ(user.pending(), 0u);
}

TEST_F(Reg3DSaveTest, FailedWritesAreCountedAndShown) {
    LoadEqualPair();
    // A folder in the place of the first slice file: that write fails.
    fs::create_directories(Registration() + "/tar_rec_Tar0002.png/x");
    SaveChoice c;
    c.format = 0;
    AnswerSaveDialog(c);
    user.AnswerMessageBox(IDOK);  // the failure box
    panel.saveButton->click();
    EXPECT_EQ(user.pending(), 0u);
    EXPECT_EQ(Status(), "Save target image:  failed.");
    EXPECT_EQ(user.shown().back().caption, "Attention!");
    EXPECT_EQ(Text(user.shown().back()),
              "Save target image:  failed. \n \nFailed writing target image at sequence 2. ");
    EXPECT_TRUE(fs::exists(Registration() + "/tar_rec_Tar0003.png"));
}

// Stop pressed in the save's progress window once the first slice of every series is on disk:
// the run ends before the second slice, keeps what it wrote with the logs, makes no side views
// and says so in the status line without a box.
TEST_F(Reg3DSaveTest, StopInTheProgressWindowKeepsTheFirstSliceAndTheLogs) {
    LoadEqualPair();
    SaveChoice c;
    c.reference = true;
    c.difference = true;
    c.range = 1;
    AnswerSaveDialog(c);
    user.AnswerMessageBox(IDOK);  // the 16-bit question
    // The window handles its events between slices, as it does for a person's click.
    int stops = 0;
    QTimer person;
    person.setInterval(0);
    QObject::connect(&person, &QTimer::timeout, [&] {
        if (stops > 0 || !fs::exists(Registration() + "/tar_rec_Diff0000.tif")) return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<CSimProgDlg*>(w); window && window->isVisible()) {
                window->findChild<QPushButton*>("2")->click();
                ++stops;
            }
    });
    person.start();
    panel.saveButton->click();
    person.stop();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(user.pending(), 0u);  // no failure box was shown
    EXPECT_EQ(Status(), "User cancel. ");
    EXPECT_EQ(Listed(Registration()),
              (std::vector<std::string>{"ref_rec_Ref.log", "ref_rec_Ref0000.tif",
                                        "tar_rec_Diff.log", "tar_rec_Diff0000.tif",
                                        "tar_rec_Tar.log", "tar_rec_Tar0000.tif"}));
    EXPECT_EQ(doc.bBusy.load(), 0);
    EXPECT_EQ(panel.iStopFlag.load(), 0);
    EXPECT_TRUE(panel.saveButton->isEnabled());
}

TEST_F(Reg3DSaveTest, OriginalResolutionReslicesFromDiskAndBringsThePreviewsBack) {
    doc.iRegPreviewDim = 26;  // 32 voxels of 10 um against 20 um: the target is downsized
    target = Series("tar_rec", 32, 32, 10.0f, FixtureFormat::Tif16);
    reference = Series("ref_rec", 32, 32, 20.0f, FixtureFormat::Tif16);
    LoadByButton(target, reference);
    const uint8_t digits = doc.nIndexLength;
    SaveChoice c;
    c.resolution = 1;
    c.range = 1;
    AnswerSaveDialog(c);
    user.AnswerMessageBox(IDOK);  // the 16-bit question
    panel.saveButton->click();
    EXPECT_EQ(user.pending(), 0u);
    EXPECT_EQ(Status(), "Save target OK.");
    EXPECT_EQ(doc.nIndexLength, digits);
    for (int slot : {0, 8}) {
        EXPECT_NE(panel.pImg3D[slot]->memoryOutput, nullptr) << slot;
        EXPECT_EQ(panel.pImg3D[slot]->diskOutput, nullptr) << slot;
    }
    // The reference spans 640 um: the target's 32 slices of 10 um lie centred in x and y of a
    // 64-pixel box, from the common z origin on, as its own files.
    const std::string checked = tq::test::RunPython(R"(
import sys, os, configparser, numpy as np, tifffile
out, data = sys.argv[1:3]
files = sorted(n for n in os.listdir(out) if n.startswith('tar_rec_Tar') and n.endswith('.tif') and '_spr' not in n)
assert files == ['tar_rec_Tar%04d.tif' % z for z in range(64)], files
for z, n in enumerate(files):
    got = tifffile.imread(os.path.join(out, n))
    assert got.shape == (64, 64), got.shape
    want = np.zeros((64, 64), np.uint16)
    if z < 32:
        want[16:48, 16:48] = tifffile.imread(os.path.join(data, 'tar_rec%04d.tif' % z))
    assert np.array_equal(got, want), n
log = configparser.ConfigParser(strict=False, interpolation=None)
log.read(os.path.join(out, 'tar_rec_Tar.log'))
print(log['Image conversion']['conversion description'].split('Transform')[0])
)",
                                                    {Registration(), folder.file("data")});
    EXPECT_EQ(checked,
              "As target image(3D reg): no-VOI original-data-range original resolution.\n");
}
