#pragma once
// The main view as the document calls it: its five image windows (their Qt-free models; redraws
// go through the view) and the operations the document asks of it. Later issues that call the
// view extend this interface rather than add a second one.
#include <cstdint>

class ImageWindowModel;

enum class ImageWindowId { Transaxial, Coronal, Sagittal, TwoD, Annotation };

class DocumentView {
public:
    virtual ~DocumentView() = default;

    // The window's model; null while the window does not exist.
    virtual ImageWindowModel* ImageWindow(ImageWindowId window) = 0;
    // Invalidates the window with erasing and updates it at once.
    virtual void RedrawWindow(ImageWindowId window) = 0;
    // Invalidates the whole view.
    virtual void Invalidate(bool erase) = 0;

    virtual void LayoutWindows(int fit) = 0;
    virtual void UpdateWindowVisibility(int redraw) = 0;
    virtual void RefreshAll() = 0;
    virtual void ClearWindows(int hideProfile) = 0;
    // Relabels the colour scales of the windows in the document's pixel-value unit.
    virtual void UpdateColorScales(int redraw) = 0;
    virtual void ApplyDisplayOptions() = 0;
    virtual void EnableInput(int enable, int showWait, int reason1, int reason2, int reason3) = 0;
    virtual void ShowRoiStatus(int which) = 0;
    // "Update_Image_View" for the voxel (x, y from the bottom, z) of the loaded volume, sent to
    // the view as the image windows send it, so that the navigation takes the windows' road.
    virtual void UpdateImageView(int x, int y, int z) = 0;
    // The VOI box in loaded-volume voxels.
    virtual void UpdateRoiWindows(int x0, int x1, int y0, int y1, int z0, int z1) = 0;
    // Ends the drawing of a profile line in the window.
    virtual void CancelTracking(ImageWindowId window) = 0;
    // Shows the volume again as the document's pose turns it now: "Rotate_Image_View" by 0
    // degrees, `lParam` 0 for a turn about z alone, else 100.
    virtual void ShowTurnedVolume(int /*lParam*/) {}
};
