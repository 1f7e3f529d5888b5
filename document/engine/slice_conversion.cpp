/*
 * Reduces rows of 8-bit or 16-bit samples in two ways. For block means, the AddBlockSums functions
 * add source rows into an array of 32-bit sums, and the StoreAverages functions divide it by the
 * number of samples added. Nothing here clears the sums, so the caller zeroes them first and may
 * add several slices before storing. For grey windows, MakeWindowTable fills a table that
 * MapRows16To8 looks up for each sample, and HighBytes16To8 needs no table where WindowIsHighByte
 * holds. Strides are in bytes, widths in samples.
 */
#include "document/engine/slice_conversion.h"

#include <cstring>

namespace {

template <typename Sample>
const Sample* RowAt(const uint8_t* base, size_t stride, int32_t y) {
    return reinterpret_cast<const Sample*>(base + static_cast<size_t>(y) * stride);
}

// One source row's contribution to one destination row of sums. A block or channel count given
// as a template value (0: the runtime one) lets the compiler unroll the common shapes.
template <typename Sample, int kSamples, int kRx>
void AddRowBlocks(const Sample* source, int32_t samples, int32_t rx, int32_t columns,
                  uint32_t* sums) {
    const int32_t channels = kSamples != 0 ? kSamples : samples;
    const int32_t block = kRx != 0 ? kRx : rx;
    for (int32_t x = 0; x < columns; ++x) {
        // Channels are interleaved and summed apart: with 3 channels and blocks of 2, column 1
        // starts at sample 6, and its channel 1 adds samples 7 and 10 into sums[4].
        const Sample* in = source + static_cast<size_t>(x) * block * channels;
        for (int32_t c = 0; c < channels; ++c) {
            uint32_t sum = 0;
            for (int32_t i = 0; i < block; ++i) sum += in[i * channels + c];
            sums[static_cast<size_t>(x) * channels + c] += sum;
        }
    }
}

template <typename Sample>
void AddRow(const Sample* source, int32_t samples, int32_t rx, int32_t columns, uint32_t* sums) {
    // The template values override the arguments, so each must equal the value tested here. The
    // shapes differ from the general call at the end in speed, not in result.
    if (samples == 1 && rx == 1)
        return AddRowBlocks<Sample, 1, 1>(source, samples, rx, columns, sums);
    if (samples == 1 && rx == 2)
        return AddRowBlocks<Sample, 1, 2>(source, samples, rx, columns, sums);
    if (samples == 3 && rx == 2)
        return AddRowBlocks<Sample, 3, 2>(source, samples, rx, columns, sums);
    AddRowBlocks<Sample, 0, 0>(source, samples, rx, columns, sums);
}

template <typename Sample>
void AddBlockSums(const uint8_t* source, size_t sourceStride, int32_t samples, int32_t rx,
                  int32_t ry, int32_t columns, int32_t rows, uint32_t* sums) {
    const size_t width = static_cast<size_t>(columns) * samples;
    // Each run of ry source rows lands in one row of sums: with ry 3, row 2 takes source rows 6 to
    // 8. The source must hold rows * ry rows of columns * rx pixels.
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t j = 0; j < ry; ++j)
            AddRow(RowAt<Sample>(source, sourceStride, r * ry + j), samples, rx, columns,
                   sums + r * width);
}

}  // namespace

void AddBlockSums8(const uint8_t* source, size_t sourceStride, int32_t samples, int32_t rx,
                   int32_t ry, int32_t columns, int32_t rows, uint32_t* sums) {
    AddBlockSums<uint8_t>(source, sourceStride, samples, rx, ry, columns, rows, sums);
}

// A sum holds up to 65537 samples of full scale, as 65537 x 65535 is 2^32 - 1; beyond that it
// could wrap.
void AddBlockSums16(const uint8_t* source, size_t sourceStride, int32_t rx, int32_t ry,
                    int32_t columns, int32_t rows, uint32_t* sums) {
    AddBlockSums<uint16_t>(source, sourceStride, 1, rx, ry, columns, rows, sums);
}

