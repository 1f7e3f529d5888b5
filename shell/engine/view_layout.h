#pragma once
// Where the main view puts its five image windows for a view mode, a client size, a zoom and a
// scroll position, and the content size and zoom that follow. The widget only moves the windows
// to the rectangles and scrolls; everything that decides is here, so it can be checked exactly.
#include <cstdint>
#include <string>

#include "core/RegPose.h"
#include "platform/win_types.h"

struct DocumentState;

enum ViewWindow : int {
    kWinTransaxial = 0,
    kWinCoronal,
    kWinSagittal,
    kWin2D,
    kWinAnnotation,
    kViewWindows
};

struct LayoutInput {
    int32_t viewMode = 0;
    bool busy = false;
    bool loaded = false;
    bool annotationPane = false;  // the annotation has a window of its own
    bool showCoronal = false;
    bool showSagittal = false;
    bool filePathShown = false;  // view mode 1: the dataset's path is longer than 3 characters
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    float px = 0, py = 0, pz = 0;
    int32_t altLayout = 0;
    SIZE client{0, 0};
    POINT scroll{0, 0};
    bool fit = false;
    int32_t zoomPercent = 0;
};

// The document's part of a layout input: the flags, data size and voxel sizes of its view mode.
// The 2D window's image size and pixel sizes serve view modes 4 and 6.
LayoutInput LayoutInputFrom(const DocumentState& doc, bool annotationPane, SIZE image2D, float px2D,
                            float py2D);

struct ViewPlacement {
    bool threeViews = false;
    bool single2D = false;
    bool coronal = false;
    bool sagittal = false;
    bool annotation = false;
};
ViewPlacement PlacementFor(const LayoutInput& in);

enum class LayoutOutcome { Skipped, NothingToPlace, Placed };

struct LayoutResult {
    LayoutOutcome outcome = LayoutOutcome::Skipped;
    RECT rect[kViewWindows] = {};
    SIZE content{0, 0};
    int32_t zoomPercent = 0;
    bool moved[kViewWindows] = {};
};

// The windows' client rectangles (the scroll position already taken off). Skipped: nothing to
// do at all; NothingToPlace: no window moves, fit goes on and the content is the client area.
LayoutResult ComputeLayout(const LayoutInput& in);

// "Zoom %d%%".
std::string ZoomText(int32_t zoomPercent);
// Empty for an unturned pose, else "Rot: " with the turn about z or the three Euler angles.
std::string RotationText(const RegPose& pose);
bool PoseIsRotated(const RegPose& pose);

// Keeps the point of the content under the middle of the client area when the content size
// changes; returns the new stored content size (each dimension at least 1).
SIZE UpdateScrollCentre(SIZE content, SIZE oldLayout, SIZE client, POINT scroll, float& centreX,
                        float& centreY);
// Where the view scrolls to once its content size became `layout`.
POINT ScrollForLayout(SIZE layout, SIZE client, float centreX, float centreY);

// Which of the five windows a view mode shows.
struct WindowVisibility {
    bool shown[kViewWindows] = {};
};
WindowVisibility VisibilityFor(int32_t viewMode, bool loaded, bool busy, bool showCoronal,
                               bool showSagittal, bool annotationPane, bool filePathShown);
