// Where a loaded volume lives: one 8-bit buffer in memory, or one page a slice in page files, and
// the reuse-or-allocate operations of the VOI saver's output volume.
#include <cmath>
#include <cstdint>
#include <new>

#include "document/CTarvelDoc.h"
#include "platform/c_locale.h"
#include "platform/qt/UserDialogs.h"

namespace {

// Sizes in the messages count 1048576 bytes to the megabyte, whereas the limit in AllocVolume
// counts 1000000.
constexpr double kMegabyte = 1048576.0;
constexpr const char* kRotationReset = "\n(Current rotation will be reset.)";

double Megabytes(double bytes) { return bytes / kMegabyte; }

// The reuse road: the block is large enough, so only the row table and the geometry change, and
// only when the new table can be had. 1 when the volume is ready.
int ReuseVolumeBlock(VolumeBuffer* volume, int slices, int width, int height, int alignment,
                     int64_t rowBytes, float offsetX, float offsetY, float offsetZ, int displayX,
                     int displayY, int displayZ, uint8_t samples) {
    // The row length is tested before the cast, which would otherwise cut it to 32 bits. Alignment
    // and geometry are set after the rows have been laid out, so a refusal leaves both as they
    // were.
    if (volume->rows == nullptr || rowBytes > INT32_MAX ||
        !volume->RelayRows(slices, height, static_cast<int32_t>(rowBytes)))
        return 0;
    volume->alignment = alignment;
    volume->SetGeometry(slices, width, height, offsetX, offsetY, offsetZ, displayX, displayY,
                        displayZ, samples);
    return 1;
}

// The bytes of a volume's block: rows of samples x width x sampleBytes rounded up to the
// alignment when it is 2, 4 or 8.
uint64_t VolumeBlockBytes(int slices, int width, int height, int alignment, int samples,
                          int sampleBytes) {
    // Widened to 64 bits before multiplying, so a large volume does not overflow int.
    uint64_t rowBytes = uint64_t(samples) * uint64_t(width) * uint64_t(sampleBytes);
    // 333 colour pixels of one byte take 999 bytes, or 1000 with an alignment of 4. Other
    // alignment values leave the row unpadded.
    if (alignment == 2 || alignment == 4 || alignment == 8)
        rowBytes = (rowBytes + alignment - 1) / alignment * alignment;
    return rowBytes * uint64_t(height) * uint64_t(slices);
}

// Prepares a volume of the given size and returns 1, or 0 if that is not possible. A block that is
// already large enough is used again without asking for the limit or the available memory, since
// nothing new is taken. Otherwise both must allow the size before a new block is allocated.
int AllocVolume(VolumeBuffer* volume, int slices, int width, int height, int alignment,
                float offsetX, float offsetY, float offsetZ, int displayX, int displayY,
                int displayZ, uint8_t samples, float limitMB, int sampleBytes, uint64_t available) {
    if (volume == nullptr || width <= 0 || height <= 0 || slices <= 0) return 0;
    int64_t rowBytes = int64_t{samples} * width * sampleBytes;
    if (alignment == 2 || alignment == 4 || alignment == 8)
        rowBytes = (rowBytes + alignment - 1) / alignment * alignment;
    else
        alignment = 1;
    const uint64_t need = static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(slices) *
                          static_cast<uint64_t>(height);
    // For example, 100 slices of 512 x 512 bytes need 26214400 bytes and fit into an existing
    // block of 30000000.
    if (need <= static_cast<uint64_t>(volume->totalBytes) && rowBytes <= INT32_MAX)
        return ReuseVolumeBlock(volume, slices, width, height, alignment, rowBytes, offsetX,
                                offsetY, offsetZ, displayX, displayY, displayZ, samples);
    // The half rounds to the nearest byte. A limit of zero or less ends as 0 and forbids any new
    // block.
    const double limitBytes = static_cast<double>(limitMB) * 1000000.0 + 0.5;
    const uint64_t limit = limitBytes > 0 ? static_cast<uint64_t>(limitBytes) : 0;
    // The limit itself is excluded: with limitMB at 100, a need of exactly 100000000 bytes is
    // refused.
    if (limit <= 1 || need >= limit || need > available) return 0;
    const auto allocate = sampleBytes == 2 ? AllocateVolume16 : AllocateVolume8;
    return allocate(volume, slices, width, height, alignment, offsetX, offsetY, offsetZ, displayX,
                    displayY, displayZ, samples);
}

}  // namespace

// One byte a sample; the available memory is asked anew at each call, so the answer fits the
// present state of the process.
int CTarvelDoc::AllocVolume8(VolumeBuffer* volume, int slices, int width, int height, int alignment,
                             float offsetX, float offsetY, float offsetZ, int displayX,
                             int displayY, int displayZ, uint8_t samples, float limitMB) {
    return AllocVolume(volume, slices, width, height, alignment, offsetX, offsetY, offsetZ,
                       displayX, displayY, displayZ, samples, limitMB, 1, AvailableProcessMemory());
}

int CTarvelDoc::AllocVolume16(VolumeBuffer* volume, int slices, int width, int height,
                              int alignment, float offsetX, float offsetY, float offsetZ,
                              int displayX, int displayY, int displayZ, uint8_t samples,
                              float limitMB) {
    return AllocVolume(volume, slices, width, height, alignment, offsetX, offsetY, offsetZ,
                       displayX, displayY, displayZ, samples, limitMB, 2, AvailableProcessMemory());
}

// A turn about z alone leaves the third axis on z and does not count as rotated here.
bool CTarvelDoc::IsViewRotated() const { return std::fabs(poseView.axis2.z - 1.0f) >= 1e-6f; }

// Without a function to ask, any size is allowed.
bool CTarvelDoc::MemoryAllows(uint64_t bytes) const {
    return !availableMemory || bytes <= availableMemory();
}

