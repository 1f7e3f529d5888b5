/*
 * Lays the rendered panels of a view out on one 24-bit bottom-up picture and works out what a
 * capture run proposes. ComposeCapture takes the places and the total size from PlanCapture,
 * paints the background over the whole picture and then has CopyPanel put each shown panel on top.
 * The layout is finished before a byte is written, so the buffer is sized once. The functions for
 * the axis, the question and the run keep no state; PlanCaptureRun takes the axis as given and
 * does not test whether its bins or views exist.
 */
#include "export/engine/screen_capture.h"

#include <algorithm>
#include <cstring>

#include "platform/c_locale.h"

namespace {

// Serves as both the outer border and the gap between panels, so a second column or band starts at
// the first panel's size plus two margins.
constexpr int kMargin = 5;

bool Present(const CapturePanel& p) { return p.bits != nullptr && p.width > 0 && p.height > 0; }

void Place(CapturePlace& place, int column, int row) {
    place.shown = true;
    place.column = column;
    place.row = row;
}

// Grows the picture until the panel and a margin beyond it fit. Panels that are not shown must not
// count, as their place is still 0, 0.
void Extend(CaptureLayout& layout, const CapturePlace& place, const CapturePanel& panel) {
    if (!place.shown) return;
    layout.width = std::max(layout.width, place.column + panel.width + kMargin);
    layout.height = std::max(layout.height, place.row + panel.height + kMargin);
}

// Copies the panel's rows into the picture at its place, bottom row first, as many bytes as fit.
void CopyPanel(const CapturePanel& panel, const CapturePlace& place, uint8_t* picture,
               size_t pictureRow, int pictureWidth) {
    // The row length comes from the bitmap's own size and so includes its padding. A panel 101
    // pixels wide has rows of 304 bytes, of which 303 are copied; the smaller of the two lengths
    // keeps the copy inside the source row.
    const size_t sourceRow = panel.imageSize / uint32_t(panel.height);
    const int columns = std::min(panel.width, pictureWidth - place.column);
    const size_t bytes = std::min(size_t(columns) * 3, sourceRow);
    for (int r = 0; r < panel.height; ++r)
        std::memcpy(picture + size_t(place.row + r) * pictureRow + size_t(place.column) * 3,
                    panel.bits + size_t(r) * sourceRow, bytes);
}

}  // namespace

// With a 200 x 100 transaxial panel, a coronal 50 high and a sagittal 60 wide, the normal layout
// puts the sagittal at column 210, row 5 and the coronal at column 5, row 110. The picture becomes
// 275 wide and, if the sagittal is no higher than the coronal's top, 165 high.
CaptureLayout PlanCapture(const CapturePanels& panels) {
    CaptureLayout layout;
    const CapturePanel& t = panels.transaxial;
    // The other places are derived from the transaxial size, so without that panel the layout
    // stays 0 x 0, which ComposeCapture takes as its sign to stop.
    if (!Present(t)) return layout;
    const bool coronal = Present(panels.coronal), sagittal = Present(panels.sagittal);
    const int hC = panels.coronal.height;
    // Rows count from the bottom: in the alternative layout the coronal takes row 5 and lifts the
    // transaxial band above it, to row 60 for a coronal 50 high. Without a coronal the band stays
    // at the bottom margin.
    const int tRow = panels.altLayout && coronal ? hC + 2 * kMargin : kMargin;
    Place(layout.transaxial, kMargin, tRow);
    if (sagittal) Place(layout.sagittal, t.width + 2 * kMargin, tRow);
    if (coronal) Place(layout.coronal, kMargin, panels.altLayout ? kMargin : t.height + 2 * kMargin);
    // With a coronal, the annotation goes in the right-hand column: beside the coronal when the
    // sagittal already fills the place next to the transaxial, else at the bottom margin.
    if (Present(panels.annotation)) {
        if (coronal)
            Place(layout.annotation, t.width + 2 * kMargin, sagittal ? layout.coronal.row : kMargin);
        else
            Place(layout.annotation, kMargin, tRow + t.height + kMargin);
    }
    Extend(layout, layout.transaxial, t);
    Extend(layout, layout.sagittal, panels.sagittal);
    Extend(layout, layout.coronal, panels.coronal);
    Extend(layout, layout.annotation, panels.annotation);
    return layout;
}

