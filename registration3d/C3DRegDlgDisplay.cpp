// The display controls once the pair is loaded: the colour scale and its contrast prompt, the
// scheme, the histogram's selection and scale, the blending slider and the two range buttons.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>
#include <QTreeWidget>

#include "core/message_params.h"
#include "display/CColorScale.h"
#include "display/CCurveWin.h"
#include "document/CTarvelDoc.h"
#include "platform/c_locale.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/UserDialogs.h"
#include "registration2d/DisplayContrastPrompt.h"
#include "registration2d/engine/RegManualAlign.h"
#include "registration3d/C3DRegDlg.h"
#include "registration3d/engine/reg3d_step_rules.h"
#include "registration3d/engine/reg3d_volumes.h"

// Image 0 is the target and 1 the reference; any other value, such as the combined image 2, has no
// single record and gives null. The channel is held to 0...7, so image 1 with channel 3 reads slot
// 11. An empty slot gives null too, hence the test in the callers.
Img3DRecord* C3DRegDlg::ShownPreview() {
    if (iShownImage != 0 && iShownImage != 1) return nullptr;
    return pImg3D[iShownImage * 8 + std::clamp(iShownChannel, 0, 7)].get();
}

LRESULT C3DRegDlg::OnUpdateColorScale(WPARAM wParam, LPARAM lParam) {
    WriteControls();
    Img3DRecord* r = ShownPreview();
    if (r == nullptr) return 0;
    const ColorScaleUpdate u = DecodeColorScaleUpdate(long(wParam), long(lParam));
    // The scheme and the markers are changed only when the message carries them, so moving one
    // does not reset the other. The gamma is taken from every message.
    if (u.hasScheme) r->scheme = u.scheme;
    if (u.hasMarkers) {
        r->scaleLower = u.lower;
        r->scaleUpper = u.upper;
    }
    r->gamma = u.gamma;
    UpdateViews(4, -1, 0, 1, 1);
    return 0;
}

LRESULT C3DRegDlg::OnHistogramRange(WPARAM wParam, LPARAM lParam) {
    float xmin = 0, xmax = 0;
    // A failed query or an empty curve range ends here. Written as !(xmax > xmin), the test also
    // rejects a range that is not a number.
    if (histogram->curveSet.GetRange(&xmin, &xmax, nullptr, nullptr) != 0 || !(xmax > xmin))
        return 0;
    WriteControls();
    Img3DRecord* r = ShownPreview();
    if (r == nullptr) return 0;
    try {
        // The selection is turned into the record's displayLow and displayHigh, with kind 2
        // treated apart and all other kinds handled as 1. The list row and the views below then
        // use these new limits.
        SnapHistogramSelection(r->outputKind == 2 ? 2 : 1, xmin, xmax, long(Low32(wParam)),
                               long(Low32(lParam)), r->displayLow, r->displayHigh);
        if (QTreeWidgetItem* row = list->topLevelItem(GetListRow(iShownImage, iShownChannel)))
            row->setText(1,
                         QString::fromStdString(FormatC("%d...%d", r->displayLow, r->displayHigh)));
        UpdateViews(4, -1, 0, 1, 1);
    } catch (const std::exception&) {}
    return 0;
}

void C3DRegDlg::OnHistogramDblClk() {
    if (doc_ == nullptr || (doc_->iViewMode != 5 && doc_->iViewMode != 7)) return;
    histogram->bLogY = !histogram->bLogY;
    histogram->update();
}

void C3DRegDlg::OnColorSchemeChange() {
    Img3DRecord* r = ShownPreview();
    if (r == nullptr) return;
    const ColorScheme scheme =
        CColorScale::SchemeFromIndex(schemeCombo->currentIndex(), inverse->isChecked());
    // An index that gives a scheme outside -2...24 leaves the record's scheme alone. The scale is
    // then drawn again from the record, so it shows what is in force.
    if (scheme >= -2 && scheme <= 24) r->scheme = scheme;
    colorScale->SetScale(ColorScheme(r->scheme), r->scaleLower, r->scaleUpper, 0, r->gamma);
    UpdateViews(4, -1, 0, 1, 1);
}

