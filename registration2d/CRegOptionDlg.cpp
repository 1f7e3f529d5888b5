/*
 * Builds the option form in code from dialog-unit rectangles and moves values between its controls
 * and the public `options` record. The constructor only creates the controls; their values are
 * filled in when the program shows the dialog, so `options` must be set before that. Two combo
 * boxes write their choice at once through their activated signals, and the view choice is also
 * passed on to the owner panel. The other controls are read in accept, which hands the typed texts
 * to ValidateRegOptions and leaves the dialog open when that returns a message.
 */
#include "registration2d/CRegOptionDlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>

#include "document/DocumentPanels.h"
#include "platform/c_locale.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"

namespace {

// Template 174 in dialog units, top to bottom.
constexpr int kWidth = 225, kHeight = 307;
// Places are x, y, width and height, counted from the dialog's corner and not from the group box
// drawn around them, because the builders make every widget a child of the dialog. Moving a group
// therefore means moving its labels and edits too.
constexpr DialogPlace kViewLabel{12, 10, 90, 8}, kViewCombo{120, 8, 92, 60};
constexpr DialogPlace kManualGroup{7, 26, 211, 62};
constexpr DialogPlace kShiftStepLabel{14, 40, 100, 8}, kShiftStepEdit{150, 38, 60, 12};
constexpr DialogPlace kRotationStepLabel{14, 56, 100, 8}, kRotationStepEdit{150, 54, 60, 12};
constexpr DialogPlace kScalingStepLabel{14, 72, 100, 8}, kScalingStepEdit{150, 70, 60, 12};
constexpr DialogPlace kSpecificGroup{7, 92, 211, 100};
constexpr DialogPlace kStrategyLabel{14, 106, 100, 8}, kStrategyCombo{120, 104, 90, 60};
constexpr DialogPlace kRange3DLabel{14, 122, 104, 8}, kRange3DCombo{120, 120, 90, 60};
constexpr DialogPlace kKeepLoadLabel{14, 138, 100, 8}, kKeepLoadCombo{120, 136, 90, 60};
constexpr DialogPlace kIterationLabel{14, 154, 120, 8}, kIterationEdit{150, 152, 60, 12};
constexpr DialogPlace kPreviewLabel{14, 168, 130, 18}, kPreviewEdit{150, 170, 60, 12};
constexpr DialogPlace kAutomaticGroup{7, 196, 211, 82};
constexpr DialogPlace kShiftRangeLabel{14, 210, 120, 8}, kShiftRangeEdit{150, 208, 60, 12};
constexpr DialogPlace kRotationRangeLabel{14, 226, 130, 8}, kRotationRangeEdit{150, 224, 60, 12};
constexpr DialogPlace kScalingRangeLabel{14, 242, 120, 8}, kScalingRangeEdit{150, 240, 60, 12};
constexpr DialogPlace kNote{14, 260, 200, 10};
constexpr DialogPlace kOk{56, 286, 50, 14}, kCancel{118, 286, 50, 14};

// Indexed by the keep/load combo's index, so the order must stay that of its entries: Transform,
// Trans.+VOI, Flexible.
const char* const kKeepLoadNotes[3] = {
    "Keep/Load transform parameters (rotation/shifts) only.\n"
    "They are recorded in the log file of target image.\n",
    "Keep/Load transform parameters and VOI.   \n"
    "Transform parameters (rotation/shifts) are recorded in the log file of target image.\n"
    "VOI definition is saved in the log file of reference image.\n",
    "Keep/Load transform parameters and VOI at default loactions, with option to keep/load from "
    "different files\n"
    "By Keep: it keeps transform parameters (rotation/shifts)  in the log file of target image "
    "and VOI in that of reference image. In addition, an option is offered to save VOI in a log "
    "or VLF file. \n"
    "By Load: it offers options to load transform parameters and/or VOI definition from a "
    "different file (log/VLF). \n",
};

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CRegOptionDlg::CRegOptionDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Registration options"));
    BuildControls();
}

