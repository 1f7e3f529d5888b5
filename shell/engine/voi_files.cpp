/*
 * Turns the three rectangles into a VOI definition and a loaded definition back into rectangles.
 * When loading, LoadedVoiReply runs first, because it fills the scale that RectsFromLoadedVoi
 * multiplies by. The definition counts y from the bottom and the rectangles from the top, so both
 * directions flip y through H.
 */
#include "shell/engine/voi_files.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include "formats/file_names.h"
#include "shell/engine/view_layout.h"

namespace {
// Rounds to nearest for values from zero up, as the cast drops the fraction: 2.5 gives 3.
int32_t Rnd(float v) { return static_cast<int32_t>(v + 0.5f); }
}  // namespace

std::string ProposedVoiLog(const std::string& datasetPath, int32_t digits) {
    const std::string log = SeriesLogPath(datasetPath, digits);
    return log.empty() ? ".log" : log;
}

VoiDefinition VoiFromRects(const VoiRects& r, int32_t W, int32_t H, int32_t D, const float voxel[3],
                           const RegPose& pose) {
    VoiDefinition voi;
    voi.start[0] = r.t.left;
    // With H = 100, top 30 and bottom 80, the box starts at y = 20 and is 50 high.
    voi.start[1] = H - r.t.bottom;
    // The sagittal columns run along z in the volume's own direction, so z needs no flip here.
    voi.start[2] = r.s.left;
    voi.size[0] = r.t.right - r.t.left;
    voi.size[1] = std::abs(r.t.bottom - r.t.top);
    voi.size[2] = r.s.right - r.s.left;
    voi.imageSize[0] = W;
    voi.imageSize[1] = H;
    voi.imageSize[2] = D;
    for (int i = 0; i < 3; ++i) voi.voxelSize[i] = voxel[i];
    // An unrotated pose is not stored; the definition then keeps its default orientation.
    if (PoseIsRotated(pose)) voi.orientation = pose;
    return voi;
}

std::string LoadedVoiReply(const VoiDefinition& voi, bool viewRotated, int32_t W, int32_t H,
                           int32_t D, float scale[3]) {
    std::string reply;
    // A rotation held by the VOI comes first; the view's own rotation matters only when the VOI
    // has none.
    if (PoseIsRotated(voi.orientation))
        reply += "Rotation is required for the loaded VOI. Will be applied automatically.\n";
    else if (viewRotated)
        reply +=
            "No rotation is contained in the loaded VOI. However, the current image is rotated. "
            "The rotation "
            "will be reset.\n";
    const int32_t shown[3] = {W, H, D};
    bool resized = false;
    for (int i = 0; i < 3; ++i) {
        scale[i] = 1;
        // One voxel of difference is tolerated on an axis, but once another axis exceeds that,
        // every axis gets its own ratio. A VOI made on 500 x 500 x 300 and shown on 250 x 250 x
        // 300 gets 0.5, 0.5 and 1. A loaded size of zero or less keeps 1, which avoids the
        // division.
        if (std::abs(voi.imageSize[i] - shown[i]) > 1) resized = true;
    }
    if (resized) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "The loaded VOI has different global dimensions (%d x %d x %d instead of %d "
                      "x %d x %d. Will be "
                      "proportionally resized.  \n",
                      voi.imageSize[0], voi.imageSize[1], voi.imageSize[2], W, H, D);
        reply += text;
        for (int i = 0; i < 3; ++i)
            scale[i] = voi.imageSize[i] > 0
                           ? static_cast<float>(shown[i]) / static_cast<float>(voi.imageSize[i])
                           : 1;
    }
    return reply;
}

VoiRects RectsFromLoadedVoi(const VoiDefinition& voi, const float scale[3], int32_t H, int32_t D) {
    const int32_t* s = voi.start;
    const int32_t* n = voi.size;
    VoiRects r;
    r.t.left = r.c.left = Rnd(static_cast<float>(s[0]) * scale[0]);
    // The end is scaled and rounded as a position, not as start plus rounded size. Start 3 and
    // size 3 at scale 0.5 give 2 to 3; rounding the size by itself would end at 4.
    r.t.right = r.c.right = Rnd(static_cast<float>(s[0] + n[0]) * scale[0]);
    r.t.bottom = r.s.bottom = H - Rnd(static_cast<float>(s[1]) * scale[1]);
    r.t.top = r.s.top = H - Rnd(static_cast<float>(s[1] + n[1]) * scale[1]);
    r.s.left = Rnd(static_cast<float>(s[2]) * scale[2]);
    r.s.right = Rnd(static_cast<float>(s[2] + n[2]) * scale[2]);
    // Taken from the sagittal columns after rounding, so both views hold the same z; those two
    // must be set first.
    r.c.bottom = D - r.s.left;
    r.c.top = D - r.s.right;
    return r;
}