LRESULT C3DRegDlg::OnChangeColorScale(WPARAM wParam, LPARAM) {
    if (wParam != 1 || (iShownImage != 0 && iShownImage != 1)) return 0;
    Img3DRecord* r = pImg3D[iShownImage * 8].get();
    if (r == nullptr) return 0;
    // The prompt works on local copies, so cancelling it leaves the record's limits untouched.
    int low = r->scaleLower, high = r->scaleUpper;
    if (!AskDisplayContrast(this, low, high)) return 0;
    r->scaleLower = low;
    r->scaleUpper = high;
    colorScale->SetScale(ColorScheme(r->scheme), low, high, 0, r->gamma);
    UpdateViews(4, -1, 0, 1, 1);
    return 0;
}

void C3DRegDlg::OnBlendSlider(int position) {
    // Blending needs both sides loaded, which counts above 100 stand for; OnDataInfo takes the
    // hundreds off before a reload.
    if (nTargetChannels <= 100 || nReferenceChannels <= 100) return;
    if (position == iBlendPercent) return;
    iBlendPercent = position;
    // The position is stored even when a single image is shown, but only the combined image
    // depends on it, so the redraw is left out otherwise.
    if (iShownImage != 2) return;
    UpdateViews(4, -1, 0, 1, 1);
    // The two shares always add up to 100: position 30 shows 30% for T and 70% for R.
    targetShare->setText(QString::fromStdString(FormatC("  T \n%d%%", position)));
    referenceShare->setText(QString::fromStdString(FormatC("  R \n%d%%", 100 - position)));
}

void C3DRegDlg::AdjustRanges(bool automatic) {
    if (!bLoaded) return;
    std::string text = automatic ? "Adjust data dynamic range automatically."
                                 : "This function resets data dynamic range.";
    bool all = false;
    // The combined image has no single current channel, so the only choice is all channels or
    // nothing. With one image shown, No means the current channel only.
    if (iShownImage == 2) {
        text += "\nIt will be applied to all channels. Continue?";
        if (MessageBox(this, QString::fromStdString(text), QStringLiteral("Attention!"),
                       MB_OKCANCEL) != IDOK)
            return;
        all = true;
    } else {
        text += "\nDo you want to apply to all channels (otherwise current only)?";
        const int answer = MessageBox(this, QString::fromStdString(text),
                                      QStringLiteral("Attention!"), MB_YESNOCANCEL);
        if (answer == IDCANCEL) return;
        all = answer == IDYES;
    }
    // Automatic takes the limits found in the data; the reset opens the range from 0 to the full
    // scale of the record's kind. Only the display limits change, and empty slots are skipped.
    auto apply = [automatic](Img3DRecord* r) {
        if (r == nullptr) return;
        r->displayLow = automatic ? r->dataLow : 0;
        r->displayHigh = automatic ? r->dataHigh : FullScale(r->outputKind);
    };
    if (all) {
        for (int k = 0; k < TargetCount(); ++k) apply(pImg3D[k].get());
        // Reference channels start at slot 8 however many targets there are, so two targets and
        // three references use slots 0...1 and 8...10.
        for (int k = 0; k < ReferenceCount(); ++k) apply(pImg3D[8 + k].get());
    } else {
        apply(pImg3D[(iShownImage == 0 ? 0 : 8) + std::clamp(iShownChannel, 0, 7)].get());
    }
    UpdateListLabels(iShownImage, iShownChannel, 1, 0, 1);
    UpdateViews(4, -1, 1, 1, 1);
    SetStatus(automatic ? (all ? "Data ranges of all images are automatically adjusted."
                               : "Data range of current image is automatically adjusted.")
                        : (all ? "Data ranges of all images are reset."
                               : "Data range of current image is reset."));
}
