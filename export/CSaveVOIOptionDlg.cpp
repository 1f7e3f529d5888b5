/*
 * Edits a box in a volume, kept as an offset and a size for X, Y and Z, together with the options
 * for saving it. Showing the dialog loads the controls from the members. A change to the box then
 * takes over numbers typed but not yet applied, updates the members axis by axis through Axis and
 * SetAxis, and ends in ApplyVoiToViews, which hands the box to the active view and rewrites the
 * controls. The enabled state of Apply doubles as the mark for unapplied typing. Members change
 * while the dialog is open; accept adds the view and two check boxes.
 */
#include "export/CSaveVOIOptionDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <algorithm>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/qt/DialogUnits.h"

namespace {

// Template 178 in dialog units.
constexpr int kWidth = 330, kHeight = 316;
constexpr DialogPlace kSummary{7, 7, 316, 108};
constexpr DialogPlace kGroup{7, 120, 210, 118};
constexpr int kColumnX[3] = {60, 106, 152};
constexpr DialogPlace kSizeLabel{13, 144, 46, 8};
constexpr DialogPlace kOffsetLabel{13, 160, 46, 8};
constexpr DialogPlace kEqualLabel{13, 178, 46, 8};
constexpr DialogPlace kMarginLabel{13, 192, 46, 8};
constexpr int kEditWidth = 38, kSizeY = 142, kOffsetY = 158, kEqualY = 177, kMarginY = 191;
constexpr DialogPlace kFootnote1{13, 208, 200, 8};
constexpr DialogPlace kFootnote2{13, 220, 200, 16};
constexpr DialogPlace kApply{226, 124, 97, 14};
constexpr DialogPlace kReset50{226, 144, 97, 14};
constexpr DialogPlace kReset80{226, 162, 97, 14};
constexpr DialogPlace kReset100{226, 180, 97, 14};
constexpr DialogPlace kExtendAll{226, 198, 97, 14};
constexpr DialogPlace kViewLabel{7, 246, 50, 8};
constexpr DialogPlace kViewCombo{58, 244, 90, 13};
constexpr DialogPlace kResizeLabel{160, 246, 44, 8};
constexpr DialogPlace kResizeCombo{206, 244, 40, 13};
constexpr DialogPlace kRetain{7, 262, 120, 10};
constexpr DialogPlace kBinOnly{140, 262, 140, 10};
constexpr DialogPlace kExample{7, 278, 290, 12};
constexpr DialogPlace kBrowse{301, 278, 22, 12};
constexpr DialogPlace kOk{213, 296, 52, 14};
constexpr DialogPlace kCancel{271, 296, 52, 14};

const char* const kAxisNames[3] = {"X", "Y", "Z"};
const int kSizeIds[3] = {1206, 1207, 1061};
const int kOffsetIds[3] = {1209, 1210, 1062};
const int kEqualIds[3][2] = {{1208, 1211}, {1212, 1213}, {1214, 1215}};
const int kMarginIds[3][2] = {{1216, 1217}, {1218, 1219}, {1220, 1221}};

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

CSaveVOIOptionDlg::CSaveVOIOptionDlg(CTarvelDoc* document)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      document_(document) {
    setObjectName(QString::number(IDD));
    // Only widgets and connections are made here. The values wait for showEvent, so the members
    // can be filled between construction and showing.
    BuildControls();
}

void CSaveVOIOptionDlg::BuildControls() {
    DialogUnits du(font());
    setWindowTitle(QStringLiteral("Options for saving a VOI "));
    setFixedSize(du.X(kWidth), du.Y(kHeight));
    auto place = [&](QWidget* widget, int id, const DialogPlace& p) {
        if (id != 0) widget->setObjectName(QString::number(id));
        widget->setGeometry(du.Rect(p));
        return widget;
    };
    auto label = [&](const char* text, const DialogPlace& p) {
        place(new QLabel(QString::fromUtf8(text), this), 0, p);
    };
    summary_ = new QListWidget(this);
    summary_->setSelectionMode(QAbstractItemView::NoSelection);
    place(summary_, 1066, kSummary);
    place(new QGroupBox(QStringLiteral("Numerical VOI ^ "), this), 0, kGroup);
    for (int a = 0; a < 3; ++a) label(kAxisNames[a], {kColumnX[a] + 16, kSizeY - 10, 8, 8});
    label("Dimension*", kSizeLabel);
    label("Offset*", kOffsetLabel);
    label("Extend (=)", kEqualLabel);
    label("Extend (+)", kMarginLabel);
    for (int a = 0; a < 3; ++a) {
        sizeEdits_[a] = new QLineEdit(this);
        place(sizeEdits_[a], kSizeIds[a], {kColumnX[a], kSizeY, kEditWidth, 12});
        offsetEdits_[a] = new QLineEdit(this);
        place(offsetEdits_[a], kOffsetIds[a], {kColumnX[a], kOffsetY, kEditWidth, 12});
        for (int side = 0; side < 2; ++side) {
            const QString text = QString::fromUtf8(kAxisNames[a]) + (side ? "+" : "-");
            // The minus box starts at the column and the plus box 23 further: 60 and 83 for X, 106
            // and 129 for Y. Together they fill the 46 units from one column to the next.
            const int x = kColumnX[a] + side * 23;
            equalChecks_[a][side] = new QCheckBox(text, this);
            place(equalChecks_[a][side], kEqualIds[a][side], {x, kEqualY, 23, 10});
            marginChecks_[a][side] = new QCheckBox(text, this);
            place(marginChecks_[a][side], kMarginIds[a][side], {x, kMarginY, 23, 10});
        }
    }
    label("* In pixels, with current resizing factor for viewing. ", kFootnote1);
    auto* note = new QLabel(
        QStringLiteral("^ To access interactive VOI definition: close this window first. "), this);
    note->setWordWrap(true);
    place(note, 0, kFootnote2);
    apply_ = new QPushButton(QStringLiteral("Apply"), this);
    place(apply_, 1201, kApply);
    auto* reset50 = new QPushButton(QStringLiteral("Reset to 50%"), this);
    place(reset50, 1202, kReset50);
    auto* reset80 = new QPushButton(QStringLiteral("Reset to 80%"), this);
    place(reset80, 1203, kReset80);
    auto* reset100 = new QPushButton(QStringLiteral("Reset to 100%"), this);
    place(reset100, 1204, kReset100);
    auto* extendAll = new QPushButton(QStringLiteral("Extend all"), this);
    place(extendAll, 1205, kExtendAll);
    label("View to save", kViewLabel);
    viewCombo_ = new QComboBox(this);
    place(viewCombo_, 1054, kViewCombo);
    label("Resize X/Y:", kResizeLabel);
    resizeCombo_ = new QComboBox(this);
    place(resizeCombo_, 1080, kResizeCombo);
    retainCheck_ = new QCheckBox(QStringLiteral(" Retain original intensity"), this);
    place(retainCheck_, 1065, kRetain);
    binOnlyCheck_ = new QCheckBox(QStringLiteral("Apply to current image bin only"), this);
    place(binOnlyCheck_, 1064, kBinOnly);
    exampleEdit_ = new QLineEdit(this);
    exampleEdit_->setReadOnly(true);
    exampleEdit_->setFocusPolicy(Qt::NoFocus);
    exampleEdit_->setStyleSheet(QStringLiteral("background: palette(window);"));
    place(exampleEdit_, 1082, kExample);
    browse_ = new QPushButton(QStringLiteral("..."), this);
    place(browse_, 1083, kBrowse);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    place(ok, 1, kOk);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    place(cancel, 2, kCancel);

    connect(ok, &QPushButton::clicked, this, &CSaveVOIOptionDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_, &QPushButton::clicked, this, &CSaveVOIOptionDlg::OnApply);
    connect(reset50, &QPushButton::clicked, this, [this] { OnReset(50); });
    connect(reset80, &QPushButton::clicked, this, [this] { OnReset(80); });
    connect(reset100, &QPushButton::clicked, this, [this] { OnReset(100); });
    connect(extendAll, &QPushButton::clicked, this, &CSaveVOIOptionDlg::OnExtendAll);
    connect(browse_, &QPushButton::clicked, this, &CSaveVOIOptionDlg::OnChooseOutput);
    connect(viewCombo_, &QComboBox::activated, this, &CSaveVOIOptionDlg::OnViewChange);
    connect(resizeCombo_, &QComboBox::activated, this, &CSaveVOIOptionDlg::OnResizeChange);
    for (int a = 0; a < 3; ++a) {
        // textEdited fires for typing but not for setText, so UpdateSummary can rewrite the edits
        // without marking them as pending.
        for (QLineEdit* edit : {sizeEdits_[a], offsetEdits_[a]})
            connect(edit, &QLineEdit::textEdited, this, [this] { apply_->setEnabled(true); });
        for (int side = 0; side < 2; ++side) {
            // The axis and side are captured by value because the loop variables are gone when the
            // click comes. setChecked doesn't fire clicked, so the refresh after a click starts no
            // further one.
            connect(equalChecks_[a][side], &QCheckBox::clicked, this,
                    [this, a, side] { OnExtendCheck(a, side == 1, false); });
            connect(marginChecks_[a][side], &QCheckBox::clicked, this,
                    [this, a, side] { OnExtendCheck(a, side == 1, true); });
        }
    }
}

void CSaveVOIOptionDlg::showEvent(QShowEvent* event) {
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Loading again at that point would drop typed numbers.
    if (!event->spontaneous()) OnInitDialog();
    QDialog::showEvent(event);
}

void CSaveVOIOptionDlg::OnInitDialog() {
    apply_->setEnabled(false);
    resizeCombo_->clear();
    // At least eight factors are offered, and more when one in use is larger: with bResizeX 10 the
    // list runs to 10. Factor 1 is row 0, so factor 3 selects row 2.
    const int entries = std::max({8, int(bResizeX), int(bOutResizeX)});
    for (int i = 1; i <= entries; ++i) resizeCombo_->addItem(Q(FormatC(" %4d ", i)));
    resizeCombo_->setCurrentIndex(bOutResizeX - 1);
    resizeCombo_->setEnabled(bBytesPerPixel == 1 || bBytesPerPixel == 2);
    viewCombo_->clear();
    viewCombo_->addItems({QStringLiteral("Transaxial(X-Y)"), QStringLiteral("Coronal(X-Z)"),
                          QStringLiteral("Sagittal(Z-Y)")});
    // Values above 2 have no row and clear the selection, which fits the 255 that accept stores
    // for an empty choice.
    viewCombo_->setCurrentIndex(bOrientation <= 2 ? bOrientation : -1);
    exampleEdit_->setVisible(true);
    browse_->setVisible(true);
    binOnlyCheck_->setVisible(bGated != 0);
    binOnlyCheck_->setChecked(bCurrentBinOnly != 0);
    // Setting the row from code doesn't fire activated, so the output name for this view is made
    // by a direct call.
    OnViewChange(bOrientation);
    retainCheck_->setEnabled(bIntensityChanged != 0);
    retainCheck_->setChecked(bRetainIntensity != 0);
    UpdateSummary();
    const uint16_t margins[3] = {wMarginX, wMarginY, wMarginZ};
    for (int a = 0; a < 3; ++a)
        for (int side = 0; side < 2; ++side) marginChecks_[a][side]->setEnabled(margins[a] != 0);
    // A box flagged as just shown starts from the 80 percent reset, and OnReset refreshes the
    // views itself, hence the return. Otherwise the present box is kept, apart from what
    // BringVoiAxisInside changes.
    if (bVoiJustShown) {
        OnReset(80);
        return;
    }
    for (int a = 0; a < 3; ++a) {
        VoiAxis axis = Axis(a);
        BringVoiAxisInside(axis);
        SetAxis(a, axis);
    }
    ApplyVoiToViews(true);
}

// Gathers one axis in the form the shared axis functions work on: offset, size, volume extent and
// margin. The axes live in separately named members, so Axis and SetAxis are what lets one loop
// handle all three.
VoiAxis CSaveVOIOptionDlg::Axis(int axis) const {
    VoiAxis a;
    if (axis == 0) a = {iVoiOffsetX, nVoiWidth, nVolWidth, wMarginX};
    if (axis == 1) a = {iVoiOffsetY, nVoiHeight, nVolHeight, wMarginY};
    if (axis == 2) a = {iVoiOffsetZ, wVoiSlices, wVolSlices, wMarginZ};
    return a;
}

// Writes back offset and size only; the volume extent and margin serve as input. The slice count
// is cast to 16 bits, so a Z size has to lie in 0 to 65535.
void CSaveVOIOptionDlg::SetAxis(int axis, const VoiAxis& a) {
    if (axis == 0) {
        iVoiOffsetX = a.offset;
        nVoiWidth = a.size;
    } else if (axis == 1) {
        iVoiOffsetY = a.offset;
        nVoiHeight = a.size;
    } else {
        iVoiOffsetZ = a.offset;
        wVoiSlices = uint16_t(a.size);
    }
}

QCheckBox* CSaveVOIOptionDlg::Check(int axis, bool plus, bool margin) const {
    return margin ? marginChecks_[axis][plus ? 1 : 0] : equalChecks_[axis][plus ? 1 : 0];
}

// Common last step of the changes to the box. Each axis goes to the view as start and start +
// size: offset 10 and size 100 give 10 and 110. Without a document, frame or active view only the
// dialog is refreshed.
void CSaveVOIOptionDlg::ApplyVoiToViews(bool refresh) {
    DocumentFrame* frame = document_ != nullptr ? document_->Frame() : nullptr;
    if (DocumentView* view = frame != nullptr ? frame->ActiveView() : nullptr)
        view->UpdateRoiWindows(iVoiOffsetX, iVoiOffsetX + nVoiWidth, iVoiOffsetY,
                               iVoiOffsetY + nVoiHeight, iVoiOffsetZ, iVoiOffsetZ + wVoiSlices);
    if (refresh) UpdateSummary();
    apply_->setEnabled(false);
}

// toInt gives 0 for empty text or text that isn't a whole number, so such an edit sets its value
// to 0.
void CSaveVOIOptionDlg::ReadVoiEdits() {
    nVoiWidth = sizeEdits_[0]->text().toInt();
    nVoiHeight = sizeEdits_[1]->text().toInt();
    wVoiSlices = uint16_t(sizeEdits_[2]->text().toInt());
    iVoiOffsetX = offsetEdits_[0]->text().toInt();
    iVoiOffsetY = offsetEdits_[1]->text().toInt();
    iVoiOffsetZ = offsetEdits_[2]->text().toInt();
}

// Has to run before the refresh, which overwrites the edits from the members and would lose what
// was typed. While Apply is disabled there is nothing typed to take, and the members stand.
void CSaveVOIOptionDlg::TakePendingEdits() {
    if (apply_->isEnabled()) ReadVoiEdits();
}

// The extend boxes hold no state of their own: they are worked out from each axis's numbers every
// time, so a tick that no longer fits the box disappears here.
void CSaveVOIOptionDlg::UpdateSummary() {
    const int sizes[3] = {nVoiWidth, nVoiHeight, wVoiSlices};
    const int offsets[3] = {iVoiOffsetX, iVoiOffsetY, iVoiOffsetZ};
    for (int a = 0; a < 3; ++a) {
        sizeEdits_[a]->setText(QString::number(sizes[a]));
        offsetEdits_[a]->setText(QString::number(offsets[a]));
        const VoiAxisChecks c = VoiChecksOf(Axis(a));
        equalChecks_[a][0]->setChecked(c.equalMinus);
        equalChecks_[a][1]->setChecked(c.equalPlus);
        marginChecks_[a][0]->setChecked(c.plusMinus);
        marginChecks_[a][1]->setChecked(c.plusPlus);
    }
    VoiSummaryInput in;
    in.gated = bGated != 0;
    in.totalSeq = wTotalSeq;
    in.firstIndex = wFirstIndex;
    in.indexStep = bIndexStep;
    in.imageWidth = nImageWidth;
    in.imageHeight = nImageHeight;
    in.pixelSize = fPixelSize;
    in.resizeX = bResizeX;
    in.resizeZ = bResizeZ;
    in.bytesPerPixel = bBytesPerPixel;
    in.volWidth = nVolWidth;
    in.volHeight = nVolHeight;
    in.volSlices = wVolSlices;
    in.voiWidth = nVoiWidth;
    in.voiHeight = nVoiHeight;
    in.voiSlices = wVoiSlices;
    in.outResizeX = bOutResizeX;
    in.outResizeZ = bOutResizeZ;
    in.maxMemoryMB = fMaxMemoryMB;
    summary_->clear();
    for (const std::string& line : VoiSummaryLines(in)) summary_->addItem(Q(line));
    apply_->setEnabled(false);
}

void CSaveVOIOptionDlg::OnApply() {
    ReadVoiEdits();
    ApplyVoiToViews(true);
}

// Typed numbers are taken first, so ResetVoiAxis is given the box as the edits show it, not the
// last applied one.
void CSaveVOIOptionDlg::OnReset(int percent) {
    TakePendingEdits();
    for (int a = 0; a < 3; ++a) {
        VoiAxis axis = Axis(a);
        ResetVoiAxis(axis, percent);
        SetAxis(a, axis);
    }
    ApplyVoiToViews(true);
}

void CSaveVOIOptionDlg::OnExtendAll() {
    TakePendingEdits();
    for (int a = 0; a < 3; ++a) {
        VoiAxis axis = Axis(a);
        ExtendAllVoiAxis(axis);
        SetAxis(a, axis);
    }
    ApplyVoiToViews(true);
}

// Qt has already toggled the check box when clicked arrives, so isChecked gives the new state. It
// must be read before ApplyVoiToViews, which sets the check boxes again. The margin flag chooses
// the row and plus the side: X+ beside Extend (+) calls ExtendPlusPlus on axis 0.
void CSaveVOIOptionDlg::OnExtendCheck(int axis, bool plus, bool margin) {
    TakePendingEdits();
    const bool checked = Check(axis, plus, margin)->isChecked();
    VoiAxis a = Axis(axis);
    if (margin)
        (plus ? ExtendPlusPlus : ExtendPlusMinus)(a, checked);
    else
        (plus ? ExtendEqualPlus : ExtendEqualMinus)(a, checked);
    SetAxis(axis, a);
    ApplyVoiToViews(true);
}

// An index of -1, or the 255 that accept stores, leaves the view and the name as they are.
// Otherwise the new name is derived from the present one and the prefix path, so it follows each
// change of view.
void CSaveVOIOptionDlg::OnViewChange(int index) {
    if (index < 0 || index > 3) return;
    bOrientation = uint8_t(index);
    strOutputName = VoiOutputName(strOutputName, strPrefixPath, index);
    exampleEdit_->setText(Q(VoiExampleName(strOutputName, bFileType)));
}

// Rows count from 0 and factors from 1: row 1 is factor 2. Choosing the factor already in use does
// nothing. Typed numbers are taken before the refresh rewrites the edits.
void CSaveVOIOptionDlg::OnResizeChange(int index) {
    if (index < 0 || index + 1 == bOutResizeX) return;
    VoiOutputResize(index, bIndexStep, bOutResizeX, bOutResizeY, bOutResizeZ);
    TakePendingEdits();
    ApplyVoiToViews(true);
}

// The file dialog works on a copy of the name, so cancelling leaves strOutputName as it was. The
// final refresh runs in either case, which is why typed numbers are taken first.
void CSaveVOIOptionDlg::OnChooseOutput() {
    TakePendingEdits();
    if (document_ != nullptr) {
        std::string path = strOutputName;
        if (document_->AskSaveImageFiles("Select output folder and file name", path, bFileType,
                                         bBytesPerPixel, 1, 1, 1, bBytesPerPixel > 1)) {
            bFileType = uint8_t(document_->GetFileTypeIndex(path));
            exampleEdit_->setText(Q(path));
            // The edit shows the chosen path itself, while the stored name is what
            // GetAdjacentFileName makes of it with the document's index length.
            strOutputName = GetAdjacentFileName(path, false, int8_t(document_->nIndexLength));
        }
    }
    ApplyVoiToViews(true);
}

// No selected view is stored as 255. The two check boxes are read only when their option applies;
// otherwise the members keep their values, whatever a disabled or hidden box shows.
void CSaveVOIOptionDlg::accept() {
    const int view = viewCombo_->currentIndex();
    bOrientation = uint8_t(view < 0 ? 255 : view);
    if (bIntensityChanged) bRetainIntensity = retainCheck_->isChecked() ? 1 : 0;
    if (bGated) bCurrentBinOnly = binOnlyCheck_->isChecked() ? 1 : 0;
    QDialog::accept();
}
