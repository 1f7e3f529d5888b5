/*
 * Holds a volume as one contiguous block of samples plus a table of row pointers, and computes
 * slab projections over its rows. Allocation and wrapping both start with Release, work out a
 * padded stride, build the table and only then fill in the geometry. Both kinds of record own
 * their table, while notOwned decides whether the block is freed too. The sample size sets the
 * stride but is not stored, so callers must pick Row8 or Row16 to match how the record was filled.
 */
#include "core/VolumeBuffer.h"

#include <cstring>

#include "platform/checked_size.h"
#include "platform/virtual_memory.h"

namespace {

// Row bytes rounded to the alignment; alignments other than 2, 4 and 8 count as 1.
int64_t AlignedStride(int64_t rowBytes, int32_t& alignment) {
    // The corrected alignment goes back through the reference, so the record stores the value
    // really used. Five colour voxels take 15 bytes; with alignment 4 the rest is 3 and the stride
    // becomes 15 + 4 - 3 = 16.
    if (alignment != 2 && alignment != 4 && alignment != 8) alignment = 1;
    const int64_t rest = rowBytes % alignment;
    return rest ? rowBytes + alignment - rest : rowBytes;
}

// Row tables come from the page allocator like the blocks: a gigabyte volume has a million rows,
// and fresh small heap pages for their table cost a hundred times more than huge ones.
void** NewRowTable(size_t rowCount) {
    size_t bytes = 0;
    // A table size that overflows returns null, which callers handle just like memory that cannot
    // be had.
    if (!CheckedMultiply(rowCount, sizeof(void*), bytes)) return nullptr;
    return static_cast<void**>(VirtualAllocBlock(FilledToHugePage(bytes)));
}

int Allocate(VolumeBuffer* v, int32_t slices, int32_t width, int32_t height, int32_t alignment,
             float offsetX, float offsetY, float offsetZ, int32_t gridWidth, int32_t gridHeight,
             int32_t gridSlices, uint8_t samplesPerVoxel, int32_t bytesPerSample) {
    // This test comes before Release: a zero dimension keeps the present voxels, whereas a
    // negative one, tested after it, empties the record.
    if (width == 0 || height == 0 || slices == 0) return 1;
    v->Release();
    if (width < 0 || height < 0 || slices < 0 || samplesPerVoxel == 0) return 0;

    int32_t align = alignment;
    const int64_t stride = AlignedStride(int64_t(width) * samplesPerVoxel * bytesPerSample, align);
    size_t rowCount = 0, total = 0;
    // The stride must fit the record's 32-bit field and the total its signed 64-bit one, so both
    // are checked before being narrowed below.
    if (stride > INT32_MAX || !CheckedMultiply(size_t(slices), size_t(height), rowCount) ||
        !CheckedMultiply(rowCount, size_t(stride), total) || total > size_t(INT64_MAX))
        return 0;
    // The block first: a size this machine cannot hold is refused before the row table is
    // built and touched.
    void* block = VirtualAllocBlock(total);
    void** table = block ? NewRowTable(rowCount) : nullptr;
    if (!table) {
        VirtualFreeBlock(block);
        return 0;
    }
    // The record is touched only once both allocations exist, so a failure leaves it in the
    // emptied state Release gave it.
    v->rows = table;
    v->data = block;
    v->stride = static_cast<int32_t>(stride);
    v->alignment = align;
    v->totalBytes = static_cast<int64_t>(total);
    auto* bytes = static_cast<uint8_t*>(block);
    // Entry 0 is the start of the block, and Release relies on that to free it.
    for (size_t k = 0; k < rowCount; ++k) table[k] = bytes + k * size_t(stride);
    v->SetGeometry(slices, width, height, offsetX, offsetY, offsetZ, gridWidth, gridHeight,
                   gridSlices, samplesPerVoxel);
    return 1;
}

}  // namespace

