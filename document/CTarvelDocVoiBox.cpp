// Drawing a VOI record as the box of the three orthogonal views, optionally moving to its centre.
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "document/engine/voi_list.h"

// Scales the record by a, b and c along x, y and z, divides by the resize factors and sets the
// result as the box of the three windows. Returns false before any box is changed when a condition
// fails.
bool CTarvelDoc::UpdateStatus(const VoiRecord& voi, int a, int b, int c, uint8_t navigate) {
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    if (!bVolumeLoaded || view == nullptr || iViewMode != 2) return false;
    // Refuses an empty record as well as a zero factor, either of which would give a box without
    // area.
    if (a * voi.nWidth <= 0 || b * voi.nHeight <= 0 || c * voi.nSlices <= 0) return false;
    ImageWindowModel* t = view->ImageWindow(ImageWindowId::Transaxial);
    ImageWindowModel* cor = view->ImageWindow(ImageWindowId::Coronal);
    ImageWindowModel* sag = view->ImageWindow(ImageWindowId::Sagittal);
    if (t == nullptr || cor == nullptr || sag == nullptr) return false;
    SIZE ts{0, 0}, cs{0, 0};
    t->GetImageSize(&ts);
    cor->GetImageSize(&cs);
    const int rx = iResizeX > 0 ? iResizeX : 1;
    const int ry = iResizeY > 0 ? iResizeY : 1;
    const int rz = iResizeZ > 0 ? iResizeZ : 1;
    // With a = 1 and a resize of 2, a start of 100 and a width of 50 give left 50 and right 75.
    const int left = a * voi.xStart / rx;
    const int right = a * (voi.xStart + voi.nWidth) / rx;
    // Window rows run downwards while y runs upwards. In a window 256 high, with b and the resize
    // at 1, a start of 20 and a height of 30 give bottom 236 and top 206.
    const int bottom = ts.cy - b * voi.yStart / ry;
    const int top = bottom - b * voi.nHeight / ry;
    const int front = c * voi.zStart / rz;
    const int back = (c * voi.zStart + c * voi.nSlices) / rz;
    const int cBottom = cs.cy - front;
    const int cTop = cBottom - c * voi.nSlices / rz;
    RECT tr{left, top, right, bottom};
    RECT cr{left, cTop, right, cBottom};
    // The sagittal window has z across and shares its vertical extent with the transaxial box.
    RECT sr{front, top, back, bottom};
    t->roi.SetRect(tr);
    cor->roi.SetRect(cr);
    sag->roi.SetRect(sr);
    if (navigate) {
        iUpdateMask = 7;
        bStopWorkers.store(1);
        // The centres of y and z are flipped back to volume direction: 256 - (236 + 206) / 2 = 35,
        // the middle of 20 to 50.
        view->UpdateImageView((left + right) / 2, ts.cy - (bottom + top) / 2,
                              cs.cy - (cBottom + cTop) / 2);
    } else {
        view->Invalidate(true);
        for (ImageWindowId id :
             {ImageWindowId::Transaxial, ImageWindowId::Coronal, ImageWindowId::Sagittal})
            view->RedrawWindow(id);
    }
    view->ShowRoiStatus(0);
    return true;
}
