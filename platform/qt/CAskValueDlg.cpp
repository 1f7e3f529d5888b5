/*
 * Builds the input prompt from tables of dialog-unit rectangles and runs it modally. DoModal hands
 * the prompt to the current user-dialogs object, whose Qt form comes back through RunOnScreen.
 * That resets the controls to the template, copies the members into them, enlarges them for the
 * font, closes up unused rows and runs exec. OK copies the controls back into the members. The
 * fitting steps change sizes and positions relative to the current ones, so RestoreTemplate has to
 * come before each OnInitDialog.
 */
#include "platform/qt/CAskValueDlg.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <algorithm>

#include "platform/dialog_codes.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"
#include "platform/qt/static_text_edit.h"

namespace {

const char* const kCaption = "      User input";

// Template 132 in dialog units.
constexpr int kWidth = 250, kHeight = 249;
struct Place {
    int x, y, width, height;
};
constexpr Place kMessage{59, 4, 182, 23};
constexpr Place kLabels[4] = {
    {59, 30, 182, 14}, {60, 65, 181, 14}, {59, 100, 182, 14}, {59, 135, 182, 14}};
constexpr Place kValues[4] = {
    {130, 45, 111, 14}, {129, 80, 112, 14}, {130, 115, 111, 14}, {130, 150, 111, 14}};
constexpr Place kOk{130, 222, 50, 14};
constexpr Place kCancel{191, 222, 50, 14};
constexpr Place kNewValue[4] = {
    {77, 45, 47, 8}, {77, 80, 47, 8}, {77, 115, 47, 8}, {77, 150, 47, 8}};
constexpr Place kChecks[4] = {
    {59, 168, 182, 10}, {59, 181, 182, 10}, {59, 194, 182, 10}, {59, 207, 182, 10}};
constexpr int kLabelIds[4] = {1016, 1017, 1018, 1019};
// The ids become object names. The fourth value is 1024, not 1023, so ids cannot be computed from
// the first one.
constexpr int kValueIds[4] = {1020, 1021, 1022, 1024};
constexpr int kNewValueIds[4] = {1025, 1026, 1027, 1028};
constexpr int kCheckIds[4] = {167, 168, 169, 170};

QRect RectOf(const DialogUnits& du, const Place& place) {
    return du.Rect(place.x, place.y, place.width, place.height);
}

QString CheckBoxText(int index) { return QStringLiteral("Check box %1").arg(index + 1); }

// Bottom edge of a control as a window rectangle has it: one past its last row.
int BottomOf(const QWidget* widget) { return widget->y() + widget->height(); }

// A read-only edit serves as a label whose text can still be selected with the mouse. Click focus
// keeps it out of the Tab order.
QLineEdit* NewEdit(QWidget* parent, int id, bool readOnly) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    if (readOnly) {
        edit->setReadOnly(true);
        edit->setFrame(false);
        edit->setFocusPolicy(Qt::ClickFocus);
        BlendIntoDialog(edit);
    }
    return edit;
}

}  // namespace

CAskValueDlg::CAskValueDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    // Preset texts, so an option shown without a text of its own reads "Check box 1" to "Check box
    // 4".
    for (int i = 0; i < 4; ++i) checkText[i] = CheckBoxText(i);
    BuildControls();
    RestoreTemplate();
}