VolumeBuffer::VolumeBuffer(int32_t slices_, int32_t width_, int32_t height_, int32_t alignment_,
                           float offsetX_, float offsetY_, float offsetZ_, int32_t gridWidth_,
                           int32_t gridHeight_, int32_t gridSlices_, uint8_t samplesPerVoxel_) {
    // With the default arguments this returns at the zero-dimension test, leaving the in-class
    // initial values. The result is dropped, so a failed allocation shows only as a null rows.
    AllocateVolume8(this, slices_, width_, height_, alignment_, offsetX_, offsetY_, offsetZ_,
                    gridWidth_, gridHeight_, gridSlices_, samplesPerVoxel_);
}

int VolumeBuffer::Release() {
    if (rows) {
        // The block is freed through entry 0 of the table, so this must come before the table
        // itself goes. A wrapped block is left to its owner, but its table was allocated here and
        // is freed either way.
        if (!notOwned && rows[0]) VirtualFreeBlock(rows[0]);
        VirtualFreeBlock(rows);
    }
    rows = nullptr;
    data = nullptr;
    width = height = slices = 0;
    stride = alignment = 0;
    totalBytes = 0;
    samplesPerVoxel = 1;
    notOwned = 0;
    scaleX = 0.0f;
    scaleY = 1.0f;
    scaleZ = 1.0f;
    // Wrap passes this 0 on as its own failure result.
    return 0;
}

int VolumeBuffer::Wrap(void* memory, int32_t width_, int32_t height_, int32_t slices_,
                       uint8_t samples, int32_t alignment_, int32_t bytesPerSample) {
    Release();
    // Release has already run, so refused arguments leave an empty record, not the former one.
    if (width_ <= 0 || height_ <= 0 || slices_ <= 0 || !memory || samples == 0) return 0;
    int32_t align = alignment_;
    const int64_t rowStride = AlignedStride(int64_t(width_) * samples * bytesPerSample, align);
    size_t rowCount = 0, total = 0;
    if (rowStride > INT32_MAX || !CheckedMultiply(size_t(slices_), size_t(height_), rowCount) ||
        !CheckedMultiply(rowCount, size_t(rowStride), total))
        return 0;
    rows = NewRowTable(rowCount);
    if (!rows) return Release();
    data = memory;
    stride = static_cast<int32_t>(rowStride);
    alignment = align;
    width = gridWidth = width_;
    height = gridHeight = height_;
    slices = gridSlices = slices_;
    // LayRows reads data, stride, slices and height from the record, so all four must be set by
    // now.
    LayRows();
    totalBytes = static_cast<int64_t>(total);
    centreX = width * 0.5f;
    centreY = height * 0.5f;
    centreZ = slices * 0.5f;
    offsetX = offsetY = offsetZ = 0;
    samplesPerVoxel = samples;
    notOwned = 1;
    return notOwned;
}

int VolumeBuffer::RelayRows(int32_t slices_, int32_t height_, int32_t stride_) {
    size_t rowCount = 0;
    if (!data || slices_ <= 0 || height_ <= 0 || stride_ <= 0 ||
        !CheckedMultiply(size_t(slices_), size_t(height_), rowCount))
        return 0;
    // The new table is complete before the old one is freed, which is what keeps the record
    // unchanged on failure. Only rows and stride change here: Row8 and Row16 still index with the
    // height member, so a different height must also be set, as SetGeometry does. The caller must
    // keep slices x height x stride within the block.
    void** table = NewRowTable(rowCount);
    if (!table) return 0;
    auto* bytes = static_cast<uint8_t*>(data);
    for (size_t k = 0; k < rowCount; ++k) table[k] = bytes + k * size_t(stride_);
    VirtualFreeBlock(rows);
    rows = table;
    stride = stride_;
    return 1;
}

void VolumeBuffer::LayRows() {
    auto* bytes = static_cast<uint8_t*>(data);
    const size_t rowCount = size_t(slices) * size_t(height);
    for (size_t k = 0; k < rowCount; ++k) rows[k] = bytes + k * size_t(stride);
}

