// The frame's dialogs of the View and Options menus that the frame runs itself: the dataset
// information, the annotation preferences, the image-overlay options and the help page.
#include <algorithm>

#include "document/CTarvelDoc.h"
#include "document/DocumentPanels.h"
#include "platform/dialog_codes.h"
#include "shell/CAnnotationDlg.h"
#include "shell/CDatasetInfoDlg.h"
#include "shell/CMainFrame.h"

void CMainFrame::OnAboutDataset() {
    if (document_ == nullptr) return;
    SettleAnimation();
    ::OnAboutDataset(document_, this);
}

void CMainFrame::OnPrefAnnotation() {
    if (document_ == nullptr) return;
    ::OnPrefAnnotation(document_, this);  // stops the animation (quick) first
}

void CMainFrame::OnHelpTopics() { ShowWelcomePage(); }

void CMainFrame::OnOverlayOptions() {
    CTarvelDoc* doc = document_;
    if (doc == nullptr || !doc->bOverlayMode || !doc->pOverlaySetup) return;
    SettleAnimation();
    if (!navGLBar_.isHidden()) navGLBar_.hide();
    SliceView()->ResetScene(0);
    OverlayDialog* dialog = Overlay();
    if (dialog == nullptr) return;

    const OverlaySetup& setup = *doc->pOverlaySetup;
    // A primary is loaded when the setup knows its pixel bytes.
    dialog->SetPrimary(setup.primaryBytes != 0 ? doc->strFilePath : std::string(), setup.low[0],
                       setup.high[0], 0xFFFFFF);
    const int channels = std::min<int>(setup.secondaryCount, 8);
    for (int i = 0; i < channels; ++i) {
        const RGBQUAD c = doc->pOverlayColors ? doc->pOverlayColors[i] : RGBQUAD{255, 255, 255, 0};
        dialog->SetChannel(
            i, doc->strOverlayFile[i], setup.low[i + 1], setup.high[i + 1],
            uint32_t(c.rgbBlue) | uint32_t(c.rgbGreen) << 8 | uint32_t(c.rgbRed) << 16,
            doc->strBinLabel[i]);
    }
    dialog->SetChannelCount(channels);
    const int answer = dialog->DoModal();
    doc->ReanalyseDataset();
    if (answer != IDOK) return;
    *doc->pOverlaySetup = dialog->Setup();
    if (doc->bVolumeLoaded) {
        OnLoadFor3D();
        return;
    }
    const OverlaySetup& chosen = *doc->pOverlaySetup;
    doc->iCurImage = static_cast<int>(dialog->ShownSlice() * chosen.zoomZ + chosen.shiftZ + 0.5f);
    doc->UpdateImageAndTitle(1, doc->iCurImage, 0, 0, -1, 1);
}
