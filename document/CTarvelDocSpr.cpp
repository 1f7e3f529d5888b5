// The dataset's SPR navigation image: written from the series by the export engine, and shown in
// the navigation panel's image window.
#include <algorithm>

#include <QLineEdit>
#include <QString>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "document/ProgressWindowRelay.h"
#include "export/engine/spr_image.h"
#include "formats/file_names.h"
#include "platform/file_finder.h"
#include "platform/qt/CSimProgDlg.h"

// The window is up before planning starts and closes on return by leaving scope, also when
// planning fails and 0 is returned. The relay is declared after it and so is destroyed first.
int CTarvelDoc::CreateSprFile(const std::string& path, void* /*none*/, int digits) {
    CSimProgDlg window;
    window.Create(CSimProgDlg::IDD, OwnerWindow());
    window.setWindowTitle(QStringLiteral("Create SPR file for navigation"));
    window.textEdit->setText(QStringLiteral("Please wait:    "));
    window.SetPos(0);
    window.show();
    SprPlan plan;
    if (!PlanSprImage(path, digits, wRgbToGrayCur, plan)) return 0;
    ProgressWindowRelay relay(window);
    return CreateSprImage(plan, &relay);
}

namespace {

bool IsCrossSectionKind(DatasetKind kind) {
    const int code = static_cast<int>(kind);
    return code >= 20 && code <= 30;
}

// Converts pixels per metre to micrometres per pixel: 100000 gives 10. A header without a positive
// resolution gives 1.
float PixelSizeOf(int32_t perMetre) {
    return perMetre > 0 ? 1000000.0f / static_cast<float>(perMetre) : 1.0f;
}

}  // namespace

// The old image is cleared before anything else is decided, so a dataset of another kind, or one
// with no image file, leaves the window empty.
void CTarvelDoc::ShowSprImage(int clearOnly) {
    NavigationPanel* panel = frame_ != nullptr ? frame_->Navigation() : nullptr;
    if (panel == nullptr) return;
    panel->ResetImageWindow();
    ImageWindowModel* window = panel->NavigationImage();
    if (clearOnly || window == nullptr || !IsCrossSectionKind(dsInfo.iType)) return;

    const int8_t digits = static_cast<int8_t>(nIndexLength);
    const std::string ext = GetFileExt(strFilePath);
    std::string stem = GetAdjacentFileName(strFilePath, false, digits);
    if (nImageBins > 1 && iCurBin >= 0 && iCurBin < nImageBins) {
        // Each bin carries its own image, named from the bin's files.
        uint16_t stampNumber = 0, stampCount = 0;
        StampKind kind = kNoStamp;
        const int number =
            ParseSequenceNumber(strFilePath, &stampNumber, &stampCount, &kind, digits);
        const std::string binFile = MakeSeriesFileName(
            stem, ext, number, kind, static_cast<uint16_t>(iCurBin), nImageBins, digits);
        // If no bin name can be made, the stem of the series stays in use.
        if (!binFile.empty()) stem = GetAdjacentFileName(binFile, false, digits);
    }
    std::string found;
    // Order is preference: the first name found wins, and files with the series' own extension
    // come before bmp and tif.
    for (const std::string& candidate : {stem + "_spr." + ext, stem + "_sp2." + ext,
                                         stem + "_spr.bmp", stem + "_sp2.bmp", stem + "_spr.tif"}) {
        found = FindCompanionFile(candidate);
        if (!found.empty()) break;
    }
    if (found.empty()) return;
    if (window->dib.Load(found.c_str(), 0, 0, nullptr, nullptr)) {
        const BITMAPINFOHEADER* header = window->dib.GetHeader();
        if (header == nullptr) return;
        window->fPixelSize[0] = PixelSizeOf(header->biXPelsPerMeter);
        window->fPixelSize[1] = PixelSizeOf(header->biYPelsPerMeter);
        // A flat image has no depth of its own, so the third size takes the finer of the two.
        window->fPixelSize[2] = std::min(window->fPixelSize[0], window->fPixelSize[1]);
    } else {
        // A failed load drops whatever the image holds and still goes on to the redraw.
        window->dib.Free();
    }
    panel->Invalidate();
}
