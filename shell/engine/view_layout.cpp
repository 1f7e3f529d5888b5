/*
 * Turns a view mode, data size, voxel sizes and client area into window rectangles.
 * LayoutInputFrom gathers the document's share and leaves client and scroll for the caller to set;
 * ComputeLayout then asks PlacementFor which windows take part and hands over to the three-view or
 * the single-image placement. Both stretch the data to square pixels, choose a scale and stack the
 * windows up from the bottom of the content. The scroll helpers work on the resulting content size
 * and hold the view centre as a fraction of it.
 */
#include "shell/engine/view_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "document/engine/DocumentState.h"

namespace {

int32_t RoundHalfUp(float v) { return static_cast<int32_t>(v + 0.5f); }

RECT Rect(int32_t l, int32_t t, int32_t r, int32_t b) { return RECT{l, t, r, b}; }

// Data size stretched to square pixels: the larger of the x and y sizes sets the scale.
void Aspect(const LayoutInput& in, int32_t& w0, int32_t& h0, int32_t& d0) {
    w0 = in.width;
    h0 = in.height;
    float r;
    // The axis with the smaller pixel size keeps its pixel count and the other is stretched to
    // match; depth is then measured in that same unit. With px 0.5, py 1 and pz 2, a height of 100
    // becomes 200 and 30 slices become 120.
    if (std::fabs(in.px - in.py) > 1e-4f) {
        if (in.py > in.px) {
            h0 = RoundHalfUp(in.py / in.px * static_cast<float>(in.height));
            r = in.pz / in.px;
        } else {
            w0 = RoundHalfUp(in.px / in.py * static_cast<float>(in.width));
            r = in.pz / in.py;
        }
    } else {
        r = in.pz / in.py;
    }
    d0 = RoundHalfUp(r * static_cast<float>(in.depth));
}

// The scale of the layout: the fitted one with fit on (which becomes the zoom), else the zoom.
float LayoutScale(const LayoutInput& in, float fitted, LayoutResult& out) {
    // With fit on, the windows are sized by the unrounded scale while the zoom reports the rounded
    // one: a fitted 0.736 reads 74 percent but still scales by 0.736.
    if (in.fit) {
        out.zoomPercent = RoundHalfUp(100.0f * fitted);
        return fitted;
    }
    out.zoomPercent = in.zoomPercent;
    return static_cast<float>(in.zoomPercent) / 100.0f;
}

// Truncating keeps fitted windows inside the client: at scale 1.5 two sizes of 101 give 151 each,
// 302 in a room of 303, where rounding would need 304.
int32_t Scaled(int32_t size, float z) { return static_cast<int32_t>(static_cast<float>(size) * z); }

void PlaceThreeViews(const LayoutInput& in, const ViewPlacement& p, LayoutResult& out) {
    int32_t w0, h0, d0;
    Aspect(in, w0, h0, d0);
    const int32_t cw = in.client.cx, ch = in.client.cy;
    const bool layout2 = in.altLayout == 2;
    // Without the coronal view the annotation goes into the second row instead, so it asks for a
    // right column only beside a shown coronal view.
    const bool rightColumn = p.sagittal || (p.annotation && p.coronal);
    const bool secondRow = p.coronal || p.annotation;
    // The fixed pixels are 5-pixel margins and gaps: 10 around one window, 15 when a second one
    // shares the direction.
    const float hz =
        rightColumn ? static_cast<float>(cw - 15) / static_cast<float>(w0 + (layout2 ? h0 : d0))
                    : static_cast<float>(cw - 10) / static_cast<float>(w0);
    const float vz = (layout2 || secondRow)
                         ? static_cast<float>(ch - 15) / static_cast<float>(h0 + d0)
                         : static_cast<float>(ch - 10) / static_cast<float>(h0);
    const float z = LayoutScale(in, std::min(hz, vz), out);
    const int32_t W = Scaled(w0, z), H = Scaled(h0, z), D = Scaled(d0, z);
    int32_t E = 0;
    if (in.fit) {
        out.content = in.client;
        if (layout2 || secondRow) {
            if (H + D + 15 < ch) E = (ch - H - D - 15) / 2;
        } else if (H + 10 < ch) {
            E = (ch - H - 10) / 2;
        }
    } else {
        // Without fit the content is at least as large as the client. Spare height is split
        // through E so the views sit midway, while spare width stays on the right.
        int32_t width = W + 10 + (rightColumn ? (layout2 ? H : D) + 5 : 0);
        int32_t height = layout2 ? H + D + 15 : H + 10 + (secondRow ? D + 5 : 0);
        if (height < ch) {
            E = (ch - height) / 2;
            height = ch;
        }
        out.content = SIZE{std::max(width, cw), height};
    }
    const int32_t sx = in.scroll.x;
    // B is the bottom edge that the windows are stacked from, so taking E and scroll.y off here
    // shifts them all together. For a fitted 1000 x 615 client, stretched sizes 200, 200 and 100,
    // and the coronal and sagittal views on, the scale is 2 and B is 610; layout 0 then puts
    // transaxial at 210 to 610 and coronal at 5 to 205.
    const int32_t B = out.content.cy - in.scroll.y - E - 5;
    RECT& T = out.rect[kWinTransaxial];
    RECT& C = out.rect[kWinCoronal];
    RECT& S = out.rect[kWinSagittal];
    RECT& A = out.rect[kWinAnnotation];
    if (layout2) {
        C = Rect(5 - sx, B - D, 5 - sx + W, B);
        T = Rect(C.left, C.top - 5 - H, C.right, C.top - 5);
        S = Rect(C.right + 5, C.top, C.right + 5 + H, C.bottom);
        out.moved[kWinCoronal] = true;
    } else {
        const int32_t bottom = in.altLayout == 1 && secondRow ? B - (D + 10) : B;
        T = Rect(5 - sx, bottom - H, 5 - sx + W, bottom);
        C = in.altLayout == 1 ? Rect(T.left, T.bottom + 5, T.right, T.bottom + 5 + D)
                              : Rect(T.left, T.top - 5 - D, T.right, T.top - 5);
        S = Rect(T.right + 5, T.top, T.right + 5 + D, T.bottom);
        out.moved[kWinCoronal] = p.coronal;
    }
    out.moved[kWinTransaxial] = true;
    out.moved[kWinSagittal] = p.sagittal;
    if (!p.annotation) return;
    const bool below = in.altLayout == 1;
    bool placed = true;
    // The annotation takes the space the shown views leave: the free corner beside both, the whole
    // second row without coronal, or the whole right column without sagittal. In layout 2 without
    // coronal it gets no rectangle and its moved flag stays false.
    if (p.sagittal && p.coronal) {
        A = layout2 ? Rect(S.left, T.top, S.right, T.bottom)
                    : Rect(S.left, C.top, S.right, C.bottom);
    } else if (p.sagittal) {
        if (layout2)
            placed = false;
        else
            A = below ? Rect(T.left, T.bottom + 5, S.right, T.bottom + 5 + D)
                      : Rect(T.left, T.top - 5 - D, S.right, T.top - 5);
    } else if (p.coronal) {
        if (layout2)
            A = Rect(T.right + 5, T.top, T.right + 5 + H, C.bottom);
        else if (below)
            A = Rect(T.right + 5, T.top, T.right + 5 + D, C.bottom);
        else
            A = Rect(T.right + 5, C.top, T.right + 5 + D, T.bottom);
    } else {
        if (layout2)
            placed = false;
        else
            A = below ? Rect(T.left, T.bottom + 5, T.right, T.bottom + 5 + D)
                      : Rect(T.left, T.top - 5 - D, T.right, T.top - 5);
    }
    out.moved[kWinAnnotation] = placed;
}

void PlaceSingle2D(const LayoutInput& in, LayoutResult& out) {
    int32_t w0, h0, d0;
    Aspect(in, w0, h0, d0);
    const int32_t cw = in.client.cx, ch = in.client.cy;
    const float z = LayoutScale(in,
                                std::min(static_cast<float>(cw - 10) / static_cast<float>(w0),
                                         static_cast<float>(ch - 10) / static_cast<float>(h0)),
                                out);
    const int32_t W = Scaled(w0, z), H = Scaled(h0, z);
    int32_t E = 0;
    if (in.fit) {
        out.content = in.client;
        if (H < ch) E = (ch - H) / 2;
    } else {
        int32_t height = H + 10;
        if (height < ch) {
            // For a 310-pixel client and an image 200 high, E is 50, which puts the unscrolled
            // image at 55 to 255, with equal space above and below.
            E = (ch - H - 10) / 2;
            height = ch;
        }
        out.content = SIZE{std::max(cw, W + 10), height};
    }
    const int32_t bottom = out.content.cy - E - in.scroll.y - 5;
    out.rect[kWin2D] = Rect(5 - in.scroll.x, bottom - H, 5 - in.scroll.x + W, bottom);
    out.moved[kWin2D] = true;
}

}  // namespace

