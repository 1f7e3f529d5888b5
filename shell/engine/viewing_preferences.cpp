/*
 * Moves values between the document and the image-view preferences dialog. FillViewingPreferences
 * takes a snapshot, the list and text helpers translate single entries, and
 * WriteBackViewingPreferences stores the choice and returns flags for the redraw work left to the
 * caller. The snapshot must come back unchanged as the start values, because the display and
 * filter groups are written only when they differ from it.
 */
#include "shell/engine/viewing_preferences.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "document/engine/DocumentState.h"
#include "platform/c_locale.h"

ViewingPreferences FillViewingPreferences(const DocumentState& doc) {
    ViewingPreferences v;
    const bool volume = doc.bVolumeLoaded != 0;
    v.axisEnabled[0] = 1;
    v.axisEnabled[1] = volume ? doc.bShowCoronal : 0;
    v.axisEnabled[2] = volume ? doc.bShowSagittal : 0;
    v.axisEnabled[3] = doc.nImageBins > 1 ? 1 : 0;
    int larger = 1000;
    if (volume)
        larger = std::max(doc.nVolWidth, doc.nVolHeight);
    else if (doc.iViewMode == kView2D)
        larger = std::max(doc.nCurImageWidth, doc.nCurImageHeight);
    // Half the larger side, but at least 50: 512 gives 256 and 60 gives 50, while nothing shown
    // leaves 1000 and so gives 500.
    v.profileMaximum = std::max(50, larger / 2);
    v.altLayout = doc.iAlt3DLayout;
    v.framesPerSecond = static_cast<unsigned>(doc.iAnimationSpeed & 0xFF);
    v.axis = doc.iAnimationAxis & 0xFF;
    v.profileAveraging = std::min(doc.iImageOptions[0], v.profileMaximum);
    v.linear = doc.iImageOptions[1];
    v.crossHair = doc.iCrossHairOption;
    v.showFrame = doc.bShowImageFrame != 0 ? 1 : 0;
    v.viewLabels = doc.bShowViewLabels;
    v.filter = doc.iImageOptions[3];
    v.passes = doc.iImageOptions[4];
    v.kernel = doc.iImageOptions[5];
    v.rotationStep = doc.fRotStep2D3D;
    v.showGLWindow = doc.bShowGLWindow;
    v.shadow3D = doc.bEnable3DShadow;
    v.showShadowImage = doc.bShowShadowImage;
    v.noAutoHandmode = doc.bNoAutoHandmode;
    v.bidirectional = doc.bAnimationCyclic != 0 ? 1 : 0;
    return v;
}

std::vector<std::string> CrossHairEntries() {
    std::vector<std::string> entries{"No cross-hair", "Full cross-hair", "Mini cross-hair"};
    for (int i = 1; i <= 10; ++i) entries.push_back(FormatC("Hollow cross(%d)", i));
    entries.emplace_back("Hollow cross(max)");
    return entries;
}

int CrossHairListIndex(int code) {
    if (code >= 0 && code <= 2) return code;
    // Code 10 maps to entry 3, Hollow cross(1), and code 20 to entry 13, Hollow cross(max);
    // CrossHairCode adds the same 7 back.
    if (code >= 10 && code <= 20) return code - 7;
    return 1;
}

int CrossHairCode(int index, int current) {
    if (index >= 0 && index <= 2) return index;
    if (index >= 3 && index <= 13) return index + 7;
    return current;
}

int ShownAnimationAxis(const ViewingPreferences& values) {
    const int axis = values.axis;
    if (axis >= 1 && axis <= 3 && !values.axisEnabled[axis]) return 0;
    return axis >= 0 && axis <= 3 ? axis : 0;
}

float ParseRotationStep(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    // The negated comparison also rejects NaN. Text after the number is ignored, so 2.5x reads as
    // 2.5.
    if (end == begin || !(value >= 1e-6) || !std::isfinite(value)) return 0.0f;
    return static_cast<float>(value);
}

ViewingFollowUp WriteBackViewingPreferences(const ViewingPreferences& start,
                                            const ViewingPreferences& chosen, DocumentState& doc,
                                            bool bothSideViews) {
    ViewingFollowUp f;
    const bool shown = doc.bVolumeLoaded != 0 || doc.iViewMode == kView2D;
    doc.bAnimationCyclic = chosen.bidirectional;
    // The dialog owns just the low byte, and the higher bits must survive: 0x305 with 10 chosen
    // becomes 0x30A. The axis below works the same way.
    doc.iAnimationSpeed =
        (doc.iAnimationSpeed & ~0xFF) | static_cast<int>(chosen.framesPerSecond & 0xFF);
    doc.iAnimationAxis = (doc.iAnimationAxis & ~0xFF) | (chosen.axis & 0xFF);
    // Taken before the next line overwrites the document's flag; afterwards the two would match
    // and the switch-on would go unnoticed.
    const bool glSwitchedOn = chosen.showGLWindow && !doc.bShowGLWindow;
    doc.bShowGLWindow = chosen.showGLWindow;
    doc.bEnable3DShadow = chosen.shadow3D;
    if (chosen.showShadowImage != doc.bShowShadowImage && shown) {
        doc.bShowShadowImage = chosen.showShadowImage;
        f.showSprImage = true;
        f.sprClearOnly = chosen.showShadowImage == 0;
        f.refresh = chosen.showShadowImage != 0;
    }
    doc.bNoAutoHandmode = chosen.noAutoHandmode;
    // Compared with the start values, not the document, because filling may have capped the
    // averaging; an untouched group then leaves the document's larger value alone. The cross-hair
    // code is stored in two fields that must stay equal.
    if (chosen.profileAveraging != start.profileAveraging || chosen.linear != start.linear ||
        chosen.crossHair != start.crossHair || chosen.showFrame != start.showFrame ||
        chosen.viewLabels != start.viewLabels) {
        doc.iImageOptions[0] = chosen.profileAveraging;
        doc.iImageOptions[1] = chosen.linear;
        doc.iImageOptions[2] = chosen.crossHair;
        doc.iCrossHairOption = chosen.crossHair;
        doc.bShowImageFrame = chosen.showFrame;
        doc.bShowViewLabels = chosen.viewLabels;
        f.displayRefresh = shown;
    }
    if (chosen.filter != start.filter || chosen.passes != start.passes ||
        chosen.kernel != start.kernel) {
        doc.iImageOptions[3] = chosen.filter;
        doc.iImageOptions[4] = chosen.passes;
        doc.iImageOptions[5] = chosen.kernel;
        if (shown) f.refresh = true;
    }
    if (std::fabs(chosen.rotationStep - doc.fRotStep2D3D) > 0.001f) {
        doc.fRotStep2D3D = chosen.rotationStep;
        f.rotationStep = true;
    }
    // Reads the refresh flag as the shadow and filter steps left it, so this must stay after them
    // and before the layout step, which also sets it.
    if (!f.refresh && doc.iViewMode != kView2D && glSwitchedOn && doc.bVolumeLoaded &&
        bothSideViews) {
        f.showNavigation3D = true;
        f.refresh = true;
    }
    if (chosen.altLayout != doc.iAlt3DLayout) {
        doc.iAlt3DLayout = chosen.altLayout;
        f.relayout = true;
        f.refresh = true;
    }
    return f;
}
