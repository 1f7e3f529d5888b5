// The open dialog over real datasets in a temporary folder, shown offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSpinBox>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "display/CImageWinEx.h"
#include "document/COpenDialog.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace {

using tq::test::TempDir;

// Returns the paths in series order, so files[0] is the first slice. Each image adds 1024 voxels,
// the measure for the voxel limits that the tests set.
std::vector<std::string> Series(const TempDir& dir, const char* prefix, int count,
                                FixtureFormat format = FixtureFormat::Bmp8, int indexLength = 4) {
    DatasetFixture f;
    f.folder = dir.path().string();
    f.prefix = prefix;
    f.format = format;
    f.count = count;
    f.indexLength = indexLength;
    return WriteDataset(f);  // 32 x 32 images
}

// Texts come in the box's order, so comparing the lists checks the order of the entries as well as
// their presence.
QStringList Items(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// Controls are found by object name, which is a number: 1051 is the view choice, 1055 the
// down-sampling switch, 1054 its factor, 1182 the grey method, 1048 the preview and 1119 the file
// chooser. Get returns null when no child has both that name and that type, and most callers use
// the result unchecked.
struct Shown {
    COpenDialog dialog{"bmp", "", {"Image files (*.bmp *.tif)"}};
    Shown() { dialog.show(); }
    template <typename W>
    W* Get(const char* id) {
        return dialog.findChild<W*>(id);
    }
    QString ImageSize() { return Get<QLabel>("1049")->text(); }
    QString NewSize() { return Get<QLabel>("1052")->text(); }
};

TEST(OpenDialog, StartsWithNothingSelected) {
    Shown s;
    EXPECT_FALSE(s.Get<QCheckBox>("1055")->isEnabled());
    EXPECT_FALSE(s.Get<QComboBox>("1051")->isEnabled());
    EXPECT_TRUE(s.Get<QCheckBox>("1047")->isChecked());
    // The order is part of the contract: the index of the chosen entry is the number written
    // through pRgbToGray, so Luminance is 4.
    EXPECT_EQ(Items(s.Get<QComboBox>("1182")),
              (QStringList{"Original", "Red channel", "Green channel", "Blue channel", "Luminance",
                           "Luma"}));
    // The factor starts at 2 because "no down-sampling" is expressed by the switch being off, for
    // which GetResizeFactors returns 1.
    EXPECT_EQ(s.Get<QSpinBox>("1054")->minimum(), 2);
    EXPECT_EQ(s.Get<QSpinBox>("1054")->maximum(), 32);
    ASSERT_NE(s.Get<QFileDialog>("1119"), nullptr);
    // Qt's own dialog is required: the tests reach the list and the name field as child widgets,
    // which a native dialog would not have.
    EXPECT_TRUE(s.Get<QFileDialog>("1119")->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_NE(s.Get<CImageWinEx>("1048"), nullptr);
}

// One image has no depth, so there is no 3D entry and nothing to down-sample. The selection is
// still accepted with 1, because the file can be opened in 2D.
TEST(OpenDialog, SingleImageOffersOnly2D) {
    TempDir dir;
    const std::string one = Series(dir, "single", 1).front();  // one file in its block
    Shown s;
    EXPECT_EQ(s.dialog.CheckSelection(QString::fromStdString(one)), 1);
    EXPECT_EQ(s.ImageSize(), "Image size: 32x32");
    EXPECT_EQ(Items(s.Get<QComboBox>("1051")), QStringList{"2D view"});
    EXPECT_FALSE(s.Get<QCheckBox>("1055")->isEnabled());
    EXPECT_EQ(s.dialog.b3DPossible, 0);
    EXPECT_EQ(s.dialog.iTypeCode, 1);
    EXPECT_GT(s.dialog.fPreviewMax, -1.0f);
    EXPECT_FALSE(s.dialog.Preview()->dib.GetDimensions(false).cx ==
                 1);  // the image, not the placeholder
}

TEST(OpenDialog, LargeSeriesGetsAProposalThatAnotherFileOfItKeeps) {
    TempDir dir;
    const auto files = Series(dir, "scan", 8);
    Shown s;
    // The series is over the limit, and factor 2 is the smallest that fits: 8192 / 2^3 = 1024
    // voxels.
    s.dialog.nVoxelLimit = 4096;  // 32 x 32 x 8 = 8192 voxels
    // Makes the dialog choose the 3D view by itself; the second dialog below leaves this unset and
    // stays on 2D.
    s.dialog.bAuto3D = 1;
    ASSERT_EQ(s.dialog.CheckSelection(QString::fromStdString(files[0])), 1);
    EXPECT_EQ(s.ImageSize(), "Image size: 8x32x32");
    EXPECT_EQ(Items(s.Get<QComboBox>("1051")), (QStringList{"3D view", "2D view"}));
    EXPECT_EQ(s.Get<QComboBox>("1051")->currentText(), "3D view");
    EXPECT_TRUE(s.Get<QCheckBox>("1055")->isChecked());
    EXPECT_EQ(s.Get<QSpinBox>("1054")->value(), 2);
    EXPECT_EQ(s.NewSize(), "New size:  4x16x16");

    // The person picks 3 and 2D; another slice of the same series keeps both.
    s.Get<QSpinBox>("1054")->setValue(3);
    s.Get<QComboBox>("1051")->setCurrentIndex(1);
    ASSERT_EQ(s.dialog.CheckSelection(QString::fromStdString(files[5])), 1);
    EXPECT_EQ(s.dialog.nFactor, 3);
    EXPECT_EQ(s.Get<QComboBox>("1051")->currentText(), "2D view");
    // Sizes are rounded down: 8 / 3 gives 2 slices and 32 / 3 gives 10 pixels.
    EXPECT_EQ(s.NewSize(), "New size:  2x10x10");
    int fx = 0, fy = 0, fz = 0;
    EXPECT_EQ(s.dialog.GetResizeFactors(&fx, &fy, &fz), 3);
    EXPECT_EQ(fz, 3);

    // Without "Always down-sample" the factor is proposed but not switched on.
    Shown t;
    // A fresh dialog is needed, since the first would keep the person's picks for this series.
    t.dialog.nVoxelLimit = 4096;
    t.dialog.bAlwaysResize = 0;
    ASSERT_EQ(t.dialog.CheckSelection(QString::fromStdString(files[0])), 1);
    EXPECT_FALSE(t.Get<QCheckBox>("1055")->isChecked());
    EXPECT_EQ(t.NewSize(), "");
    EXPECT_EQ(t.dialog.GetResizeFactors(&fx, &fy, &fz), 1);
    EXPECT_EQ(t.Get<QComboBox>("1051")->currentText(), "2D view");  // no automatic 3D

    // Limits beyond 32 bits (50000 million voxels and more) are kept whole: 8192 voxels are
    // within 4 Gi + 4096, though not within its low 32 bits.
    Shown u;
    // A limit cut to its low 32 bits would be 4096, and the 8192 voxels would then bring a
    // proposal.
    u.dialog.nVoxelLimit = (1ull << 32) + 4096;
    ASSERT_EQ(u.dialog.CheckSelection(QString::fromStdString(files[0])), 1);
    EXPECT_FALSE(u.Get<QCheckBox>("1055")->isChecked());
    EXPECT_EQ(u.dialog.nFactor, 2);  // nothing proposed: the spin's start value
    EXPECT_EQ(u.NewSize(), "");
}

// A series of 8-bit BMP files whose pixels are holes in sparse files: the headers say
// width x height, the disk holds only the headers.
std::vector<std::string> SparseBmpSeries(const TempDir& dir, int count, int32_t width,
                                         int32_t height) {
    // The pixels start after the 14-byte file header, the 40-byte info header and a palette of 256
    // entries of 4 bytes, at 1078.
    const uint32_t offset = 14 + 40 + 1024;
    // One byte per pixel with no row padding. BMP rows are padded to a multiple of 4 bytes, so
    // this size holds for widths divisible by 4, such as 6000.
    const uint64_t size = offset + uint64_t(width) * uint64_t(height);
    std::string header(offset, '\0');
    // Writes the value low byte first, as BMP fields are stored, whatever the byte order of the
    // machine.
    auto put = [&](size_t at, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) header[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    header[0] = 'B';
    header[1] = 'M';
    put(2, uint32_t(size), 4);
    put(10, offset, 4);
    put(14, 40, 4);
    put(18, uint32_t(width), 4);
    put(22, uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 8, 2);
    put(46, 256, 4);
    // Multiplying by 0x010101 puts g into blue, green and red and leaves the fourth byte 0, so
    // index g is grey level g.
    for (int g = 0; g < 256; ++g) put(54 + 4 * g, uint32_t(g * 0x010101), 4);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "huge%04d.bmp", i);
        paths.push_back(dir.file(name));
        tq::test::WriteFileBytes(paths.back(), header);
        // Lengthens the file after its header is written; the added part reads as zeros, and takes
        // no disk space where the file system supports holes.
        std::filesystem::resize_file(paths.back(), size);
    }
    return paths;
}

// The voxel count does not fit in 32 bits. Cut to 32 bits it would be 4,165,425,152, and an eighth
// of that, about 521 million, would pass the limit, so factor 2 would be proposed instead of 5.
TEST(OpenDialog, SixtyGigavoxelSeriesIsProposedDownSampled) {
    TempDir dir;
    // 2000 slices of 6000 x 5000: 60,000 million voxels.
    const auto files = SparseBmpSeries(dir, 2000, 6000, 5000);
    Shown s;
    s.dialog.nVoxelLimit = 1024ull * 1024 * 512;
    ASSERT_EQ(s.dialog.CheckSelection(QString::fromStdString(files[0])), 1);
    EXPECT_EQ(s.ImageSize(), "Image size: 2000x6000x5000");
    EXPECT_TRUE(s.Get<QCheckBox>("1055")->isChecked());
    EXPECT_EQ(s.dialog.nFactor, 5);  // 60e9 / 5^3 = 480e6 voxels, within 537e6; 4^3 is not
    EXPECT_EQ(s.NewSize(), "New size:  400x1200x1000");
}

TEST(OpenDialog, RefusedSelectionsResetTheDialog) {
    TempDir dir;
    const auto files = Series(dir, "scan", 4);
    tq::test::WriteFileBytes(dir.file("notes.txt"), "x");
    // The name looks like a slice of a series and the file begins with the BMP mark, so it is the
    // rest of the header that gets it refused.
    tq::test::WriteFileBytes(dir.file("broken0000.bmp"), "BM not really");
    Shown s;
    ASSERT_EQ(s.dialog.CheckSelection(QString::fromStdString(files[0])), 1);
    for (const std::string& path :
         {dir.file("notes.txt"), dir.file("broken0000.bmp"), std::string()}) {
        // A good file is selected before each refusal, so that there is a size, a path and a
        // preview for the refusal to clear.
        ASSERT_EQ(s.dialog.CheckSelection(QString::fromStdString(files[0])), 1);
        EXPECT_EQ(s.dialog.CheckSelection(QString::fromStdString(path)), 0) << path;
        EXPECT_EQ(s.ImageSize(), "");
        EXPECT_FALSE(s.Get<QCheckBox>("1055")->isEnabled());
        EXPECT_FALSE(s.Get<QComboBox>("1051")->isEnabled());
        EXPECT_EQ(s.dialog.strLastPath, "");
        EXPECT_EQ(s.dialog.Preview()->dib.GetDimensions(false).cx, 1);  // the placeholder
    }
}

TEST(OpenDialog, NavigationFileWarnsAndIsStillChecked) {
    TempDir dir;
    const std::string file = Series(dir, "scan_spr", 1, FixtureFormat::Bmp8, 0).front();
    ScriptedUser user;
    // The answer is arranged before the check, because the message box is modal and would
    // otherwise wait for a person.
    user.AnswerMessageBox(IDOK);
    Shown s;
    EXPECT_EQ(s.dialog.CheckSelection(QString::fromStdString(file)), 1);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].caption, "Attention!");
    EXPECT_EQ(user.shown()[0].text,
              "Warning: the selected file is one of the intermediate/navigation file(_spr). ");
}

