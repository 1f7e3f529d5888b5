/*
 * Turns the pixel under a client point into a line of text with its 3D position, value and
 * brightness percent, and resets the mouse tracking state. The unit conversion set here decides
 * whether a grey value is printed as a calibrated number or as the raw integer. The line profile
 * applies the same scale and offset.
 */
#include <cmath>
#include <cstdio>

#include "display/engine/ImageWindowModel.h"
#include "display/engine/matrix_mapping.h"

void ImageWindowModel::SetUnitConversion(int valid, float scale, float offset) {
    if (valid) {
        fValueScale = scale;
        fValueOffset = offset;
    }
    // A conversion that changes nothing, scale 1 and offset 0 within 0.001, counts as
    // uncalibrated, so values still print as integers. An invalid one keeps the old numbers but
    // switches them off.
    bValueCalibrated =
        valid && !(std::fabs(scale - 1.0f) < 0.001f && std::fabs(offset) < 0.001f) ? 1 : 0;
}

int ImageWindowModel::FormatPixelValue(std::string& text, POINT point, const SIZE* size,
                                       const RECT* rect, POINT* imagePoint) const {
    text.clear();
    SIZE imageSize;
    if (!GetImageSize(&imageSize) || !size || !rect) return 0;
    POINT m;
    if (!ClientToMatrix(&m, &point, rect, size)) return 0;
    // Set before the bitmap is checked, so the caller may get the image point even when the result
    // is 0.
    if (imagePoint) *imagePoint = m;
    const uint8_t* bits = dib.GetBits();
    const SIZE dibSize = dib.GetDimensions(false);
    // ClientToMatrix checked the point against the size passed in, which may differ from the
    // bitmap's, so the upper limits are tested again before the bits are read.
    if (!bits || m.x >= dibSize.cx || m.y >= dibSize.cy) return 0;
    const uint8_t* row = bits + static_cast<size_t>(m.y) * dib.GetBytesPerLine();
    char value[64];
    int percent;
    if (bRgb) {
        const uint8_t* px = row + 3 * m.x;
        std::snprintf(value, sizeof value, "%d %d %d", px[0], px[1], px[2]);
        // 765 is three times 255, so pure red gives 33 percent.
        percent = (px[0] + px[1] + px[2]) * 100 / 765;
    } else {
        const uint8_t display = row[m.x];
        percent = display * 100 / 255;
        // The display byte stands in when no matrix covers the point, and always while
        // bCompareSaved is set. The percent always comes from the display byte.
        int raw = display;
        if (!bCompareSaved && pImg16 && m.x < pImg16->width && m.y < pImg16->height)
            raw = pImg16->rows[m.y][m.x];
        else if (!bCompareSaved && pImg8 && m.x < pImg8->width && m.y < pImg8->height)
            raw = pImg8->rows[m.y][m.x];
        if (bValueCalibrated && !bCompareSaved) {
            const float v = static_cast<float>(raw) * fValueScale + fValueOffset;
            // Scales under 0.1 get six decimals, because one would round small values away.
            std::snprintf(value, sizeof value, fValueScale < 0.1f ? "%.6f" : "%.1f",
                          static_cast<double>(v));
        } else {
            std::snprintf(value, sizeof value, "%d", raw);
        }
    }
    // The slice index supplies the axis the view does not show: Y for view 1, X for view 2, Z
    // otherwise. Either offsets are added or factors multiplied in, and Z also gets a scale and
    // base. With iZScale 2, iZBase 5 and offset 3, row 10 in view 1 gives (10 + 3) * 2 + 5 = 31.
    const int32_t s = iSlice, *o = iCoordOffset, *f = iCoordFactor;
    int32_t X, Y, Z;
    if (iViewType == 1) {
        X = bCoordOffsets ? m.x + o[0] : m.x * f[0];
        Y = bCoordOffsets ? s + o[1] : s * f[1];
        Z = bCoordOffsets ? (m.y + o[2]) * iZScale + iZBase : f[2] * iZScale * m.y + iZBase;
    } else if (iViewType == 2) {
        X = bCoordOffsets ? s + o[0] : s * f[0];
        Y = bCoordOffsets ? m.y + o[1] : m.y * f[1];
        Z = bCoordOffsets ? (m.x + o[2]) * iZScale + iZBase : f[2] * iZScale * m.x + iZBase;
    } else {
        X = bCoordOffsets ? m.x + o[0] : m.x * f[0];
        Y = bCoordOffsets ? m.y + o[1] : m.y * f[1];
        Z = bCoordOffsets ? (s + o[2]) * iZScale + iZBase : f[2] * iZScale * s + iZBase;
    }
    char full[160];
    std::snprintf(full, sizeof full, "(%d, %d, %d)=%s ", X, Y, Z, value);
    text = full;
    if (!bRgb) {
        std::snprintf(full, sizeof full, "(%d%%)", percent);
        text += full;
    }
    return 1;
}

void ImageWindowModel::EndTracking() {
    // Both pointers may own the same object; releasing one first keeps it from being deleted
    // twice.
    if (pLineRoiTemp.get() == pLineRoi.get()) pLineRoiTemp.release();
    pLineRoiTemp.reset();
    pLineRoi.reset();
    bDrawingLine = 0;
    bRotating = 0;
    // GetPointAngle never returns a negative angle, so -1 cannot be mistaken for a measured one.
    fRotStartAngle = fRotAngle = -1;
    bShifting = 0;
    ptLineStart = ptLineEnd = POINT{0, 0};
    ptShiftStart = ptShiftCur = POINT{0, 0};
}
