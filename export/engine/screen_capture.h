#pragma once
// The picture of a screen capture: the view's panels (transaxial, sagittal, coronal, annotation)
// laid out with 5-pixel background margins into one 24-bit bottom-up bitmap, and the names,
// titles and questions of a capture run.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_types.h"

// One window's off-screen rendering: 24-bit, bottom-up, rows padded to 4 bytes; null when the
// panel is not part of the picture.
struct CapturePanel {
    const uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    uint32_t imageSize = 0;  // the bitmap's bytes; a row is imageSize / height bytes on
};

struct CapturePanels {
    CapturePanel transaxial;
    CapturePanel coronal;
    CapturePanel sagittal;
    CapturePanel annotation;
    bool altLayout = false;  // the coronal band below the transaxial one
};

struct CapturePlace {
    bool shown = false;
    int column = 0;
    int row = 0;  // counted from the bottom of the picture
};

struct CaptureLayout {
    int width = 0;
    int height = 0;
    CapturePlace transaxial, coronal, sagittal, annotation;
};

// Where each panel goes and the picture's size. A panel larger than its place grows the picture;
// without the coronal the annotation lies above the transaxial band.
CaptureLayout PlanCapture(const CapturePanels& panels);

// The composed picture into `picture` (grown when too small, never shrunk) with its header: the
// transaxial header's fields with the new size, 24 bits, resolution 1 x 1. Background is
// `background` (blue, green, red). False without a transaxial panel.
bool ComposeCapture(const CapturePanels& panels, const uint8_t background[3],
                    std::vector<uint8_t>& picture, BITMAPINFOHEADER& header);

// The animation axis a capture series may use: bins need two of them, the coronal and sagittal
// axes their views (3D), and 2D viewing knows only slices and bins.
int ValidCaptureAxis(int axis, int binsFound, bool view2D, bool showCoronal, bool showSagittal);

// The question "series or single?" for the axis.
std::string CaptureQuestion(int axis, bool view2D);

// Positions written into the names, in the dataset's file coordinates.
struct CapturePosition {
    int x = 0, y = 0, z = 0, t = 0;
};

// What a capture run proposes: the suffix after the base and the chooser's title, the frame
// count and the number of the first frame.
struct CapturePlan {
    std::string suffix;
    std::string title;
    int frames = 1;
    int firstFrame = 0;
};

struct CaptureInputs {
    bool series = false;
    int viewMode = 0;
    int axis = 0;
    int bins = 1;
    CapturePosition at;
    int filesFirst = 0, filesLast = 0, filesFound = 0;  // the series' files found (2D)
    int volWidth = 0, volHeight = 0, volSlices = 0;
    int voiX = 0, voiY = 0, voiZ = 0;
    int seqStep = 1, startSeq = 0;
    int curImage = 0;
};
CapturePlan PlanCaptureRun(const CaptureInputs& in);