// Gives pImg3D a new 8-bit block and raises bImg3DInRam, or leaves pImg3D empty and returns false.
// The flag is not lowered here; AllocateVolumeStorage does that first. The old volume goes before
// the memory is measured, so the two blocks never have to exist together.
bool CTarvelDoc::AllocateVolumeInMemory(int slices, int width, int height, int alignment,
                                        uint8_t samples) {
    pImg3D.reset();
    // Pages are given when written: a block beyond what the process may have would end in the
    // kernel's out-of-memory kill while loading, before the question below could be asked.
    if (!MemoryAllows(VolumeBlockBytes(slices, width, height, alignment, samples, 1))) return false;
    pImg3D.reset(new (std::nothrow)
                     VolumeBuffer(slices, width, height, alignment, 0, 0, 0, 0, 0, 0, samples));
    // The nothrow form covers the record itself; whether its block was obtained is read from the
    // slice count.
    if (pImg3D && pImg3D->slices == slices) {
        bImg3DInRam = 1;
        return true;
    }
    pImg3D.reset();
    return false;
}

// Returns true when the user agrees to go on with page files. A refusal returns the question as
// the message, so the caller can report why loading stopped.
bool CTarvelDoc::AskDiskInstead(std::string question, bool rotated, std::string& message) {
    if (rotated) question += kRotationReset;
    if (MessageBox(nullptr, QString::fromStdString(question), QStringLiteral("Attention!"),
                   MB_OKCANCEL) != IDOK) {
        message = question;
        return false;
    }
    // The pose is reset after consent, never on a refusal, so cancelling keeps the user's
    // rotation.
    if (rotated) poseView.Reset();
    return true;
}

// Decides where the volume about to be loaded is kept and allocates it. After true, either
// bImg3DInRam is set and pImg3D has its block, or the page files exist. After false, message tells
// why. Overlay, multi-bin and ordinary data are handled apart, since they differ in sample layout
// and in what memory can hold.
bool CTarvelDoc::AllocateVolumeStorage(const VolumeStorageRequest& r, std::string& message) {
    // A rotated view asks for memory even if the user's setting does not.
    const bool inMemoryAsked = bKeepInMemory || r.rotated;
    // Computed in double so that the product cannot overflow int; rowWidth counts samples, so the
    // sample size is still to be multiplied in.
    const double bytes = double(r.height) * r.rowWidth * r.slices;
    const SIZE size{r.rowWidth, r.height};
    const char* folder = strTempDir.c_str();
    bImg3DInRam = 0;
    if (bOverlayMode && pOverlaySetup) {
        // The order of the conditions carries the logic: allocation is tried first, the question
        // comes up just after it failed, and loading stops if the user declines. Overlay rows hold
        // three samples a pixel, so 1536 samples are 512 pixels.
        if (inMemoryAsked && !AllocateVolumeInMemory(r.slices, r.rowWidth / 3, r.height, 1, 3) &&
            !AskDiskInstead(FormatC("Failed to allocate %6.2f MB memory to store 3D data.\nDo you "
                                    "want to continue using disk instead as buffer?",
                                    Megabytes(bytes)),
                            r.rotated, message))
            return false;
        if (!bImg3DInRam && !memMgr.Create(r.slices, size, 1, 1, folder)) {
            message = FormatC(
                "Failed to allocate temporary file. Try to get at least %6.2f MB free space or "
                "reduce data size",
                Megabytes(bytes));
            return false;
        }
    } else if (nBins > 1 && pMemMgrBins) {
        // Several bins are not put into memory, so the question is asked without trying an
        // allocation.
        if (inMemoryAsked &&
            !AskDiskInstead("Loading full 3D image into memory is not yet available for multi-bin "
                            "data!\nContinue using disk instead as buffer ",
                            r.rotated, message))
            return false;
        // Bin 0 uses memMgr, the others the array from index 0. The loop ends at the first bin
        // that cannot be created.
        bool created = memMgr.Create(r.slices, size, r.alignment, r.bytesPerPixel, folder) != 0;
        for (int bin = 1; created && bin < nBins; ++bin)
            created = pMemMgrBins[bin - 1].Create(r.slices, size, r.alignment, r.bytesPerPixel,
                                                  folder) != 0;
        if (!created) {
            message = FormatC(
                "Failed to allocate temporary files. Try to get at least %6.2f MB free space or "
                "reduce data size",
                Megabytes(bytes * r.bytesPerPixel * nBins));
            return false;
        }
    } else {
        const int samples = r.colour ? 3 : 1;
        // Takes the same road as the overlay, but with one or three samples a pixel and the
        // requested alignment.
        if (inMemoryAsked &&
            !AllocateVolumeInMemory(r.slices, r.rowWidth / samples, r.height, r.alignment,
                                    static_cast<uint8_t>(samples)) &&
            !AskDiskInstead(FormatC("Failed to allocate %6.2f MB memory.\nDo you want to continue "
                                    "using disk instead as buffer?",
                                    Megabytes(bytes)),
                            r.rotated, message))
            return false;
        if (!bImg3DInRam && !memMgr.Create(r.slices, size, r.alignment, r.bytesPerPixel, folder)) {
            message = FormatC(
                "Failed to allocate temporary file. Try to get at least %6.2f MB free space or "
                "reduce data size",
                Megabytes(bytes * r.bytesPerPixel));
            return false;
        }
    }
    pVolumeHistogram.reset();
    // The 256 counters start at zero and exist just for two-byte page files; the old ones were
    // dropped above, so no counts survive from an earlier volume.
    if (r.bytesPerPixel == 2 && !bImg3DInRam) pVolumeHistogram.reset(new uint32_t[256]());
    return true;
}
