#include "display/engine/CCurveSet.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "formats/curve_file.h"
#include "platform/file_replace.h"
#include "platform/staging_file.h"

namespace {

constexpr float kMinSpan = 1e-5f;

bool SpansTooSmall(const float (&r)[4]) { return r[1] - r[0] < kMinSpan || r[3] - r[2] < kMinSpan; }

}  // namespace

int CCurveSet::GetRange(float* xMin, float* xMax, float* yMin, float* yMax) {
    if (curves.empty()) return 1;
    float(&candidate)[4] = bFixed ? fFixedRange : fAutoRange;
    if (SpansTooSmall(candidate) || (bDirty && !bFixed)) {
        float r[4] = {4294967296.0f, -4294967296.0f, 4294967296.0f, -4294967296.0f};
        bool found = false;
        for (const CCurve& c : curves) {
            float lo = 0, hi = 0, first = 0, last = 0;
            if (c.GetMinMax(&lo, &hi, nullptr, nullptr, &first, &last) != 0) continue;
            // The first curve with data sets the range, so that values beyond +-2^32 count.
            r[0] = found ? std::min(r[0], first) : first;
            r[1] = found ? std::max(r[1], last) : last;
            r[2] = found ? std::min(r[2], lo) : lo;
            r[3] = found ? std::max(r[3], hi) : hi;
            found = true;
        }
        std::memcpy(fAutoRange, r, sizeof r);
        bDirty = 0;
        if (bFixed) std::memcpy(fFixedRange, r, sizeof r);
    }
    if (xMin) *xMin = candidate[0];
    if (xMax) *xMax = candidate[1];
    if (yMin) *yMin = candidate[2];
    if (yMax) *yMax = candidate[3];
    return 0;
}

int CCurveSet::SetFixedRange(int bAuto) {
    bFixed = !bAuto;
    return 1;
}

int CCurveSet::SetFixedRange(int bAuto, float xMin, float xMax, float yMin, float yMax) {
    bFixed = !bAuto;
    if (!(xMax - xMin > kMinSpan) || !(yMax - yMin > kMinSpan)) return 1;
    fFixedRange[0] = xMin;
    fFixedRange[1] = xMax;
    fFixedRange[2] = yMin;
    fFixedRange[3] = yMax;
    return 0;
}

int CCurveSet::SaveCurveFile(const char* path, int, int csv) const {
    if (!path || curves.empty()) return 1;
    // The blocks are staged in a temporary file, so that a failure part way leaves the old file.
    StagingFile staging("curves");
    if (staging.path().empty()) return 1;
    std::error_code ec;
    const bool appendToOld = curves[0].n < 1 && std::filesystem::exists(path, ec);
    if (appendToOld) {
        std::string old;
        if (!ReadWholeFile(path, old) || !WriteWholeFile(staging.path().c_str(), old)) return 1;
    }
    bool written = false;
    for (const CCurve& c : curves) {
        if (c.n < 1) continue;
        // The first block starts the file unless it goes after an existing one; a file begun by
        // an appended block would lack the layout's opening lines.
        const int create = !written && !appendToOld ? 1 : 0;
        if (!WriteCurveFileF(staging.path().c_str(), create, c.n, c.x.get(), c.y.get(), nullptr,
                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             static_cast<uint8_t>(csv != 0), nullptr))
            return 1;
        written = true;
    }
    if (!written) return 0;
    std::string contents;
    return ReadWholeFile(staging.path(), contents) && WriteWholeFile(path, contents) ? 0 : 1;
}
