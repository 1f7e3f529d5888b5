/*
 * Plays a person at a modal prompt that shows up to four labelled values and four check boxes, and
 * checks layout, focus and what the caller gets back. A test sets the dialog's members, then
 * RunWithPerson starts the modal loop and runs the test's callback inside it, where the live
 * widgets are inspected and the prompt is ended by a button or key. What was typed is compared
 * with the members only after the loop has returned. Controls are looked up by object names that
 * are numbers, "1" being OK and "2" Cancel.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/QtUserDialogs.h"

namespace {

// Runs the prompt on the screen and lets `person` act on it once it is shown. A person who
// leaves the prompt open fails the test instead of hanging it.
int RunWithPerson(CAskValueDlg& dlg, const std::function<void(CAskValueDlg&)>& person) {
    QtUserDialogs screen;
    UserDialogsScope scope(screen);
    // The timer has to be set before DoModal, which blocks: it fires once the modal loop runs.
    // Capturing by reference is sound because this function does not return before that loop ends.
    QTimer::singleShot(0, &dlg, [&] {
        EXPECT_EQ(QApplication::activeModalWidget(), &dlg);
        dlg.activateWindow();
        // Qt reports no focus widget while none of its windows is active, so the focus checks and
        // the keys sent to the focused widget depend on this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        person(dlg);
        if (dlg.isVisible()) {
            ADD_FAILURE() << "the prompt was left open";
            dlg.done(IDCANCEL);
        }
    });
    return dlg.DoModal();
}

// rowEdits holds the four labels at 0 to 3 and the four values at 4 to 7, so row 3 is rowEdits[7].
// Rows count from 0 here, while focusItem counts from 1.
QLineEdit* Value(CAskValueDlg& dlg, int row) { return dlg.rowEdits[4 + row]; }
QPushButton* Button(CAskValueDlg& dlg, const char* id) { return dlg.findChild<QPushButton*>(id); }
// This is the first pixel row below the widget, one more than QRect::bottom() gives, so
// differences between it and another widget's y are exact gaps.
int Bottom(const QWidget* w) { return w->y() + w->height(); }
// A person clicks the box itself, at the left of the control.
void Click(QCheckBox* box) {
    // Without a position the click would land in the middle of the control, which can lie beyond a
    // short text where a check box does not react.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

}  // namespace

TEST(ValuePrompt, TemplateAndNoLayoutChangeWithEverythingShown) {
    CAskValueDlg dlg;
    // With all rows and options on, nothing closes up, so each control checked below must sit at
    // its template place, converted from dialog units with the dialog's own font.
    for (int i = 0; i < 4; ++i) dlg.valueShown[i] = dlg.checkShown[i] = 1;
    RunWithPerson(dlg, [](CAskValueDlg& d) {
        DialogUnits du(d.font());
        EXPECT_EQ(d.windowTitle(), "      User input");
        EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(d.size(), QSize(du.X(250), du.Y(249)));
        EXPECT_EQ(d.findChild<QPlainTextEdit*>("1015"), d.messageEdit);
        EXPECT_EQ(d.findChild<QLineEdit*>("1024"), d.rowEdits[7]);
        EXPECT_EQ(d.findChild<QLineEdit*>("1024")->geometry(), du.Rect(130, 150, 111, 14));
        EXPECT_EQ(d.findChild<QLineEdit*>("1017")->geometry(), du.Rect(60, 65, 181, 14));
        EXPECT_EQ(d.findChild<QLabel*>("1028")->text(), "New value:");
        EXPECT_EQ(Button(d, "1")->text(), "OK");
        EXPECT_EQ(Button(d, "1")->geometry(), du.Rect(130, 222, 50, 14));
        EXPECT_EQ(Button(d, "2")->text(), "Cancel");
        EXPECT_EQ(d.findChild<QCheckBox*>("170")->text(), "Check box 4");
        EXPECT_EQ(d.checkButton4->geometry(), du.Rect(59, 207, 182, 10));
        EXPECT_TRUE(d.checkButton4->isVisible());
        Button(d, "1")->click();
    });
}

TEST(ValuePrompt, TypedValuesAndOptionsComeBackOnOk) {
    CAskValueDlg dlg;
    dlg.titleText = "Pixel size";
    dlg.messageText = "Pixel sizes are missing in the log.";
    dlg.valueShown[0] = dlg.valueShown[1] = 1;
    dlg.labelText[0] = "Pixel size in X (um):";
    dlg.labelText[1] = "Pixel size in Z (um):";
    dlg.valueText[1] = "old";
    dlg.checkShown[0] = dlg.checkShown[1] = 1;
    dlg.checkText[0] = "Same for all axes";
    dlg.checkState2 = 1;
    dlg.focusItem = 1;
    int result = RunWithPerson(dlg, [](CAskValueDlg& d) {
        EXPECT_EQ(d.windowTitle(), "Pixel size");
        EXPECT_EQ(d.messageEdit->toPlainText(), "Pixel sizes are missing in the log.");
        EXPECT_EQ(d.rowEdits[0]->text(), "Pixel size in X (um):");
        EXPECT_EQ(d.checkButton1->text(), "Same for all axes");
        EXPECT_TRUE(d.checkButton2->isChecked());
        EXPECT_EQ(QApplication::focusWidget(), Value(d, 0));
        // Keys go to whatever has the focus rather than to a named edit, so this also proves that
        // the focus starts in row 0 and that Tab leads on to row 1. There "7" replaces "old"
        // instead of giving "old7".
        QTest::keyClicks(QApplication::focusWidget(), "12.5");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);  // selects all of "old"
        QTest::keyClicks(QApplication::focusWidget(), "7");
        Click(d.checkButton1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dlg.valueText[0], "12.5");
    EXPECT_EQ(dlg.valueText[1], "7");
    EXPECT_EQ(dlg.checkState1, 1);
    EXPECT_EQ(dlg.checkState2, 1);  // not exclusive
}

TEST(ValuePrompt, ExclusiveOptionsClearEachOther) {
    CAskValueDlg dlg;
    dlg.checkShown[0] = dlg.checkShown[1] = dlg.checkShown[2] = 1;
    dlg.checksExclusive = 1;
    dlg.checkState1 = 1;
    dlg.checkState3 = 1;
    RunWithPerson(dlg, [](CAskValueDlg& d) {
        // Options 1 and 2 start as on and off. The three clicks give off/on, on/off and off/off,
        // so a click on a set option clears it without setting the other.
        Click(d.checkButton2);
        EXPECT_FALSE(d.checkButton1->isChecked());
        Click(d.checkButton1);
        EXPECT_FALSE(d.checkButton2->isChecked());
        Click(d.checkButton1);  // both clear is allowed
        EXPECT_FALSE(d.checkButton2->isChecked());
        Button(d, "1")->click();
    });
    EXPECT_EQ(dlg.checkState1, 0);
    EXPECT_EQ(dlg.checkState2, 0);
    EXPECT_EQ(dlg.checkState3, 1);  // option 3 is not part of it
}

TEST(ValuePrompt, CancelAndEscLeaveEveryMemberAsTheCallerSetIt) {
    for (bool useEsc : {false, true}) {
        CAskValueDlg dlg;
        dlg.valueShown[0] = 1;
        dlg.valueText[0] = "5";
        dlg.checkShown[0] = 1;
        dlg.focusItem = 2;  // row 2 hidden: no focus set
        int result = RunWithPerson(dlg, [useEsc](CAskValueDlg& d) {
            // The typing and the click change the widgets alone. Both ways out must leave "5" and
            // 0 in the members, so nothing may be copied back before OK.
            QTest::keyClicks(Value(d, 0), "99");
            Click(d.checkButton1);
            if (useEsc)
                QTest::keyClick(Value(d, 0), Qt::Key_Escape);
            else
                QTest::mouseClick(Button(d, "2"), Qt::LeftButton);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(dlg.valueText[0], "5");
        EXPECT_EQ(dlg.checkState1, 0);
    }
}

TEST(ValuePrompt, WithoutCancelOnlyOkEnds) {
    CAskValueDlg dlg;
    dlg.hideCancel = 1;
    dlg.valueShown[0] = 1;
    int result = RunWithPerson(dlg, [](CAskValueDlg& d) {
        EXPECT_FALSE(Button(d, "2")->isVisible());
        // With Cancel hidden, Esc must not end the prompt either, or the caller would get a result
        // it has ruled out.
        QTest::keyClick(Value(d, 0), Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible());
        QTest::mouseClick(Button(d, "1"), Qt::LeftButton);
    });
    EXPECT_EQ(result, IDOK);
}

TEST(ValuePrompt, LayoutClosesUpRowsAndOptionsNotShown) {
    struct Case {
        int rows;
        int options;
    };
    for (Case c : {Case{0, 0}, Case{2, 1}, Case{4, 0}, Case{1, 4}}) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.options << " options");
        CAskValueDlg dlg;
        for (int i = 0; i < c.rows; ++i) dlg.valueShown[i] = 1;
        for (int i = 0; i < c.options; ++i) dlg.checkShown[i] = 1;
        RunWithPerson(dlg, [c](CAskValueDlg& d) {
            DialogUnits du(d.font());
            QCheckBox* boxes[4] = {d.checkButton1, d.checkButton2, d.checkButton3, d.checkButton4};
            // The running lower edge starts at the last shown value, or at the message when there
            // are no rows. For 2 rows and 1 option, the option sits 8 pixels below row 1 and the
            // buttons 8 pixels below the option.
            int bottom =
                Bottom(c.rows ? static_cast<QWidget*>(Value(d, c.rows - 1)) : d.messageEdit);
            for (int i = 0; i < c.options; ++i) {
                EXPECT_EQ(boxes[i]->y(), bottom + 8) << "option " << i + 1;
                // Options are 13 units apart in the template: the fourth is at 168 + 39 = 207.
                // Closing up moves a box but must keep the height it has there.
                EXPECT_EQ(boxes[i]->height(), du.Rect(59, 168 + 13 * i, 182, 10).height());
                bottom = Bottom(boxes[i]);
            }
            // The one case with four rows shows no options, so this looks at a hidden box: with no
            // row closed up it must not have moved.
            if (c.rows == 4) {
                EXPECT_EQ(d.checkButton1->geometry(), du.Rect(59, 168, 182, 10));
            }
            for (int i = c.rows; i < 4; ++i) EXPECT_FALSE(Value(d, i)->isVisible());
            QPushButton* ok = Button(d, "1");
            QPushButton* cancel = Button(d, "2");
            EXPECT_EQ(ok->y(), bottom + 8);
            // The button height and the gaps are fixed pixel counts, unlike the template's sizes,
            // which scale with the font.
            EXPECT_EQ(ok->height(), 24);
            EXPECT_EQ(cancel->y(), ok->y());
            EXPECT_EQ(cancel->height(), 24);
            EXPECT_EQ(d.frameGeometry().height(), Bottom(ok) + 40);
            ok->click();
        });
    }
}

TEST(ValuePrompt, SecondRunStartsFromTheTemplateAgain) {
    CAskValueDlg dlg;
    RunWithPerson(dlg, [](CAskValueDlg& d) { Button(d, "1")->click(); });
    // The first run closed up all four rows. If the second started from those moved controls
    // instead of the template, the three rows now shown would be misplaced.
    dlg.valueShown[0] = dlg.valueShown[1] = dlg.valueShown[2] = 1;
    RunWithPerson(dlg, [](CAskValueDlg& d) {
        EXPECT_EQ(Button(d, "1")->y(), Bottom(Value(d, 2)) + 8);
        EXPECT_TRUE(Value(d, 2)->isVisible());
        Button(d, "1")->click();
    });
}

TEST(ValuePrompt, TitleOfOneCharacterKeepsTheTemplateCaption) {
    CAskValueDlg dlg;
    // One character is too short to count as a title; "Pixel size" in an earlier test does replace
    // the caption.
    dlg.titleText = "X";
    RunWithPerson(dlg, [](CAskValueDlg& d) {
        EXPECT_EQ(d.windowTitle(), "      User input");
        Button(d, "1")->click();
    });
}

TEST(ValuePrompt, FocusItems) {
    struct Case {
        int focusItem;
        const char* focused;  // object name, or null for "not a value or option"
        QString selected;
    };
    // 3 stands for the third value, 12 for the second option and 14 for the fourth. Item 1 takes
    // the focus with nothing of "one" selected, whereas item 3 selects all of "three".
    const Case cases[] = {
        {1, "1020", ""}, {3, "1022", "three"}, {12, "168", ""}, {14, nullptr, ""}, {0, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focusItem);
        CAskValueDlg dlg;
        for (int i = 0; i < 3; ++i) dlg.valueShown[i] = 1;
        dlg.checkShown[0] = dlg.checkShown[1] = 1;
        dlg.valueText[0] = "one";
        dlg.valueText[2] = "three";
        dlg.focusItem = c.focusItem;
        RunWithPerson(dlg, [&c](CAskValueDlg& d) {
            QWidget* focus = QApplication::focusWidget();
            if (c.focused) {
                // A failed ASSERT leaves only this callback, before the OK click; RunWithPerson
                // then finds the prompt still open and cancels it, so the loop goes on to the next
                // case.
                ASSERT_NE(focus, nullptr);
                EXPECT_EQ(focus->objectName(), c.focused);
                if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
                    EXPECT_EQ(edit->selectedText(), c.selected);
                }
            } else {
                // Option 4 is not shown, and 0 asks for nothing: no option takes the focus.
                EXPECT_EQ(qobject_cast<QCheckBox*>(focus), nullptr);
            }
            Button(d, "1")->click();
        });
    }
}

TEST(ValuePrompt, HiddenRowsKeepTheirTexts) {
    CAskValueDlg dlg;
    dlg.valueShown[0] = 1;
    // These members belong to a row and an option that stay hidden. OK must not overwrite them
    // with what the hidden controls hold.
    dlg.valueText[1] = "kept";
    dlg.labelText[1] = "label kept";
    dlg.checkState4 = 1;
    EXPECT_EQ(RunWithPerson(dlg, [](CAskValueDlg& d) { Button(d, "1")->click(); }), IDOK);
    EXPECT_EQ(dlg.valueText[1], "kept");
    EXPECT_EQ(dlg.labelText[1], "label kept");
    EXPECT_EQ(dlg.checkState4, 1);
}