void CRegOptionDlg::BuildControls() {
    // Units are converted to pixels with the font the dialog has at this moment. The geometry is
    // set once and the size is fixed, so a font set later would not move or resize anything.
    const DialogUnits du(font());
    setFixedSize(du.X(kWidth), du.Y(kHeight));
    auto label = [&](const char* text, const DialogPlace& place) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setGeometry(du.Rect(place));
        return l;
    };
    // Group boxes are siblings of the controls they surround; lower() puts the frame at the bottom
    // of the stack so that it cannot cover them.
    auto group = [&](const char* text, const DialogPlace& place) {
        auto* g = new QGroupBox(QString::fromUtf8(text), this);
        g->setGeometry(du.Rect(place));
        g->lower();
    };
    auto combo = [&](const char* name, const DialogPlace& place, QStringList entries) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromUtf8(name));
        c->addItems(entries);
        // A drop-down list's template height includes its list; the closed box is one line.
        c->setGeometry(du.Rect(place.x, place.y, place.width, 12));
        return c;
    };
    // Edits marked as digits only take no other characters.
    auto edit = [&](const char* name, const DialogPlace& place, bool digitsOnly) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromUtf8(name));
        e->setGeometry(du.Rect(place));
        // The pattern also matches an empty text, so a cleared edit still reaches accept. It keeps
        // out the sign and the decimal point, which is why the three step edits go without it:
        // FillEdits writes those with one decimal.
        if (digitsOnly)
            e->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
        return e;
    };

    // Qt's default tab order follows the order of creation, so the calls below run down the dialog
    // as the person reads it.
    label("3D view option", kViewLabel);
    viewOptionCombo = combo("iViewOption", kViewCombo, {"Normal 3D", "MIP view"});
    group("Manual rotation/shift/scaling ", kManualGroup);
    label("Shift step (pixel):", kShiftStepLabel);
    shiftStepEdit = edit("fShiftStep", kShiftStepEdit, false);
    label("Rotation step (degree):", kRotationStepLabel);
    rotationStepEdit = edit("fRotationStep", kRotationStepEdit, false);
    label("Scaling step (%)", kScalingStepLabel);
    scalingStepEdit = edit("fScalingStep", kScalingStepEdit, false);
    group("3D specific ", kSpecificGroup);
    label("Registration strategy:", kStrategyLabel);
    // The entry's index is itself the stored value: 0 for pseudo-3D, 1 for true 3D. Reordering the
    // entries would change the meaning of iStrategy.
    strategyCombo = combo("iStrategy", kStrategyCombo, {"Pseudo-3D", "True 3D"});
    label("Rotation range in true 3D*:", kRange3DLabel);
    // OnInitDialog and accept translate this combo by index and never read the padded texts, so
    // 360 has to stay first and 0 second.
    rotationRange3DCombo =
        combo("fRotationRange3D", kRange3DCombo, {"    360    ", "     0     "});
    label("Keep/Load options:", kKeepLoadLabel);
    keepLoadCombo = combo("iKeepLoadOption", kKeepLoadCombo, {"Transform", "Trans.+VOI", "Flexible"});
    label("Max. # iteration (pseudo-3D):", kIterationLabel);
    maxIterationEdit = edit("nMaxIteration", kIterationEdit, true);
    label("Max. loading dimension: \n(Becomes effective by next loading)", kPreviewLabel);
    previewDimEdit = edit("iPreviewDim", kPreviewEdit, true);
    group("Automatic registration ", kAutomaticGroup);
    label("Shift range (pixel)*:", kShiftRangeLabel);
    shiftRangeEdit = edit("fShiftRange", kShiftRangeEdit, true);
    label("Rotation range in deg (2D case)*:", kRotationRangeLabel);
    rotationRangeEdit = edit("fRotationRange", kRotationRangeEdit, true);
    label("Scaling range:", kScalingRangeLabel);
    scalingRangeEdit = edit("fScalingRange", kScalingRangeEdit, true);
    label("* Range:  to freeze the parameter, set range to 0.", kNote);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    // The button names 1 and 2 are the Windows numbers of IDOK and IDCANCEL.
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    ok->setGeometry(du.Rect(kOk));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setGeometry(du.Rect(kCancel));
    // OK goes to the override below, which may refuse to close; Cancel runs the inherited reject
    // and reads no control.
    connect(ok, &QPushButton::clicked, this, &CRegOptionDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CRegOptionDlg::reject);
    // Only the person's picks count, not the filling at the start.
    connect(keepLoadCombo, &QComboBox::activated, this, &CRegOptionDlg::OnKeepLoadChange);
    connect(viewOptionCombo, &QComboBox::activated, this, &CRegOptionDlg::OnViewOptionChange);
}

