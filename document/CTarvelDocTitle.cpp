/*
 * Brings the 2D view, the frame title, the status panes and the navigation panel in step with the
 * document's current image. An optional reload comes first, since the title is then built from the
 * document's image number, bin and path. The title has several forms, tested in a fixed order, and
 * the first that applies wins. A missing view or a failed load ends the update with 0 and a
 * failure text in the first pane.
 */
#include <filesystem>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "document/DocumentView.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"

namespace {

// The last four characters of a name: its extension with the dot.
std::string LastFour(const std::string& name) {
    // A name of four characters or fewer comes back whole; "scan.bmp" gives ".bmp".
    return name.size() <= 4 ? name : name.substr(name.size() - 4);
}

}  // namespace

int CTarvelDoc::UpdateImageAndTitle(int reload, int image, int step, int binSearch, int bin,
                                    int updateTitle) {
    if (frame_ == nullptr) return 0;
    frame_->SetPaneText(0, "", false);
    DocumentView* view = frame_->ActiveView();
    auto fail = [this] {
        frame_->SetPaneText(0, "Failed updating image", false);
        return 0;
    };
    if (view == nullptr) return fail();
    // Without a reload the rest still runs, so title and panes can be refreshed for an image that
    // is already loaded.
    if (reload) {
        std::string message;
        const int loaded = bOverlayMode ? SetupOverlayDisplay(image, message)
                                        : LoadCurrentImage(image, message, step, binSearch, bin, 1);
        if (!loaded) return fail();
    }
    PrepareAnnotation(0, 1);
    if (updateTitle) {
        view->RedrawWindow(ImageWindowId::TwoD);
        const std::filesystem::path path(strFilePath);
        const std::string name = path.filename().string();
        const int8_t digits = static_cast<int8_t>(nIndexLength);
        const std::string prefix = GetDatasetPrefix(strFilePath, digits);
        std::string title;
        // A negative image number means no image to name, so this test precedes the forms that use
        // iCurImage.
        if (iCurImage < 0) {
            title = FormatC("Tarvel - %s", name.c_str());
        } else if (bOverlayMode) {
            const std::string stripped =
                std::filesystem::path(GetAdjacentFileName(name, false, digits)).filename().string();
            title = FormatC("Tarvel - %s. Slice: %d ", stripped.c_str(), iCurImage);
        } else if (nImageBins > 1 && iCurBin < 0) {
            // Several bins but none chosen: the title shows a question mark in place of a bin.
            title = FormatC("Tarvel - %s(?)", name.c_str());
        } else if (nImageBins > 1) {
            const std::string binName =
                MakeSeriesFileName(GetAdjacentFileName(name, false, digits), GetFileExt(name),
                                   iCurImage, iStampCode, uint16_t(iCurBin), nImageBins, digits);
            // Tested before strFilePath is assigned, so a name that cannot be built leaves the
            // document's path as it was. On success the path itself moves to the current bin's
            // file, not just the title.
            if (binName.empty()) return fail();
            const std::string folder =
                path.has_parent_path() ? path.parent_path().string() + "/" : "";
            strFilePath = FormatC("%s%s", folder.c_str(), binName.c_str());
            title = FormatC("Tarvel - %s", binName.c_str());
        } else if (nIndexLength > 0) {
            title = FormatC("Tarvel - %s%s%s", prefix.c_str(),
                            MakeDigitPattern(iCurImage, nIndexLength, false).c_str(),
                            LastFour(name).c_str());
        } else if (dsInfo.iTotalSeq >= 1 && dsInfo.iSeqStep >= 1) {
            // The frame counts from 0 in steps of the sequence: first 10, step 2 and image 14 give
            // frm2. The condition above keeps the divisor at 1 or more.
            title = FormatC("Tarvel - %s%s(frm%d)", prefix.c_str(), LastFour(name).c_str(),
                            (iCurImage - dsInfo.iFirstSeq) / dsInfo.iSeqStep);
        } else {
            title = FormatC("Tarvel - %s%s", prefix.c_str(), LastFour(name).c_str());
        }
        frame_->SetFrameTitle(title);
    }
    frame_->ShowLinkStatus();
    frame_->SetPaneText(1, "view in 2D mode", false);
    frame_->SetPaneText(3, "", false);
    frame_->SetPaneText(2, "", false);
    if (NavigationPanel* panel = frame_->Navigation()) {
        panel->SetPosition(1, -1, -1, iCurImage, nImageBins > 1 ? iCurBin : -1, 0);
        panel->Invalidate();
    }
    return 1;
}
