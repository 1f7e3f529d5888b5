#pragma once
// The save-VOI command's numbers without windows: the box of the view's rectangles (the exact
// inverse of how the view draws a box), the box brought into the rotated volume, where the
// voxels come from, the grey range and the VOI in source voxels for the saver.
#include <cstdint>

#include "core/vec3.h"
#include "platform/win_types.h"

// In display pixels; y and z counted from the bottom.
struct VoiDisplayBox {
    int offset[3] = {0, 0, 0};
    int size[3] = {0, 0, 0};
};

// The box of the transaxial rectangle (in an image `transaxialHeight` rows high) and the
// coronal one (`coronalHeight` rows); a z range past `slices` becomes the whole stack.
VoiDisplayBox VoiBoxFromRects(const RECT& transaxial, int transaxialHeight, const RECT& coronal,
                              int coronalHeight, int slices);

// Per axis with limit[a]: a negative offset moves to the rotated extent's low corner (x and y
// -margin, z the corner truncated) keeping the far edge; a far edge past the limit ends where
// the rotated volume ends.
void ClampVoiToExtent(VoiDisplayBox& box, const int limit[3], const vec3& extentLow,
                      const vec3& extentSize, const int margin[3]);

// The grey range handed to the saver: the full range of the data, or, unless `retain`, the
// 16-bit window narrowed by the display's sub-range.
struct VoiGreyRange {
    int low = 0;
    int high = 255;
};
VoiGreyRange VoiSaveGreyRange(bool data16, float windowMin, float windowMax, int dispLow,
                              int dispHigh, bool retain);

// The VOI for the saver in source voxels: display box times the display factors; transaxial and
// coronal widths raised to whole 4-pixel words.
struct VoiSaveRequest {
    vec3 size;
    vec3 origin;
    vec3 resize;
};
VoiSaveRequest MakeVoiSaveRequest(const VoiDisplayBox& box, const int displayResize[3],
                                  const uint8_t outResize[3], int orientation);

// Whether the volume held in memory can be resliced at once: the output down-sampling is the
// display's and the format is BMP, JPG or PNG.
bool VoiSaveFromMemoryAllowed(const int displayResize[3], const uint8_t outResize[3],
                              int fileType);

// The output format the dialog proposes for a dataset: its own, TIFF as PNG.
int VoiProposedFileType(int datasetType);
