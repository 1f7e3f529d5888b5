// Actions > Save ... > "Screen Display ...": the main view's pictures as 24-bit BMP files, once or
// as a series stepping along the animation axis (export/engine/screen_capture.h).
#include <QLineEdit>
#include <QPalette>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "document/CTarvelDoc.h"
#include "document/DocumentPanels.h"
#include "document/engine/file_type_index.h"
#include "export/engine/save_command_names.h"
#include "export/engine/screen_capture.h"
#include "formats/bmp_file.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/qt/CSimProgDlg.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CMainFrame.h"
#include "shell/CTarvelView.h"

namespace {

// Gives the cursor as dataset coordinates. In the VOI mode the cursor counts from the VOI's
// corner, so the origin is added; otherwise it counts display pixels and is multiplied by the
// resize factors. The z value then becomes a sequence number: with VOI origin 4, iCurZ 5, step 2
// and first number 10 it is (4 + 5) * 2 + 10 = 28.
CapturePosition ShownPosition(const CTarvelDoc& doc) {
    CapturePosition at;
    if (doc.iViewMode == kView3DVoi) {
        at.x = doc.voiOrigin[0] + doc.iCurX;
        at.y = doc.voiOrigin[1] + doc.iCurY;
        at.z = (doc.voiOrigin[2] + doc.iCurZ) * doc.iSeqStep + doc.iSeqFirst;
    } else {
        at.x = doc.iCurX * doc.iResizeX;
        at.y = doc.iCurY * doc.iResizeY;
        at.z = doc.iCurZ * doc.iResizeZ * doc.iSeqStep + doc.iSeqFirst;
    }
    at.t = doc.iCurBin;
    return at;
}

// The panel borrows the window's render buffer and owns nothing, so its bits stay valid just until
// that window renders again or resets pRenderBits. A missing window or a failed render gives a
// default panel, which callers detect with Usable().
CapturePanel Rendered(CImageWinEx* window) {
    CapturePanel panel;
    if (window == nullptr || !window->RenderToBuffer()) return panel;
    panel.bits = window->pRenderBits.get();
    panel.width = window->bmiRender.biWidth;
    panel.height = window->bmiRender.biHeight;
    panel.imageSize = window->bmiRender.biSizeImage;
    return panel;
}

bool Usable(const CapturePanel& panel) { return panel.bits != nullptr && panel.width > 0 && panel.height > 0; }

}  // namespace