// Controls are made in template order, which is the tab order.
void CAskValueDlg::BuildControls() {
    messageEdit = new QPlainTextEdit(this);
    messageEdit->setObjectName(QStringLiteral("1015"));
    messageEdit->setReadOnly(true);
    messageEdit->setFrameShape(QFrame::NoFrame);
    messageEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // With both scroll bars off, a word longer than the line has to break inside, or its end could
    // not be seen.
    messageEdit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    messageEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageEdit->setFocusPolicy(Qt::ClickFocus);
    // Text starts where the labels' text starts below it.
    messageEdit->document()->setDocumentMargin(2);
    BlendIntoDialog(messageEdit);
    // rowEdits holds the labels at 0..3 and the values at 4..7, so value i is always rowEdits[4 +
    // i].
    for (int i = 0; i < 4; ++i) {
        rowEdits[i] = NewEdit(this, kLabelIds[i], true);
        rowEdits[4 + i] = NewEdit(this, kValueIds[i], false);
    }
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("1"));
    okButton_->setDefault(true);
    connect(okButton_, &QPushButton::clicked, this, &CAskValueDlg::accept);
    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("2"));
    cancelButton_->setFocusPolicy(Qt::ClickFocus);
    connect(cancelButton_, &QPushButton::clicked, this, &CAskValueDlg::reject);
    for (int i = 0; i < 4; ++i) {
        newValueLabels_[i] = new QLabel(QStringLiteral("New value:"), this);
        newValueLabels_[i]->setObjectName(QString::number(kNewValueIds[i]));
        newValueLabels_[i]->setAlignment(Qt::AlignRight | Qt::AlignTop);
    }
    // The named pointers and the array refer to the same boxes: the names serve callers and the
    // click handlers, the array serves the loops.
    checkButton1 = checkButtons_[0] = new QCheckBox(this);
    checkButton2 = checkButtons_[1] = new QCheckBox(this);
    checkButton3 = checkButtons_[2] = new QCheckBox(this);
    checkButton4 = checkButtons_[3] = new QCheckBox(this);
    for (int i = 0; i < 4; ++i) checkButtons_[i]->setObjectName(QString::number(kCheckIds[i]));
    // Lets the loops reach the four separate state members by index.
    checkStates_[0] = &checkState1;
    checkStates_[1] = &checkState2;
    checkStates_[2] = &checkState3;
    checkStates_[3] = &checkState4;
    // The clicked signal comes from the person's clicks and not from setChecked, so one handler
    // clearing the other box does not set off the other handler.
    connect(checkButton1, &QCheckBox::clicked, this, &CAskValueDlg::OnCheck1Clicked);
    connect(checkButton2, &QCheckBox::clicked, this, &CAskValueDlg::OnCheck2Clicked);
}

// Undoes what FitTexts and LayOut did in an earlier run; without this a second run would widen and
// move the controls again on top of the first.
void CAskValueDlg::RestoreTemplate() {
    DialogUnits du(font());
    setWindowTitle(QString::fromLatin1(kCaption));
    setFixedSize(du.X(kWidth), du.Y(kHeight));
    // Keeps showEvent from changing the template height unless LayOut runs again in this run.
    laidOut_ = false;
    messageEdit->setGeometry(RectOf(du, kMessage));
    for (int i = 0; i < 4; ++i) {
        rowEdits[i]->setGeometry(RectOf(du, kLabels[i]));
        rowEdits[i]->setVisible(true);
        rowEdits[4 + i]->setGeometry(RectOf(du, kValues[i]));
        rowEdits[4 + i]->setVisible(true);
        newValueLabels_[i]->setGeometry(RectOf(du, kNewValue[i]));
        newValueLabels_[i]->setVisible(true);
        checkButtons_[i]->setGeometry(RectOf(du, kChecks[i]));
        checkButtons_[i]->setText(CheckBoxText(i));
        checkButtons_[i]->setVisible(false);
    }
    okButton_->setGeometry(RectOf(du, kOk));
    cancelButton_->setGeometry(RectOf(du, kCancel));
    cancelButton_->setVisible(true);
}

int CAskValueDlg::DoModal() { return CurrentUser().AskValue(*this); }

int CAskValueDlg::RunOnScreen() {
    RestoreTemplate();
    OnInitDialog();
    // Any result other than IDOK counts as a cancel.
    return exec() == IDOK ? IDOK : IDCANCEL;
}

QString CAskValueDlg::Caption() const {
    return titleText.size() > 1 ? titleText : QString::fromLatin1(kCaption);
}

