/*
 * Moves volumes between page files and memory, and fills the page files of a VOI.
 * MoveVolumeToMemory changes the document: it replaces pImg3D and brings two-byte pages down to 8
 * bits through the display window. CopyDiskToMemory and CopyMemoryToDisk work on the buffers
 * handed in and change nothing else of the document but the status line. Bin 0 has its own page
 * manager and bin b sits at index b - 1 of the array beside it. The result is 0 on failure.
 */
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "document/WaitCursor.h"
#include "document/engine/volume_moves.h"
#include "platform/c_locale.h"

namespace {

// Shows `text` in the first status pane and the idle text again when the operation ends.
class BusyStatus {
public:
    BusyStatus(CTarvelDoc& doc, const char* text) : doc_(doc) {
        if (doc.Frame() != nullptr) doc.Frame()->SetPaneText(0, text, false);
    }
    // Runs on every return path, so the early exits below need no clean-up of the status line.
    ~BusyStatus() { doc_.ShowIdleStatus(); }

private:
    CTarvelDoc& doc_;
    WaitCursor cursor_;
};

}  // namespace

// Returns 1 when pImg3D holds the current bin as 8-bit samples. The previous buffer is dropped
// before the new one is allocated, so a failure from there on leaves no volume in memory; the page
// files stay as they are.
int CTarvelDoc::MoveVolumeToMemory(std::string& message, int refreshColours) {
    message.clear();
    // A bin outside the range, or a dataset with one bin, falls back to bin 0.
    const int bin = nBins > 1 && iCurBin >= 0 && iCurBin < nBins ? iCurBin : 0;
    const bool voi = iViewMode == kView3DVoi;
    MemManager* source = voi ? &memMgr2 : &memMgr;
    if (bin > 0) {
        const auto& bins = voi ? pMemMgrBins2 : pMemMgrBins;
        // Bin 3 is found at index 2; without the array there is no source, and the next test
        // reports it.
        source = bins ? &bins[bin - 1] : nullptr;
    }
    // Pages of another sample size (float pages) would overrun the 8-bit rows.
    if (source == nullptr || source->pageCount < 1 ||
        (source->bytesPerPixel != 1 && source->bytesPerPixel != 2)) {
        message = "No valid temporary file. ";
        return 0;
    }
    // The reslicing worker may be cutting from the volume replaced here.
    StopReslicing();
    pImg3D = std::make_unique<VolumeBuffer>();
    // The flag stays down until the pages have been copied, so it never announces a half-filled
    // buffer.
    bImg3DInRam = 0;
    const uint8_t samples = bRgbVolume ? 3 : 1;
    // Counts one byte a sample, even for two-byte pages, because the target has 8 bits. Whole
    // pixels alone are kept: a colour row of 1000 samples has 333 pixels and takes 999 bytes.
    const uint64_t bytes =
        uint64_t(source->width / samples) * samples * source->height * uint64_t(source->pageCount);
    if (!MemoryAllows(bytes) ||
        !AllocateVolume8(pImg3D.get(), source->pageCount, source->width / samples, source->height,
                         1, 0, 0, 0, 0, 0, 0, samples)) {
        message = FormatC("Failed to allocate %.3fMB memory for 3D data.",
                          double(source->width) * source->height * source->pageCount / 1000000);
        message += "\nResizing at 3D loading may help. ";
        // No empty record is left behind: callers take a record for a volume in memory.
        pImg3D.reset();
        return 0;
    }
    const bool sixteen = source->bytesPerPixel == 2;
    // Two-byte samples are mapped through the display window, so the grey values in memory depend
    // on the window set at this moment.
    const std::vector<uint8_t> table =
        sixteen ? DisplayWindowTable(fWindowMin, fWindowMax) : std::vector<uint8_t>();
    // Bytes to take from a page's row, not bytes of the target: 999 two-byte samples make 1998.
    const size_t rowBytes = size_t(pImg3D->width) * samples * source->bytesPerPixel;
    if (!CopyPagesToVolume(*source, *pImg3D, rowBytes, sixteen ? &table : nullptr, message)) {
        pImg3D.reset();
        return 0;
    }
    if (pImg3D->slices > 0) {
        bImg3DInRam = 1;
        SetVoxelScales(*pImg3D, iResizeX, iResizeY, iResizeZ, fPixelSizeX, fPixelSizeY,
                       fPixelSizeZ);
        // Needed for narrowed data alone: the rows now hold 8-bit values although the pages held
        // two bytes a sample.
        if (sixteen) ShowVolumeAsEightBit(refreshColours);
    } else {
        pImg3D.reset();
    }
    if (frame_ != nullptr) {
        std::string status = FormatC("3D(%s)", bImg3DInRam ? "RAM" : "disk");
        if (iResizeX > 1 || iResizeY > 1 || iResizeZ > 1)
            status +=
                FormatC(iDownsampleMode != 0 ? ":3D resize(%d,%d,%d)" : ":2D resize(%d,%d,%d)",
                        iResizeX, iResizeY, iResizeZ);
        frame_->SetPaneText(1, status, false);
    }
    return bImg3DInRam;
}

