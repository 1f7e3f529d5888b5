#pragma once
// A volume in memory: one block of 8-bit or 16-bit samples with a table of row pointers over it
// (row y of slice z is entry z * height + y). The owner knows the sample size: it chose the
// allocator or the wrap.
#include <cstddef>
#include <cstdint>

class VolumeBuffer {
public:
    void** rows = nullptr;
    uint8_t samplesPerVoxel = 1;
    int32_t slices = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t gridWidth = 0;  // the whole grid the buffer belongs to
    int32_t gridHeight = 0;
    int32_t gridSlices = 0;
    float offsetX = 0;  // grid position of the buffer's first voxel
    float offsetY = 0;
    float offsetZ = 0;
    float centreX = 0;  // rotation centre in grid coordinates
    float centreY = 0;
    float centreZ = 0;
    int32_t stride = 0;  // bytes per row
    int32_t alignment = 0;
    int64_t totalBytes = 0;
    void* data = nullptr;
    float scaleX = 1.0f;  // voxel size along X in millimetres; 0 when unknown
    float scaleY = 1.0f;  // Y and Z voxel sizes relative to X
    float scaleZ = 1.0f;
    int32_t notOwned = 0;  // 1 when data is the caller's memory

    // An empty record, or an 8-bit volume allocated as AllocateVolume8 does.
    VolumeBuffer(int32_t slices = 0, int32_t width = 0, int32_t height = 0, int32_t alignment = 0,
                 float offsetX = 0, float offsetY = 0, float offsetZ = 0, int32_t gridWidth = 0,
                 int32_t gridHeight = 0, int32_t gridSlices = 0, uint8_t samplesPerVoxel = 1);
    VolumeBuffer(const VolumeBuffer&) = delete;
    VolumeBuffer& operator=(const VolumeBuffer&) = delete;
    ~VolumeBuffer() { Release(); }

    // Frees what the record owns (never a wrapped caller's block) and empties it; the grid
    // dimensions, offsets and centre keep their values.
    int Release();
    // Lays the record over the caller's voxels, slice after slice, without copying them.
    int Wrap8(uint8_t* memory, int32_t width, int32_t height, int32_t slices,
              uint8_t samplesPerVoxel, int32_t alignment);
    int Wrap16(uint16_t* memory, int32_t width, int32_t height, int32_t slices,
               uint8_t samplesPerVoxel, int32_t alignment);
    // Releases the record, then takes the other record's dimensions, grid, offsets, centre and
    // scales, not its voxels: the caller allocates or wraps next.
    void CopyGeometry(const VolumeBuffer& other);
    // A zero-filled 8-bit block laid out as `like` (dimensions, grid, offsets, alignment and
    // samples); only when it is had, `like`'s centre and scales too. 1 on success, 0 (record
    // released) when the memory cannot be had.
    int AllocateLike8(const VolumeBuffer& like);
    // Describes the volume now laid over the block: dimensions, the grid (a grid dimension below
    // 1 is the volume's own), the rotation centre at the grid's middle, offsets and samples.
    void SetGeometry(int32_t slices, int32_t width, int32_t height, float offsetX, float offsetY,
                     float offsetZ, int32_t gridWidth, int32_t gridHeight, int32_t gridSlices,
                     uint8_t samplesPerVoxel);

    // Lays a new row table over the block the record holds: slices x height rows, `stride` bytes
    // apart from the block's start. 0, with the record unchanged, when the table cannot be had.
    int RelayRows(int32_t slices, int32_t height, int32_t stride);

    float GetScaleZ() const { return scaleZ; }

    uint8_t* Row8(int32_t slice, int32_t row) const {
        return static_cast<uint8_t*>(rows[int64_t(slice) * height + row]);
    }
    uint16_t* Row16(int32_t slice, int32_t row) const {
        return static_cast<uint16_t*>(rows[int64_t(slice) * height + row]);
    }

    // One row of a slab projection of an 8-bit volume along the slice axis: out receives width
    // bytes (three a voxel for colour, each sample reduced on its own), the maximum (type 1),
    // minimum (2) or rounded mean of `count` slices around `slice`. The reduction works row-wise
    // and needs no scratch buffer; callers may pass one.
    bool GetSlabRow(uint8_t* out, int32_t slice, int32_t count, int32_t row, int32_t type,
                    uint8_t* scratch) const;

private:
    int Wrap(void* memory, int32_t width, int32_t height, int32_t slices, uint8_t samplesPerVoxel,
             int32_t alignment, int32_t bytesPerSample);
    // Points the row table (already allocated) at data, stride apart.
    void LayRows();
};

// Allocate a zero-filled volume into an existing record, releasing what it held. Zero dimensions
// leave the record as it is and succeed. 1 on success; 0 (record released) when the size
// overflows or the memory cannot be had.
int AllocateVolume8(VolumeBuffer* volume, int32_t slices, int32_t width, int32_t height,
                    int32_t alignment, float offsetX, float offsetY, float offsetZ,
                    int32_t gridWidth, int32_t gridHeight, int32_t gridSlices,
                    uint8_t samplesPerVoxel);
int AllocateVolume16(VolumeBuffer* volume, int32_t slices, int32_t width, int32_t height,
                     int32_t alignment, float offsetX, float offsetY, float offsetZ,
                     int32_t gridWidth, int32_t gridHeight, int32_t gridSlices,
                     uint8_t samplesPerVoxel);

uint8_t ByteRunMax(const uint8_t* bytes, int32_t count);
uint8_t ByteRunMin(const uint8_t* bytes, int32_t count);
float ByteRunMean(const uint8_t* bytes, int32_t count);
// Raises (type 1) or lowers (type 2) each of `count` bytes of `into` to the matching byte of
// `from`: one step of a maximum or minimum projection over whole rows or planes.
void ByteRowsExtreme(uint8_t* into, const uint8_t* from, size_t count, int32_t type);
