/*
 * Builds a fixed-size dialog laid out in dialog units and acts on the main frame's status-bar
 * panes. Boxes and panes are linked by numeric object names: the constructor names each box, and
 * Step looks the boxes up again by the same arithmetic, so no pointers to them are kept. The two
 * step buttons call Step with 5 or -5 and the reset button calls ResetAll; both do nothing when
 * the frame pointer is null.
 */
#include "shell/CPrefLayoutDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "platform/qt/DialogUnits.h"
#include "shell/CMainFrame.h"

namespace {

constexpr const char* kFieldTexts[] = {"Field 1 (2D/3D view)", "Field 2 (VOI/ 3D dist)",
                                       "Field 3 (pixel)",      "Field 4 (rotation)",
                                       "Field 5 (zoom)",       "Field 6"};
constexpr int kFirstCheckId = 1064;

}  // namespace

CPrefLayoutDlg::CPrefLayoutDlg(CMainFrame* frame) : frame_(frame) {
    setWindowTitle(QStringLiteral("Window layout"));
    const DialogUnits du(font());
    setFixedSize(du.X(230), du.Y(170));
    auto* group = new QGroupBox(QStringLiteral(" Status bar *  "), this);
    group->setGeometry(du.Rect(7, 7, 216, 92));
    for (int i = 0; i < 6; ++i) {
        auto* check = new QCheckBox(QString::fromUtf8(kFieldTexts[i]), this);
        // Row i stands for pane i + 1: the third row, i = 2, is named "1066", and Step asks for
        // that name when pane is 3. Numbering changed here but not in Step would make its lookup
        // find nothing or the wrong box.
        check->setObjectName(QString::number(kFirstCheckId + i));
        check->setGeometry(du.Rect(15, 20 + i * 12, 110, 10));
        // The scale-bar pane is not adjustable: its box exists but is never shown.
        if (i == 5) check->setVisible(false);
    }
    struct ButtonSpec {
        int id;
        const char* text;
        int y;
    };
    for (const ButtonSpec& spec : {ButtonSpec{1083, "<< + >>", 22}, ButtonSpec{1084, ">> - <<", 40},
                                   ButtonSpec{1085, "Reset ALL", 70}}) {
        auto* button = new QPushButton(QString::fromUtf8(spec.text), this);
        button->setObjectName(QString::number(spec.id));
        // With auto-default off, OK stays the dialog's default button even while one of these has
        // the focus.
        button->setAutoDefault(false);
        button->setGeometry(du.Rect(140, spec.y, 70, 14));
        if (spec.id == 1083) connect(button, &QPushButton::clicked, this, [this] { Step(5); });
        if (spec.id == 1084) connect(button, &QPushButton::clicked, this, [this] { Step(-5); });
        if (spec.id == 1085) connect(button, &QPushButton::clicked, this, [this] { ResetAll(); });
    }
    auto* note = new QLabel(
        QStringLiteral("*Status bar apeears usually at the bottom of the window. \n  It shows info "
                       "such as: VOI, pixel size, etc. \n  The first and last fields are not made "
                       "adjustable. "),
        this);
    note->setGeometry(du.Rect(7, 104, 216, 36));
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName("1");
    ok->setDefault(true);
    ok->setGeometry(du.Rect(116, 148, 50, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName("2");
    cancel->setAutoDefault(false);
    cancel->setGeometry(du.Rect(173, 148, 50, 14));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CPrefLayoutDlg::Step(int delta) {
    if (frame_ == nullptr) return;
    for (int pane = 1; pane <= 6; ++pane) {
        const auto* check = findChild<QCheckBox*>(QString::number(kFirstCheckId + pane - 1));
        // The hidden box of pane 6 starts unticked and cannot be clicked, so this test passes over
        // that pane although the loop reaches it.
        if (check != nullptr && check->isChecked()) frame_->SetPaneWidth(pane, delta);
    }
    frame_->update();
}

void CPrefLayoutDlg::ResetAll() {
    if (frame_ != nullptr) frame_->ResetPaneWidths();
}
