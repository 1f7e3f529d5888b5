// The open dialog of a kept transform: the list below the chooser follows the selection.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "registration3d/COpenTransParamDlg.h"
#include "tests/support/temp_dir.h"

namespace {

// Column 1 holds the values and column 0 the row names, so the result has one string per row, in
// display order.
std::vector<std::string> Values(const COpenTransParamDlg& dialog) {
    std::vector<std::string> values;
    for (int k = 0; k < dialog.List()->topLevelItemCount(); ++k)
        values.push_back(dialog.List()->topLevelItem(k)->text(1).toStdString());
    return values;
}

}  // namespace

TEST(COpenTransParamDlg, TheListShowsTheSelectedLogsTransformOrDashes) {
    tq::test::TempDir dir;
    // The .txt file holds a valid section with other numbers, so it can be turned down only for
    // its extension, not for its content.
    const std::string log = dir.file("A_REC.LOG"), other = dir.file("notes.txt");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the dialog reads it.
    std::ofstream(log) << "[Co-registration]\nRigid transformation parameters=10.5, -2, 0, 1.25, 0, "
                          "-3, 1, 1, 1\nTarget image flip in X=2\nTarget image flip in Y=-1\n";
    std::ofstream(other) << "[Co-registration]\nRigid transformation parameters=1, 1, 1, 1, 1, 1, "
                            "1, 1, 1\n";
    COpenTransParamDlg dialog(QStringLiteral("Load transformation parameters from a log file (*.log)"),
                              QString::fromStdString(log), {QStringLiteral("Log files (*.log)")});
    ASSERT_EQ(dialog.List()->topLevelItemCount(), 9);
    EXPECT_EQ(dialog.List()->topLevelItem(4)->text(0).toStdString(), "Beta  (degree)");
    // Passing an existing log to the constructor reads nothing yet: the rows stay dashes until a
    // selection is handled.
    EXPECT_EQ(Values(dialog), std::vector<std::string>(9, "---"));
    EXPECT_EQ(dialog.bReady, 0);

    dialog.ReadSelection(QString::fromStdString(log));  // capitals read as "log"
    EXPECT_EQ(dialog.bParamsValid, 1);
    // Rows 0 to 5 are the first six numbers with three decimals, rows 6 and 7 the flips (2 gives
    // Yes, -1 gives No), and row 8 the reference volume, Unknown because this log has no such key.
    // The last three of the nine numbers have no row.
    EXPECT_EQ(Values(dialog), (std::vector<std::string>{"10.500", "-2.000", "0.000", "1.250", "0.000",
                                                        "-3.000", "Yes", "No", "Unknown"}));
    // These come after a good read on purpose: dashes and a shift back from 10.5 to 0 prove that
    // the old values are cleared. The cases are a wrong extension, a folder and an empty path.
    for (const std::string& path : {other, dir.path().string(), std::string()}) {
        dialog.ReadSelection(QString::fromStdString(path));
        EXPECT_EQ(dialog.bParamsValid, 0) << path;
        EXPECT_EQ(Values(dialog), std::vector<std::string>(9, "---")) << path;
        EXPECT_FLOAT_EQ(dialog.params.shift[0], 0);
    }
    // bReady stays 1 though the last three reads failed, so it cannot stand in for bParamsValid.
    EXPECT_EQ(dialog.bReady, 1);
}

TEST(COpenTransParamDlg, ClickingALogInTheChooserShowsItsTransform) {
    tq::test::TempDir dir;
    std::ofstream(dir.file("t_rec.log")) << "[Co-registration]\nReference image volume=/r/ref0000.bmp\n"
                                            "Rigid transformation parameters=1, 2, 3, 4, 5, 6, 1, 1, 1\n";
    // The initial path names no existing file but sets the folder, so the chooser opens beside
    // t_rec.log and the transform can only come from the click.
    COpenTransParamDlg dialog(QStringLiteral("Load transformation parameters from a log file (*.log)"),
                              QString::fromStdString(dir.file("none.log")),
                              {QStringLiteral("Log files (*.log)")});
    dialog.show();
    // "listView" is the object name inside Qt's own file dialog; a native platform dialog has no
    // such child, and the assertion would stop the test here.
    auto* list = dialog.FileDialog()->findChild<QListView*>("listView");
    ASSERT_NE(list, nullptr);
    QModelIndex item;
    QElapsedTimer waited;
    waited.start();
    // Qt's file model fills the folder in the background, so the entry may not exist at first.
    // qWait keeps the event loop running between looks, and the loop gives up after five seconds.
    while (!item.isValid() && waited.elapsed() < 5000) {
        QTest::qWait(10);
        const QModelIndexList found = list->model()->match(
            list->model()->index(0, 0, list->rootIndex()), Qt::DisplayRole, "t_rec.log", 1, Qt::MatchExactly);
        if (!found.isEmpty()) item = found.front();
    }
    ASSERT_TRUE(item.isValid());
    // Item views take mouse events on their viewport, and visualRect is in viewport coordinates,
    // so the click must go there and not to the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
    EXPECT_EQ(dialog.bParamsValid, 1);
    EXPECT_EQ(Values(dialog)[2], "3.000");
    EXPECT_EQ(Values(dialog)[8], "/r/ref0000.bmp");
    // All nine rows show without scrolling, the list inside the dialog.
    QTreeWidget* rows = dialog.List();
    // The last of the nine rows is the lowest, so when its rectangle lies within the viewport of
    // an unscrolled list, the rows above it fit too.
    const QRect last = rows->visualItemRect(rows->topLevelItem(8));
    EXPECT_TRUE(rows->viewport()->rect().contains(last)) << last.bottom();
    EXPECT_TRUE(dialog.rect().contains(rows->geometry()));
    if (const char* out = std::getenv("TARVEL_SCREENSHOTS"))
        dialog.grab().save(QString(out) + "/open_trans_param.png");
}
