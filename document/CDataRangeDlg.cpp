/*
 * Shows a histogram and two text fields as views of one display range and passes the person's
 * changes to the document through a callback. OnInitDialog loads the current limits, the histogram
 * and the unit scale. Typed limits, moved selection edges and the reset button then all end in
 * SetRange, which clamps the range, refreshes the views its flags name and calls the callback
 * last. The range is held in raw pixel values; only the text fields use the unit.
 */
#include "document/CDataRangeDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "core/message_params.h"
#include "core/window_messages.h"
#include "document/CTarvelDoc.h"
#include "platform/c_locale.h"
#include "platform/qt/DialogUnits.h"
#include "platform/qt/UserDialogs.h"

namespace {

// Template 143 in dialog units.
constexpr int kWidth = 312, kHeight = 186;
// Left, top, width and height: the histogram's 7 + 298 leaves a margin of 7 in the width of 312.
constexpr DialogPlace kOk{255, 165, 50, 14};
constexpr DialogPlace kHistogram{7, 7, 298, 148};
constexpr DialogPlace kLeftLabel{7, 167, 32, 8};
constexpr DialogPlace kLeftEdit{40, 165, 60, 12};
constexpr DialogPlace kRightLabel{110, 167, 36, 8};
constexpr DialogPlace kRightEdit{147, 165, 60, 12};
constexpr DialogPlace kReset{214, 165, 36, 14};

}  // namespace

