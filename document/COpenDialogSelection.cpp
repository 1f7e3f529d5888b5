// The open dialog's reaction to a selection: recognition, sizes, factors and the preview.
#include <QApplication>
#include <cstdlib>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QSpinBox>

#include "display/CImageWinEx.h"
#include "display/engine/image_file_info.h"
#include "document/COpenDialog.h"
#include "document/engine/downsample_factors.h"
#include "document/engine/open_selection.h"
#include "formats/file_names.h"
#include "platform/qt/UserDialogs.h"

namespace {

// Kinds above this are cross-sections and the other non-projection kinds.
constexpr int kLastProjectionKind = 18;
// Kinds 10 to 18 start as 3D only when both bAuto3D and bShadow3D are set. Kinds above 18 need
// bAuto3D alone, and kinds below 10 start as 2D.
constexpr int kFirstProjectionKind = 10;

}  // namespace

// Parses both paths with the digit count left by the last accepted selection, so CheckSelection
// has to ask before it detects nDigits again. With no last path, as after ResetSelection, a
// selection counts as a new dataset.
bool COpenDialog::IsSameDataset(const std::string& path) const {
    if (strLastPath.empty()) return false;
    const auto digits = static_cast<int8_t>(nDigits);
    return ParseSequenceNumber(path, nullptr, nullptr, nullptr, digits) >= 0 &&
           ParseSequenceNumber(strLastPath, nullptr, nullptr, nullptr, digits) >= 0 &&
           GetAdjacentFileName(path, false, digits) ==
               GetAdjacentFileName(strLastPath, false, digits) &&
           GetFileExt(path) == GetFileExt(strLastPath);
}

// A step that fails or throws ends in ResetSelection and 0, so no half-filled selection stays
// behind. Success does not set bSelectionOk here; OnRgbChanged, for one, stores the returned value
// in it.
int COpenDialog::CheckSelection(const QString& selection) {
    strImageSize.clear();
    strNewSize.clear();
    ShowTexts();
    const std::string path = selection.toStdString();
    if (path.empty()) {
        ResetSelection();
        return 0;
    }
    try {
        const bool same = IsSameDataset(path);
        iTypeCode = OpenTypeCode(path);
        if (iTypeCode == 0) {
            ResetSelection();
            return 0;
        }
        // Another image of the same dataset keeps its digit count. For a new one a count above 8
        // is replaced by 4 (9 gives 4, 6 stays 6), and 0 means no sequence digits and leads to the
        // check for a navigation file.
        if (!same) {
            uint8_t detected = 0;
            GetDatasetPrefix(path, 4, &detected);
            nDigits = detected > 8 ? 4 : detected;
        }
        if (nDigits == 0) {
            const std::string suffix = NavigationFileSuffix(path);
            if (!suffix.empty())
                MessageBox(
                    this,
                    QString("Warning: the selected file is one of the intermediate/navigation "
                            "file(%1). ")
                        .arg(QString::fromStdString(suffix)),
                    "Attention!", MB_OK);
        }
        std::string report;
        if (!AnalyseDataset(path, &dsInfoSel, report, 1, nullptr, nullptr, nullptr,
                            static_cast<int8_t>(nDigits), 0)) {
            ResetSelection();
            return 0;
        }
        nImageCount = SelectedImageCount(dsInfoSel);
        const int kind = static_cast<int>(dsInfoSel.iType);
        // 3D needs more than one image, and a colour dataset also needs a grey method other than
        // 0.
        b3DPossible =
            nImageCount > 1 && !(dsInfoSel.iType == DatasetKind::ColourRgb && RgbMethod() == 0);
        // Within the same dataset the list is left alone, so that browsing its images does not
        // undo the person's 2D or 3D choice.
        if (!(same && b3DPossible))
            FillOpenAs(b3DPossible, b3DPossible && bAuto3D &&
                                        (kind > kLastProjectionKind ||
                                         (bShadow3D && kind >= kFirstProjectionKind)));
        if (!ReadImageFileInfo(path.c_str(), &imgInfo, iTypeCode)) {
            ResetSelection();
            return 0;
        }
        rgbToGray_->setEnabled(imgInfo.biBitCount == 24 || imgInfo.biBitCount == 32);
        if (bPreview) {
            if (!LoadPreview(path)) {
                ResetSelection();
                return 0;
            }
        } else {
            ShowPlaceholder();
        }
        UpdateSizeInfo(same);
        // Recorded only after every step has passed, since the next IsSameDataset compares against
        // it.
        strLastPath = path;
        return 1;
    } catch (...) {
        ResetSelection();
        return 0;
    }
}

