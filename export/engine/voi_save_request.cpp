/*
 * Carries the user's box from screen rectangles to the numbers a save needs. VoiBoxFromRects
 * yields a box in display pixels, ClampVoiToExtent adjusts it in place, and MakeVoiSaveRequest
 * scales it to source voxels. The grey range, the in-memory test and the proposed format are
 * independent decisions that use no box.
 */
#include "export/engine/voi_save_request.h"

#include <cmath>

namespace {

float Get(const vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

VoiDisplayBox VoiBoxFromRects(const RECT& transaxial, int transaxialHeight, const RECT& coronal,
                              int coronalHeight, int slices) {
    VoiDisplayBox box;
    box.offset[0] = transaxial.left;
    box.size[0] = transaxial.right - transaxial.left;
    box.size[1] = transaxial.bottom - transaxial.top;
    // Rectangles count rows downwards and the box counts upwards, so the offset is measured from
    // the rectangle's bottom: 512 rows with bottom 400 give 112.
    box.offset[1] = transaxialHeight - transaxial.bottom;
    box.size[2] = uint16_t(coronal.bottom - coronal.top);
    box.offset[2] = coronalHeight - coronal.bottom;
    if (box.size[2] + box.offset[2] > slices) {
        box.offset[2] = 0;
        box.size[2] = slices;
    }
    return box;
}

void ClampVoiToExtent(VoiDisplayBox& box, const int limit[3], const vec3& extentLow,
                      const vec3& extentSize, const int margin[3]) {
    for (int a = 0; a < 3; ++a) {
        const int o = box.offset[a];
        int& s = box.size[a];
        int moved = o;
        if (o < 0) {
            moved = a < 2 ? -margin[a] : int(Get(extentLow, a));
            // The size absorbs the move so the far edge stays: offset -30, size 100 and margin 20
            // give -20 and 90.
            s += o - moved;
        }
        if (o + s > limit[a]) s = int(Get(extentLow, a) + Get(extentSize, a) - float(moved));
        box.offset[a] = moved;
    }
}

VoiGreyRange VoiSaveGreyRange(bool data16, float windowMin, float windowMax, int dispLow,
                              int dispHigh, bool retain) {
    VoiGreyRange r;
    r.high = data16 ? 65535 : 255;
    if (retain) return r;
    if (data16) {
        r.low = windowMin > 0 ? int(windowMin) : 0;
        r.high = windowMax <= 65535.0f ? int(windowMax) : 65535;
        // An empty or reversed window falls back to the full range.
        if (r.low >= r.high) {
            r.low = 0;
            r.high = 65535;
        }
    }
    if (dispLow != 0 || dispHigh < 255) {
        // Both ends are copied first, because r.high is overwritten before r.low is computed from
        // it. A window of 1000 to 3000 with a display range of 51 to 204 becomes 1400 to 2600.
        const int low = r.low, high = r.high;
        r.high = low + (high - low) * dispHigh / 255;
        r.low = low + (high - low) * dispLow / 255;
    }
    return r;
}

VoiSaveRequest MakeVoiSaveRequest(const VoiDisplayBox& box, const int displayResize[3],
                                  const uint8_t outResize[3], int orientation) {
    VoiSaveRequest r;
    r.size = vec3(float(box.size[0] * displayResize[0]), float(box.size[1] * displayResize[1]),
                  float(box.size[2] * displayResize[2]));
    r.origin = vec3(float(box.offset[0] * displayResize[0]),
                    float(box.offset[1] * displayResize[1]),
                    float(box.offset[2] * displayResize[2]));
    r.resize = vec3(outResize[0], outResize[1], outResize[2]);
    // Sagittal requests keep their x size, as x is not their row direction. A width of 510 becomes
    // 512 in the other two.
    if (orientation == 0 || orientation == 1) {
        const int width = int(r.size.x + 0.5f);
        if (width % 4 != 0) r.size.x = float((width + 3) / 4 * 4);
    }
    return r;
}

bool VoiSaveFromMemoryAllowed(const int displayResize[3], const uint8_t outResize[3],
                              int fileType) {
    // One differing factor is enough to refuse, since the volume in memory is already binned by
    // the display's factors.
    for (int a = 0; a < 3; ++a)
        if (outResize[a] != displayResize[a]) return false;
    return fileType < 4 && fileType != 1;
}

int VoiProposedFileType(int datasetType) { return datasetType == 1 ? 3 : datasetType; }
