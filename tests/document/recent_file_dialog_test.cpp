// "Recently viewed images " driven as a person would, offscreen.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "document/CDlgRecentFile.h"
#include "platform/dialog_codes.h"
#include "tests/support/ScriptedUser.h"

namespace {

// Every test fills a dialog's entries, runs it modally while a scripted person clicks or types in
// the shown window, and then checks the returned code; the tests that press OK or double click
// also check the path and digit count left in the dialog. RunAsPerson carries the script and turns
// Qt's result into IDOK or IDCANCEL. Widgets are found by object name, "1209" for the list and "1"
// for the OK button, so these names must stay in step with the dialog.
QTreeWidget* ListOf(CDlgRecentFile& dialog) { return dialog.findChild<QTreeWidget*>("1209"); }

// Runs the dialog; once it is shown, `act` plays the person.
int RunAsPerson(CDlgRecentFile& dialog, const std::function<void()>& act) {
    ScriptedUser user;
    // The action must close the dialog itself; this answer only reads the result left behind, so
    // anything other than Accepted comes back as IDCANCEL.
    user.AnswerDialog([&](QDialog& shown) {
        act();
        return shown.result() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    return dialog.DoModal();
}

void ClickOk(CDlgRecentFile& dialog) {
    QTest::mouseClick(dialog.findChild<QPushButton*>("1"), Qt::LeftButton);
}

void DoubleClickRow(CDlgRecentFile& dialog, int row) {
    QTreeWidget* list = ListOf(dialog);
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    // visualItemRect gives viewport coordinates, so the events go to the viewport. The plain click
    // stands for the first press of a real double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

TEST(RecentFileDialog, NoEntries) {
    CDlgRecentFile dialog;
    EXPECT_EQ(dialog.windowTitle(), "Recently viewed images ");
    const int result = RunAsPerson(dialog, [&] {
        EXPECT_EQ(ListOf(dialog)->topLevelItemCount(), 0);
        ClickOk(dialog);
    });
    // OK on an empty list still returns IDOK, so a caller has to look at selectedPath to learn
    // that nothing was chosen.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.selectedPath, "");
    EXPECT_EQ(dialog.selectedDigits, 0);
}

TEST(RecentFileDialog, RowsAndChoices) {
    struct Case {
        int row;
        const char* path;
        int digits;
    } cases[] = {{0, "/d/e/s_0001.tif", 4}, {1, "/d/one.bmp", 0}, {2, "", 0}, {3, "", 0}};
    for (const Case& c : cases) {
        CDlgRecentFile dialog;
        // The last character of an entry is its digit count: "/d/e/s_0001.tif4" splits into the
        // path "/d/e/s_0001.tif" and 4. "abcd" has no usable form and is listed as "Invalid".
        dialog.entries[0] = "/d/e/s_0001.tif4";
        dialog.entries[1] = "/d/one.bmp0";
        dialog.entries[2] = "abcd";
        dialog.entryCount = 3;
        const int result = RunAsPerson(dialog, [&] {
            QTreeWidget* list = ListOf(dialog);
            // Three entries give four rows, because "Other ... " is added last. A failed ASSERT
            // leaves only this lambda, with the dialog not accepted, so the result check below
            // fails too.
            ASSERT_EQ(list->topLevelItemCount(), 4);
            const char* expected[4][2] = {{"s_0001.tif", "/d/e"},
                                          {"one.bmp", "/d"},
                                          {"Invalid", "---"},
                                          {"Other ... ", "---"}};
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(list->topLevelItem(i)->text(0), expected[i][0]);
                EXPECT_EQ(list->topLevelItem(i)->text(1), expected[i][1]);
            }
            EXPECT_EQ(list->headerItem()->text(0), "File name ");
            EXPECT_EQ(list->headerItem()->text(1), "Location");
            EXPECT_EQ(list->columnWidth(0), 300);
            if (c.row == 1) {  // selected, then OK
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->topLevelItem(1)).center());
                ClickOk(dialog);
            } else {
                DoubleClickRow(dialog, c.row);
            }
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dialog.selectedPath, c.path) << c.row;
        EXPECT_EQ(dialog.selectedDigits, c.digits) << c.row;
    }
}

TEST(RecentFileDialog, EscapeCancels) {
    CDlgRecentFile dialog;
    dialog.entries[0] = "/d/one.bmp0";
    dialog.entryCount = 1;
    EXPECT_EQ(RunAsPerson(dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); }), IDCANCEL);
}

}  // namespace
