#pragma once
// What the information band and the annotation pane print: which band a window shows, the
// band's line and the pane's text blocks for a detail level, and the pixel-size texts.
#include <string>
#include <vector>

#include "display/engine/AnnotationSettings.h"

// The height of a line of text in the band and the pane.
inline int AnnotationLineHeight(int textHeight) {
    return textHeight + 6 > 20 ? textHeight + 6 : 20;
}

struct BandChoice {
    bool shown = false;
    bool top = false;
    int level = 0;
};
// The band of a window of view type `viewType` (0 X-Y, 1 X-Z, 2 Z-Y) in 2D or 3D viewing.
BandChoice ChooseBand(const AnnotationSettings& settings, int viewType, int b3DView);

// Both datasets of a registration are shown.
bool ShowsTwoDatasets(const AnnotationSettings& settings);
// The record the texts describe: the reference's while the registration shows the reference.
const AcqInfo* ShownAcqInfo(const AnnotationSettings& settings);

// The pixel size of the record in the band's long ("   Pixel: 2.5mm   ") or the pane's short
// (", 2.5mm") format; empty when the record gives none.
std::string PixelSizeText(const AcqInfo* info, bool longFormat);

// The band's one line for a detail level (empty at level 0).
std::string BandText(const AnnotationSettings& settings, int level);

// The pane's text blocks, top to bottom; `second` is the reference dataset's column, used only
// when both datasets are shown.
struct PaneLine {
    std::string first;
    std::string second;
};
std::vector<PaneLine> PaneTextLines(const AnnotationSettings& settings);

// The maker's name printed in the pane for a Korvane scanner.
inline constexpr char kMakerFullName[] = "Korvane";
