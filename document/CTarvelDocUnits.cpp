/*
 * Links the document's state to the unit conversion functions: scale factors, range labels, the
 * chosen unit and its menu entries. UnitContext gathers the dataset type, reconstruction values,
 * bit depth and window into one record, and the conversions work from that record. Because the
 * scales, the labels and two of the menu states share it, they judge the same situation.
 * SetImageUnit stores the choice and then has the view and the navigation panel refresh.
 */
#include "document/CTarvelDoc.h"

#include "display/engine/ImageWindowModel.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "document/DocumentView.h"

UnitInputs CTarvelDoc::UnitContext() const {
    UnitInputs in;
    in.kind = dsInfo.iType;
    in.inversion = recInfo.valueInversion;
    in.conversionMin = recInfo.conversionMinimum;
    in.conversionMax = recInfo.conversionMaximum;
    in.noMinMaxScaling = recInfo.noMinMaxScalingFactor;
    in.huSlope = recInfo.huSlope;
    in.huIntercept = recInfo.huIntercept;
    in.sourceBits = imgHeader.biBitCount;
    // True in plain 3D mode alone: the VOI mode does not count, even while a volume buffer exists.
    // The rows are tested too, since a buffer record can exist without them.
    in.volumeInMemory3D = iViewMode == kView3D && bImg3DInRam && pImg3D && pImg3D->rows != nullptr;
    in.windowMin = fWindowMin;
    in.windowMax = fWindowMax;
    return in;
}

bool CTarvelDoc::TwoDWindowShowsColour() const {
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    const ImageWindowModel* window =
        view != nullptr ? view->ImageWindow(ImageWindowId::TwoD) : nullptr;
    // Before the view exists, what the 2D window would show follows from the image and the
    // colour-to-grey method.
    if (window == nullptr) return imgHeader.biBitCount == 24 && wRgbToGrayCur == 0;
    // Once the window exists its own flag decides, whatever the bit depth of the image header
    // says.
    return window->bRgb != 0;
}

int CTarvelDoc::GetAttenuationScale(float* scale, float* offset) const {
    return AttenuationScale(UnitContext(), scale, offset);
}

int CTarvelDoc::GetHounsfieldScale(float* scale, float* offset) const {
    return HounsfieldScale(UnitContext(), scale, offset);
}

// Returns 0 when there is nothing to label. The first guard leaves the caller's strings untouched;
// the later exits with 0 from this method come after the clearing. The registration and overlay
// modes hand all four strings to their panel, while the other modes fill at most lower and upper.
int CTarvelDoc::FormatUnitRange(std::string& lower, std::string& upper, std::string& third,
                                std::string& fourth, int useMarkers) {
    if (frame_ == nullptr || frame_->ActiveView() == nullptr || iViewMode == kViewNothing) return 0;
    lower.clear();
    upper.clear();
    third.clear();
    fourth.clear();
    if (imgHeader.biBitCount == 24) return 0;
    const int mode = EffectiveViewMode(iViewMode);
    if (mode == kViewRegistration2D) {
        RegistrationPanel2D* panel = frame_->Registration2D();
        if (panel == nullptr) return 0;
        panel->GetDisplayRangeText(lower, upper, third, fourth, useMarkers);
        return 1;
    }
    if (mode == kViewRegistration3D || mode == kViewOverlay3D) {
        RegistrationPanel3D* panel = frame_->Registration3D();
        if (panel == nullptr) return 0;
        panel->GetDisplayRangeText(lower, upper, third, fourth, useMarkers);
        return 1;
    }
    // Relies on the order of the view mode constants: the modes from kView2D to kView3DVoi must
    // stay contiguous.
    if (mode < kView2D || mode > kView3DVoi) return 0;
    // The full grey range applies unless markers are wanted and the panel reports them; markers at
    // 40 and 200 replace 0 and 255.
    int g = 0, f = 255;
    if (NavigationPanel* nav = frame_->Navigation(); nav != nullptr && useMarkers) {
        int low = 0, high = 255;
        if (nav->ColorScaleMarkers(low, high)) {
            g = low;
            f = high;
        }
    }
    return FormatUnitLabels(UnitContext(), iImageUnit, g, f, lower, upper);
}

void CTarvelDoc::SetImageUnit(int unit) {
    // Stored before the frame is tested, so a document without a frame still keeps the choice.
    iImageUnit = unit;
    if (frame_ == nullptr) return;
    if (DocumentView* view = frame_->ActiveView()) view->UpdateColorScales(1);
    if (NavigationPanel* nav = frame_->Navigation()) nav->UpdateRangeText();
}

void CTarvelDoc::OnUnitGrey() { SetImageUnit(kUnitGrey); }
void CTarvelDoc::OnUnitAttenuation() { SetImageUnit(kUnitAttenuation); }
void CTarvelDoc::OnUnitHounsfield() { SetImageUnit(kUnitHounsfield); }

void CTarvelDoc::OnUpdateUnitGrey(CommandState& state) const {
    // Grey values need a loaded volume that is not in colour, or the 2D mode with a window that
    // shows no colour.
    state.enabled =
        (bVolumeLoaded && !bRgbVolume) || (iViewMode == kView2D && !TwoDWindowShowsColour());
    state.checked = iImageUnit == kUnitGrey;
}

void CTarvelDoc::OnUpdateUnitAttenuation(CommandState& state) const {
    state.enabled = AttenuationApplies(UnitContext());
    state.checked = iImageUnit == kUnitAttenuation;
}

void CTarvelDoc::OnUpdateUnitHounsfield(CommandState& state) const {
    state.enabled = HounsfieldApplies(UnitContext());
    state.checked = iImageUnit == kUnitHounsfield;
}
