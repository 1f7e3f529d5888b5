#include "registration2d/engine/RegDataInfoPair.h"

#include <cmath>
#include <cstdio>

#include "formats/file_names.h"

namespace {

std::string Sizes(const char* format, double a, double b) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string Dimensions(int w, int h) {
    char text[48];
    std::snprintf(text, sizeof text, "%d x %d", w, h);
    return text;
}

}  // namespace

int DataInfoSideState2D(bool loaded, const std::string& path, bool ready) {
    if (!loaded || path.size() <= 3) return 0;
    return ready ? 2 : 1;
}

int TargetState(const RegDataInfoPair& p) {
    return DataInfoSideState2D(p.bTargetLoaded, p.strTargetPath, p.bReady);
}

int ReferenceState(const RegDataInfoPair& p) {
    return DataInfoSideState2D(p.bReferenceLoaded, p.strReferencePath, p.bReady);
}

std::vector<std::array<std::string, 4>> DataInfoRows2D(const RegDataInfoPair& p) {
    const int ts = TargetState(p), rs = ReferenceState(p);
    const bool both = ts == 2 && rs == 2 && p.bReady && p.grid;
    auto name = [](int state, const std::string& path) {
        return state == 0 ? std::string("- not loaded -") : GetFileName(path);
    };
    auto size = [](int state, const RegImage2D* image) {
        return state == 0 || !image ? std::string("---") : Dimensions(image->width, image->height);
    };
    auto pixel = [](int state, const RegImage2D* image) {
        return state == 0 || !image ? std::string("---")
                                    : Sizes("%.3f x %.3f", image->pixelSizeX * 1000.0,
                                            image->pixelSizeY * 1000.0);
    };
    return {
        {"Filename", "---", name(ts, p.strTargetPath), name(rs, p.strReferencePath)},
        {"X x Y", both ? Dimensions(p.grid->width, p.grid->height) : "- not loaded -",
         size(ts, p.target), size(rs, p.reference)},
        {"Pixel (um)",
         both ? Sizes("%.3f x %.3f", p.grid->pixelSizeX * 1000.0, p.grid->pixelSizeY * 1000.0)
              : "---",
         pixel(ts, p.target), pixel(rs, p.reference)},
    };
}

float CurrentReferencePixelSize(const RegDataInfoPair& p) {
    return ReferenceState(p) != 0 && p.reference ? p.reference->pixelSizeX * 1000.0f : 0.0f;
}

float CurrentTargetPixelSize(const RegDataInfoPair& p) {
    return TargetState(p) != 0 && p.target ? p.target->pixelSizeX * 1000.0f : 0.0f;
}

bool DataInfoSizesValid(const RegDataInfoPair& p, float newReference, float newTarget) {
    return !(ReferenceState(p) != 0 && newReference < 0.001f) &&
           !(TargetState(p) != 0 && newTarget < 0.001f);
}

void ApplyDataInfoSizes2D(RegDataInfoPair& p, float newReference, float newTarget) {
    if (ReferenceState(p) != 0 &&
        std::fabs(newReference - CurrentReferencePixelSize(p)) > 0.001f) {
        p.fNewReferencePixelSize = newReference;
        p.bModified = true;
    }
    if (TargetState(p) != 0 && std::fabs(newTarget - CurrentTargetPixelSize(p)) > 0.001f) {
        p.fNewTargetPixelSize = newTarget;
        p.bModified = true;
    }
}