CDataRangeDlg::CDataRangeDlg(const CTarvelDoc& doc, RangeApplier setDisplayRange, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      doc_(doc),
      setDisplayRange_(std::move(setDisplayRange)) {
    DialogUnits du(font());
    setWindowTitle(QStringLiteral("Adjust display range"));
    setFixedSize(du.X(kWidth), du.Y(kHeight));
    // Template order is the tab order.
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    ok->setGeometry(du.Rect(kOk));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    histogram = new CCurveWin(this);
    histogram->setObjectName(QStringLiteral("1013"));
    histogram->setGeometry(du.Rect(kHistogram));
    connect(histogram, &CCurveWin::doubleClicked, this, &CDataRangeDlg::OnHistogramDblClk);
    (new QLabel(QStringLiteral("Left limit"), this))->setGeometry(du.Rect(kLeftLabel));
    leftEdit = new QLineEdit(this);
    leftEdit->setObjectName(QStringLiteral("1014"));
    leftEdit->setGeometry(du.Rect(kLeftEdit));
    (new QLabel(QStringLiteral("Right limit"), this))->setGeometry(du.Rect(kRightLabel));
    rightEdit = new QLineEdit(this);
    rightEdit->setObjectName(QStringLiteral("1015"));
    rightEdit->setGeometry(du.Rect(kRightEdit));
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setObjectName(QStringLiteral("1017"));
    reset->setGeometry(du.Rect(kReset));
    connect(reset, &QPushButton::clicked, this, &CDataRangeDlg::OnReset);
    // Only what the person types counts; the dialog's own writes of the limits do not.
    connect(leftEdit, &QLineEdit::textEdited, this, &CDataRangeDlg::OnEditChange);
    connect(rightEdit, &QLineEdit::textEdited, this, &CDataRangeDlg::OnEditChange);
    messages_.Add(msgCwUpdateMinmax, [this](WPARAM w, LPARAM l) { return OnCwUpdateMinmax(w, l); });
    // This must come last, as it writes to the histogram and both fields.
    OnInitDialog();
}

int CDataRangeDlg::OnInitDialog() {
    fLow = doc_.fWindowMin;
    fHigh = doc_.fWindowMax;
    histogram->pOwner = this;
    histogram->strNoCurve = "Histogram not available";
    const uint32_t* counts =
        doc_.iViewMode == kView2D ? doc_.pImageHistogram.get() : doc_.pVolumeHistogram.get();
    // Without a histogram fDataMax stays 0, which makes OnEditChange ignore typing, and the empty
    // curve set stops SetRange before it applies anything.
    if (!counts) return 1;
    CCurve curve(256, "", "");
    for (int i = 0; i < 256; ++i) {
        curve.y[i] = static_cast<float>(counts[i]);
        // Each of the 256 bins covers 256 raw values, so the last one starts at 65280.
        curve.x[i] = static_cast<float>(256 * i);
    }
    fDataMin = 0;
    fDataMax = 65535;
    if (doc_.iImageUnit == 1) bUnitValid = doc_.GetAttenuationScale(&fUnitScale, &fUnitOffset);
    if (doc_.iImageUnit == 2) bUnitValid = doc_.GetHounsfieldScale(&fUnitScale, &fUnitOffset);
    histogram->strNoCurve = "Profile/line not available \n";
    histogram->curveSet.bDirty = 1;
    histogram->curveSet.curves.push_back(std::move(curve));
    histogram->bXAxis = 0;
    std::fill(std::begin(histogram->margins), std::end(histogram->margins), 6);
    // Opening the dialog fills the fields and the selection but does not apply the range.
    SetRange(fLow, fHigh, 1, 1, 0);
    return 1;
}

// The one place where the range changes. The flags let a caller leave out the view the change came
// from.
void CDataRangeDlg::SetRange(float a, float b, int updateEdits, int updateSelection, int apply) {
    fLow = std::max(fDataMin, a);
    fHigh = std::min(fDataMax, b);
    if (updateEdits) {
        auto text = [this](float limit) {
            // With a scale of 2 and an offset of -1000, the raw limit 1500 is shown as 2000;
            // without a valid unit the raw value is shown as a whole number.
            return bUnitValid ? FormatC("%.6f", limit * fUnitScale + fUnitOffset)
                              : FormatC("%d", static_cast<int>(limit));
        };
        leftEdit->setText(QString::fromStdString(text(fLow)));
        rightEdit->setText(QString::fromStdString(text(fHigh)));
    }
    if (updateSelection) {
        // Without a histogram there is no selection to set, and nothing after it happens.
        if (histogram->curveSet.curves.empty()) return;
        histogram->SetSelection(1, fLow, fHigh, 0);
    }
    if (apply && setDisplayRange_) setDisplayRange_(fLow, fHigh, 1);
}

void CDataRangeDlg::OnReset() { SetRange(fDataMin, fDataMax, 1, 1, 1); }

void CDataRangeDlg::OnEditChange() {
    // An empty field is a limit still being typed, so it is passed over without a beep.
    if (fDataMax < 1 || leftEdit->text().isEmpty() || rightEdit->text().isEmpty()) return;
    float low = static_cast<float>(StrToDoubleC(leftEdit->text().toStdString().c_str()));
    float high = static_cast<float>(StrToDoubleC(rightEdit->text().toStdString().c_str()));
    if (bUnitValid) {
        // The reverse of the conversion in SetRange: with scale 2 and offset -1000, a typed 2000
        // becomes raw 1500 again.
        low = (low - fUnitOffset) / fUnitScale;
        high = (high - fUnitOffset) / fUnitScale;
    }
    // The fields are not rewritten here, as that would replace the text under the person's cursor.
    // A refused range leaves the old one in force.
    if (high > low && high <= fDataMax && low >= fDataMin)
        SetRange(low, high, 0, 1, 1);
    else
        Beep();
}

void CDataRangeDlg::OnHistogramDblClk() {
    histogram->bLogY = !histogram->bLogY;
    histogram->update();
}

// Handles the curve window's notice that a selection edge changed. ApplyMinMaxNotice works out the
// new limits from the curve's x range; the code after it treats the ends of the data range
// specially and clamps.
LRESULT CDataRangeDlg::OnCwUpdateMinmax(WPARAM wParam, LPARAM lParam) {
    float x0 = 0, x1 = 0;
    if (histogram->curveSet.GetRange(&x0, &x1, nullptr, nullptr) != 0) return 0;
    const int32_t w = Low32(wParam), l = Low32(lParam);
    double low = fLow, high = fHigh;
    if (!ApplyMinMaxNotice(wParam, lParam, x0, x1, low, high)) return 0;
    // Values below kMinMaxUnchanged mark a reset rather than a drag.
    const bool reset = l < kMinMaxUnchanged;
    bool updateSelection = false;
    // The lower edge at 0 % is the data minimum, whether dragged there or reset by a
    // double-click; a drag to the far left would otherwise leave the old limit standing.
    if (w == 0) {
        low = fDataMin;
        updateSelection = reset;
    }
    if (reset && (l <= -kMinMaxFull)) {
        high = fDataMax;
        updateSelection = true;
    }
    low = std::max<double>(low, fDataMin);
    high = std::min<double>(high, fDataMax);
    // The fields always follow. The selection is set only after a reset that moved a limit to the
    // end of the data; after a drag it is left as the person placed it.
    SetRange(static_cast<float>(low), static_cast<float>(high), 1, updateSelection, 1);
    return 0;
}