bool ComposeCapture(const CapturePanels& panels, const uint8_t background[3],
                    std::vector<uint8_t>& picture, BITMAPINFOHEADER& header) {
    const CaptureLayout layout = PlanCapture(panels);
    if (layout.width <= 0) return false;
    // Bitmap rows are whole 4-byte words: 275 pixels need 825 bytes and take 828.
    const size_t row = (size_t(layout.width) * 3 + 3) / 4 * 4;
    const size_t size = row * size_t(layout.height);
    // The buffer may stay larger than this picture after a bigger one, so the valid length is
    // biSizeImage, not the vector's size.
    if (picture.size() < size) picture.resize(size);
    uint8_t* bits = picture.data();
    // Every pixel is painted, because a reused buffer still holds the previous picture and the
    // margins are not covered by a panel. The padding bytes are cleared for the same reason.
    for (int y = 0; y < layout.height; ++y) {
        uint8_t* p = bits + size_t(y) * row;
        for (int x = 0; x < layout.width; ++x, p += 3) std::memcpy(p, background, 3);
        std::memset(p, 0, row - size_t(layout.width) * 3);
    }
    CopyPanel(panels.transaxial, layout.transaxial, bits, row, layout.width);
    if (layout.sagittal.shown) CopyPanel(panels.sagittal, layout.sagittal, bits, row, layout.width);
    if (layout.coronal.shown) CopyPanel(panels.coronal, layout.coronal, bits, row, layout.width);
    if (layout.annotation.shown)
        CopyPanel(panels.annotation, layout.annotation, bits, row, layout.width);
    header = BITMAPINFOHEADER{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = layout.width;
    header.biHeight = layout.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = uint32_t(size);
    header.biXPelsPerMeter = 1;
    header.biYPelsPerMeter = 1;
    return true;
}

// Bins are tested before the 2D case because they can be cined in both kinds of viewing. An axis
// that cannot be used falls back to 0, the slices.
int ValidCaptureAxis(int axis, int binsFound, bool view2D, bool showCoronal, bool showSagittal) {
    if (axis == 3) return binsFound >= 2 ? 3 : 0;
    if (view2D) return 0;
    if (axis == 2) return showSagittal ? 2 : 0;
    if (axis == 1) return showCoronal ? 1 : 0;
    return 0;
}

std::string CaptureQuestion(int axis, bool view2D) {
    std::string text;
    if (view2D)
        text = axis == 3
                   ? "The current animation option is to cine through number of bins (T-axis)."
                   : "The current animation option is to cine through image slices (Z-axis).";
    else if (axis == 1)
        text = "The current animation option is to cine through coronal(X-Z) images along Y-axis.";
    else if (axis == 2)
        text = "The current animation option is to cine through sagittal(Z-Y) images along X-axis.";
    else if (axis == 3)
        text = "The current animation option is to cine through number of bins (4th-axis).";
    else
        text = "The current animation option is to cine through transaxial(X-Y) image slices "
               "along Z-axis.";
    return text + "\nDo you want to save a series of screen images? " +
           "\nAnswer NO to save current screen display only. " +
           "\n(Note: under remote-desk-top, this function will fail!)";
}

// The suffix holds the coordinates that stay fixed during the run and leaves out the one that
// changes; the bin is added only when there are several. Series suffixes end in an underscore,
// single ones do not.
CapturePlan PlanCaptureRun(const CaptureInputs& in) {
    CapturePlan plan;
    const CapturePosition& at = in.at;
    const bool several = in.bins > 1;
    const bool view2D = in.viewMode == 1;
    const bool voi = in.viewMode == 3;
    if (!in.series) {
        if (view2D || in.viewMode == 4 || in.viewMode == 6)
            plan.suffix = "_Scr";
        else
            plan.suffix = several ? FormatC("_T%dX%dY%dZ%d", at.t, at.x, at.y, at.z)
                                  : FormatC("_X%dY%dZ%d", at.x, at.y, at.z);
        plan.title = "Save current image display as shown";
        return plan;
    }
    // The bin axis has to be tested before 2D viewing, or a 2D run through the bins would be
    // planned as one through the files.
    if (in.axis == 3) {
        plan.frames = in.bins;
        plan.suffix = view2D ? FormatC("_Z%d_", in.curImage)
                             : FormatC("_X%dY%dZ%d_", at.x, at.y, at.z);
        plan.title = FormatC("Save screen images changing through different bins: 0 - %d", in.bins);
    } else if (view2D) {
        plan.frames = in.filesFound;
        plan.suffix = "_Scr_";
        plan.title = FormatC("Save screen images changing along Z axis: %d - %d", in.filesFirst,
                             in.filesLast);
        plan.firstFrame = in.filesFirst;
    } else if (in.axis == 1) {
        plan.frames = in.volHeight;
        plan.suffix = several ? FormatC("_T%dX%dZ%d_", at.t, at.x, at.z)
                              : FormatC("_X%dZ%d_", at.x, at.z);
        // Inside a VOI the count starts at the VOI's own offset in the dataset. It must be set
        // before the title, which is built from it.
        plan.firstFrame = voi ? in.voiY : 0;
        plan.title = FormatC("Save screen images changing along Y axis: %d - %d", plan.firstFrame,
                             plan.firstFrame + in.volHeight);
    } else if (in.axis == 2) {
        plan.frames = in.volWidth;
        plan.suffix = several ? FormatC("_T%dY%dZ%d_", at.t, at.y, at.z)
                              : FormatC("_Y%dZ%d_", at.y, at.z);
        plan.firstFrame = voi ? in.voiX : 0;
        plan.title = FormatC("Save screen images changing along X axis: %d - %d", plan.firstFrame,
                             plan.firstFrame + in.volWidth);
    } else {
        plan.frames = in.volSlices;
        plan.suffix = several ? FormatC("_Scr_T%d_", at.t) : std::string("_Scr_");
        // Slices are numbered as files: with a step of 2, a VOI starting at slice 10 and a first
        // number of 5, the run starts at 25.
        plan.firstFrame = voi ? in.seqStep * in.voiZ + in.startSeq : 0;
        plan.title = FormatC("Save screen images changing along Z axis: %d - %d", plan.firstFrame,
                             plan.firstFrame + in.volSlices);
    }
    return plan;
}
