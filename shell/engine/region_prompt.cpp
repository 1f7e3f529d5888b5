/*
 * Carries a region from rectangles to prompt text and back. RoiPrompt and VoiPrompt flip the
 * stored rows to offsets from the bottom and keep the shown values and the extent in the prompt.
 * ReadTypedRoi and ReadTypedVoi need that same prompt to check the typed text against. Only when
 * the reply is empty may the values go on to RoiFromTyped or ApplyTypedVoi, which undo the flip
 * and do no checking themselves.
 */
#include "shell/engine/region_prompt.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

std::string Format(const char* format, int32_t a, int32_t b) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string Format(const char* format, int32_t a, int32_t b, int32_t c) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

bool SameAsShown(const TypedRegion& typed, const RegionPrompt& prompt, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (typed.value[i] != prompt.shown[i]) return false;
    return true;
}

bool Fits32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Typed offsets (from the bottom in y and z) and sizes, each axis checked in 64 bits against the
// extent: the region must overlap it, and every edge it gets (the flipped ones included) fit.
bool InsideExtent(const TypedRegion& typed, const RegionPrompt& prompt, int32_t axes) {
    for (int32_t a = 0; a < axes; ++a) {
        // Widened to 64 bits because the sum of two 32-bit values, such as a start and a size near
        // the maximum, can overflow.
        const int64_t start = typed.value[a], size = typed.value[axes + a];
        const int64_t end = start + size, n = prompt.extent[a];
        // Partial overlap is enough: in an extent of 100, start -10 with size 20 ends at 10 and
        // passes, while size 10 ends at 0 and is refused.
        if (end <= 0 || start >= n) return false;
        if (!Fits32(end) || !Fits32(n - start) || !Fits32(n - end)) return false;
    }
    return true;
}

}  // namespace

bool ReadNumbers(const std::string& text, int32_t count, int32_t* out) {
    const char* p = text.c_str();
    for (int32_t i = 0; i < count; ++i) {
        char* end = nullptr;
        // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise
        // reject a good number.
        errno = 0;
        const long long v = std::strtoll(p, &end, 10);
        // An unmoved end pointer means no number was found. Numbers read before the failing one
        // are already in `out`, so a caller must not use it after false.
        if (end == p || errno == ERANGE || !Fits32(v)) return false;
        out[i] = static_cast<int32_t>(v);
        p = end;
    }
    return true;
}

RegionPrompt RoiPrompt(int32_t W, int32_t H, const RECT& roi, bool gating) {
    RegionPrompt p;
    p.title = gating ? "ROI for gating: size will be adpated for all" : "Modify ROI manually";
    p.message = Format("The ROI is defined on matrix (X x Y): %d x %d", W, H);
    p.extent[0] = W;
    p.extent[1] = H;
    // The vertical offset is the gap below the ROI: with H 100, top 20 and bottom 50, it shows
    // offset 50 and height 30.
    const int32_t shown[4] = {roi.left, H - roi.bottom, roi.right - roi.left, roi.bottom - roi.top};
    for (int i = 0; i < 4; ++i) p.shown[i] = shown[i];
    p.label[0] = Format("ROI offset (%d, %d) ", shown[0], shown[1]);
    p.text[0] = Format("%d  %d", shown[0], shown[1]);
    p.label[1] = Format("ROI dimension (%d %d) ", shown[2], shown[3]);
    p.text[1] = Format("%d  %d", shown[2], shown[3]);
    return p;
}

TypedRegion ReadTypedRoi(const RegionPrompt& prompt, const std::string& offset,
                         const std::string& size) {
    TypedRegion typed;
    if (!ReadNumbers(offset, 2, typed.value)) typed.reply += "\nROI offset values are invalid.";
    if (!ReadNumbers(size, 2, typed.value + 2))
        typed.reply += "\nROI dimension values are invalid.";
    // Leaves before the range checks, because after a failed read the values may be only partly
    // filled. Both fields have been read by now, so the reply can name both.
    if (!typed.reply.empty()) return typed;
    if (typed.value[2] < 1 || typed.value[3] < 1)
        typed.reply += "\nInvalid ROI dimensions are given.";
    else if (!InsideExtent(typed, prompt, 2))
        typed.reply += "\nThe ROI lies outside the image.";
    else if (SameAsShown(typed, prompt, 4))
        typed.reply += "\nThe ROI is not modified.";
    return typed;
}

