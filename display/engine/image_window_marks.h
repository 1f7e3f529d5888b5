#pragma once
// Where an image window's cross-hair, view label and captions go on its image rectangle. Lines
// are given as a Windows pen draws them: from the first point up to, not including, the second.
#include <cstdint>
#include <string>
#include <vector>

#include "display/engine/CROILine.h"
#include "display/engine/color_ref.h"
#include "platform/win_types.h"

struct CrossHairColors {
    COLORREF horizontal;
    COLORREF vertical;
    COLORREF frame;
};
// X-Y (view 0): green, blue, red; X-Z (1 and 3): red, blue, green; Z-Y (2): green, red, blue.
CrossHairColors CrossHairColorsOf(int viewType);

// The cross-hair's horizontal and vertical pieces through (cx, cy) for a mode (1 full lines,
// 2 a small cross, 3 the horizontal line alone, 10-19 lines with a gap, 20 ticks at the edges).
struct CrossHairPieces {
    std::vector<LineSegment> horizontal;
    std::vector<LineSegment> vertical;
};
CrossHairPieces CrossHairPiecesOf(int mode, POINT centre, const RECT& image);

// The view label ("TRA"/"X-Y", ...) of a view type 0-2; empty for other views or a label of 0.
std::string ViewLabelText(int viewType, int labelKind);
COLORREF ViewLabelColor(int viewType);
POINT ViewLabelPosition(const RECT& image);

// The top of each caption line, -1 for a skipped empty line; x is the same for all.
int CaptionX(const RECT& image);
std::vector<int> CaptionTops(const RECT& image, const std::string* lines, int count);