LayoutInput LayoutInputFrom(const DocumentState& doc, bool annotationPane, SIZE image2D, float px2D,
                            float py2D) {
    LayoutInput in;
    in.viewMode = doc.iViewMode;
    in.busy = doc.bBusy.load() != 0;
    in.loaded = doc.bVolumeLoaded != 0;
    in.annotationPane = annotationPane;
    in.showCoronal = doc.bShowCoronal != 0;
    in.showSagittal = doc.bShowSagittal != 0;
    in.filePathShown = doc.strFilePath.size() > 3;
    in.altLayout = doc.iAlt3DLayout;
    in.fit = doc.bFitToScreen != 0;
    in.zoomPercent = doc.iZoomPercent;
    switch (doc.iViewMode) {
    case 1:
        in.width = doc.nCurImageWidth;
        in.height = doc.nCurImageHeight;
        in.px = doc.fImagePixelSizeX;
        in.py = doc.fImagePixelSizeY;
        // A 2D image has no depth, but ComputeLayout refuses a pz below 1e-6, so it gets 1 instead
        // of the default 0.
        in.pz = 1;
        break;
    case 3:
        in.width = doc.nVoiWidth;
        in.height = doc.nVoiHeight;
        in.depth = doc.nVolSlicesTotal;
        in.px = doc.fPixelSizeX;
        in.py = doc.fPixelSizeY;
        in.pz = doc.fPixelSizeZ;
        break;
    case 4:
    case 6:
        in.width = image2D.cx;
        in.height = image2D.cy;
        in.px = px2D;
        in.py = py2D;
        in.pz = 1;
        break;
    default:
        in.width = doc.nVolWidth;
        in.height = doc.nVolHeight;
        in.depth = doc.nVolSlicesTotal;
        // A down-sampled voxel is larger by its axis's factor: size 0.5 at factor 2 counts as 1.0.
        // Without this, unequal factors would distort the proportions.
        in.px = doc.fPixelSizeX * static_cast<float>(doc.iResizeX);
        in.py = doc.fPixelSizeY * static_cast<float>(doc.iResizeY);
        in.pz = doc.fPixelSizeZ * static_cast<float>(doc.iResizeZ);
        break;
    }
    return in;
}

