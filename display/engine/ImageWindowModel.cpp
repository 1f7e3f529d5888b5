/*
 * Holds the state of an image window and the steps that clear, size and fill it. The constructor
 * and destructor both go through Reset, whose two flags decide what outlives a new picture. The
 * bitmap `dib` is the hub: display images are made to its size, the size query asks it first, and
 * the saved picture is copied back into its rows.
 */
#include "display/engine/ImageWindowModel.h"

#include <cmath>
#include <cstring>
#include <new>

ImageWindowModel::ImageWindowModel() { Reset(false, false); }

ImageWindowModel::~ImageWindowModel() { Reset(true, false); }

// Shifts and angle 0, scales 1, in the order of OverlayTerm. The drag copy and the centre stay;
// ResetOverlay clears those too.
void ImageWindowModel::SetOverlayIdentity() {
    static constexpr float kIdentity[kOverlayTerms] = {0, 0, 0, 1, 1};
    std::memcpy(xfOverlay, kIdentity, sizeof xfOverlay);
}

void ImageWindowModel::ResetOverlay() {
    SetOverlayIdentity();
    std::memset(xfOverlayStart, 0, sizeof xfOverlayStart);
    xfCentre = OverlayCentre{};
}

// One tolerance serves pixels, degrees and scale factors alike: an angle of 0.0005 counts as none,
// a scale of 1.002 does not. The composing code skips resampling when this holds.
bool ImageWindowModel::OverlayIsIdentity() const {
    constexpr float kTolerance = 0.001f;
    return std::abs(xfOverlay[kAngle]) <= kTolerance &&
           std::abs(xfOverlay[kShiftX]) <= kTolerance &&
           std::abs(xfOverlay[kShiftY]) <= kTolerance &&
           std::abs(xfOverlay[kScaleX] - 1) <= kTolerance &&
           std::abs(xfOverlay[kScaleY] - 1) <= kTolerance;
}

void ImageWindowModel::ClearCaptions() {
    pCaptionValue.reset();
    for (std::string& caption : strCaption) caption.clear();
    bCaptionsOn = 0;
    nCaptionLines = 0;
}

// `keep` preserves the user's side of the window: ROI, view type, filter type and size, marked
// region, captions and annotation. `keepLine` preserves the line ROI alone; its temporary copy
// goes either way.
void ImageWindowModel::Reset(bool keep, bool keepLine) {
    bHighlighted = 0;
    bRenderToBuffer = 0;
    sSavePath.clear();
    iHoverKind = 0;
    pRenderBits.reset();

    dib.Create({0, 0}, 8, 0, 0, 255, -1, -1, 50, 0, nullptr);

    pImg16.reset();
    pImg8.reset();
    pSavedImg8.reset();
    bCompareSaved = 0;
    fPixelSize[0] = fPixelSize[1] = fPixelSize[2] = 1.0f;
    iSlice = 0;

    if (!keep) {
        bShowingSaved = 0;
        roi.Reset();
        roi.iSign = 0;
        iViewType = 0;
        b3DView = 0;
        iFilterType = 0;
        iFilterSize = 0;
        pMarkedRegion.reset();
        ClearCaptions();
        pAnnotation = nullptr;
    }

    fValueScale = 1.0f;
    fValueOffset = 0;
    bValueCalibrated = 0;
    ptCross[0] = ptCross[1] = -1;
    bDrawingLine = 0;
    ptLineStart = ptLineEnd = POINT{0, 0};

    pLineRoiTemp.reset();
    if (!keepLine) pLineRoi.reset();

    bRotating = 0;
    bShifting = 0;
    fRotStartAngle = fRotAngle = -1;

    for (int i = 0; i < 3; ++i) {
        iCoordOffset[i] = 0;
        iCoordFactor[i] = 1;
    }
    iZBase = 0;
    iZScale = 1;
    bCoordOffsets = 0;
    bRgb = 0;

    bChannelsLoaded = 0;
    iDisplayMode = 0;
    SetOverlayIdentity();
    setTarget.Clear(false);
    setReference.Clear(false);
}

int ImageWindowModel::SetAnnotation(AnnotationSettings* settings) {
    pAnnotation = settings;
    return 1;
}

// The old captions go first, so a count outside 1 to 15 switches captions off and still returns 1.
// Only a failed allocation gives 0.
int ImageWindowModel::SetCaptionCount(int count) {
    ClearCaptions();
    if (count < 1 || count >= kCaptionSlots) return 1;
    pCaptionValue.reset(new (std::nothrow) int32_t[count]());
    if (!pCaptionValue) return 0;
    nCaptionLines = static_cast<uint8_t>(count);
    bCaptionsOn = 1;
    return 1;
}

int ImageWindowModel::SetCaptionLine(int line, int32_t colour, const std::string& text) {
    // Lines exist only after SetCaptionCount; until then nCaptionLines is 0 and each index is
    // refused.
    if (line < 0 || line >= nCaptionLines) return 0;
    pCaptionValue[line] = colour;
    strCaption[line] = text;
    return 1;
}

int ImageWindowModel::CreateDisplayImage(int type) {
    const SIZE size = dib.GetDimensions(false);
    if (size.cx == 0 || size.cy == 0) return 0;
    pImg16.reset();
    pImg8.reset();
    if (type == 2)
        pImg16 = std::make_unique<Image16>(size.cx, size.cy, 4);
    else if (type == 1 && bExtended)
        pImg8 = std::make_unique<Image8>(bRgb ? 3 * size.cx : size.cx, size.cy, 4);
    return pImg16 != nullptr;
}

// A bitmap without extent falls back on the loaded channels, the reference before the target.
// `size` is written even when the result is 0.
int ImageWindowModel::GetImageSize(SIZE* size) const {
    SIZE s = dib.GetDimensions(false);
    if ((s.cx < 1 || s.cy < 1) && bChannelsLoaded) {
        if (setReference.IsValid())
            s = {setReference.nWidth, setReference.nHeight};
        else if (setTarget.Kind() != 0)
            s = {setTarget.nWidth, setTarget.nHeight};
    }
    if (size) *size = s;
    return s.cx != 0 && s.cy != 0;
}

int ImageWindowModel::RestoreSavedImage() {
    const SIZE size = dib.GetDimensions(false);
    uint8_t* bits = dib.GetBits();
    if (!pSavedImg8 || bRgb || !bits || pSavedImg8->rows == nullptr ||
        pSavedImg8->width != size.cx || pSavedImg8->height != size.cy)
        return 0;
    const size_t rowBytes = dib.GetBytesPerLine();
    // Bitmap rows may be padded, so the target advances by rowBytes while only the picture's width
    // is copied.
    for (int32_t r = 0; r < size.cy; ++r)
        std::memcpy(bits + r * rowBytes, pSavedImg8->rows[r], static_cast<size_t>(size.cx));
    bShowingSaved = 1;
    return 1;
}
