// Actions > Save ... > "Select a VOI to Save ...": the VOI save on a volume, the dataset reloaded
// for 3D viewing first when it is shown in 2D.
#include "document/CTarvelDoc.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CMainFrame.h"

void CMainFrame::OnSelectVoiToSave() {
    CTarvelDoc* doc = document_;
    if (doc == nullptr) return;
    if (doc->iViewMode == kView2D) {
        // The VOI dialog works on a volume: without one there is nothing to choose from.
        if (doc->LoadDataset(doc->strFilePath, 1, 1, doc->nIndexLength, 0, 0) != 0 ||
            !doc->bVolumeLoaded) {
            MessageBox(this, QStringLiteral("Failed loading the dataset for 3D viewing. "),
                       QStringLiteral("Error!"), MB_OK | MB_ICONERROR);
            return;
        }
    } else if (IsBarVisible(ControlBar::MultipleVoi)) {
        ShowControlBar(ControlBar::MultipleVoi, false);
    }
    SaveVOI(0, std::string());
}