// Spontaneous show events come from the window system, for instance when a minimised window is
// restored. Filling the controls then would wipe out what the person has typed, so only a show
// made by the program counts.
void CRegOptionDlg::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) OnInitDialog();
    QDialog::showEvent(event);
}

void CRegOptionDlg::FillEdits() {
    // Ranges are shown as whole numbers, rounded by adding a half before the cut: 12.6 becomes 13
    // and 12.4 becomes 12. Their edits take digits only, so a decimal point must not appear here.
    auto range = [](float value) { return FormatC("%d", int(value + 0.5f)); };
    shiftStepEdit->setText(Text(FormatC("%.1f", options.fShiftStep)));
    rotationStepEdit->setText(Text(FormatC("%.1f", options.fRotationStep)));
    // Stored as a fraction but shown in percent: 0.05 appears as 5.0.
    scalingStepEdit->setText(Text(FormatC("%.1f", options.fScalingStep * 100.0f)));
    maxIterationEdit->setText(Text(FormatC("%d", options.nMaxIteration)));
    previewDimEdit->setText(Text(FormatC("%d", options.iPreviewDim)));
    shiftRangeEdit->setText(Text(range(options.fShiftRange)));
    rotationRangeEdit->setText(Text(range(options.fRotationRange)));
    scalingRangeEdit->setText(Text(range(options.fScalingRange)));
}

void CRegOptionDlg::OnInitDialog() {
    FillEdits();
    // Disabled controls are still filled below, because accept reads the loading dimension, the
    // iteration limit, the strategy and the 3D rotation range whether or not they are enabled.
    const bool specific = options.b3DControls != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{previewDimEdit, maxIterationEdit,
                                                      strategyCombo, rotationRange3DCombo,
                                                      keepLoadCombo, viewOptionCombo})
        w->setEnabled(specific);
    strategyCombo->setCurrentIndex(options.iStrategy);
    // The 3D rotation range is a two-way choice here: a value above 0 selects the first entry,
    // which accept stores as 360, and anything else selects the second, stored as 0.
    rotationRange3DCombo->setCurrentIndex(options.fRotationRange3D > 0 ? 0 : 1);
    viewOptionCombo->setCurrentIndex(options.iViewOption);
    // An index outside 0 to 2 is corrected in `options` itself and not just in the combo, since
    // accept does not read this combo back.
    if (options.iKeepLoadOption < 0 || options.iKeepLoadOption > 2) options.iKeepLoadOption = 0;
    keepLoadCombo->setCurrentIndex(options.iKeepLoadOption);
}

void CRegOptionDlg::OnKeepLoadChange(int index) {
    // The index goes straight into the three notes, so anything outside them must stop here.
    if (index < 0 || index > 2) return;
    options.iKeepLoadOption = index;
    MessageBox(this, QString::fromUtf8(kKeepLoadNotes[index]), QStringLiteral("Attention"), MB_OK);
}

void CRegOptionDlg::OnViewOptionChange(int index) {
    // Qt reports an empty selection as -1, which must neither be stored nor reach the panel.
    if (index < 0) return;
    options.iViewOption = index;
    // The 3D panel shows its views again while the dialog is still open.
    if (options.pOwner) options.pOwner->SetViewOption(index);
}

void CRegOptionDlg::accept() {
    auto text = [](const QLineEdit* e) { return e->text().toStdString(); };
    // The texts are matched to the record's fields by position, so this order must follow the
    // declaration of RegOptionTexts. They are passed on as typed; parsing and range checks are
    // left to ValidateRegOptions.
    const RegOptionTexts typed{text(previewDimEdit),  text(maxIterationEdit),
                               text(shiftStepEdit),   text(rotationStepEdit),
                               text(scalingStepEdit), text(shiftRangeEdit),
                               text(rotationRangeEdit), text(scalingRangeEdit)};
    const std::string failed = ValidateRegOptions(options, typed);
    options.iStrategy = strategyCombo->currentIndex();
    options.fRotationRange3D = rotationRange3DCombo->currentIndex() == 0 ? 360.0f : 0.0f;
    // An empty message means that all texts were accepted. Otherwise the return skips the base
    // accept, so the dialog stays open with the typed texts still in the edits for correction.
    if (!failed.empty()) {
        MessageBox(this, Text(failed), QStringLiteral("Attention!"), MB_OK);
        return;
    }
    QDialog::accept();
}
