/*
 * Lets the user set how a primary image and its secondary images are laid over each other: colour,
 * grey range, weight, shift, rotation, slice and combine mode. The caller first hands in paths,
 * ranges and state through the setters, and DoModal then fills the controls from them. The
 * handlers change the shared values and setup members, and most of them end by applying the
 * selected row again or by rebuilding the list. In the arrays for range, weight and colour, slot 0
 * is the primary and slot k + 1 is secondary k, while paths and captions of the secondaries count
 * from 0. The filling_ flag marks changes the code makes to the controls itself, so that the
 * handlers testing it do not take them for user input.
 */
#include "registration2d/CImgOverlayDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>

#include "core/message_params.h"
#include "core/overlay_colors.h"
#include "core/window_messages.h"
#include "display/CCurveWin.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"

namespace {

// Template 154 in dialog units.
constexpr int kWidth = 330, kHeight = 262;
// Each place gives left, top, width and height. The list ends at 7 + 316 = 323, which leaves the
// same margin of 7 in the width of 330 as on the left.
constexpr DialogPlace kList{7, 7, 316, 96};
constexpr DialogPlace kHistogramLabel{7, 108, 60, 8};
constexpr DialogPlace kHistogram{7, 118, 160, 100};
constexpr DialogPlace kCombineLabel{175, 110, 52, 8};
constexpr DialogPlace kCombine{230, 108, 93, 60};
constexpr DialogPlace kSliceLabel{175, 127, 52, 8};
constexpr DialogPlace kSliceEdit{230, 125, 50, 12};
// The arrows stand one unit to the right of their edit field: 230 + 50 = 280, so they begin at
// 281. The other three pairs follow the same pattern.
constexpr DialogPlace kSliceSpin{281, 125, 12, 12};
constexpr DialogPlace kWeightUp{175, 142, 50, 14};
constexpr DialogPlace kWeightDown{230, 142, 50, 14};
constexpr DialogPlace kUnify{175, 160, 130, 10};
constexpr DialogPlace kZLabel{175, 176, 50, 8};
constexpr DialogPlace kZEdit{230, 174, 50, 12};
constexpr DialogPlace kZSpin{281, 174, 12, 12};
constexpr DialogPlace kXLabel{175, 191, 50, 8};
constexpr DialogPlace kXEdit{230, 189, 50, 12};
constexpr DialogPlace kXSpin{281, 189, 12, 12};
constexpr DialogPlace kYLabel{175, 206, 50, 8};
constexpr DialogPlace kYEdit{230, 204, 50, 12};
constexpr DialogPlace kYSpin{281, 204, 12, 12};
constexpr DialogPlace kRotationLabel{175, 221, 50, 8};
constexpr DialogPlace kRotationEdit{230, 219, 50, 12};
constexpr DialogPlace kRotationSpin{281, 219, 12, 12};
constexpr DialogPlace kLoad3D{7, 224, 80, 10};
constexpr DialogPlace kSave{7, 241, 50, 14};
constexpr DialogPlace kOk{218, 241, 50, 14};
constexpr DialogPlace kCancel{273, 241, 50, 14};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Packs a colour as 0xRRGGBB and drops the fourth byte. Red 255, green 128 and blue 0 give
// 0xFF8000.
uint32_t ColourOf(const RGBQUAD& c) {
    return uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue;
}

}  // namespace

