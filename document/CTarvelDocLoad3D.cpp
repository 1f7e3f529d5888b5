// Loading the recognised dataset as a 3D volume: series, sample format, pixel sizes, the checks
// of file type and bit depth, down-sampling, storage and the reading of every bin.
#include <algorithm>
#include <cstdio>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/engine/file_type_index.h"
#include "document/engine/volume_moves.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/UserDialogs.h"

namespace {

// The status word counts handled slices in 16 bits.
constexpr int kMaxLoadSlices = 65535;

// The bit counts a file type may have for 3D viewing, its row alignment and the refusal.
struct TypeRule {
    bool accepted;
    int alignment;
    const char* refusal;
};

// Raw header and DICOM types pass with whatever bit count they have; a type without a case is
// refused. LoadVolume replaces the alignment by 1 when an Interfile header is present.
TypeRule RuleFor(int fileType, int bits) {
    switch (fileType) {
    case kFileBmp:
        return {bits == 8 || bits == 24, 4, "Invalid BMP data (not a 8-bit/24-bit BMP)!"};
    case kFileTif:
    case kFileIif:
        return {bits == 8 || bits == 16 || bits == 24 || bits == 32, 1,
                "Invalid TIFF file (not a 8/16/24/32-bit TIFF)!"};
    case kFileJpg:
        return {bits == 8 || bits == 24 || bits == 32, 4,
                "Invalid JPEG file (not a 8/24/32-bit JPEG)!"};
    case kFilePng:
        return {bits == 8 || bits == 24 || bits == 32, 4,
                "Invalid PNG file (not a 8/24/32-bit PNG)!"};
    case kFileF4f:
        return {bits == 32, 1, "Invalid float file (32-bit pixel required)!"};
    case kFileHdr:
        return {true, 1, ""};
    case kFileDcm:
        return {true, 4, ""};
    default:
        return {false, 4,
                "Invalid data type! Only *.bmp, *.tif, *.dcm, *.jpg and *png are accepted."};
    }
}

// Micrometres of one pixel from a density in pixels per metre; -1 when unknown.
float PixelSize(int32_t perMetre) {
    return perMetre > 0 ? 1000000.0f / static_cast<float>(perMetre) : -1.0f;
}

float ReadSize(const QString& text) {
    float value = 0;
    // Written as a negated comparison so that NaN is caught along with zero, negative and
    // unreadable input; all of them become 1 micron.
    if (std::sscanf(text.toStdString().c_str(), "%f", &value) != 1 || !(value > 0)) return 1.0f;
    return value;
}

}  // namespace

QWidget* CTarvelDoc::OwnerWindow() const {
    return frame_ != nullptr ? frame_->OwnerWindow() : nullptr;
}

// Cancelling sets both sizes to 1, even one that was known. LoadVolume ignores the answer and
// loads with whatever sizes come back.
bool CTarvelDoc::AskPixelSizes(float& x, float& y) {
    CAskValueDlg prompt(OwnerWindow());
    prompt.messageText = QStringLiteral("The pixel-sizes are unknown. Please fill in accordingly ");
    // An unknown size arrives as -1 and is offered as 1; a known one is offered unchanged.
    const float shownX = x > 0 ? x : 1.0f, shownY = y > 0 ? y : 1.0f;
    prompt.labelText[0] =
        QString::fromStdString(FormatC("X pixel-size in micron (%.3f): ", shownX));
    prompt.labelText[1] =
        QString::fromStdString(FormatC("Y pixel-size in micron (%.3f): ", shownY));
    prompt.valueText[0] = QString::fromStdString(FormatC("%.3f", shownX));
    prompt.valueText[1] = QString::fromStdString(FormatC("%.3f", shownY));
    prompt.valueShown[0] = prompt.valueShown[1] = 1;
    if (prompt.DoModal() != IDOK) {
        x = y = 1.0f;
        return false;
    }
    x = ReadSize(prompt.valueText[0]);
    y = ReadSize(prompt.valueText[1]);
    return true;
}

