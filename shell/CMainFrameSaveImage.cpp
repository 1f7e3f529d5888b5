// Actions > Save ... > the coronal, sagittal and transaxial image "As a Single Image": the image
// a view shows as one file, named after its position.
#include "document/CTarvelDoc.h"
#include "export/engine/save_command_names.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CMainFrame.h"
#include "shell/save_command_inputs.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void CMainFrame::OnSaveCoronalImage() { SaveSingleImage(1); }
void CMainFrame::OnSaveSagittalImage() { SaveSingleImage(2); }
void CMainFrame::OnSaveTransaxialImage() { SaveSingleImage(0); }

void CMainFrame::SaveSingleImage(int orientation) {
    CTarvelDoc* doc = document_;
    if (doc == nullptr) return;
    // A transaxial image can come from a loaded volume or from the 2D view; with neither there is
    // nothing to save, and the command ends without a message.
    if (orientation == 0 && !doc->bVolumeLoaded && doc->iViewMode != kView2D) return;
    const PlaneSaveTexts& texts = PlaneTexts(orientation);
    // As with datasets, only the transaxial plane has an overlaid form, so the overlay branch
    // below is reached with orientation 0 alone.
    if (doc->bOverlayMode && orientation != 0) {
        MessageBox(this, QString::fromUtf8(texts.singleNotProvided), QStringLiteral("Attention!"),
                   MB_OK);
        return;
    }
    SmoothingArguments smoothing;
    if (!ConfirmSmoothing(*doc, smoothing)) return;
    if (doc->bOverlayMode) {
        SaveOverlaidImage();
        return;
    }
    std::string stem = DefaultSaveStem(*doc);
    const int sourceType = doc->GetFileTypeIndex(doc->strFilePath);
    const int dataKind = DocumentDataKind(*doc);
    // The positions are gathered in a plain struct so that SingleImageNumber can work out the
    // number for the file name without the document itself.
    SingleImagePosition at;
    at.viewMode = doc->iViewMode;
    at.volHeight = doc->nVolHeight;
    at.curX = doc->iCurX;
    at.curY = doc->iCurY;
    at.curZ = doc->iCurZ;
    at.voiZ = doc->voiOrigin[2];
    at.resizeZ = doc->iResizeZ;
    at.seqStep = doc->iSeqStep;
    at.seqFirst = doc->iSeqFirst;
    const SaveNaming naming = SingleImageNaming(orientation, doc->iViewMode, doc->iResizeX,
                                                doc->voiOrigin, SingleImageNumber(orientation, at));
    stem += naming.suffix;
    // The proposed name goes in through stem and the chosen one comes back in it, extension
    // included. A refusal leaves before anything is written.
    if (!doc->AskSaveImageFiles(naming.title.c_str(), stem, sourceType, dataKind, 0, 1, 0, 1))
        return;
    // The extension still has to be there for this lookup; the next line removes the dot and its
    // three letters, and leaves an empty stem if nothing stands before them.
    const int format = doc->GetFileTypeIndex(stem);
    stem = stem.size() > 4 ? stem.substr(0, stem.size() - 4) : std::string();
    std::string report;
    if (orientation == 0 && doc->iViewMode == kView2D) {
        // The writer shows its own failures in an "Error" box.
        doc->SaveProcessedImages(report, stem.c_str(), format, 1, unsigned(smoothing.filter),
                                 unsigned(smoothing.size), smoothing.passes);
        return;
    }
    // The failure text joins what the writer put into report with the closing words for this
    // plane.
    if (!doc->SaveViewImage(report, orientation, stem.c_str(), format, smoothing.filter,
                            smoothing.size, smoothing.passes))
        MessageBox(this, Text(report + texts.singleFailure), QStringLiteral("Error"),
                   MB_OK | MB_ICONERROR);
}

void CMainFrame::SaveOverlaidImage() {
    CTarvelDoc* doc = document_;
    if (doc->pOverlaySetup == nullptr) return;
    // The 2D view counts its images by iCurImage, the volume views by the transaxial position
    // iCurZ. The number goes into the file name and also selects the image.
    const int n = doc->iViewMode == kView2D ? doc->iCurImage : doc->iCurZ;
    // No name is asked for here. The file goes beside the source images, under their prefix and
    // with their digit count, and is a bitmap whatever type the source has.
    const std::string file =
        GetFolder(doc->strFilePath, true) +
        GetDatasetPrefix(doc->strFilePath, int8_t(doc->nIndexLength)) + "_overlay_" +
        MakeDigitPattern(n, doc->nIndexLength, false) + ".bmp";
    const OverlaySetup& setup = *doc->pOverlaySetup;
    std::string report;
    // The range from n to n + 1 holds just the one image. The call is the condition itself, so
    // report is filled before the failure text reads it.
    const std::string text =
        doc->SaveOverlaidImages(report, setup, n, n + 1, file.c_str(), nullptr, 0,
                                setup.blendMode == 3)
            ? "Overlayed transaxial(X-Y) image is saved as a single RGB image:\n   " + file
            : "Failed to save transaxial(X-Y) image as a single RGB image." +
                  FormatC("\nPossible reason: %s", report.c_str());
    MessageBox(this, Text(text), QStringLiteral("Attention!"), MB_OK);
}