ViewPlacement PlacementFor(const LayoutInput& in) {
    ViewPlacement p;
    switch (in.viewMode) {
    case 1:
        p.single2D = in.filePathShown;
        break;
    case 2:
    case 3:
        p.threeViews = in.loaded || in.busy;
        p.coronal = in.showCoronal && in.loaded && !in.busy;
        p.sagittal = in.showSagittal && in.loaded && !in.busy;
        p.annotation = in.annotationPane && !in.busy;
        break;
    case 5:
    case 7:
        p.threeViews = true;
        p.coronal = in.showCoronal;
        p.sagittal = in.showSagittal;
        p.annotation = in.annotationPane;
        break;
    case 4:
    case 6:
        p.single2D = true;
        break;
    default:
        break;
    }
    return p;
}

LayoutResult ComputeLayout(const LayoutInput& in) {
    LayoutResult out;
    if (in.viewMode == 0) return out;
    const ViewPlacement p = PlacementFor(in);
    if (!p.threeViews && !p.single2D) {
        out.outcome = LayoutOutcome::NothingToPlace;
        out.content = in.client;
        out.zoomPercent = in.zoomPercent;
        return out;
    }
    // The placement divides by these sizes, so an empty image or a missing voxel size returns as
    // Skipped, with content and zoom still 0. Depth is not tested, since 2D modes leave it at 0.
    if (in.width < 1 || in.height < 1 || in.px < 1e-6f || in.py < 1e-6f || in.pz < 1e-6f)
        return out;
    out.outcome = LayoutOutcome::Placed;
    if (p.threeViews)
        PlaceThreeViews(in, p, out);
    else
        PlaceSingle2D(in, out);
    return out;
}