void StoreAverages8(const uint32_t* sums, uint32_t count, int32_t shift, int32_t width,
                    int32_t rows, uint8_t* destination, size_t destinationStride) {
    for (int32_t r = 0; r < rows; ++r) {
        const uint32_t* in = sums + static_cast<size_t>(r) * width;
        uint8_t* out = destination + static_cast<size_t>(r) * destinationStride;
        // Both steps round down, and count must not be 0. Four samples summing to 131072 with a
        // shift of 8 give 32768, then 128. A result above 255 would lose its upper bits in the
        // cast.
        for (int32_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>((in[x] / count) >> shift);
    }
}

void StoreAverages16(const uint32_t* sums, uint32_t count, int32_t width, int32_t rows,
                     uint8_t* destination, size_t destinationStride) {
    for (int32_t r = 0; r < rows; ++r) {
        const uint32_t* in = sums + static_cast<size_t>(r) * width;
        uint8_t* out = destination + static_cast<size_t>(r) * destinationStride;
        for (int32_t x = 0; x < width; ++x) {
            const auto v = static_cast<uint16_t>(in[x] / count);
            // Copied as bytes because the destination is a byte pointer that need not be aligned
            // for 16-bit values.
            std::memcpy(out + 2 * static_cast<size_t>(x), &v, 2);
        }
    }
}

bool WindowIsHighByte(float windowMin, float windowMax) {
    // Written as a negation so that an empty or reversed window, or one with a NaN bound, counts
    // as high byte too.
    return !(windowMax > windowMin) || (windowMin == 0.0f && windowMax == 65535.0f);
}

void MakeWindowTable(float windowMin, float windowMax, uint8_t* table) {
    const bool highByte = WindowIsHighByte(windowMin, windowMax);
    // The high-byte case must be settled first: it takes in equal bounds, which would divide by
    // zero here.
    const float scale = highByte ? 0.0f : 255.0f / (windowMax - windowMin);
    for (uint32_t v = 0; v < 65536; ++v) {
        const auto f = static_cast<float>(v);
        // The fraction is dropped: in a window from 1000 to 3000, 2000 becomes 127.5 and is stored
        // as 127. The full range takes the shift instead, which differs from scaling: 256 gives 1,
        // where 256 * 255 / 65535 would drop to 0.
        table[v] = highByte         ? static_cast<uint8_t>(v >> 8)
                   : f <= windowMin ? 0
                   : f >= windowMax ? 255
                                    : static_cast<uint8_t>((f - windowMin) * scale);
    }
}

void MapRows16To8(const uint8_t* source, size_t sourceStride, int32_t width, int32_t rows,
                  const uint8_t* table, uint8_t* destination, size_t destinationStride) {
    for (int32_t r = 0; r < rows; ++r) {
        const uint16_t* in = RowAt<uint16_t>(source, sourceStride, r);
        uint8_t* out = destination + static_cast<size_t>(r) * destinationStride;
        // The table needs all 65536 entries, since the sample indexes it unchecked.
        for (int32_t x = 0; x < width; ++x) out[x] = table[in[x]];
    }
}

void HighBytes16To8(const uint8_t* source, size_t sourceStride, int32_t width, int32_t rows,
                    uint8_t* destination, size_t destinationStride) {
    for (int32_t r = 0; r < rows; ++r) {
        const uint16_t* in = RowAt<uint16_t>(source, sourceStride, r);
        uint8_t* out = destination + static_cast<size_t>(r) * destinationStride;
        for (int32_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(in[x] >> 8);
    }
}

// Adds to the 256 bins without clearing them, so several calls can build one histogram. The bins
// match the values HighBytes16To8 stores.
void CountHighBytes(const uint8_t* rows16, size_t stride, int32_t width, int32_t rows,
                    uint32_t* histogram) {
    for (int32_t r = 0; r < rows; ++r) {
        const uint16_t* in = RowAt<uint16_t>(rows16, stride, r);
        for (int32_t x = 0; x < width; ++x) ++histogram[in[x] >> 8];
    }
}