// Fills volume8 if it is given, otherwise volume16; with both, volume16 is ignored. Pages of one
// byte go into volume8, pages of two bytes into either, narrowed through windowLow and windowHigh
// for volume8. Returns 1 on success, or 0 with the reason in message.
int CTarvelDoc::CopyDiskToMemory(std::string& message, MemManager* disk, VolumeBuffer* volume8,
                                 VolumeBuffer* volume16, int samplesPerPixel, uint16_t windowLow,
                                 uint16_t windowHigh) {
    BusyStatus busy(*this, "Reading temp 3D data into memory ...");
    message.clear();
    if (disk == nullptr || disk->pageCount < 1 || disk->width < 1 || disk->height < 1 ||
        (disk->bytesPerPixel != 1 && disk->bytesPerPixel != 2)) {
        message = "\nInvalid memory manager. ";
        return 0;
    }
    if (samplesPerPixel != 1 && samplesPerPixel != 3) {
        message = "\nA pixel can only contain either 1 or 3 channels (RGB). ";
        return 0;
    }
    VolumeBuffer* target = volume8 != nullptr ? volume8 : volume16;
    if (target == nullptr) {
        message = "\nInvalid 3D array. ";
        return 0;
    }
    if (disk->bytesPerPixel == 1 && volume8 == nullptr) {
        message = "\nUnmatched pixel format: 1-byte file to 2-bytes memory is not allowed.";
        return 0;
    }
    const int32_t width = disk->width / samplesPerPixel;
    const uint8_t samples = uint8_t(samplesPerPixel);
    const int allocated = volume8 != nullptr
                              ? AllocateVolume8(target, disk->pageCount, width, disk->height, 1, 0,
                                                0, 0, 0, 0, 0, samples)
                              : AllocateVolume16(target, disk->pageCount, width, disk->height, 1, 0,
                                                 0, 0, 0, 0, 0, samples);
    if (!allocated || target->rows == nullptr) {
        message = FormatC(
            "\nFailed to allocate %.3fMB memory for 3D data.",
            double(disk->width) * disk->height * disk->pageCount * disk->bytesPerPixel / 1000000);
        return 0;
    }
    // Leaves out samples that make no whole pixel, matching the width above: 1000 samples at 3 a
    // pixel give 999.
    const size_t rowBytes =
        size_t(disk->width - disk->width % samplesPerPixel) * disk->bytesPerPixel;
    const bool narrowed = disk->bytesPerPixel == 2 && volume8 != nullptr;
    const std::vector<uint8_t> table =
        narrowed ? CopyWindowTable(windowLow, windowHigh) : std::vector<uint8_t>();
    if (!CopyPagesToVolume(*disk, *target, rowBytes, narrowed ? &table : nullptr, message)) {
        // The record belongs to the caller, so its block is released but the object stays.
        target->Release();
        return 0;
    }
    return 1;
}

// Writes volume8 as one-byte pages if it is given, otherwise volume16 as two-byte pages. The
// volume is read and not changed.
int CTarvelDoc::CopyMemoryToDisk(std::string& message, MemManager* disk,
                                 const VolumeBuffer* volume8, const VolumeBuffer* volume16,
                                 const std::string& folder) {
    BusyStatus busy(*this, "Buffering memory on disk ...");
    message.clear();
    const VolumeBuffer* source = volume8 != nullptr ? volume8 : volume16;
    const uint32_t bytes = volume8 != nullptr ? 1 : 2;
    // Zero for a missing source, which the following test refuses; a colour volume 512 wide gives
    // 1536 samples.
    const int32_t rowSamples = source != nullptr ? source->samplesPerVoxel * source->width : 0;
    if (disk == nullptr || source == nullptr || source->rows == nullptr || source->slices <= 0 ||
        source->height <= 0 || rowSamples <= 0) {
        message = "\nInvalid 3D array. ";
        return 0;
    }
    // The pages are created with a row alignment of 4, while the copy below is given the bare row
    // length, such as 999 bytes for 333 colour pixels.
    if (!disk->Create(source->slices, SIZE{rowSamples, source->height}, 4, bytes, folder.c_str())) {
        message = "\nFailed to initialize MemManager. ";
        return 0;
    }
    return CopyVolumeToPages(*source, size_t(rowSamples) * bytes, *disk, message);
}

// Reads one bin of the VOI that starts at voiOrigin and returns the number of slices read, 0 on
// failure. A partial read keeps its pages; ReadVoiBins compares the count with nVoiSlicesTotal.
int CTarvelDoc::LoadBin(int bin) {
    if (iViewMode != kView3DVoi || !bVolumeLoaded || bin < 0 || bin >= nBins) return 0;
    MemManager& target = nBins != 0 && bin > 0 && pMemMgrBins2 ? pMemMgrBins2[bin - 1] : memMgr2;
    // A page's row holds every sample of the VOI's pixels, as the whole volume's pages do.
    const int rowSamples = nVoiWidth * (bRgbVolume ? 3 : 1);
    // Page files with enough slices are used again, so another read need not create them anew.
    if (target.pageCount < nVoiSlicesTotal &&
        !target.Create(nVoiSlicesTotal, SIZE{rowSamples, nVoiHeight}, memMgr.alignment,
                       memMgr.bytesPerPixel, strTempDir.c_str()))
        return 0;
    // The last slice is inclusive: origin 40 with 64 slices reads 40 to 103.
    const int read =
        ReadVolumeThreaded(voiOrigin[2], voiOrigin[2] + nVoiSlicesTotal - 1, 1, uint8_t(bin));
    if (read == 0) target.Close();
    return read;
}