RECT RoiFromTyped(const TypedRegion& typed, int32_t H) {
    const int32_t* v = typed.value;
    // Inverse of the flip in RoiPrompt: with H 100, offset 50 and height 30 give top 20 and bottom
    // 50 again.
    return RECT{v[0], H - v[1] - v[3], v[0] + v[2], H - v[1]};
}

RegionPrompt VoiPrompt(int32_t W, int32_t H, int32_t D, const VoiRects& r,
                       const int32_t resize[3]) {
    RegionPrompt p;
    p.title = "Modify VOI, or save-to/load-from file";
    p.message =
        Format("VOI is defined on (XxYxZ): %dx%dx%d", W * resize[0], H * resize[1], D * resize[2]);
    p.extent[0] = int64_t{W} * resize[0];
    p.extent[1] = int64_t{H} * resize[1];
    p.extent[2] = int64_t{D} * resize[2];
    // x and y come from r.t and z from r.c, whose rows run along z from the far end; r.s is not
    // read. Each value is scaled to source voxels by its axis's factor.
    const int32_t shown[6] = {r.t.left * resize[0],
                              (H - r.t.bottom) * resize[1],
                              (D - r.c.bottom) * resize[2],
                              (r.t.right - r.t.left) * resize[0],
                              (r.t.bottom - r.t.top) * resize[1],
                              (r.c.bottom - r.c.top) * resize[2]};
    for (int i = 0; i < 6; ++i) p.shown[i] = shown[i];
    p.label[0] = Format("VOI offset (%d, %d, %d) ", shown[0], shown[1], shown[2]);
    p.text[0] = Format("%d  %d  %d", shown[0], shown[1], shown[2]);
    p.label[1] = Format("VOI dimension (%d %d %d) ", shown[3], shown[4], shown[5]);
    p.text[1] = Format("%d  %d  %d", shown[3], shown[4], shown[5]);
    return p;
}

TypedRegion ReadTypedVoi(const RegionPrompt& prompt, const std::string& offset,
                         const std::string& size) {
    TypedRegion typed;
    if (!ReadNumbers(offset, 3, typed.value)) typed.reply += "\nVOI offset values are invalid.";
    if (!ReadNumbers(size, 3, typed.value + 3))
        typed.reply += "\nVOI dimension values are invalid.";
    if (!typed.reply.empty()) return typed;
    // The order matters: sizes below 1 are refused first, so InsideExtent only sees positive
    // sizes, and the comparison with the shown values comes last.
    if (typed.value[3] < 1 || typed.value[4] < 1 || typed.value[5] < 1)
        typed.reply += "\nInvalid VOI dimensions are given.";
    else if (!InsideExtent(typed, prompt, 3))
        typed.reply += "\nThe VOI lies outside the volume.";
    else if (SameAsShown(typed, prompt, 6))
        typed.reply += "\nThe VOI is not modified.";
    return typed;
}

void ApplyTypedVoi(const TypedRegion& typed, const int32_t resize[3], int32_t H, int32_t D,
                   VoiRects& r) {
    // Integer division drops the remainder, so a typed offset of 7 at factor 2 becomes 3. Every
    // factor must be non-zero.
    const int32_t x0 = typed.value[0] / resize[0], y0 = typed.value[1] / resize[1];
    const int32_t z0 = typed.value[2] / resize[2], w = typed.value[3] / resize[0];
    const int32_t h = typed.value[4] / resize[1], d = typed.value[5] / resize[2];
    // Each axis is shared by two rectangles, which must be written together to stay one box. z
    // runs forward in r.s but flipped in r.c: with D 50, z0 10 and d 5, r.s spans 10 to 15 and r.c
    // 35 to 40.
    r.t.left = r.c.left = x0;
    r.t.right = r.c.right = x0 + w;
    r.t.bottom = r.s.bottom = H - y0;
    r.t.top = r.s.top = H - y0 - h;
    r.s.left = z0;
    r.s.right = z0 + d;
    r.c.bottom = D - z0;
    r.c.top = D - z0 - d;
}
