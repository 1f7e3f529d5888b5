// The display contrast and colours of the shown target or reference: the scheme list, "Inverse",
// the colour scale and the histogram, whose selection is the image's display window.
#include <QCheckBox>
#include <QComboBox>

#include "core/message_params.h"
#include "display/CColorScale.h"
#include "display/CCurveWin.h"
#include "document/CTarvelDoc.h"
#include "platform/c_locale.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/UserDialogs.h"
#include "registration2d/C2DRegDlg.h"
#include "registration2d/DisplayContrastPrompt.h"
#include "registration2d/engine/RegManualAlign.h"

// Gives the target for index 0 and the reference for index 1, and null for the fusion or a side
// that is not loaded. The handlers below return early on null; the pixel format is not looked at
// here.
RegImage2D* C2DRegDlg::ShownGreyImage() {
    if (iShownImage == 0 && bTargetLoaded) return &target;
    if (iShownImage == 1 && bReferenceLoaded) return &reference;
    return nullptr;
}

// Runs from UpdateControls, which has just emptied the histogram's curves. The curve is appended
// here, so a call without that clearing would stack a second one.
void C2DRegDlg::ShowContrast(RegImage2D& image) {
    colorScale->SetScale(ColorScheme(image.colorScheme), image.lowerMarker, image.upperMarker, 0,
                         image.gamma);
    colorScale->pOwner = this;
    const ColorScheme shown = colorScale->dibBar.GetScheme();
    {
        // Setting the two controls from code must not emit their change signals, as if the user
        // had picked a scheme.
        const QSignalBlocker quietInverse(inverse), quietScheme(schemeCombo);
        inverse->setChecked(CColorScale::IsInvertedScheme(shown));
        const int index = CColorScale::IndexFromScheme(shown);
        if (index >= 0) schemeCombo->setCurrentIndex(index);
    }
    const bool wide = image.bytesPerPixel == 2;
    if ((image.bytesPerPixel == 1 || wide) && image.histogram.size() == 256) {
        CCurve curve(256, "", "");
        for (int i = 0; i < 256; ++i) {
            // The 256 bins are spread over the full grey range: bin 128 sits at 32768 for a 16-bit
            // image and at 128 for an 8-bit one.
            curve.x[i] = float(wide ? i * 256 : i);
            curve.y[i] = image.histogram[size_t(i)];
        }
        histogram->curveSet.curves.push_back(std::move(curve));
        histogram->curveSet.bDirty = 1;
        // An empty or reversed window, such as 0 to 0, is widened to the full range, and the list
        // text is brought in line.
        if (image.windowLow >= image.windowHigh) {
            image.windowLow = 0;
            image.windowHigh = wide ? 65535 : 255;
            ShowWindowRanges();
        }
        histogram->curveSet.SetFixedRange(1, 0, wide ? 65535.0f : 255.0f, 0, 65535.0f);
        histogram->SetSelection(1, float(image.windowLow), float(image.windowHigh), 0);
        histogram->setEnabled(true);
    } else {
        histogram->setEnabled(false);
    }
}

void C2DRegDlg::OnColorSchemeChange() {
    RegImage2D* image = ShownGreyImage();
    if (!image) return;
    const ColorScheme scheme =
        CColorScale::SchemeFromIndex(schemeCombo->currentIndex(), inverse->isChecked());
    // A scheme outside this range is not stored. The redraw still runs and sets the controls back
    // to the image's own scheme.
    if (scheme >= -2 && scheme <= 24) image->colorScheme = scheme;
    ShowCurrent();
}

LRESULT C2DRegDlg::OnChangeColorScale(WPARAM wParam, LPARAM) {
    RegImage2D* image = ShownGreyImage();
    if (wParam != 1 || !image) return 0;
    // The prompt works on copies, so cancelling leaves the markers as they were.
    int low = image->lowerMarker, high = image->upperMarker;
    if (!AskDisplayContrast(this, low, high)) return 0;
    image->lowerMarker = low;
    image->upperMarker = high;
    ShowCurrent();
    return 0;
}

LRESULT C2DRegDlg::OnUpdateColorScale(WPARAM wParam, LPARAM lParam) {
    RegImage2D* image = ShownGreyImage();
    if (!image) return 0;
    const ColorScaleUpdate u = DecodeColorScaleUpdate(long(wParam), long(lParam));
    if (u.hasScheme) image->colorScheme = u.scheme;
    if (u.hasMarkers) {
        image->lowerMarker = u.lower;
        image->upperMarker = u.upper;
        image->gamma = u.gamma;
        // The colour scale is set by hand because the DisplayImage call below skips
        // UpdateControls, which would otherwise do it.
        colorScale->SetScale(ColorScheme(image->colorScheme), u.lower, u.upper, 0, u.gamma);
        std::string ignored;
        DisplayImage(ignored, 4, 1, 0);
    }
    return 0;
}

LRESULT C2DRegDlg::OnUpdateMinMax(WPARAM wParam, LPARAM lParam) {
    RegImage2D* image = ShownGreyImage();
    float a = 0, b = 0;
    // Written as !(b > a) so that a NaN bound is refused along with an empty range.
    if (!image || histogram->curveSet.GetRange(&a, &b, nullptr, nullptr) != 0 || !(b > a))
        return 0;
    SnapHistogramSelection(image->bytesPerPixel, a, b, long(Low32(wParam)), long(Low32(lParam)),
                           image->windowLow, image->windowHigh);
    // Rewrites the range text and redraws with the new window, but leaves the histogram alone
    // while its selection is in use.
    UpdateList(iShownImage);
    return 0;
}

void C2DRegDlg::OnHistogramDoubleClick() {
    if (!doc_ || (doc_->iViewMode != 4 && doc_->iViewMode != 6)) return;
    histogram->bLogY = !histogram->bLogY;
    histogram->update();
}