// Returns the number of slices read, or -1 when the load is refused or cannot start. Storage is
// allocated only after series, format and pixel sizes are settled, because its request depends on
// all of them. The earlier volume is gone even if the load is then refused.
int CTarvelDoc::LoadVolume(std::string& message, int& reducedWidth, int& reducedHeight,
                           bool& colour) {
    const std::string path =
        pInterfileHeader ? InterfileDataPath(strFilePath, *pInterfileHeader) : strFilePath;
    // Loader and reslicing stop before memMgr and pImg3D are released, so neither is left working
    // on storage that has gone.
    StopLoader();
    StopReslicing();
    memMgr.Close();
    pImg3D.reset();
    bImg3DInRam = 0;
    iSeqFirst = 0;
    iSeqStep = 0;
    nSeqImages = 1;
    nVolSlices = 0;
    nVolSlicesTotal = 1;

    // A dataset with several frames takes its series from the recognition and keeps the imgHeader
    // read earlier; otherwise the file is asked again, which refreshes imgHeader too.
    if (dsInfo.nFrames > 1 && dsInfo.iSeqStep >= 1) {
        nSeqImages = dsInfo.iTotalSeq;
        iSeqFirst = dsInfo.iFirstSeq;
        iSeqStep = dsInfo.iSeqStep;
    } else if (!GetImageFileInfo(path, message, &imgHeader, &nSeqImages, &iSeqFirst, &iSeqStep,
                                 nullptr, nullptr, nullptr, nullptr, nIndexLength, 0)) {
        return -1;
    }

    const int bits = imgHeader.biBitCount;
    colour = IsColourData() || bOverlayMode;
    // Overlay volumes are colour with one byte per channel, whatever the sample size of the source
    // files.
    const int bytesPerPixel = bOverlayMode ? 1 : SourceBytesPerPixel();
    const int width = imgHeader.biWidth, height = imgHeader.biHeight;
    int rowWidth = colour ? width * 3 : width;
    // Only an empty or inverted window is replaced, by the full range of the sample; a window
    // carried over by LoadDataset with keepWindow stays.
    if (!colour && !(fWindowMin < fWindowMax)) {
        fWindowMin = 0;
        fWindowMax = bytesPerPixel == 2 ? 65535.0f : 255.0f;
    }

    pPalette.reset();
    nPaletteEntries = 0;
    // The entry count comes from the file, so it is capped at 256 before the buffer is sized.
    if (!colour && imgHeader.biClrUsed > 0) {
        const uint32_t entries = std::min<uint32_t>(imgHeader.biClrUsed, 256);
        pPalette.reset(new RGBQUAD[entries]);
        for (uint32_t i = 0; i < entries; ++i)
            pPalette[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        // The grey ramp gives each entry a defined value before the second read, which is handed
        // the palette buffer and whose result is not checked. Scratch variables take its header
        // and series values, so those settled above stay as they are.
        nPaletteEntries = static_cast<int32_t>(entries);
        std::string ignored;
        int count = 0, first = 0, step = 0;
        BITMAPINFOHEADER again{};
        GetImageFileInfo(path, ignored, &again, &count, &first, &step, pPalette.get(), nullptr,
                         nullptr, nullptr, nIndexLength, 0);
    }

    float sizeX = PixelSize(imgHeader.biXPelsPerMeter),
          sizeY = PixelSize(imgHeader.biYPelsPerMeter);
    // Counts samples, not pixels: a colour image 1000 pixels wide gives 3000.
    nImageWidth = rowWidth;
    nImageHeight = height;
    // With bEnable3DRgb off, colour data never raises the question: the known size serves both
    // axes, so 10 and -1 become 10 and 10, and two unknowns become 1.
    if (colour && !bEnable3DRgb && (sizeX < 0 || sizeY < 0)) {
        const float known = sizeX > 0 ? sizeX : sizeY > 0 ? sizeY : 1.0f;
        sizeX = sizeY = known;
    }
    if (sizeX < 0 || sizeY < 0) AskPixelSizes(sizeX, sizeY);
    nVolSlicesTotal = nSeqImages;
    // Slice distance is the numbering step times the smaller pixel size: step 2 with 10 by 12
    // micron pixels gives 20. It must follow the question above, or a size of -1 would enter it.
    const float sizeZ = static_cast<float>(iSeqStep) * std::min(sizeX, sizeY);

    int slices = nSeqImages;
    reducedWidth = width;
    reducedHeight = height;
    // Each factor must be at least 1, since all three divide once one of them exceeds 1.
    // Remainders are dropped: 1001 images with a z factor of 2 give 500 slices.
    if (iResizeX > 1 || iResizeY > 1 || iResizeZ > 1) {
        slices = std::max(1, nSeqImages / iResizeZ);
        nVolSlicesTotal = slices;
        reducedWidth = width / iResizeX;
        reducedHeight = height / iResizeY;
        // Whole pixels: each channel is averaged over its own pixels.
        rowWidth = colour ? reducedWidth * 3 : reducedWidth;
    }

    const TypeRule rule = RuleFor(iFileType[1], bits);
    if (!rule.accepted) {
        message = rule.refusal;
        return -1;
    }
    if (slices > kMaxLoadSlices) {
        message = FormatC("Too many slices to load: %d (at most 65535).", slices);
        return -1;
    }
    VolumeStorageRequest storage;
    storage.slices = slices;
    storage.rowWidth = rowWidth;
    storage.height = reducedHeight;
    storage.alignment = pInterfileHeader ? 1 : rule.alignment;
    storage.bytesPerPixel = bytesPerPixel;
    storage.colour = colour;
    storage.rotated = IsViewRotated();
    if (!AllocateVolumeStorage(storage, message)) return -1;

    // Index of the last source image, inclusive: 500 slices with a z factor of 2 read images 0 to
    // 999.
    const int last = slices * iResizeZ - 1;
    int result = 0;
    // Separate bin storage exists only when ChooseAndOpenView has allocated it. The bins are read
    // in order and a short one ends the loop, so its smaller count becomes the result. Without
    // that storage, 255 is passed in place of a bin number.
    if (nBins > 1 && pMemMgrBins) {
        for (int bin = 0; bin < nBins; ++bin) {
            result = ReadVolumeThreaded(0, last, 1, static_cast<uint8_t>(bin));
            if (result < slices) break;
        }
    } else {
        result = ReadVolumeThreaded(0, last, 1, 255);
    }

    // May be below nVolSlicesTotal after a partial read; ChooseAndOpenView compares the two to
    // report that.
    nVolSlices = result;
    // These are the sizes of source pixels. The reduction factors are kept apart, so whoever needs
    // the voxel size of the loaded volume must multiply, as ChooseAndOpenView does for the slice
    // view.
    fPixelSizeX = sizeX;
    fPixelSizeY = sizeY;
    fPixelSizeZ = sizeZ;
    if (bImg3DInRam && pImg3D)
        SetVoxelScales(*pImg3D, iResizeX, iResizeY, iResizeZ, sizeX, sizeY, sizeZ);
    bVolumeLoaded = 1;
    return result;
}

// Turns a refusal into a message box and 0. A load that read no slice also returns 0, but without
// a message.
int CTarvelDoc::Load3D() {
    std::string message;
    int reducedWidth = 0, reducedHeight = 0;
    bool colour = false;
    const int result = LoadVolume(message, reducedWidth, reducedHeight, colour);
    if (result < 0) {
        const std::string text =
            message.empty() ? "Failed loading: unspecified error!" : "failed loading: " + message;
        MessageBox(OwnerWindow(), QString::fromStdString(text), QStringLiteral("Error!"), MB_OK);
        return 0;
    }
    SetAnimationState(reducedWidth, reducedHeight, result, nVolSlicesTotal > 1, colour);
    return result;
}

// Relies on LoadVolume having set nVolSlicesTotal, which is copied as the VOI total.
void CTarvelDoc::SetAnimationState(int width, int height, int slices, int orthoViews,
                                   int rgbVolume) {
    // Records the extent of the volume just loaded, for the animation and the VOI of VOI viewing.
    nVolWidth = width;
    nVolHeight = height;
    nVolSlices = slices;
    bOrthoViews = static_cast<uint8_t>(orthoViews != 0);
    bRgbVolume = static_cast<uint8_t>(rgbVolume != 0);
    nVoiWidth = width;
    nVoiHeight = height;
    nVoiSlices = 0;
    nVoiSlicesTotal = nVolSlicesTotal;
}

// Needs an idle document and more than one image. Kinds 1 to 18 also need bEnable3DShadow, and
// ColourRgb needs bEnable3DRgb; colour already turned into ColourAsGrey escapes that last
// condition.
bool CTarvelDoc::AllowsLoadFor3D() const {
    if (bBusy.load() != 0 || bWorkerBusy.load() != 0 || strFilePath.size() <= 4) return false;
    const int kind = static_cast<int>(dsInfo.iType);
    if (kind < 1 || kind > 41 || dsInfo.iTotalSeq <= 1) return false;
    if (!bEnable3DShadow && kind <= 18) return false;
    return kind != static_cast<int>(DatasetKind::ColourRgb) || bEnable3DRgb;
}
