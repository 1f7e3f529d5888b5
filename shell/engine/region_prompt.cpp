#include "shell/engine/region_prompt.h"

#include <cstdio>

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

}  // namespace

bool ReadNumbers(const std::string& text, int32_t count, int32_t* out) {
    int a = 0, b = 0, c = 0;
    const int read = count == 3 ? std::sscanf(text.c_str(), "%d %d %d", &a, &b, &c)
                                : std::sscanf(text.c_str(), "%d %d", &a, &b);
    if (read != count) return false;
    out[0] = a;
    out[1] = b;
    if (count == 3) out[2] = c;
    return true;
}

RegionPrompt RoiPrompt(int32_t W, int32_t H, const RECT& roi, bool gating) {
    RegionPrompt p;
    p.title = gating ? "ROI for gating: size will be adpated for all" : "Modify ROI manually";
    p.message = Format("The ROI is defined on matrix (X x Y): %d x %d", W, H);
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
    if (!typed.reply.empty()) return typed;
    if (typed.value[2] < 1 || typed.value[3] < 1)
        typed.reply += "\nInvalid ROI dimensions are given.";
    else if (SameAsShown(typed, prompt, 4))
        typed.reply += "\nThe ROI is not modified.";
    return typed;
}

RECT RoiFromTyped(const TypedRegion& typed, int32_t H) {
    const int32_t* v = typed.value;
    return RECT{v[0], H - v[1] - v[3], v[0] + v[2], H - v[1]};
}

RegionPrompt VoiPrompt(int32_t W, int32_t H, int32_t D, const VoiRects& r,
                       const int32_t resize[3]) {
    RegionPrompt p;
    p.title = "Modify VOI, or save-to/load-from file";
    p.message =
        Format("VOI is defined on (XxYxZ): %dx%dx%d", W * resize[0], H * resize[1], D * resize[2]);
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
    if (typed.value[3] < 1 || typed.value[4] < 1 || typed.value[5] < 1)
        typed.reply += "\nInvalid VOI dimensions are given.";
    else if (SameAsShown(typed, prompt, 6))
        typed.reply += "\nThe VOI is not modified.";
    return typed;
}

void ApplyTypedVoi(const TypedRegion& typed, const int32_t resize[3], int32_t H, int32_t D,
                   VoiRects& r) {
    const int32_t x0 = typed.value[0] / resize[0], y0 = typed.value[1] / resize[1];
    const int32_t z0 = typed.value[2] / resize[2], w = typed.value[3] / resize[0];
    const int32_t h = typed.value[4] / resize[1], d = typed.value[5] / resize[2];
    r.t.left = r.c.left = x0;
    r.t.right = r.c.right = x0 + w;
    r.t.bottom = r.s.bottom = H - y0;
    r.t.top = r.s.top = H - y0 - h;
    r.s.left = z0;
    r.s.right = z0 + d;
    r.c.bottom = D - z0;
    r.c.top = D - z0 - d;
}
