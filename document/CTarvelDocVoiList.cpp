/*
 * Creates, resizes, saves and reads lists of VOI records, and takes the box drawn in the
 * orthogonal views over into a record. Most of the list work is done by free functions; the
 * methods here choose the list, supply the volume's geometry and work out the default file. Where
 * a list pointer may be null, null stands for the document's own voiList. UpdateVoiFromView works
 * on that list alone and then brings the VOI panel up to date.
 */
#include <algorithm>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "document/DocumentView.h"
#include "document/engine/voi_list_extent.h"
#include "document/engine/voi_list_file.h"
#include "document/engine/voi_list_ops.h"

// With fill set, the list also receives the geometry of the loaded volume, hence -1 when none is
// loaded. UpdateVoiFromView later compares the list's current width and height with the volume.
int CTarvelDoc::InitVoiList(VoiList* list, int n, int fill) {
    if (fill && !bVolumeLoaded) return -1;
    VoiList& target = list != nullptr ? *list : voiList;
    if (!fill) return ::InitVoiList(target, n, nullptr);
    VoiList geometry{};
    geometry.nCurWidth = nVolWidth;
    geometry.nCurHeight = nVolHeight;
    geometry.nCurSlices = nVolSlicesTotal;
    geometry.nGlobalWidth = nImageWidth;
    geometry.nGlobalHeight = nImageHeight;
    geometry.nGlobalSlices = nSeqImages;
    geometry.iDownX = iResizeX;
    geometry.iDownY = iResizeY;
    geometry.iDownZ = iResizeZ;
    geometry.iStartSeq = iSeqFirst;
    geometry.iSeqStep = iSeqStep;
    geometry.fPixelX = fPixelSizeX;
    geometry.fPixelY = fPixelSizeY;
    geometry.fPixelZ = fPixelSizeZ;
    return ::InitVoiList(target, n, &geometry);
}

int CTarvelDoc::ResizeVoiArray(int n, VoiList* list) {
    return ::ResizeVoiArray(list != nullptr ? *list : voiList, n);
}

// Cuts the index digits and a four-character extension from the path: "head0012.bmp" with an index
// length of 4 becomes "head_VOIList.vlf". A path with nothing left before them gives an empty
// string, which the callers take as no file.
std::string CTarvelDoc::DefaultVoiListPath() const {
    const size_t cut = size_t{nIndexLength} + 4;
    if (strFilePath.size() <= cut) return {};
    return strFilePath.substr(0, strFilePath.size() - cut) + "_VOIList.vlf";
}

int CTarvelDoc::SaveVoiList(const char* path, VoiList* list, const RegPose* pose) {
    // Saving without a loaded volume is possible just when both path and list are given; otherwise
    // the document has to supply one of them.
    if (!(path != nullptr && list != nullptr) && !bVolumeLoaded) return -1;
    const std::string file = path != nullptr ? std::string(path) : DefaultVoiListPath();
    if (file.empty()) return -1;
    return WriteVoiListFile(file, list != nullptr ? *list : voiList, pose);
}

int CTarvelDoc::ParseVoiListFile(VoiList* list, std::string& prefixOut, const char* path,
                                 RegPose* poseOut) {
    prefixOut.clear();
    const std::string file = path != nullptr ? std::string(path) : DefaultVoiListPath();
    if (file.empty()) return 0;
    return ReadVoiListFile(file, list != nullptr ? *list : voiList, prefixOut, poseOut);
}

int CTarvelDoc::DescribeVoiFiles(const char* path, std::string& description) {
    description.clear();
    return path != nullptr ? DescribeVoiListFile(path, description) : 0;
}

// Returns true once the record holds the box drawn in the windows, even if nothing differed. All
// tests come before the first write, so false means the list is unchanged.
bool CTarvelDoc::UpdateVoiFromView(int n, bool selectAfter) {
    if (iViewMode != kView3D || !bVolumeLoaded || frame_ == nullptr || !bShowVoi) return false;
    DocumentView* view = frame_->ActiveView();
    MultiVoiPanel* panel = frame_->MultiVoi();
    if (view == nullptr || panel == nullptr || !frame_->IsBarVisible(ControlBar::MultipleVoi))
        return false;
    // A negative n asks for the panel's current VOI; if it has none, the first record is used and
    // also made current.
    if (n < 0) n = panel->CurrentVoi();
    if (n < 0) {
        n = 0;
        selectAfter = true;
    }
    VoiList& list = voiList;
    // A list made for another volume size is refused, since its coordinates would not fit this
    // volume.
    if (n >= list.nVoi || list.pVoi == nullptr || nVolWidth != list.nCurWidth ||
        nVolHeight != list.nCurHeight)
        return false;
    ImageWindowModel* transaxial = view->ImageWindow(ImageWindowId::Transaxial);
    ImageWindowModel* coronal = view->ImageWindow(ImageWindowId::Coronal);
    if (transaxial == nullptr || coronal == nullptr) return false;

    // The windows' rows run top-down, the volume's y and z bottom-up.
    const RECT t = transaxial->roi.rcBound, c = coronal->roi.rcBound;
    SIZE transaxialSize{0, 0}, coronalSize{0, 0};
    transaxial->GetImageSize(&transaxialSize);
    coronal->GetImageSize(&coronalSize);
    // Width, height, x and y come from the transaxial box, depth and z from the coronal one. In a
    // window 256 high, a box bottom of 236 gives y = 20.
    const int32_t width = t.right - t.left, height = t.bottom - t.top, slices = c.bottom - c.top;
    const int32_t x = t.left, y = transaxialSize.cy - t.bottom, z = coronalSize.cy - c.bottom;
    // Windows without a drawn box hold no VOI to take.
    if (width < 1 || height < 1 || slices < 1) return false;

    VoiRecord& voi = list.pVoi[n];
    bool shifted = false;
    int32_t move[3] = {0, 0, 0};
    // A box of unchanged width and height counts as a move of the whole list; the depth may differ
    // and is taken over for this record alone.
    if (panel->ShiftAll() && list.nVoi > 1 && voi.nWidth == width && voi.nHeight == height) {
        shifted = true;
        voi.nSlices = slices;
        if (slices != 0) {
            // Taken against the old start, so it must come before the record is overwritten: an
            // xStart going from 10 to 14 shifts the others by 4.
            move[0] = x - voi.xStart;
            move[1] = y - voi.yStart;
            move[2] = z - voi.zStart;
        }
    }
    // Compared before the new sizes are stored, or no difference would remain. The width counts
    // just in a list of several records.
    const bool sizeChanged = !shifted && (voi.nHeight != height || voi.nSlices != slices ||
                                          (voi.nWidth != width && list.nVoi > 1));
    voi.xStart = x;
    voi.yStart = y;
    voi.zStart = z;
    voi.nWidth = width;
    voi.nHeight = height;
    voi.nSlices = slices;
    if (move[0] != 0 || move[1] != 0 || move[2] != 0) {
        for (int32_t i = 0; i < list.nVoi; ++i) {
            // Record n already has its new start; adding the move would shift it twice.
            if (i == n) continue;
            list.pVoi[i].xStart += move[0];
            list.pVoi[i].yStart += move[1];
            list.pVoi[i].zStart += move[2];
        }
    }
    // Passes the new size of record n on to the list, when the panel asks for equal VOIs.
    if (panel->SameVoi() && sizeChanged) GetVoiListExtent(list, n, 1);
    panel->RefreshList();
    panel->SelectVoi(n, true);
    if (selectAfter) panel->SetCurrentVoi(n);
    return true;
}