// With true the controls go into the members, with false the members go into the controls. All
// four rows and options take part, hidden ones included, so a hidden row hands back what was put
// into it.
void CAskValueDlg::DoDataExchange(bool saveAndValidate) {
    for (int i = 0; i < 4; ++i) {
        if (saveAndValidate) {
            labelText[i] = rowEdits[i]->text();
            valueText[i] = rowEdits[4 + i]->text();
            *checkStates_[i] = checkButtons_[i]->isChecked() ? 1 : 0;
        } else {
            rowEdits[i]->setText(labelText[i]);
            rowEdits[4 + i]->setText(valueText[i]);
            checkButtons_[i]->setChecked(*checkStates_[i] != 0);
        }
    }
    // The message is read-only: what was put there is what it holds.
    if (!saveAndValidate) messageEdit->setPlainText(messageText);
}

// The order matters: the texts must be in the controls before FitTexts measures them, and FitTexts
// may push the rows down, which LayOut then takes as its starting point.
void CAskValueDlg::OnInitDialog() {
    DoDataExchange(false);
    if (hideCancel) cancelButton_->setVisible(false);
    if (titleText.size() > 1) setWindowTitle(titleText);
    for (int i = 0; i < 4; ++i) {
        rowEdits[4 + i]->setVisible(valueShown[i] != 0);
        checkButtons_[i]->setVisible(checkShown[i] != 0);
        if (checkShown[i]) {
            checkButtons_[i]->setText(checkText[i]);
            checkButtons_[i]->setChecked(*checkStates_[i] != 0);
        }
        rowEdits[i]->setVisible(valueShown[i] != 0);
        newValueLabels_[i]->setVisible(valueShown[i] != 0);
    }
    FitTexts();
    // Each count stops at the first entry not shown: two values and one option give LayOut(2, 1).
    // With four of both the template already fits and stays as it is.
    int rows = 0, options = 0;
    while (rows < 4 && valueShown[rows]) ++rows;
    while (options < 4 && checkShown[options]) ++options;
    if (rows != 4 || options != 4) LayOut(rows, options);
    SetFocusItem();
}

// Finds the largest overflow among the shown labels and options and widens all of them, the
// message and the window by that amount, so right edges stay in line. A text of 200 pixels in a
// label of 190 gives 200 + 4 - 190 = 14 pixels.
void CAskValueDlg::FitTexts() {
    const QFontMetrics metrics(font());
    int wider = 0;
    for (int i = 0; i < 4; ++i) {
        // A frameless edit keeps two pixels on either side of its text.
        if (valueShown[i])
            wider = std::max(
                wider, metrics.horizontalAdvance(rowEdits[i]->text()) + 4 - rowEdits[i]->width());
        if (checkShown[i])
            wider =
                std::max(wider, checkButtons_[i]->sizeHint().width() - checkButtons_[i]->width());
    }
    if (wider > 0) {
        for (int i = 0; i < 4; ++i) {
            rowEdits[i]->resize(rowEdits[i]->width() + wider, rowEdits[i]->height());
            checkButtons_[i]->resize(checkButtons_[i]->width() + wider, checkButtons_[i]->height());
        }
        messageEdit->resize(messageEdit->width() + wider, messageEdit->height());
        setFixedWidth(width() + wider);
    }
    // Measured after the widening, since a wider message wraps into fewer lines. The very tall
    // bounding rectangle leaves the height to the wrapping alone.
    const int margin = static_cast<int>(messageEdit->document()->documentMargin());
    const QRect text = metrics.boundingRect(QRect(0, 0, messageEdit->width() - 2 * margin, 1 << 20),
                                            Qt::TextWordWrap | Qt::TextWrapAnywhere, messageText);
    // A text 70 pixels high with margin 2 in a control of 46 gives 70 + 4 - 46 = 28 pixels to add.
    const int taller = text.height() + 2 * margin - messageEdit->height();
    if (taller <= 0) return;
    // Taken before the message grows, so that exactly the controls under its old bottom edge move.
    // Only direct children are moved, because widgets inside a control travel with it.
    const int below = BottomOf(messageEdit);
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control->y() >= below) control->move(control->x(), control->y() + taller);
    messageEdit->resize(messageEdit->width(), messageEdit->height() + taller);
    setFixedHeight(height() + taller);
}