int VolumeBuffer::Wrap8(uint8_t* memory, int32_t w, int32_t h, int32_t s, uint8_t samples,
                        int32_t align) {
    return Wrap(memory, w, h, s, samples, align, 1);
}

int VolumeBuffer::Wrap16(uint16_t* memory, int32_t w, int32_t h, int32_t s, uint8_t samples,
                         int32_t align) {
    return Wrap(memory, w, h, s, samples, align, 2);
}

void VolumeBuffer::SetGeometry(int32_t slices_, int32_t width_, int32_t height_, float offsetX_,
                               float offsetY_, float offsetZ_, int32_t gridWidth_,
                               int32_t gridHeight_, int32_t gridSlices_, uint8_t samplesPerVoxel_) {
    width = width_;
    height = height_;
    slices = slices_;
    gridWidth = gridWidth_ >= 1 ? gridWidth_ : width_;
    gridHeight = gridHeight_ >= 1 ? gridHeight_ : height_;
    gridSlices = gridSlices_ >= 1 ? gridSlices_ : slices_;
    // The centre is in grid coordinates and ignores the offset: a 100-wide buffer in a 512-wide
    // grid gets centreX 256, not 50.
    centreX = gridWidth * 0.5f;
    centreY = gridHeight * 0.5f;
    centreZ = gridSlices * 0.5f;
    offsetX = offsetX_;
    offsetY = offsetY_;
    offsetZ = offsetZ_;
    samplesPerVoxel = samplesPerVoxel_;
}

int VolumeBuffer::AllocateLike8(const VolumeBuffer& like) {
    // Allocating into the source itself would release its voxels and reset the scales copied
    // below.
    if (&like == this) return 0;
    if (!AllocateVolume8(this, like.slices, like.width, like.height, like.alignment, like.offsetX,
                         like.offsetY, like.offsetZ, like.gridWidth, like.gridHeight,
                         like.gridSlices, like.samplesPerVoxel))
        return 0;
    // The allocation put the centre at the grid's middle and reset the scales, so these copies
    // have to follow it.
    centreX = like.centreX;
    centreY = like.centreY;
    centreZ = like.centreZ;
    scaleX = like.scaleX;
    scaleY = like.scaleY;
    scaleZ = like.scaleZ;
    return 1;
}

void VolumeBuffer::CopyGeometry(const VolumeBuffer& other) {
    // The dimensions taken over no longer describe the rows held: drop them first, so that
    // nobody walks the old rows with the new dimensions.
    Release();
    // From here the dimensions are set while rows is null, so no row may be read until a block is
    // attached.
    width = other.width;
    height = other.height;
    slices = other.slices;
    gridWidth = other.gridWidth;
    gridHeight = other.gridHeight;
    gridSlices = other.gridSlices;
    offsetX = other.offsetX;
    offsetY = other.offsetY;
    offsetZ = other.offsetZ;
    centreX = other.centreX;
    centreY = other.centreY;
    centreZ = other.centreZ;
    scaleX = other.scaleX;
    scaleY = other.scaleY;
    scaleZ = other.scaleZ;
}

int AllocateVolume8(VolumeBuffer* volume, int32_t slices, int32_t width, int32_t height,
                    int32_t alignment, float offsetX, float offsetY, float offsetZ,
                    int32_t gridWidth, int32_t gridHeight, int32_t gridSlices,
                    uint8_t samplesPerVoxel) {
    return Allocate(volume, slices, width, height, alignment, offsetX, offsetY, offsetZ, gridWidth,
                    gridHeight, gridSlices, samplesPerVoxel, 1);
}

int AllocateVolume16(VolumeBuffer* volume, int32_t slices, int32_t width, int32_t height,
                     int32_t alignment, float offsetX, float offsetY, float offsetZ,
                     int32_t gridWidth, int32_t gridHeight, int32_t gridSlices,
                     uint8_t samplesPerVoxel) {
    return Allocate(volume, slices, width, height, alignment, offsetX, offsetY, offsetZ, gridWidth,
                    gridHeight, gridSlices, samplesPerVoxel, 2);
}