TEST(OpenDialog, ColourSeriesNeedsAGreyMethodFor3D) {
    TempDir dir;
    const auto files = Series(dir, "colour", 4, FixtureFormat::Bmp24);
    // The dialog writes through a pointer to this variable. Declared before the dialog, it also
    // outlives it.
    uint16_t method = 0;
    Shown s;
    s.dialog.pRgbToGray = &method;
    // Four images make 4096 voxels, twice the limit, so down-sampling applies once 3D is on offer.
    s.dialog.nVoxelLimit = 2048;
    ASSERT_EQ(s.dialog.CheckSelection(QString::fromStdString(files[0])), 1);
    // Set by hand, so that the check after the method change can show that it stays 1.
    s.dialog.bSelectionOk = 1;
    EXPECT_EQ(Items(s.Get<QComboBox>("1051")), QStringList{"2D view"});
    EXPECT_TRUE(s.Get<QComboBox>("1182")->isEnabled());
    // Changing the method makes the dialog judge the selected series again: as grey values it can
    // form a volume, and the 3D entry appears without a new selection.
    s.Get<QComboBox>("1182")->setCurrentIndex(4);
    EXPECT_EQ(method, 4);
    EXPECT_EQ(s.dialog.bSelectionOk, 1);
    EXPECT_EQ(Items(s.Get<QComboBox>("1051")), (QStringList{"3D view", "2D view"}));
    EXPECT_TRUE(s.Get<QCheckBox>("1055")->isEnabled());
}