void COpenDialog::UpdateSizeInfo(bool keepFactors) {
    resize_->setEnabled(b3DPossible);
    strImageSize = QString::fromStdString(ImageSizeText(dsInfoSel, imgInfo));
    if (!keepFactors) {
        nFactor = nFactorX = nFactorY = nFactorZ = 1;
        // The product is formed in 64 bits because large stacks exceed 32: 2048 x 2048 x 2000 is
        // 8,388,608,000. The height may be negative in a bitmap header, hence abs. A total equal
        // to the limit, such as 1024 x 1024 x 128 for the default, is not reduced.
        const uint64_t total = uint64_t(uint32_t(imgInfo.biWidth)) *
                               uint32_t(std::abs(imgInfo.biHeight)) * uint32_t(nImageCount);
        int proposed = 1;
        if (total > nVoxelLimit) {
            float px, py, pz;
            DownsamplePixelSizes(imgInfo, dsInfoSel.iSeqStep, px, py, pz);
            proposed = ComputeDownsampleFactor(total, nVoxelLimit, px, py, pz);
        }
        filling_ = true;
        if (proposed > 1 && dsInfoSel.iTotalSeq > 1) {
            nFactor = proposed;
            bResize = bAlwaysResize;
            factor_->setValue(proposed);
        } else {
            // With nothing to propose, 2 is only the starting value in the box should the person
            // tick resizing. OnResize below sets the axis factors back to 1 while the box is
            // unticked.
            bResize = 0;
            nFactor = nFactorX = nFactorY = nFactorZ = 2;
            factor_->setValue(2);
        }
        resize_->setChecked(bResize);
        filling_ = false;
    }
    OnResize();
    openAsLabel_->setEnabled(b3DPossible);
    openAs_->setEnabled(b3DPossible);
    ShowTexts();
}

// Takes the state from the controls, so code that changes bResize must set the check box first or
// the change is lost here. nFactor follows the spin box only while resizing is on.
void COpenDialog::OnResize() {
    bResize = resize_->isChecked();
    bAveraging = averaging_->isChecked();
    if (bResize) nFactor = factor_->value();
    factor_->setEnabled(bResize);
    averaging_->setEnabled(bResize);
    UpdateNewSize();
}

void COpenDialog::UpdateNewSize() {
    strNewSize.clear();
    // One overall factor is split into axis factors according to the voxel's proportions. A factor
    // of 1 is treated like no resizing, with an empty size text.
    if (bResize && nFactor > 1) {
        float px, py, pz;
        DownsamplePixelSizes(imgInfo, dsInfoSel.iSeqStep, px, py, pz);
        ComputeAxisFactors(nFactorX, nFactorY, nFactorZ, nFactor, px, py, pz);
        strNewSize =
            QString::fromStdString(NewSizeText(nImageCount, imgInfo, nFactorX, nFactorY, nFactorZ));
    } else {
        nFactorX = nFactorY = nFactorZ = 1;
    }
    ShowTexts();
}

