// The Open command: the open dialog run until it ends with a file or Cancel, then the opening
// road with the dialog's choices.
#include <QFileDialog>
#include <filesystem>
#include <strings.h>

#include "document/COpenDialog.h"
#include "document/CTarvelDoc.h"
#include "formats/file_names.h"
#include "platform/dialog_codes.h"
#include "platform/qt/UserDialogs.h"

namespace {

const QStringList kOpenFilters = {
    "All supported files (.bmp;.jpg;.png;.tif;.iif;.dcm;.f4f) (*.bmp *.jpg *.png *.tif *.dcm "
    "*.f4f)",
    "BMP files (.bmp) (*.bmp)",
    "JPEG files (.jpg) (*.jpg)",
    "PNG files (.png) (*.png)",
    "TIFF files (.tif) (*.tif)",
    "Float files (.f4f) (*.f4f)",
    "Dicom files (.dcm) (*.dcm)",
    "IIF files (.iif) (*.iif)",
};

}  // namespace

// Does nothing while the document is busy. Cancel leaves the loaded dataset in place; the document
// is cleared only after a file has been chosen.
void CTarvelDoc::OpenDatasetWithDialog() {
    if (bBusy.load() != 0) return;
    std::error_code error;
    const std::string initial =
        strFilePath.size() >= 4 && std::filesystem::exists(strFilePath, error) ? strFilePath
                                                                               : std::string();
    // The dialog edits wRgbToGrayCur directly through a pointer, so the old value is kept here for
    // Cancel. Each run of this command starts from wRgbToGray.
    const uint16_t keptRgbToGray = wRgbToGrayCur;
    wRgbToGrayCur = wRgbToGray;
    QString chosen;
    std::unique_ptr<COpenDialog> dialog;
    // Accepting without a path builds a new dialog and asks again. The last dialog outlives the
    // loop because its choices are read below.
    while (chosen.isEmpty()) {
        dialog = std::make_unique<COpenDialog>(QString(), QString::fromStdString(initial),
                                               kOpenFilters, OwnerWindow());
        dialog->setWindowTitle(QStringLiteral(" Load image/dataset"));
        dialog->FileDialog()->setDirectory(QString::fromStdString(strLatestDirectory));
        dialog->pRgbToGray = &wRgbToGrayCur;
        dialog->bAveraging = iDownsampleMode;
        dialog->bAuto3D = bAutoLoad3D;
        dialog->bShadow3D = bEnable3DShadow;
        // Widened before multiplying: 2048 in each direction gives 8589934592, which does not fit
        // in 32 bits.
        dialog->nVoxelLimit =
            uint64_t(iDownsampleLimitX) * uint64_t(iDownsampleLimitY) * uint64_t(iDownsampleLimitZ);
        dialog->bAlwaysResize = bAlwaysDownsample;
        if (RunModal(*dialog) != IDOK) {
            wRgbToGrayCur = keptRgbToGray;
            return;
        }
        chosen = dialog->GetPathName();
    }
    const int openMode = dialog->GetOpenAs2D() ? -1 : 1;
    if (dialog->bResize) {
        dialog->GetResizeFactors(&iResizeX, &iResizeY, &iResizeZ);
        iDownsampleMode = dialog->bAveraging;
    } else {
        iResizeX = iResizeY = iResizeZ = 1;
    }
    ClearDocument(1, 1, 0);
    uint8_t keepWindow = 1;
    // The preview's range is taken over only when it is not empty, and then just its maximum, with
    // the minimum set to 0.
    if (dialog->fPreviewMax > dialog->fPreviewMin) {
        fWindowMax = dialog->fPreviewMax;
        fWindowMin = 0;
        // For a TIFF series of more than one image the window is not kept, so the load is told 0;
        // the extension is compared without regard to case.
        if (dialog->dsInfoSel.iTotalSeq > 1 &&
            strcasecmp(GetFileExt(chosen.toStdString()).c_str(), "tif") == 0)
            keepWindow = 0;
    }
    LoadDataset(chosen.toStdString(), openMode, 0, dialog->nDigits, keepWindow, 1);
}