std::string ZoomText(int32_t zoomPercent) {
    char text[32];
    std::snprintf(text, sizeof text, "Zoom %d%%", zoomPercent);
    return text;
}

// The tolerance admits a w one float step below 1 (about 6e-8) but not two, so even very small
// turns count as rotated.
bool PoseIsRotated(const RegPose& pose) { return std::fabs(pose.rotation.w - 1.0f) > 1e-7f; }

std::string RotationText(const RegPose& pose) {
    if (!PoseIsRotated(pose)) return {};
    char text[96];
    float a = 0;
    if (GetRotationAngleZ(pose, &a) == 0) {
        std::snprintf(text, sizeof text, "Rot: %.1f", 360.0 - a);
    } else {
        float b = 0, c = 0;
        pose.GetEulerAngles(&a, &b, &c, false);
        std::snprintf(text, sizeof text, "Rot: %.1f,%.1f,%.1f", 360.0 - a, static_cast<double>(b),
                      static_cast<double>(c));
    }
    return text;
}

SIZE UpdateScrollCentre(SIZE content, SIZE oldLayout, SIZE client, POINT scroll, float& centreX,
                        float& centreY) {
    if (content.cx == oldLayout.cx && content.cy == oldLayout.cy) return oldLayout;
    if (content.cx > client.cx || content.cy > client.cy) {
        if (oldLayout.cx > client.cx || oldLayout.cy > client.cy) {
            // The scroll position must be the one that belonged to the old content. With a client
            // of 400, an old width of 1000 and scroll 100, the middle lies at 300, so the centre
            // is 0.3; ScrollForLayout then turns a new width of 2000 into scroll 400, the same
            // relative point.
            centreX = oldLayout.cx > client.cx ? static_cast<float>(client.cx / 2 + scroll.x) /
                                                     static_cast<float>(oldLayout.cx)
                                               : 0.5f;
            centreY = oldLayout.cy > client.cy ? static_cast<float>(client.cy / 2 + scroll.y) /
                                                     static_cast<float>(oldLayout.cy)
                                               : 0.5f;
        } else {
            centreX = 0.5f;
            centreY = 0.5f;
        }
    }
    return SIZE{std::max(content.cx, 1), std::max(content.cy, 1)};
}

POINT ScrollForLayout(SIZE layout, SIZE client, float centreX, float centreY) {
    if (layout.cx <= client.cx && layout.cy <= client.cy) return POINT{0, 0};
    auto at = [](int32_t size, float centre, int32_t clientSize) {
        // A centre near the left or top edge would scroll below zero: size 1000, centre 0.1 and
        // client 400 give -100, which becomes 0.
        return std::max(0, static_cast<int32_t>(static_cast<float>(size) * centre -
                                                static_cast<float>(clientSize / 2)));
    };
    return POINT{at(layout.cx, centreX, client.cx), at(layout.cy, centreY, client.cy)};
}

// Repeats the conditions of PlacementFor, so a change to one usually concerns the other. They
// differ in modes 5 and 7, where a busy document hides the annotation here although PlacementFor
// still lets it take part.
WindowVisibility VisibilityFor(int32_t viewMode, bool loaded, bool busy, bool showCoronal,
                               bool showSagittal, bool annotationPane, bool filePathShown) {
    WindowVisibility v;
    switch (viewMode) {
    case 1:
        v.shown[kWin2D] = filePathShown;
        break;
    case 2:
    case 3:
        v.shown[kWinTransaxial] = loaded || busy;
        v.shown[kWinCoronal] = showCoronal && loaded && !busy;
        v.shown[kWinSagittal] = showSagittal && loaded && !busy;
        v.shown[kWinAnnotation] = annotationPane && !busy;
        break;
    case 5:
    case 7:
        v.shown[kWinTransaxial] = true;
        v.shown[kWinCoronal] = showCoronal;
        v.shown[kWinSagittal] = showSagittal;
        v.shown[kWinAnnotation] = annotationPane && !busy;
        break;
    case 4:
    case 6:
        v.shown[kWin2D] = true;
        break;
    default:
        break;
    }
    return v;
}
