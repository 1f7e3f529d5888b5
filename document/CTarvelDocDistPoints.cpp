/*
 * Records cross-hair positions as points for the 3D distance panel and switches that panel on and
 * off. Before the first point is recorded, the user may load the dataset's saved list instead, and
 * the cross-hair is then not added. Points are kept in dataset coordinates, so positions from the
 * VOI view and the other views can share one list.
 */
#include <QString>
#include <cstdio>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "platform/qt/UserDialogs.h"

bool CTarvelDoc::DistPointsAllowed() const {
    // The rotation angle matters in the 3D VOI view alone; other views ignore it.
    return bVolumeLoaded && !bWorkerBusy && !bBusy &&
           !(iViewMode == kView3DVoi && fRotAngle2D > 0.001f);
}

void CTarvelDoc::OnUpdateDistPoints(CommandState& state) const {
    state.enabled = DistPointsAllowed();
}

// Loads the dataset's saved points when the person prefers them to the cross-hair; true when it
// did.
bool CTarvelDoc::LoadSavedDistPoints(DistancePanel& panel) {
    // The offer is made just while the panel is hidden and the list is empty, so loading cannot
    // mix with recorded points. The caller must have checked frame_.
    if (frame_->IsBarVisible(ControlBar::Distance3D) || !distPoints.empty()) return false;
    // Removes the index digits and four more characters. With an index length of 4, "scan0001.tif"
    // gives "scan_PointList.csv".
    const size_t cut = static_cast<size_t>(nIndexLength) + 4;
    const std::string file =
        strFilePath.substr(0, strFilePath.size() > cut ? strFilePath.size() - cut : 0) +
        "_PointList.csv";
    std::string message;
    const int count = panel.ReadPointListFile(message, file);
    if (count < 1) return false;
    const QString question =
        QString(
            "%1 Point(s) have been defined for this dataset.\nLoad them instead of recording "
            "the point giving by the cross-hair?")
            .arg(count);
    if (MessageBox(frame_->OwnerWindow(), question, "Attention!", MB_YESNO) == IDNO) return false;
    panel.LoadPointList(1, file);
    return true;
}

void CTarvelDoc::OnAddDistPoint() {
    if (!bVolumeLoaded || bWorkerBusy || bBusy || !frame_) return;
    std::string status;
    DistancePanel* panel = frame_->Distances();
    if (!panel || !LoadSavedDistPoints(*panel)) {
        DistPoint point{};
        if (iViewMode == kView3DVoi) {
            // VOI positions are relative to the VOI's corner and need its origin added; other
            // views are scaled by the resize factors instead.
            point = {iCurX + voiOrigin[0], iCurY + voiOrigin[1], iCurZ + voiOrigin[2], 0};
        } else {
            point = {iCurX * iResizeX, iCurY * iResizeY, iCurZ * iResizeZ, 0};
        }
        // Turns the slice index into a sequence number, after the offset or scaling above: index
        // 30 with step 2 and first 5 gives 65.
        point.z = point.z * iSeqStep + iSeqFirst;
        distPoints.push_back(point);
        char text[80];
        std::snprintf(text, sizeof text, "3D-dist origin: (%d,%d,%d)", point.x, point.y, point.z);
        status = text;
    }
    if (!frame_->IsBarVisible(ControlBar::Distance3D))
        frame_->ShowControlBar(ControlBar::Distance3D, true);
    if (panel) panel->GoToPoint(static_cast<int>(distPoints.size()) - 1);
    frame_->SetPaneText(2, status, true);
}

void CTarvelDoc::OnViewDistPoints() {
    if (!frame_) return;
    const bool allowed = DistPointsAllowed() && !distPoints.empty();
    if (DistancePanel* panel = frame_->Distances()) panel->UpdatePointList(-1);
    // A visible bar makes this false, so the same command hides it again. It is also hidden when
    // points are not allowed or the list is empty.
    const bool show = allowed && !frame_->IsBarVisible(ControlBar::Distance3D);
    frame_->ShowControlBar(ControlBar::Distance3D, show);
}
