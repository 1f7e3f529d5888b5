// When the items of Actions > Save ... are enabled.
#include "document/CTarvelDoc.h"
#include "shell/CMainFrame.h"

bool CMainFrame::SaveCommandEnabled(int id) {
    // Opening the "Save ..." popup stops a running animation through this item's check.
    if (id == ID_SAVE_CORONAL_DATASET) StopAnimation(100);
    const CTarvelDoc* doc = document_;
    if (doc == nullptr) return false;
    const bool idle = doc->bBusy.load() == 0;
    const bool still = iAnimationTimer == 0;
    const bool volume3D = doc->bVolumeLoaded != 0 && doc->iViewMode != kView2D && idle;
    switch (id) {
    case ID_SAVE_CORONAL_DATASET:
        return volume3D && doc->bShowCoronal != 0;
    case ID_SAVE_CORONAL_IMAGE:
        return still && volume3D && doc->bShowCoronal != 0;
    case ID_SAVE_SAGITTAL_DATASET:
        return volume3D && doc->bShowSagittal != 0;
    case ID_SAVE_SAGITTAL_IMAGE:
        return still && volume3D && doc->bShowSagittal != 0;
    case ID_SAVE_TRANSAXIAL_DATASET:
        return still && idle && doc->dsInfo.iTotalSeq >= 2;
    case ID_SAVE_TRANSAXIAL_IMAGE:
        return still && idle && (doc->bVolumeLoaded != 0 || doc->iViewMode == kView2D);
    case ID_SELECT_VOI_TO_SAVE:
        return (doc->bVolumeLoaded != 0 && doc->iViewMode == kView3D) ||
               doc->iViewMode == kView2D;
    case ID_SAVE_SCREEN_DISPLAY:
        // Whatever the view shows: a loaded volume, a 2D image or a registration's images.
        return idle && (doc->bVolumeLoaded != 0 || doc->iViewMode == kView2D ||
                        (doc->iViewMode >= 4 && doc->iViewMode <= 7));
    default:
        return false;
    }
}
