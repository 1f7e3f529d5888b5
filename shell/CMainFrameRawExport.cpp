// Advanced > "Save As Raw Data": every image of the series, loaded as the 2D window shows it,
// into one raw data file with an Interfile header (export/engine/raw_export.h).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/MemManager.h"
#include "core/VolumeBuffer.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentView.h"
#include "export/engine/raw_export.h"
#include "formats/failure_reasons.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/qt/UserDialogs.h"
#include "shell/CMainFrame.h"

namespace {

// The pixels the 2D window holds, packed row after row: its 16-bit image, else its 8-bit image,
// else the bits of its display bitmap.
void PackImage(ImageWindowModel& window, int width, int height, int bytes, uint8_t* out) {
    const size_t rowBytes = size_t(width) * size_t(bytes);
    for (int y = 0; y < height; ++y) {
        const void* row = nullptr;
        if (window.pImg16 != nullptr && y < window.pImg16->height)
            row = window.pImg16->rows[y];
        else if (window.pImg8 != nullptr && y < window.pImg8->height)
            row = window.pImg8->rows[y];
        else if (window.dib.GetBits() != nullptr)
            row = window.dib.GetBits() + size_t(y) * window.dib.GetBytesPerLine();
        if (row != nullptr)
            std::memcpy(out + size_t(y) * rowBytes, row, rowBytes);
        else
            std::memset(out + size_t(y) * rowBytes, 0, rowBytes);
    }
}

// Slice z of the loaded volume packed row after row: from the volume in memory, else read from
// the page store. False when the page cannot be read.
bool PackSlice(CTarvelDoc& doc, int z, int bytes, std::vector<uint8_t>& page, uint8_t* out) {
    const size_t rowBytes = size_t(doc.nVolWidth) * size_t(bytes);
    if (doc.bImg3DInRam && doc.pImg3D != nullptr) {
        for (int y = 0; y < doc.nVolHeight; ++y)
            std::memcpy(out + size_t(y) * rowBytes, doc.pImg3D->Row8(z, y), rowBytes);
        return true;
    }
    MemManager& store = doc.memMgr;
    if (!store.TransferPage(z, 0, 0, page.data(), 0, nullptr)) return false;
    for (int y = 0; y < doc.nVolHeight; ++y)
        std::memcpy(out + size_t(y) * rowBytes, page.data() + size_t(y) * store.stride, rowBytes);
    return true;
}

// Bytes a voxel of the loaded volume; 0 when there is none to export.
int VolumeBytes(const CTarvelDoc& doc) {
    if (doc.bImg3DInRam && doc.pImg3D != nullptr) {
        const VolumeBuffer& v = *doc.pImg3D;
        if (v.samplesPerVoxel != 1 || v.width != doc.nVolWidth || v.height < doc.nVolHeight)
            return 0;
        return v.stride >= 2 * v.width ? 2 : 1;
    }
    const MemManager& store = doc.memMgr;
    if (store.pageCount <= 0 || store.width != doc.nVolWidth || store.height < doc.nVolHeight ||
        (store.bytesPerPixel != 1 && store.bytesPerPixel != 2))
        return 0;
    return int(store.bytesPerPixel);
}

}  // namespace

void CMainFrame::OnSaveAsRawData() {
    CTarvelDoc* doc = document_;
    if (doc == nullptr || view_ == nullptr || (!doc->bVolumeLoaded && doc->iViewMode != kView2D))
        return;
    if (MessageBox(this,
                   QStringLiteral("Advanced option with limited aplicability. \nThe loaded dataset "
                                  "with be saved in a single file in raw format (interfile),"
                                  "\nwith a corresponding text file. Continue?"),
                   QStringLiteral("Attention!"), MB_OKCANCEL) != IDOK)
        return;
    ImageWindowModel* window = view_->ImageWindow(ImageWindowId::TwoD);
    const bool volume = doc->iViewMode != kView2D;
    if (!volume && window == nullptr) return;

    RawExportInputs in;
    in.prefix = GetDatasetPrefix(doc->strFilePath, static_cast<int8_t>(doc->nIndexLength));
    in.pelsPerMetreX = doc->imgHeader.biXPelsPerMeter;
    in.pelsPerMetreY = doc->imgHeader.biYPelsPerMeter;
    in.scaled = doc->GetAttenuationScale(&in.scale, &in.offset) != 0;
    if (volume) {
        in.bytesPerPixel = VolumeBytes(*doc);
        if (in.bytesPerPixel == 0) return;
        in.width = doc->nVolWidth;
        in.height = doc->nVolHeight;
        in.images = doc->nVolSlices;
        // The loaded volume's voxels, resizing included (micrometres in the document).
        if (doc->fPixelSizeX > 0) in.sizeX = float(doc->iResizeX) * doc->fPixelSizeX / 1000;
        if (doc->fPixelSizeY > 0) in.sizeY = float(doc->iResizeY) * doc->fPixelSizeY / 1000;
    } else {
        in.width = doc->imgHeader.biWidth;
        in.height = std::abs(doc->imgHeader.biHeight);
        in.bytesPerPixel = window->pImg16 != nullptr ? 2 : 1;
        in.images = doc->dsInfo.iTotalSeq;
        // Images without a resolution of their own take the dataset's pixel size.
        if (in.pelsPerMetreX <= 0 && doc->fPixelSizeX > 0) in.sizeX = doc->fPixelSizeX / 1000;
        if (in.pelsPerMetreY <= 0 && doc->fPixelSizeY > 0) in.sizeY = doc->fPixelSizeY / 1000;
    }
    const InterfileHeader header = MakeRawExportHeader(in);
    const std::string folder = GetFolder(doc->strFilePath, true);

    RawExportWriter writer;
    int cause = writer.Open(folder, header);
    std::vector<uint8_t> image(size_t(in.width) * size_t(in.height) * size_t(in.bytesPerPixel));
    std::vector<uint8_t> page(volume && !doc->bImg3DInRam ? doc->memMgr.pageSize : 0);
    for (int z = 0; volume && cause == 0 && z < in.images; ++z)
        if (!PackSlice(*doc, z, in.bytesPerPixel, page, image.data()))
            cause = kErrorOther;
        else
            cause = writer.Append(image.data());
    for (int k = 0; !volume && cause == 0 && k < in.images; ++k) {
        const int n = doc->dsInfo.iFirstSeq + k * doc->dsInfo.iSeqStep;
        std::string report;
        // An image that cannot be loaded would leave the previous one's pixels in its place.
        if (!doc->LoadCurrentImage(n, report, 0, 0, -1, 1)) {
            MessageBox(this, QString::fromStdString(report), QStringLiteral("Error!"), MB_OK);
            return;
        }
        PackImage(*window, in.width, in.height, in.bytesPerPixel, image.data());
        cause = writer.Append(image.data());
    }
    if (cause == 0) cause = writer.Commit();
    if (cause != 0)
        MessageBox(this,
                   QString::fromStdString(FormatC("Failed to write %s%s.img. \nPossible reason: %s",
                                                  folder.c_str(), in.prefix.c_str(),
                                                  FailureReason(cause))),
                   QStringLiteral("Error!"), MB_OK);
}