// Lets the chooser's folder model work until `done` holds or five seconds pass.
bool WaitFor(const std::function<bool()>& done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000) QTest::qWait(10);
    // Asks once more, so a condition met during the last wait still counts. The condition may run
    // many times and must bear repeating.
    return done();
}

// The dialog, shown once the folder holds a series of four images, with its chooser on it.
struct ShownOnSeries {
    // The order of the members matters: the files need the folder, and the dialog and chooser need
    // the shown window. Destruction runs backwards, so the dialog goes before the folder it
    // displays.
    TempDir dir;
    std::vector<std::string> files = Series(dir, "scan", 4);
    Shown shown;
    COpenDialog& dialog = shown.dialog;
    QFileDialog* chooser = shown.Get<QFileDialog>("1119");
    QListView* list = nullptr;
    ShownOnSeries() {
        // The chooser reads the folder in the background, so its list may still be empty when the
        // constructor returns; tests wait for the rows they need.
        chooser->setDirectory(QString::fromStdString(dir.path().string()));
        list = chooser->findChild<QListView*>("listView");
    }
};

TEST(OpenDialog, ChooserSelectionIsCheckedAndOkReportsTheChoice) {
    ShownOnSeries s;
    const auto& files = s.files;
    auto* list = s.list;
    ASSERT_NE(list, nullptr);
    // The person clicks the file in the chooser's list once the folder has been read.
    const QString name = QString::fromStdString(files[1]).section('/', -1);
    QModelIndex item;
    // Looks the name up anew on each try, because rows appear while the folder is being read; the
    // index is kept once a row matches exactly.
    ASSERT_TRUE(WaitFor([&] {
        const QModelIndexList found =
            list->model()->match(list->model()->index(0, 0, list->rootIndex()), Qt::DisplayRole,
                                 name, 1, Qt::MatchExactly);
        if (!found.isEmpty()) item = found.front();
        return item.isValid();
    }));
    // An item view takes mouse events on its viewport, and visualRect is in the viewport's
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    // The selection is noticed while events are processed, so the test waits for the path to be
    // recorded before it reads the result.
    ASSERT_TRUE(WaitFor([&] { return s.dialog.strLastPath == files[1]; })) << s.dialog.strLastPath;
    EXPECT_EQ(s.dialog.bSelectionOk, 1);
    // A picture is saved when this variable names a folder; otherwise the step is skipped.
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
        s.dialog.grab().save(QString(out) + "/open_dialog.png");
    // The Open button belongs to the embedded chooser, yet pressing it must accept the whole
    // dialog.
    s.chooser->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
    EXPECT_EQ(s.dialog.result(), QDialog::Accepted);
    EXPECT_EQ(s.dialog.GetPathName(), QString::fromStdString(files[1]));
    EXPECT_EQ(s.dialog.GetOpenAs2D(), 1);  // 2D view was selected
}

TEST(OpenDialog, TypedPathAndReturnIsCheckedAsAClickedFile) {
    ShownOnSeries s;
    const auto& files = s.files;
    auto* list = s.list;
    ASSERT_NE(list, nullptr);
    // All four slices are listed before typing begins, so the folder is no longer being read while
    // the name is entered.
    ASSERT_TRUE(WaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 4; }));
    auto* name = s.chooser->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setFocus();
    QTest::keyClicks(name, QString::fromStdString(files[2]));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return s.dialog.result() == QDialog::Accepted; }));
    EXPECT_EQ(s.dialog.GetPathName(), QString::fromStdString(files[2]));
    // The series behind the typed name was recognised, so it may open in 3D.
    EXPECT_EQ(s.dialog.strLastPath, files[2]);
    // The count covers the whole series, though a single path was typed.
    EXPECT_EQ(s.dialog.nImageCount, 4);
    EXPECT_EQ(s.dialog.b3DPossible, 1);
}

}  // namespace