// Stacks the options, then the buttons, with gaps of 8 pixels under the last shown value, or under
// the message when there are no rows. If that value ends at 200 and one option is 20 high, the
// option goes to 208, ends at 228, and OK goes to 236.
void CAskValueDlg::LayOut(int rows, int options) {
    int bottom = BottomOf(rows > 0 ? static_cast<QWidget*>(rowEdits[4 + rows - 1]) : messageEdit);
    if (rows < 4) {
        for (int i = 0; i < options; ++i) {
            checkButtons_[i]->move(checkButtons_[i]->x(), bottom + 8);
            bottom = BottomOf(checkButtons_[i]);
        }
    } else if (options > 0) {
        // Four rows leave no gap above the options, so these keep their places and only the
        // buttons move up.
        bottom = BottomOf(checkButtons_[options - 1]);
    }
    okButton_->setGeometry(okButton_->x(), bottom + 8, okButton_->width(), 24);
    laidOut_ = true;
    FitHeightToOk();
    if (!hideCancel)
        cancelButton_->setGeometry(cancelButton_->x(), okButton_->y(), cancelButton_->width(), 24);
}

// setFixedHeight counts without the frame, so the frame is taken off the wanted outer height. With
// OK ending at 260 and a frame of 30, the inside becomes 270 and the whole window 300.
void CAskValueDlg::FitHeightToOk() {
    int frame = frameGeometry().height() - height();
    setFixedHeight(BottomOf(okButton_) + 40 - frame);
}

void CAskValueDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // LayOut's own call came before the window had a frame, so the height is set again here.
    if (laidOut_) FitHeightToOk();
}

// Items 2..4 map to rowEdits[5..7] and 11..14 to checkButtons_[0..3]; 3 is the third value, 12 the
// second option. An item among these that is not shown leaves the focus to Qt.
void CAskValueDlg::SetFocusItem() {
    if (focusItem == 1) {
        rowEdits[4]->setFocus();
        // Showing the dialog gives its focus widget a Tab-like focus, which selects an edit's
        // whole text: clear the selection once the dialog is up.
        QMetaObject::invokeMethod(rowEdits[4], &QLineEdit::deselect, Qt::QueuedConnection);
    } else if (focusItem >= 2 && focusItem <= 4 && valueShown[focusItem - 1]) {
        QLineEdit* edit = rowEdits[4 + focusItem - 1];
        // setText leaves nothing selected, so this normally starts at 0 and selects the whole
        // text.
        int start = edit->hasSelectedText() ? edit->selectionEnd() : 0;
        edit->setSelection(start, edit->text().size() - start);
        edit->setFocus();
    } else if (focusItem >= 11 && focusItem <= 14 && checkShown[focusItem - 11]) {
        checkButtons_[focusItem - 11]->setFocus();
    }
}

// Only checking clears the other box; unchecking leaves it alone, so both may be off.
void CAskValueDlg::OnCheck1Clicked(bool checked) {
    if (checked && checksExclusive && checkShown[1]) checkButton2->setChecked(false);
}

void CAskValueDlg::OnCheck2Clicked(bool checked) {
    if (checked && checksExclusive && checkShown[0]) checkButton1->setChecked(false);
}

void CAskValueDlg::accept() {
    // The one place where the controls are copied back, which is why the members survive a cancel
    // unchanged.
    DoDataExchange(true);
    done(IDOK);
}

// Without its Cancel button the prompt can only be confirmed: Esc does nothing then.
void CAskValueDlg::reject() {
    if (!hideCancel) done(IDCANCEL);
}
