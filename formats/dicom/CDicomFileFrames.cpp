// Reading one frame of a loaded DICOM file into an image: native frames straight from a read-only
// mapping, RLE frames through one decode buffer.
#include <cstring>

#include "core/CImg.h"
#include "formats/dicom/CDicomFile.h"
#include "formats/dicom/DicomBuffer.h"
#include "formats/dicom/DicomMappedFile.h"
#include "formats/dicom/dicom_bytes.h"

namespace {

template <class T, class U>
bool AttachFrame(CImg<T, U>& view, const uint8_t* bytes, int columns, int rows) {
    // The view is only read from; the mapping is read-only.
    return view.Attach(reinterpret_cast<T*>(const_cast<uint8_t*>(bytes)), SIZE{columns, rows}, 1,
                       nullptr, 0) != 0;
}

}  // namespace

const uint8_t* CDicomFile::FrameBytes(uint16_t k, uint64_t frameSize, DicomMappedFile& map,
                                      DicomBuffer& decoded) const {
    if (pixelDataLength == 0 || pixelDataOffset == 0) return nullptr;
    if (imagePixel.rows.value == 0 || imagePixel.columns.value == 0) return nullptr;
    if (k != 0 && k >= imagePixel.numberOfFrames.value) return nullptr;
    const bool encapsulated = pixelDataLength == kDicomUndefinedLength;
    if (!encapsulated && pixelDataLength / frameSize < uint64_t{k} + 1) return nullptr;
    if (!map.Open(fileName.c_str())) return nullptr;
    if (!encapsulated) {
        const uint64_t offset = pixelDataOffset + uint64_t{k} * frameSize;
        return map.Holds(offset, frameSize) ? map.view + offset : nullptr;
    }
    if (compression == 65535) return nullptr;
    DicomBuffer fragment;
    if (!LocateFragment(fragment, map, k) || !decoded.Allocate(frameSize)) return nullptr;
    if (!DecodeRle(decoded, fragment)) {
        decoded.Release();
        return nullptr;
    }
    return decoded.data;
}

int CDicomFile::ReadFrame8(CImg<unsigned char, unsigned short>* destination, uint16_t k) const {
    if (destination == nullptr || imagePixel.bitsAllocated.value != 8 ||
        imagePixel.samplesPerPixel.value != 1)
        return 0;
    const int columns = imagePixel.columns.value, rows = imagePixel.rows.value;
    DicomMappedFile map;
    DicomBuffer decoded;
    const uint8_t* bytes = FrameBytes(k, FrameSize(), map, decoded);
    CImg<unsigned char, unsigned short> view;
    if (bytes == nullptr || !AttachFrame(view, bytes, columns, rows)) return 0;
    *destination = view;
    return 1;
}

int CDicomFile::ReadFrameRgb(CRgbImg* destination, uint16_t k) const {
    if (destination == nullptr || imagePixel.bitsAllocated.value != 8 ||
        imagePixel.samplesPerPixel.value != 3)
        return 0;
    const int columns = imagePixel.columns.value, rows = imagePixel.rows.value;
    const uint64_t plane = uint64_t(columns) * rows;
    DicomMappedFile map;
    DicomBuffer decoded;
    const uint8_t* bytes = FrameBytes(k, FrameSize(), map, decoded);
    if (bytes == nullptr) return 0;

    // RLE data always comes as three planes, red first, whatever the file's planar configuration.
    if (decoded.data != nullptr || imagePixel.planarConfiguration.value != 0) {
        CRgbImg planes(columns, rows, 1);
        if (planes.rows == nullptr) return 0;
        const uint8_t* red = bytes;
        const uint8_t* green = bytes + plane;
        const uint8_t* blue = bytes + 2 * plane;
        for (int y = 0; y < rows; ++y) {
            CRgb* row = planes.rows[y];
            const size_t at = size_t(y) * columns;
            for (int x = 0; x < columns; ++x)
                row[x] = CRgb{blue[at + x], green[at + x], red[at + x]};
        }
        *destination = planes;
        return 1;
    }
    CRgbImg view;
    if (!AttachFrame(view, bytes, columns, rows)) return 0;
    *destination = view;
    // The file's red, green, blue becomes the bitmap order blue, green, red where it landed.
    const int width = std::min<int>(destination->width, columns);
    const int height = std::min<int>(destination->height, rows);
    for (int y = 0; y < height; ++y) {
        CRgb* row = destination->rows[y];
        for (int x = 0; x < width; ++x) std::swap(row[x].blue, row[x].red);
    }
    return 1;
}

int CDicomFile::ReadFrame16(CImg<unsigned short, uint32_t>* destination, uint16_t k) const {
    const uint16_t bits = imagePixel.bitsAllocated.value;
    // Grey samples only: colour samples would come out as scrambled grey.
    if (destination == nullptr || (bits != 12 && bits != 16) ||
        imagePixel.samplesPerPixel.value > 1)
        return 0;
    const int columns = imagePixel.columns.value, rows = imagePixel.rows.value;
    const uint64_t count = uint64_t(columns) * rows;
    const uint64_t frameSize = FrameSize();
    DicomMappedFile map;
    DicomBuffer decoded;
    const uint8_t* bytes = FrameBytes(k, frameSize, map, decoded);
    if (bytes == nullptr) return 0;
    const bool rle = decoded.data != nullptr;
    if (rle && frameSize % 2 != 0) return 0;

    // Native little-endian samples at an even address are delivered straight from the mapping.
    if (!rle && bits == 16 && bigEndian == 0 && reinterpret_cast<uintptr_t>(bytes) % 2 == 0) {
        CImg<unsigned short, uint32_t> view;
        if (!AttachFrame(view, bytes, columns, rows)) return 0;
        *destination = view;
        return 1;
    }
    CImg<unsigned short, uint32_t> samples(columns, rows, 1);
    if (samples.rows == nullptr) return 0;
    // Whole frame in row order; the rows of `samples` are contiguous (alignment 1).
    uint16_t* out = samples.rows[0];
    if (rle) {
        // RLE keeps the high bytes of all samples, then the low bytes.
        const uint8_t* high = bytes;
        const uint8_t* low = bytes + frameSize / 2;
        for (uint64_t i = 0; i < frameSize / 2; ++i)
            out[i] = static_cast<uint16_t>(high[i] << 8 | low[i]);
    } else if (bits == 12) {
        // Two pixels in three bytes, paired over the whole frame, not row by row.
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t* b = bytes + i / 2 * 3;
            out[i] = i % 2 == 0 ? static_cast<uint16_t>((b[0] | b[1] << 8) & 0x0FFF)
                                : static_cast<uint16_t>((b[1] | b[2] << 8) >> 4);
        }
    } else {
        std::memcpy(out, bytes, count * 2);
        if (bigEndian == 1)
            for (uint64_t i = 0; i < count; ++i) out[i] = DicomSwap16(out[i]);
    }
    *destination = samples;
    return 1;
}
