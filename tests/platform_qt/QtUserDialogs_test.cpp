/*
 * Drives the Qt message box, save-file chooser and modal runner as a person would, and checks what
 * they show and return. The message box and chooser tests mostly go through ShowAndAct, which
 * queues a callback before the blocking call. The event loop inside that call runs the callback,
 * which finds the box as the active modal widget and lets the test type, click or accept. The
 * answer then comes back as the return value of the blocking call. The last test queues its own
 * timer in the same way.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/qt/QtUserDialogs.h"
#include "tests/support/temp_dir.h"

namespace {

// Shows a box through the Qt seam and lets `person` act on it; a box left open fails the test.
template <typename Box, typename Show>
auto ShowAndAct(Show show, const std::function<void(Box*)>& person) {
    // Has to be queued before show(), which blocks until the box ends. The captured references
    // stay valid because the timer fires inside that call.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<Box*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        person(box);
        if (box->isVisible()) {
            ADD_FAILURE() << "the box was left open";
            // QFileDialog redeclares done() as protected, so the call goes through QDialog, where
            // it is public. Ending the box lets the blocked show() return.
            static_cast<QDialog*>(box)->done(0);
        }
    });
    QtUserDialogs screen;
    return show(screen);
}

// Sorted, so the comparison does not depend on the order in which the box lists its buttons.
QStringList ButtonTexts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* b : box->buttons()) texts << b->text();
    texts.sort();
    return texts;
}

}  // namespace

TEST(QtMessageBox, YesNoWithNoAsDefaultCannotBeEscaped) {
    int result = ShowAndAct<QMessageBox>(
        [](QtUserDialogs& s) {
            return s.MessageBox(nullptr, "Do you really want to cancel?", "Attention",
                                MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
        },
        [](QMessageBox* box) {
            EXPECT_EQ(box->windowTitle(), "Attention");
            EXPECT_EQ(box->text(), "Do you really want to cancel?");
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            EXPECT_EQ(ButtonTexts(box), (QStringList{"&No", "&Yes"}));
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            // With no Cancel button, neither Escape nor close() may end the box. The result IDYES
            // also shows that neither of them answered with the default No.
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            EXPECT_TRUE(box->isVisible());
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
    EXPECT_EQ(result, IDYES);
}

TEST(QtMessageBox, EscapeGivesCancelOrOkAndEnterTheDefault) {
    struct Case {
        uint32_t type;
        int key;
        int expected;
    };
    // The default button counts from 1 within the box's own set: Yes, No, Cancel with
    // MB_DEFBUTTON2 makes No the default, so Enter gives IDNO.
    const Case cases[] = {
        {MB_OKCANCEL, Qt::Key_Escape, IDCANCEL},
        {MB_OK | MB_ICONEXCLAMATION, Qt::Key_Escape, IDOK},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, Qt::Key_Return, IDNO},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, Qt::Key_Return, IDTRYAGAIN},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, Qt::Key_Return, IDIGNORE},
    };
    for (const Case& c : cases) {
        int result = ShowAndAct<QMessageBox>(
            [&](QtUserDialogs& s) { return s.MessageBox(nullptr, "text", QString(), c.type); },
            [&](QMessageBox* box) {
                EXPECT_EQ(box->windowTitle(), "Error");  // no caption given
                QTest::keyClick(box, Qt::Key(c.key));
            });
        EXPECT_EQ(result, c.expected) << c.type;
    }
    // No timer is queued to answer a box here, so an unknown button set has to return 0 without
    // showing one.
    EXPECT_EQ(QtUserDialogs().MessageBox(nullptr, "text", "caption", 0x7), 0);
}

TEST(QtFileChooser, SaveFileShowsCaptionAndFiltersAndReturnsTheChosenPath) {
    tq::test::TempDir dir;
    FileDialogRequest request;
    request.caption = "Save the curve in text format (*.csv) or BMP format (*.bmp)";
    request.path = QString::fromStdString(dir.file("curve.csv"));
    request.filters = {"Save curve in text(*.csv)", "Save curve in BMP(*.bmp)"};
    request.defaultExtension = "csv";
    QString chosen =
        ShowAndAct<QFileDialog>([&](QtUserDialogs& s) { return s.ChooseSaveFile(request); },
                                [&](QFileDialog* dialog) {
                                    EXPECT_EQ(dialog->windowTitle(), request.caption);
                                    EXPECT_EQ(dialog->nameFilters(), request.filters);
                                    EXPECT_EQ(dialog->selectedNameFilter(), request.filters[0]);
                                    // Only the bare name is given: the folder comes from
                                    // request.path and the ending from defaultExtension, which
                                    // makes it profile.csv.
                                    dialog->selectFile("profile");
                                    static_cast<QDialog*>(dialog)->accept();
                                });
    EXPECT_EQ(chosen, dir.file("profile.csv").c_str());
}

TEST(QtModalDialog, RunsUntilTheDialogEndsAndGivesItsResult) {
    QDialog dialog;
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog);
        // 7 is neither Accepted nor Rejected, so the test passes only if RunModal hands on the
        // value given to done() unchanged.
        dialog.done(7);
    });
    QtUserDialogs screen;
    EXPECT_EQ(screen.RunModal(dialog), 7);
}
