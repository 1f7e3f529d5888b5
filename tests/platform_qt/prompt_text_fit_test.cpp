// The value prompt sizes itself to its texts in the font it is shown in: a message wraps at its
// words and pushes the rows down, a long label or option widens the prompt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "platform/dialog_codes.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/CSimProgDlg.h"
#include "platform/qt/QtUserDialogs.h"
#include "tests/support/text_fit.h"

namespace {

// Shows the prompt and hands it to `look` once it is up; OK ends it.
template <typename Look>
void Shown(CAskValueDlg& dlg, Look look) {
    QtUserDialogs screen;
    // DoModal goes through the real Qt dialogs while this scope lives, so the scope has to be set
    // up before the call.
    UserDialogsScope scope(screen);
    // Queued before DoModal, which blocks until the prompt ends. With dlg as its context, the call
    // is dropped if dlg is destroyed first.
    QTimer::singleShot(0, &dlg, [&] {
        look(dlg);
        dlg.findChild<QPushButton*>("1")->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

// The first y below the widget, in its parent's coordinates, so only widgets with the same parent
// can be compared. A widget at y 10 with height 20 gives 30.
int Bottom(const QWidget* w) { return w->y() + w->height(); }

TEST(PromptTextFit, ThePixelSizePromptShowsItsWholeMessage) {
    CAskValueDlg dlg;
    dlg.messageText = "The pixel-sizes are unknown. Please fill in accordingly ";
    dlg.labelText[0] = "X pixel-size in micron (1.000): ";
    dlg.labelText[1] = "Y pixel-size in micron (1.000): ";
    dlg.valueText[0] = dlg.valueText[1] = "1.000";
    dlg.valueShown[0] = dlg.valueShown[1] = 1;
    Shown(dlg, [](CAskValueDlg& d) {
        // Compared with an empty list, so a failure prints the texts that do not fit.
        EXPECT_EQ(tq::test::TextsThatDoNotFit(d), std::vector<std::string>{});
        // The + 1 lets the two touch: a message ending at 30 allows a row at 30 but not at 29.
        EXPECT_LT(Bottom(d.messageEdit), d.rowEdits[0]->y() + 1);
        // A picture is saved only when the variable is set, and it has no part in the test's
        // outcome.
        if (qEnvironmentVariableIsSet("TARVEL_SCREENSHOTS"))
            d.grab().save(qEnvironmentVariable("TARVEL_SCREENSHOTS") + "/pixel_size_prompt.png");
    });
}

TEST(PromptTextFit, LongMessagesLabelsAndOptionsFit) {
    CAskValueDlg dlg;
    // The path has no space to wrap at, so the message covers more than plain wrapping between
    // words.
    dlg.messageText =
        "A message of many words that no template width was made for, and a path without "
        "spaces: /data/scans/2026/december/specimen_with_a_long_name/reconstruction0001.bmp";
    dlg.labelText[0] =
        "A label that runs well past the right edge of the template's edit (1.000): ";
    dlg.valueShown[0] = 1;
    dlg.checkShown[0] = 1;
    dlg.checkText[0] = "An option whose text is much longer than the template's check box";
    Shown(dlg, [](CAskValueDlg& d) {
        EXPECT_EQ(tq::test::TextsThatDoNotFit(d), std::vector<std::string>{});
        EXPECT_LT(Bottom(d.messageEdit), d.rowEdits[0]->y() + 1);
        // Only row 0 is shown, yet the check box must also stay below the place of row 4.
        EXPECT_LT(Bottom(d.rowEdits[4]), d.checkButton1->y());
        // The long label must not push the edit out: its right edge has to stay inside the widened
        // prompt.
        EXPECT_LE(d.rowEdits[0]->x() + d.rowEdits[0]->width(), d.width());
        EXPECT_LT(Bottom(d.checkButton1), d.findChild<QPushButton*>("1")->y());
    });
}

TEST(PromptTextFit, TheProgressWindowsStopButtonFits) {
    CSimProgDlg dlg;
    ASSERT_TRUE(dlg.Create(CSimProgDlg::IDD, nullptr));
    dlg.show();
    // This window is not modal, so no event loop runs by itself. The pending show and layout
    // events are handled here before the texts are measured.
    QApplication::processEvents();
    EXPECT_EQ(tq::test::TextsThatDoNotFit(dlg), std::vector<std::string>{});
}

}  // namespace
