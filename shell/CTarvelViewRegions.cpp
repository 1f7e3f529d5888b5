// Typing a region's exact position and size: the 2D window's ROI, or the VOI box of the three
// orthogonal views.
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "platform/dialog_codes.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CTarvelView.h"
#include "shell/engine/gating_roi.h"
#include "shell/engine/region_prompt.h"

namespace {

void Fill(CAskValueDlg& dlg, const RegionPrompt& prompt) {
    dlg.titleText = QString::fromStdString(prompt.title);
    dlg.messageText = QString::fromStdString(prompt.message);
    for (int i = 0; i < 2; ++i) {
        dlg.valueShown[i] = 1;
        dlg.labelText[i] = QString::fromStdString(prompt.label[i]);
        dlg.valueText[i] = QString::fromStdString(prompt.text[i]);
    }
}

// "Try again?" after the complaints: true for OK.
bool TryAgain(QWidget* owner, const std::string& reply) {
    return MessageBox(owner, QString::fromStdString(reply + "\nTry again?"), "Attention!",
                      MB_OKCANCEL) == IDOK;
}

using ReadTyped = TypedRegion (*)(const RegionPrompt&, const std::string&, const std::string&);

// Shows the prompt, again after each refusal the person wants to correct, until the typed
// values apply (true, with them in `typed`) or the person gives up.
// With `files`, the prompt also offers to load and save the VOI; a ticked box ends the prompt
// with the ticks in `load` and `save`, the typed values unread.
bool AskRegion(QWidget* owner, const RegionPrompt& prompt, ReadTyped read, TypedRegion& typed,
               bool files = false, bool* load = nullptr, bool* save = nullptr) {
    CAskValueDlg dlg(owner);
    Fill(dlg, prompt);
    if (files) {
        dlg.checkShown[0] = dlg.checkShown[1] = 1;
        dlg.checkText[0] = "Load VOI from a file";
        dlg.checkText[1] = "Save VOI in a file";
    }
    for (;;) {
        if (dlg.DoModal() != IDOK) return false;
        if (files && (dlg.checkState1 || dlg.checkState2)) {
            *load = dlg.checkState1 != 0;
            *save = dlg.checkState2 != 0;
            return false;
        }
        typed = read(prompt, dlg.valueText[0].toStdString(), dlg.valueText[1].toStdString());
        if (typed.reply.empty()) return true;
        if (!TryAgain(owner, typed.reply)) return false;
    }
}

}  // namespace

LRESULT CTarvelView::OnModifyVoiAll(WPARAM /*wParam*/, LPARAM /*lParam*/) {
    if (!Ready()) return 0;
    const int32_t mode = doc_->iViewMode;
    if ((mode == 1 || mode == 4 || mode == 6) && windows_[kWin2D]->roi.iSign >= 1)
        EditRoi2D();
    else if ((mode == 2 || mode == 5 || mode == 7) && windows_[kWinTransaxial]->roi.iSign != 0)
        EditVoiBox();
    return 0;
}

void CTarvelView::EditRoi2D() {
    CImageWinEx* win = windows_[kWin2D];
    SIZE size{0, 0};
    win->GetImageSize(&size);
    const bool gating = doc_->bGatingActive && doc_->gatingRoiTrack.nBenchmarks > 0;
    const RegionPrompt prompt = RoiPrompt(size.cx, size.cy, win->roi.rcBound, gating);
    TypedRegion typed;
    if (!AskRegion(Frame()->OwnerWindow(), prompt, ReadTypedRoi, typed)) return;
    const RECT r = RoiFromTyped(typed, size.cy);
    win->roi.rcBound = r;
    if (doc_->iViewMode == 1) {
        Invalidate(true);
        win->repaint();
        if (doc_->bGatingActive) StoreGatingRoi(doc_->gatingRoiTrack, doc_->iCurImage, r);
    } else if (RegistrationPanel2D* panel = Frame()->Registration2D()) {
        panel->UpdateViewRoi(1);
    }
    ShowRoiStatus(0);
}

void CTarvelView::EditVoiBox() {
    SIZE ts{0, 0}, cs{0, 0};
    windows_[kWinTransaxial]->GetImageSize(&ts);
    windows_[kWinCoronal]->GetImageSize(&cs);
    const int32_t H = ts.cy, D = cs.cy;
    const int32_t resize[3] = {doc_->iResizeX, doc_->iResizeY, doc_->iResizeZ};
    const RegionPrompt prompt = VoiPrompt(ts.cx, H, D, CurrentVoiRects(), resize);
    const int32_t mode = doc_->iViewMode;
    const bool files = mode == 5 || mode == 7 || !Frame()->IsBarVisible(ControlBar::MultipleVoi);
    TypedRegion typed;
    bool load = false, save = false;
    if (!AskRegion(Frame()->OwnerWindow(), prompt, ReadTypedVoi, typed, files, &load, &save)) {
        // The 3D registration panel keeps its VOI with its transform; it loads and saves both.
        RegistrationPanel3D* panel = mode == 5 || mode == 7 ? Frame()->Registration3D() : nullptr;
        std::string message;
        if (load && mode == 2) LoadVoiFile();
        if (load && panel) panel->LoadTransformAndVoi(message, 0, 2, 1);
        if (save && mode == 2) SaveVoiFile();
        if (save && panel) panel->SaveRegistration(message, 0, 2, nullptr, 1);
        return;
    }
    VoiRects r = CurrentVoiRects();
    ApplyTypedVoi(typed, resize, H, D, r);
    windows_[kWinTransaxial]->roi.rcBound = r.t;
    windows_[kWinCoronal]->roi.rcBound = r.c;
    windows_[kWinSagittal]->roi.rcBound = r.s;
    if (doc_->iViewMode == 5 || doc_->iViewMode == 7) {
        if (RegistrationPanel3D* panel = Frame()->Registration3D()) panel->RedrawMainView(1);
    } else {
        SetVoiSigns();
        RedrawThree();
        doc_->UpdateVoiFromView(-1, 0);
    }
    ShowRoiStatus(0);
}
