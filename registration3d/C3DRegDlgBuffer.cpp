// Moving a preview's voxels between memory and a page file.
#include "core/VolumeBuffer.h"
#include "document/engine/volume_moves.h"
#include "platform/checked_size.h"
#include "platform/virtual_memory.h"
#include "registration3d/C3DRegDlg.h"

namespace {

// A record laid over a block of slices (rows packed).
bool WrapBlock(VolumeBuffer& volume, uint8_t* block, const Img3DRecord& r) {
    if (r.outputKind == 2)
        return volume.Wrap16(reinterpret_cast<uint16_t*>(block), r.width, r.height, r.depth, 1, 1) != 0;
    return volume.Wrap8(block, r.width, r.height, r.depth, uint8_t(r.outputKind), 1) != 0;
}

}  // namespace

int C3DRegDlg::BufferVolume(Img3DRecord& r, int toMemory) {
    size_t bytes = 0;
    if (r.width <= 0 || r.height <= 0 || r.depth <= 0 || r.outputKind <= 0 ||
        !CheckedMultiply(size_t(r.width) * size_t(r.outputKind), size_t(r.height), size_t(r.depth),
                         bytes))
        return 0;
    const size_t rowBytes = size_t(r.width) * size_t(r.outputKind);
    std::string message;
    if (toMemory) {
        if (r.memoryOutput != nullptr) return 1;
        if (r.diskOutput == nullptr) return 0;
        auto* block = static_cast<uint8_t*>(VirtualAllocBlock(bytes));
        if (block == nullptr) return 0;
        VolumeBuffer volume;
        if (!WrapBlock(volume, block, r) ||
            !CopyPagesToVolume(*r.diskOutput, volume, rowBytes, nullptr, message)) {
            VirtualFreeBlock(block);
            return 0;
        }
        r.diskOutput->Close();
        delete r.diskOutput;
        r.diskOutput = nullptr;
        r.memoryOutput = block;
        return 1;
    }
    if (r.diskOutput != nullptr) return 1;
    if (r.memoryOutput == nullptr || strTempFolder.empty()) return 0;
    // The page file lives in the private temporary folder and is unlinked as soon as it is open.
    auto* store = new MemManager;
    VolumeBuffer volume;
    if (!store->Create(r.depth, SIZE{r.width, r.height}, 1, uint32_t(r.outputKind),
                       strTempFolder.c_str()) ||
        !WrapBlock(volume, r.memoryOutput, r) ||
        !CopyVolumeToPages(volume, rowBytes, *store, message)) {
        delete store;
        return 0;
    }
    VirtualFreeBlock(r.memoryOutput);
    r.memoryOutput = nullptr;
    r.diskOutput = store;
    return 1;
}
