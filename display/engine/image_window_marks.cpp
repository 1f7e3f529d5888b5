/*
 * Computes positions, colours and texts for the marks on an image window, without drawing
 * anything. The cross-hair is built one axis at a time by a shared helper that cuts an axis into
 * pieces by mode; the caller then gets them as line segments. Everything depends on the arguments
 * alone, so no state is kept between calls.
 */
#include "display/engine/image_window_marks.h"

#include <algorithm>

namespace {

constexpr COLORREF kRed = MakeColorRef(255, 0, 0);
constexpr COLORREF kGreen = MakeColorRef(0, 255, 0);
constexpr COLORREF kBlue = MakeColorRef(0, 0, 255);

// The pieces of one line along an axis: `at` is the cross's position on it, [low, high) the
// image's extent.
std::vector<std::pair<int, int>> Pieces(int mode, int at, int low, int high) {
    if (mode == 1 || mode == 3) return {{low, high}};
    // The end is not drawn, so this covers at - 3 to at + 3, seven pixels centred on the cross.
    if (mode == 2) return {{at - 3, at + 4}};
    if (mode == 20) return {{low, low + 10}, {high - 10, high}};
    if (mode >= 10 && mode <= 19) {
        // Mode 10 leaves 10 pixels free on each side, mode 19 leaves 100. Near an edge a stub of
        // 10 pixels remains: with extent 0..200, at 15 and mode 10 the pieces are 0..10 and
        // 25..200.
        const int gap = (mode - 9) * 10;
        return {{low, std::max(low + 10, at - gap)}, {std::min(high - 10, at + gap), high}};
    }
    // Any other mode draws no cross-hair.
    return {};
}

}  // namespace

CrossHairColors CrossHairColorsOf(int viewType) {
    if (viewType == 1 || viewType == 3) return {kRed, kBlue, kGreen};
    if (viewType == 2) return {kGreen, kRed, kBlue};
    return {kGreen, kBlue, kRed};
}

CrossHairPieces CrossHairPiecesOf(int mode, POINT c, const RECT& image) {
    CrossHairPieces pieces;
    for (const auto& [from, to] : Pieces(mode, c.x, image.left, image.right))
        pieces.horizontal.push_back({{from, c.y}, {to, c.y}});
    if (mode != 3)
        for (const auto& [from, to] : Pieces(mode, c.y, image.top, image.bottom))
            pieces.vertical.push_back({{c.x, from}, {c.x, to}});
    return pieces;
}

std::string ViewLabelText(int viewType, int labelKind) {
    static constexpr const char* kAnatomical[3] = {"TRA", "COR", "SAG"};
    static constexpr const char* kAxes[3] = {"X-Y", "X-Z", "Z-Y"};
    if (labelKind <= 0 || viewType < 0 || viewType > 2) return {};
    return labelKind == 1 ? kAnatomical[viewType] : kAxes[viewType];
}

COLORREF ViewLabelColor(int viewType) {
    return viewType == 1 ? kGreen : viewType == 2 ? kBlue : kRed;
}

POINT ViewLabelPosition(const RECT& image) {
    return {std::max(0, image.right - 38), image.top + 1};
}

int CaptionX(const RECT& image) { return image.left + (image.right - image.left) * 3 / 4; }

std::vector<int> CaptionTops(const RECT& image, const std::string* lines, int count) {
    // A negative count gives an empty list instead of a huge size.
    std::vector<int> tops(static_cast<size_t>(std::max(count, 0)), -1);
    int y = image.top + 30;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // An empty line takes no room, except that the first always gets a top. With image.top
            // 0, the lines "a", "", "b" give 30, -1, 46.
            if (lines[i].empty()) continue;
            y += 16;
        }
        tops[static_cast<size_t>(i)] = y;
    }
    return tops;
}