CImgOverlayDlg::CImgOverlayDlg(CTarvelDoc* document, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      document_(document) {
    setObjectName(QString::number(IDD));
    colors[0] = 0xFFFFFF;
    // The defaults are numbered by secondary, so each goes one slot higher; slot 0 keeps the white
    // set above.
    for (int k = 0; k < kOverlayMaxSecondaries; ++k) colors[k + 1] = ColourOf(DefaultOverlayColor(k));
    BuildControls();
    messages_.Add(msgCwUpdateMinmax,
                  [this](WPARAM w, LPARAM l) { return OnCwUpdateMinmax(w, l); });
}

CImgOverlayDlg::~CImgOverlayDlg() = default;

// Creates the controls first and connects them last, so that setting ranges and texts here does
// not reach a handler. The widgets get the dialog as parent, and Qt deletes them with it.
void CImgOverlayDlg::BuildControls() {
    DialogUnits du(font());
    setWindowTitle(QStringLiteral("Image overlay/combine options"));
    setFixedSize(du.X(kWidth), du.Y(kHeight));
    auto place = [&](QWidget* widget, int id, const DialogPlace& p) {
        // Labels pass 0 and stay without an object name.
        if (id != 0) widget->setObjectName(QString::number(id));
        widget->setGeometry(du.Rect(p));
    };
    auto label = [&](const char* text, const DialogPlace& p) {
        place(new QLabel(QString::fromUtf8(text), this), 0, p);
    };
    auto edit = [&](int id, const DialogPlace& p) {
        auto* e = new QLineEdit(this);
        place(e, id, p);
        return e;
    };
    // An up-down control: only the arrows of a spin box, its position counted in steps.
    auto spin = [&](int id, const DialogPlace& p) {
        auto* s = new QSpinBox(this);
        place(s, id, p);
        s->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        // The position itself has no meaning for shifts and rotation, since OnSpin uses only its
        // change. The range just has to be wide enough for long use of the arrows; the slice
        // control gets its real limits in OnInitDialog.
        s->setRange(-100000, 100000);
        return s;
    };
    list_ = new QTreeWidget(this);
    place(list_, 1048, kList);
    list_->setRootIsDecorated(false);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setColumnCount(5);
    list_->setHeaderLabels({QStringLiteral("Image "), QStringLiteral("Color "),
                            QStringLiteral("[Min...Max]"), QStringLiteral("Weight"),
                            QStringLiteral("Dataset")});
    const int widths[5] = {80, 100, 100, 80, 300};
    for (int c = 0; c < 5; ++c) list_->setColumnWidth(c, widths[c]);
    label("Histogram", kHistogramLabel);
    histogram_ = new CCurveWin(this);
    place(histogram_, 1050, kHistogram);
    label("Combine with:", kCombineLabel);
    combine_ = new QComboBox(this);
    place(combine_, 1054, kCombine);
    // The 60 units in kCombine include the dropped list, as is usual in dialog templates. A Qt
    // combo box wants the height of the closed field only.
    combine_->setGeometry(combine_->x(), combine_->y(), combine_->width(),
                          combine_->sizeHint().height());
    label("Current slice: ", kSliceLabel);
    sliceEdit_ = edit(1055, kSliceEdit);
    sliceSpin_ = spin(1056, kSliceSpin);
    weightUp_ = new QPushButton(QStringLiteral("Weight +"), this);
    place(weightUp_, 1057, kWeightUp);
    weightDown_ = new QPushButton(QStringLiteral("Weight -"), this);
    place(weightDown_, 1058, kWeightDown);
    unify_ = new QCheckBox(QStringLiteral("Unify secondary images"), this);
    place(unify_, 1064, kUnify);
    label("Z shift", kZLabel);
    zEdit_ = edit(1059, kZEdit);
    zSpin_ = spin(1060, kZSpin);
    label("X shift", kXLabel);
    xEdit_ = edit(1061, kXEdit);
    xSpin_ = spin(1062, kXSpin);
    label("Y shift", kYLabel);
    yEdit_ = edit(1063, kYEdit);
    ySpin_ = spin(1065, kYSpin);
    label("Rotation", kRotationLabel);
    rotationEdit_ = edit(1066, kRotationEdit);
    rotationSpin_ = spin(1067, kRotationSpin);
    load3D_ = new QCheckBox(QStringLiteral("Load in 3D"), this);
    place(load3D_, 1052, kLoad3D);
    auto* save = new QPushButton(QStringLiteral("Save..."), this);
    place(save, 1014, kSave);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    place(ok, IDOK, kOk);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    place(cancel, IDCANCEL, kCancel);

    connect(ok, &QPushButton::clicked, this, &CImgOverlayDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &CImgOverlayDlg::OnSaveTransformed);
    connect(list_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        std::string message;
        const int row = list_->indexOfTopLevelItem(item);
        if (row >= 0 && row <= 9) ApplyAndRedraw(row, message, true);
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &CImgOverlayDlg::OnListDoubleClick);
    // Qt emits activated only for a choice by the user, so setting the index in RefreshList does
    // not come back here.
    connect(combine_, &QComboBox::activated, this, &CImgOverlayDlg::OnCombineChange);
    connect(weightUp_, &QPushButton::clicked, this, [this] { OnWeight(true); });
    connect(weightDown_, &QPushButton::clicked, this, [this] { OnWeight(false); });
    connect(unify_, &QCheckBox::clicked, this, &CImgOverlayDlg::OnUnify);
    // Unlike activated or clicked, valueChanged also fires when code sets the value, which is why
    // OnSpin tests filling_. One arrow step is 1 for the shifts and 0.2 for the rotation.
    connect(xSpin_, &QSpinBox::valueChanged, this, [this] { OnSpin(xSpin_, setup.shiftX, 1.0f); });
    connect(ySpin_, &QSpinBox::valueChanged, this, [this] { OnSpin(ySpin_, setup.shiftY, 1.0f); });
    connect(zSpin_, &QSpinBox::valueChanged, this, [this] { OnSpin(zSpin_, setup.shiftZ, 1.0f); });
    connect(rotationSpin_, &QSpinBox::valueChanged, this,
            [this] { OnSpin(rotationSpin_, setup.rotation, 0.2f); });
    connect(xEdit_, &QLineEdit::editingFinished, this, [this] { OnTransformEdited(xEdit_, setup.shiftX); });
    connect(yEdit_, &QLineEdit::editingFinished, this, [this] { OnTransformEdited(yEdit_, setup.shiftY); });
    connect(zEdit_, &QLineEdit::editingFinished, this, [this] { OnTransformEdited(zEdit_, setup.shiftZ); });
    connect(rotationEdit_, &QLineEdit::editingFinished, this,
            [this] { OnTransformEdited(rotationEdit_, setup.rotation); });
    // The rotation is followed while it is being typed and again when editing ends; the shifts
    // wait for the end. Qt emits textEdited only for user input, not for setText.
    connect(rotationEdit_, &QLineEdit::textEdited, this, &CImgOverlayDlg::OnRotationTyped);
    connect(sliceEdit_, &QLineEdit::textEdited, this, &CImgOverlayDlg::OnSliceTyped);
    connect(sliceEdit_, &QLineEdit::editingFinished, this, &CImgOverlayDlg::OnSliceEditFinished);
    connect(sliceSpin_, &QSpinBox::valueChanged, this, &CImgOverlayDlg::OnSliceSpin);
}

void CImgOverlayDlg::SetPrimary(const std::string& path, uint16_t low, uint16_t high,
                                uint32_t colour) {
    strPrimaryPath = path;
    values.low[0] = low;
    values.high[0] = high;
    colors[0] = colour;
}

// The index counts secondaries from 0, so ranges and colours go to slot index + 1. An index out of
// range is ignored.
void CImgOverlayDlg::SetChannel(int index, const std::string& file, uint16_t low, uint16_t high,
                                uint32_t colour, const std::string& label) {
    if (index < 0 || index >= kOverlayMaxSecondaries) return;
    strSecondaryPath[index] = file;
    values.low[index + 1] = low;
    values.high[index + 1] = high;
    colors[index + 1] = colour;
    strCaption[index] = label;
}

// Overwrites the ranges of all nine slots, including those given by SetPrimary and SetChannel, so
// the last of these calls decides. The weights and ranges are held twice, in setup and in values,
// and must start out equal.
void CImgOverlayDlg::SetState(const OverlaySetup& state, int load3D) {
    setup = state;
    std::copy(state.weight, state.weight + 9, values.weights);
    std::copy(state.low, state.low + 9, values.low);
    std::copy(state.high, state.high + 9, values.high);
    values.combineMode = state.blendMode;
    bLoad3D = load3D;
}

std::string CImgOverlayDlg::ChannelName(int index) {
    return index >= 0 && index < kOverlayMaxSecondaries ? strSecondaryPath[index] : std::string();
}

std::string CImgOverlayDlg::ChannelLabel(int index) {
    return index >= 0 && index < kOverlayMaxSecondaries ? strCaption[index] : std::string();
}

// An index out of range yields 0, which cannot be told apart from black.
uint32_t CImgOverlayDlg::ChannelColour(int index) {
    return index >= 0 && index < kOverlayMaxSecondaries ? colors[index + 1] : 0;
}

// The controls are filled anew each time the dialog opens, so the setters must be called before
// this.
int CImgOverlayDlg::DoModal() {
    OnInitDialog();
    return RunModal(*this) == QDialog::Accepted ? IDOK : IDCANCEL;
}

// Fills the controls with filling_ set, then clears the flag and lets RefreshList choose a row and
// apply it.
void CImgOverlayDlg::OnInitDialog() {
    filling_ = true;
    combine_->clear();
    combine_->addItems({QStringLiteral("Overlay"), QStringLiteral("Regulate")});
    unify_->setChecked(true);
    bUnify = 1;
    const std::string& first = strSecondaryPath[0];
    // The slice shown first is the sequence number in the first secondary's file name. A path
    // shorter than nine characters counts as having none and gives 0.
    currentSlice = first.size() >= 9
                       ? int16_t(ParseSequenceNumber(first, nullptr, nullptr, nullptr,
                                                     int8_t(secondaryDigits)))
                       : 0;
    // These limits stay in force when the dataset cannot be analysed.
    int low = 0, high = 1000;
    DatasetInfo info{};
    std::string report;
    if (first.size() >= 5 && AnalyseDataset(first, &info, report, 0, nullptr, nullptr, nullptr,
                                            int8_t(secondaryDigits), 0)) {
        low = info.iFirstFound;
        high = info.iLastFound;
    }
    sliceSpin_->setRange(std::min(low, high), std::max(low, high));
    sliceSpin_->setValue(std::max<int>(0, currentSlice));
    // Read back from the control, because setValue limits the number to the range: slice 3 in a
    // range of 10 to 40 leaves the control at 10.
    spinBase_[4] = sliceSpin_->value();
    sliceEdit_->setText(QString::number(currentSlice));
    // The arrows start at 0 whatever the current shift is; together with the zeroed bases this
    // makes the first click count as one step.
    for (QSpinBox* s : {xSpin_, ySpin_, zSpin_, rotationSpin_}) s->setValue(0);
    std::fill(spinBase_, spinBase_ + 4, 0);
    ShowTransformEdits();
    ClearHistogram();
    filling_ = false;
    ReadSecondaryTransform(false);
    RefreshList(255, false);
    load3D_->setChecked(bLoad3D != 0);
}

void CImgOverlayDlg::ShowTransformEdits() {
    // The old state is put back at the end instead of false, because OnInitDialog calls this while
    // its own filling is still going on.
    const bool before = filling_;
    filling_ = true;
    // + 0.0f: a negated zero shows as "0.00".
    xEdit_->setText(Q(FormatC("%.2f", setup.shiftX + 0.0f)));
    yEdit_->setText(Q(FormatC("%.2f", setup.shiftY + 0.0f)));
    zEdit_->setText(Q(FormatC("%.2f", setup.shiftZ + 0.0f)));
    rotationEdit_->setText(Q(FormatC("%.2f", setup.rotation + 0.0f)));
    filling_ = before;
}

// Row 0 is the primary, rows 1 to n are the secondaries and row n + 1 closes the list. Qt can keep
// a current item that is not selected; that counts as no selection and gives -1.
int CImgOverlayDlg::SelectedRow() const {
    QTreeWidgetItem* item = list_->currentItem();
    return item != nullptr && item->isSelected() ? list_->indexOfTopLevelItem(item) : -1;
}

void CImgOverlayDlg::ApplySelected() {
    const int row = SelectedRow();
    std::string message;
    if (row >= 0) ApplyAndRedraw(row, message, true);
}

// Rebuilds all rows and then selects one. A select value of 255 means keep the present row, and
// noApply leaves out the redraw.
void CImgOverlayDlg::RefreshList(int select, bool noApply) {
    const int n = SecondaryCount();
    // Has to be read before the list is cleared, which also loses the selection.
    const int previous = SelectedRow();
    {
        const QSignalBlocker quiet(combine_);
        // Mode 3 is the second entry, and other modes show as the first. OnCombineChange maps the
        // other way.
        combine_->setCurrentIndex(values.combineMode == 3 ? 1 : 0);
    }
    const QSignalBlocker quiet(list_);
    list_->clear();
    for (int k = 0; k <= n + 1; ++k) {
        const std::string path = k == 0 ? strPrimaryPath
                                 : k <= n ? strSecondaryPath[k - 1]
                                          : (k - 1 < kOverlayMaxSecondaries ? strSecondaryPath[k - 1]
                                                                            : std::string());
        const int digits = k == 0 ? primaryDigits : secondaryDigits;
        // With eight secondaries the closing row is number 9, so it is held to slot 8, the last
        // one of the arrays.
        const int slot = std::min(k, 8);
        const OverlayRowText t = OverlayRow(k, n, path, digits, colors[slot], values.low[slot],
                                            values.high[slot], values.weights[slot]);
        list_->addTopLevelItem(new QTreeWidgetItem(
            QStringList{Q(t.image), Q(t.colour), Q(t.range), Q(t.weight), Q(t.dataset)}));
    }
    int row = select != 255 ? select : previous;
    // With nothing selected before, the first row whose path has at least five characters is
    // taken. An empty primary path and a first secondary named "a.tif" give row 1.
    if (row < 0)
        for (int k = 0; k <= n; ++k)
            if ((k == 0 ? strPrimaryPath : strSecondaryPath[k - 1]).size() >= 5) {
                row = k;
                break;
            }
    if (row < 0 || row > 8 || row >= list_->topLevelItemCount()) return;
    list_->setCurrentItem(list_->topLevelItem(row));
    ShowTransformEdits();
    if (noApply) return;
    std::string message;
    if (!ApplyAndRedraw(row, message, true)) Beep();
}

void CImgOverlayDlg::OnCombineChange(int index) {
    values.combineMode = index == 1 ? 3 : 0;
    // The mode is kept in both places, since the list reads values while setup holds the state for
    // the caller.
    setup.blendMode = values.combineMode;
    // Choosing a mode redraws at once only while the closing row is selected; for a single image
    // the mode is just stored.
    if (SelectedRow() == SecondaryCount() + 1) ApplySelected();
}

void CImgOverlayDlg::OnWeight(bool raise) {
    const int n = SecondaryCount();
    if (raise)
        RaiseOverlayWeight(values, SelectedRow(), n, bUnify != 0);
    else
        LowerOverlayWeight(values, SelectedRow(), n, bUnify != 0);
    ReadSecondaryTransform(false);
    // The rows are rewritten with the new weights, without an apply step from this call.
    RefreshList(255, true);
}

void CImgOverlayDlg::OnUnify(bool checked) {
    bUnify = checked ? 1 : 0;
    // The choice is stored first, because the weight and range handlers use it too. With fewer
    // than two secondaries there is nothing to make equal.
    if (!checked || SecondaryCount() < 2) return;
    UnifyOverlaySecondaries(values, SelectedRow(), SecondaryCount());
    std::copy(values.weights, values.weights + 9, setup.weight);
    std::copy(values.low, values.low + 9, setup.low);
    std::copy(values.high, values.high + 9, setup.high);
    RefreshList(255, true);
}

// Adds the movement of the arrows to the value instead of taking their position, so a typed value
// is kept as the starting point. For the rotation, going from position 3 to 5 adds 2 * 0.2 = 0.4.
void CImgOverlayDlg::OnSpin(QSpinBox* spin, float& value, float step) {
    if (filling_) return;
    const int index = spin == xSpin_ ? 0 : spin == ySpin_ ? 1 : spin == zSpin_ ? 2 : 3;
    value += float(spin->value() - spinBase_[index]) * step;
    // The new position becomes the base; without this the next click would add the earlier steps
    // again.
    spinBase_[index] = spin->value();
    ShowTransformEdits();
    ApplySelected();
}

void CImgOverlayDlg::OnTransformEdited(QLineEdit* edit, float& value) {
    if (filling_) return;
    // An emptied field is no input: the stored value is shown again.
    if (edit->text().trimmed().isEmpty()) {
        ShowTransformEdits();
        return;
    }
    const float typed = static_cast<float>(StrToDoubleC(edit->text().toStdString().c_str()));
    // The field shows two decimals, so merely leaving it must not round the value. A shift of
    // 1.234 is shown as 1.23, the difference of 0.004 is below the limit and the value stays.
    if (std::fabs(typed - value) < 0.01f) return;
    value = typed;
    ApplySelected();
}

void CImgOverlayDlg::OnRotationTyped(const QString& text) {
    if (text.trimmed().isEmpty()) return;
    const float typed = static_cast<float>(StrToDoubleC(text.toStdString().c_str()));
    // While typing, only a change above 0.1 is applied. Going from 2.00 to 2.05 waits until
    // editing ends, where OnTransformEdited takes it. The negated test also turns away a value
    // that is not a number.
    if (!(std::fabs(typed - setup.rotation) > 0.1f)) return;
    setup.rotation = typed;
    ApplySelected();
}

// The common gate for typed slices and arrow steps. A refused number changes nothing and returns
// false, so the caller decides what to show; an accepted one is stored before the selected row is
// applied.
bool CImgOverlayDlg::TakeSlice(int n) {
    // A sequence step of zero or less is replaced by 1.
    const int step = secondaryInfo.iSeqStep > 0 ? secondaryInfo.iSeqStep : 1;
    if (!OverlaySliceAcceptable(n, currentSlice, secondaryInfo.iFirstSeq, secondaryInfo.iTotalSeq,
                                step))
        return false;
    currentSlice = int16_t(n);
    ApplySelected();
    return true;
}

void CImgOverlayDlg::OnSliceTyped(const QString& text) {
    if (text.trimmed().isEmpty()) return;
    // The result is ignored on purpose: the "1" on the way to "12" may be refused, and the text
    // must not change under the user's hands.
    TakeSlice(text.trimmed().toInt());
}

void CImgOverlayDlg::OnSliceEditFinished() {
    if (filling_) return;
    const QString text = sliceEdit_->text().trimmed();
    bool number = false;
    const int n = text.toInt(&number);
    // A number that equals the current slice needs no action, and TakeSlice handles a new one.
    // Empty text, other text and refused numbers go on to the reset.
    if (number && (n == currentSlice || TakeSlice(n))) return;
    // Not acceptable: the controls return to the current slice.
    const bool before = filling_;
    // setValue would otherwise call OnSliceSpin, which would treat the reset as a new request.
    filling_ = true;
    sliceSpin_->setValue(std::max<int>(0, currentSlice));
    spinBase_[4] = sliceSpin_->value();
    sliceEdit_->setText(QString::number(currentSlice));
    filling_ = before;
}

void CImgOverlayDlg::OnSliceSpin(int position) {
    if (filling_) return;
    spinBase_[4] = position;
    if (TakeSlice(position)) {
        const bool before = filling_;
        filling_ = true;
        sliceEdit_->setText(QString::number(currentSlice));
        filling_ = before;
        return;
    }
    OnSliceEditFinished();
}

// Takes a range moved in the histogram and stores it for the secondaries. It needs a row with a
// slot of its own, 0 to 8, and a curve whose extent can be read.
LRESULT CImgOverlayDlg::OnCwUpdateMinmax(WPARAM wParam, LPARAM lParam) {
    const int row = SelectedRow();
    float x0 = 0, x1 = 0;
    if (row < 0 || row > 8 || histogram_->curveSet.curves.empty() ||
        histogram_->curveSet.GetRange(&x0, &x1, nullptr, nullptr) != 0)
        return 0;
    // Passed by reference: ApplyMinMaxNotice starts from the stored limits and returns the moved
    // ones.
    double lower = values.low[row], upper = values.high[row];
    if (!ApplyMinMaxNotice(wParam, lParam, x0, x1, lower, upper)) return 0;
    int low = 0, high = 0;
    SnapOverlayRange(lower, upper, low, high);
    const int n = SecondaryCount();
    if (row >= 1 && row <= n) {
        // The primary's stored range is not changed: its range changes the display only.
        for (int k = 1; k <= (bUnify ? kOverlayMaxSecondaries : 1); ++k) {
            // With unify on, the loop writes every secondary slot, used or not. With it off it
            // runs once, and row 3 writes slot 3 alone.
            const int slot = bUnify ? k : row;
            values.low[slot] = uint16_t(low);
            values.high[slot] = uint16_t(high);
        }
        // Keeps the second copy in setup equal to values.
        std::copy(values.low, values.low + 9, setup.low);
        std::copy(values.high, values.high + 9, setup.high);
    }
    RefreshList(row, false);
    if (row == 0) {
        // Shown through the moved range, which the primary does not keep.
        if (DocumentView* view = document_ && document_->Frame() ? document_->Frame()->ActiveView() : nullptr)
            if (ImageWindowModel* window = view->ImageWindow(ImageWindowId::TwoD)) {
                // Comes after RefreshList, which applies the row again, so that the moved range is
                // the last one set on the window.
                window->SetDisplayWindow(uint16_t(low), uint16_t(high), 50, 0);
                histogram_->SetSelection(1, float(low), float(high), 0);
                view->RedrawWindow(ImageWindowId::TwoD);
            }
    }
    return 0;
}