// Clearing strLastPath makes the next CheckSelection detect digits and propose factors afresh.
// OnResize comes last because it reads the unticked box and, through UpdateNewSize, brings the
// emptied texts to the labels.
void COpenDialog::ResetSelection() {
    nDigits = 0;
    nImageCount = 0;
    bSelectionOk = 0;
    b3DPossible = 0;
    nFactor = nFactorX = nFactorY = nFactorZ = 1;
    imgInfo = BITMAPINFOHEADER{};
    dsInfoSel = DatasetInfo{};
    iTypeCode = 0;
    strImageSize.clear();
    strNewSize.clear();
    strLastPath.clear();
    bResize = 0;
    filling_ = true;
    resize_->setChecked(false);
    filling_ = false;
    ShowPlaceholder();
    resize_->setEnabled(false);
    openAsLabel_->setEnabled(false);
    openAs_->setEnabled(false);
    OnResize();
}

void COpenDialog::OnPreviewClicked() {
    bPreview = previewCheck_->isChecked();
    const QStringList selected = fileDialog_->selectedFiles();
    // The result is ignored: a preview that fails here leaves the placeholder but keeps the
    // selection, whereas in CheckSelection it rejects the selection.
    if (bPreview && !selected.isEmpty())
        LoadPreview(selected.front().toStdString());
    else
        ShowPlaceholder();
}

// Reads the file by iTypeCode, which must already belong to this path; CheckSelection sets it
// beforehand.
bool COpenDialog::LoadPreview(const std::string& path) {
    fPreviewMax = fPreviewMin = 0;
    if (path.empty()) {
        ShowPlaceholder();
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int high = 0, low = 0;
    const int loaded = preview_->dib.Load(path.c_str(), iTypeCode, 0, &high, &low);
    // Qt stacks override cursors, so this must come before the failure return or the wait cursor
    // would stay.
    QApplication::restoreOverrideCursor();
    if (!loaded) {
        ShowPlaceholder();
        return false;
    }
    fPreviewMax = static_cast<float>(high);
    fPreviewMin = static_cast<float>(low);
    const BITMAPINFOHEADER* header = preview_->dib.GetHeader();
    // Pixels per metre become micrometres per pixel: 100,000 gives 10. A missing x resolution
    // counts as 1, and a missing y takes x, which makes the pixels square.
    const float x = header && header->biXPelsPerMeter >= 1 ? 1e6f / header->biXPelsPerMeter : 1.0f;
    const float y = header && header->biYPelsPerMeter >= 1 ? 1e6f / header->biYPelsPerMeter : x;
    preview_->fPixelSize[0] = x;
    preview_->fPixelSize[1] = y;
    preview_->update();
    return true;
}

void COpenDialog::ShowPlaceholder() {
    preview_->dib.Create({1, 1}, 8, 0, 0, 255, -1, -1, 50, 1, nullptr);
    preview_->update();
}

void COpenDialog::ShowTexts() {
    imageSize_->setText(strImageSize);
    newSize_->setText(strNewSize);
}

// Index -1 is a combo box without a selection. The method can change whether 3D is possible, so an
// accepted selection is recognised again from the start.
void COpenDialog::OnRgbChanged(int index) {
    if (filling_ || index < 0 || index == RgbMethod()) return;
    if (pRgbToGray)
        *pRgbToGray = static_cast<uint16_t>(index);
    else
        ownRgbToGray_ = static_cast<uint16_t>(index);
    preview_->dib.SetForceGrey(static_cast<int16_t>(index));
    if (!bSelectionOk || strLastPath.size() <= 3) return;
    // Path and factors are copied first because ResetSelection clears them.
    const std::string path = strLastPath;
    const int factors[4] = {nFactor, nFactorX, nFactorY, nFactorZ};
    ResetSelection();
    bSelectionOk = CheckSelection(QString::fromStdString(path));
    // The new check has proposed its own factors, so the earlier four are put back. The spin box
    // is left alone for a factor of 1.
    if (bSelectionOk && b3DPossible) {
        nFactor = factors[0];
        nFactorX = factors[1];
        nFactorY = factors[2];
        nFactorZ = factors[3];
        filling_ = true;
        if (nFactor >= 2) factor_->setValue(nFactor);
        filling_ = false;
    }
}