void CMainFrame::OnSaveScreenDisplay() {
    CTarvelDoc* doc = document_;
    CTarvelView* view = mainView_;
    // Without a dataset there is nothing shown and no name to save it under.
    if (doc == nullptr || view == nullptr || doc->strFilePath.empty()) return;
    SettleAnimation();

    const int mode = doc->iViewMode;
    const bool view2D = mode == kView2D;
    bool series = false;
    // A single image, and modes 4 to 7, skip the question and save one picture.
    if (doc->dsInfo.iType != DatasetKind::SingleImage && (mode < 4 || mode > 7)) {
        // The checked axis is stored back in the document before the question is worded, so the
        // question and the run name the same axis. It stays stored even when the user cancels.
        doc->iAnimationAxis = ValidCaptureAxis(doc->iAnimationAxis, doc->nBins, view2D,
                                               doc->bShowCoronal != 0, doc->bShowSagittal != 0);
        const int answer =
            MessageBox(this, QString::fromStdString(CaptureQuestion(doc->iAnimationAxis, view2D)),
                       QStringLiteral("Attention!"), MB_YESNOCANCEL);
        if (answer == IDCANCEL) return;
        series = answer == IDYES;
    }
    // A 2D view steps either through the bins (axis 3) or through the images, so the other axes
    // fold into 0 there.
    const int axis = view2D && doc->iAnimationAxis != 3 ? 0 : doc->iAnimationAxis;

    std::string source = doc->strFilePath;
    int digits = doc->nIndexLength;
    // In the registration modes the name comes from the panel's title instead of the document's
    // path. The 3D panel also reports a digit count, which replaces the document's when it is
    // positive.
    if ((mode == 4 || mode == 6) && registration2D_ != nullptr) {
        registration2D_->GetTitle(source, 0);
    } else if ((mode == 5 || mode == 7) && registration3D_ != nullptr) {
        int count = 0;
        registration3D_->GetTitle(source, count, 0);
        if (count > 0) digits = count;
    }
    // A series starts from a prefix because each frame appends its own number; one picture keeps
    // the source name without its extension.
    std::string base = series ? GetDatasetPrefix(source, static_cast<int8_t>(digits))
                              : RemoveFileExt(source);
    if (doc->nBins > 1 && !doc->bOverlayMode) {
        SavePrefixInputs in;
        in.filePath = source;
        in.indexLength = digits;
        in.bins = doc->nBins;
        in.viewMode = mode;
        // The bin index is checked against 0 to 511 before it reads binPartNumber; outside that
        // range the entry is 0.
        in.binEntry = doc->iCurBin >= 0 && doc->iCurBin < 512 ? doc->binPartNumber[doc->iCurBin] : 0;
        base = DefaultSavePrefix(in);
    }

    CaptureInputs in;
    in.series = series;
    in.viewMode = mode;
    in.axis = axis;
    in.bins = doc->nBins;
    in.at = ShownPosition(*doc);
    in.filesFirst = doc->dsInfo.iFirstFound;
    in.filesLast = doc->dsInfo.iLastFound;
    in.filesFound = doc->dsInfo.iFilesFound;
    in.volWidth = doc->nVolWidth;
    in.volHeight = doc->nVolHeight;
    in.volSlices = doc->nVolSlices;
    in.voiX = doc->voiOrigin[0];
    in.voiY = doc->voiOrigin[1];
    in.voiZ = doc->voiOrigin[2];
    in.seqStep = doc->iSeqStep;
    in.startSeq = doc->iSeqFirst;
    in.curImage = doc->iCurImage;
    const CapturePlan plan = PlanCaptureRun(in);

    std::string chosen = GetFolder(source, true) + base + plan.suffix + ".bmp";
    if (!doc->AskSaveImageFiles(plan.title.c_str(), chosen, kFileBmp, 3, 0, 1, 1, 0)) return;
    // A negative frame count becomes 0, so the loop below writes nothing; without a series there
    // is exactly one pass.
    const int frames = series ? std::max(0, plan.frames) : 1;
    // Cuts the four characters of ".bmp" so that the frame number can go before a fresh extension:
    // "a/shot.bmp" gives the stem "a/shot". A name of four characters or fewer is kept whole.
    const std::string stem = chosen.size() > 4 ? chosen.substr(0, chosen.size() - 4) : chosen;

    const QColor face = palette().color(QPalette::Button);
    // Blue comes first because 24-bit BMP pixels are stored in the order blue, green, red.
    const uint8_t background[3] = {uint8_t(face.blue()), uint8_t(face.green()),
                                   uint8_t(face.red())};
    // Remembered because a series clears the cyclic flag while it steps; the old value is put back
    // after the loop.
    const int cyclic = doc->bAnimationCyclic;
    const bool showCoronal = doc->bShowCoronal != 0, showSagittal = doc->bShowSagittal != 0;
    doc->SetBusy(2);
    CSimProgDlg progress;
    if (frames > 1) {
        doc->bAnimationCyclic = 0;
        progress.Create(CSimProgDlg::IDD, this);
        progress.AttachTaskbar(Taskbar(), true);
        progress.PlaceWindow(0);
        progress.textEdit->setText(QStringLiteral("Saving screen images ... "));
        progress.SetPos(0);
        progress.show();
    }
    // Declared outside the loop so that successive frames can reuse its storage.
    std::vector<uint8_t> picture;
    try {
        for (int i = 0; i < frames; ++i) {
            std::string name = chosen;
            if (frames > 1) {
                int number = plan.firstFrame + i;
                if (view2D) {
                    // The first pass goes to bin 0 or to the first image found, whatever was on
                    // screen; later passes move one on from the document's current bin or image.
                    // The file number is then read back from the document, so it names what is
                    // really shown.
                    if (axis == 3)
                        doc->UpdateImageAndTitle(1, doc->iCurImage, 1, 1, i == 0 ? 0 : doc->iCurBin + 1, 1);
                    else
                        doc->UpdateImageAndTitle(1, i == 0 ? doc->dsInfo.iFirstFound
                                                           : doc->iCurImage + 1,
                                                 1, 0, -1, 1);
                    number = axis == 3 ? doc->iCurBin : doc->iCurImage;
                } else {
                    // AnimationStep runs with the busy state lifted, and the state is taken again
                    // before rendering. The number stays the planned one here: with firstFrame 20
                    // the third picture (i = 2) is 22.
                    doc->SetBusy(0);
                    doc->AnimationStep(axis, 1, 0, i == 0);
                    doc->SetBusy(2);
                }
                name = stem + MakeDigitPattern(number, digits, false) + ".bmp";
                // A stop here comes before this frame is written, and the files already saved
                // remain. The percentage counts finished frames: at i = 2 of 8 it is 25, and the
                // last frame shows 87.
                if (progress.PumpMessages()) break;
                const int percent = i * 100 / frames;
                progress.SetPos(percent);
                progress.textEdit->setText(
                    QString::fromStdString(FormatC("Saving screen images......%d%% done", percent)));
            }
            int error = 0;
            // Stays -1 when neither branch below writes, so such a pass is not taken for a failed
            // write, which is 0.
            int written = -1;
            if (doc->bVolumeLoaded || mode == 5 || mode == 7) {
                CapturePanels panels;
                panels.altLayout = doc->iAlt3DLayout == 1;
                // The transaxial picture is required, the coronal and sagittal ones just when they
                // are shown. If one of these cannot be rendered the frame is skipped and the run
                // goes on. The annotation pane is optional, so its result is not tested.
                panels.transaxial = Rendered(view->Window(kWinTransaxial));
                if (!Usable(panels.transaxial)) continue;
                if (showCoronal && !Usable(panels.coronal = Rendered(view->Window(kWinCoronal))))
                    continue;
                if (showSagittal &&
                    !Usable(panels.sagittal = Rendered(view->Window(kWinSagittal))))
                    continue;
                if (doc->annotSettings.nPaneMode == 1)
                    panels.annotation = Rendered(view->Window(kWinAnnotation));
                BITMAPINFOHEADER header{};
                if (!ComposeCapture(panels, background, picture, header)) continue;
                written = WriteBmp(name.c_str(), picture.data(), &header, nullptr, &error, 0, 0, 0);
            } else if (mode == kView2D || mode == 4 || mode == 6) {
                CImageWinEx* window = view->Window(kWin2D);
                if (window == nullptr || !window->RenderToBuffer()) continue;
                written = WriteBmp(name.c_str(), window->pRenderBits.get(), &window->bmiRender,
                                   nullptr, &error, 0, 0, 0);
                window->pRenderBits.reset();
            }
            // A picture that cannot be written ends the run: the next ones would fail alike.
            if (written == 0) {
                MessageBox(this, QString::fromStdString(FormatC("Failed writing to %s ", name.c_str())),
                           QStringLiteral("Error!"), MB_OK | MB_ICONERROR);
                break;
            }
        }
    } catch (const std::exception&) {
    }
    // Reached after a full run, a break and a caught exception alike, so the busy state and the
    // cyclic flag are restored in each case.
    doc->SetBusy(0);
    doc->bAnimationCyclic = cyclic;
    // These buffers are released after the loop, not per frame, because the composed panels point
    // into them.
    for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal, kWinAnnotation})
        if (CImageWinEx* window = view->Window(w)) window->pRenderBits.reset();
}