uint8_t ByteRunMax(const uint8_t* bytes, int32_t count) {
    // The first byte is read before count is looked at, so the run must hold at least one;
    // ByteRunMin needs the same.
    uint8_t m = bytes[0];
    for (int32_t i = 1; i < count; ++i) m = bytes[i] > m ? bytes[i] : m;
    return m;
}

uint8_t ByteRunMin(const uint8_t* bytes, int32_t count) {
    uint8_t m = bytes[0];
    for (int32_t i = 1; i < count; ++i) m = bytes[i] < m ? bytes[i] : m;
    return m;
}

float ByteRunMean(const uint8_t* bytes, int32_t count) {
    // The float sum is exact up to 2^24, that is for any run of up to 65793 bytes.
    float sum = 0;
    for (int32_t i = 0; i < count; ++i) sum += bytes[i];
    return sum / count;
}

void ByteRowsExtreme(uint8_t* into, const uint8_t* from, size_t count, int32_t type) {
    // Every type other than 1 takes the minimum.
    if (type == 1)
        for (size_t i = 0; i < count; ++i) into[i] = from[i] > into[i] ? from[i] : into[i];
    else
        for (size_t i = 0; i < count; ++i) into[i] = from[i] < into[i] ? from[i] : into[i];
}

bool VolumeBuffer::GetSlabRow(uint8_t* out, int32_t slice, int32_t count, int32_t row, int32_t type,
                              uint8_t* /*scratch*/) const {
    if (count < 1) count = 1;
    // Slice 10 with count 5 covers slices 8 to 12; an even count of 4 covers 8 to 11, one more
    // before the slice than after it. At slice 0 a count of 5 is clipped to slices 0 to 2, and the
    // mean then divides by 3.
    int32_t start = slice - count / 2;
    int32_t end = start + count;
    if (start < 0) start = 0;
    if (end > slices) end = slices;
    const int32_t len = end - start;
    // Colour rows hold three samples a voxel; each reduces on its own.
    const int32_t samples = width * (samplesPerVoxel == 3 ? 3 : 1);
    // A slab wholly outside the volume gives a black row and still counts as success.
    if (len < 1) {
        std::memset(out, 0, size_t(samples));
        return true;
    }
    // Whole rows at a time, so the reductions run over contiguous bytes; per column the result is
    // that of reducing the column's run of samples.
    if (type == 1 || type == 2) {
        // The first row seeds the result, since starting from zeros would pin a minimum at 0.
        std::memcpy(out, Row8(start, row), size_t(samples));
        for (int32_t k = 1; k < len; ++k) {
            ByteRowsExtreme(out, Row8(start + k, row), size_t(samples), type);
        }
        return true;
    }
    // Sums of at most 2^16 bytes are exact in single precision, so the order does not matter.
    constexpr int32_t kChunk = 256;
    // Summing in chunks keeps the buffer small and on the stack: 1000 samples go as 256, 256, 256
    // and 232.
    float sum[kChunk];
    for (int32_t x0 = 0; x0 < samples; x0 += kChunk) {
        const int32_t n = samples - x0 < kChunk ? samples - x0 : kChunk;
        for (int32_t x = 0; x < n; ++x) sum[x] = 0;
        for (int32_t k = 0; k < len; ++k) {
            const uint8_t* src = Row8(start + k, row) + x0;
            for (int32_t x = 0; x < n; ++x) sum[x] += src[x];
        }
        // Adding 0.5 before truncation rounds to nearest: 10, 11 and 11 give 10.67, then 11.17,
        // stored as 11. The largest mean, 255, becomes 255.5 and still fits a byte.
        for (int32_t x = 0; x < n; ++x) out[x0 + x] = static_cast<uint8_t>(sum[x] / len + 0.5f);
    }
    return true;
}
