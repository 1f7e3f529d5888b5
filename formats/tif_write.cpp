/*
 * Writes one uncompressed single-channel picture as a classic little-endian TIFF in one forward
 * pass. WriteTif first computes every size and offset, so the header can name the directory before
 * anything is written; the data then follow as header, pixels, colour map, resolutions, strip
 * tables and directory. EntryList gathers the directory's entries, and the two resolution helpers
 * turn pixel sizes into rationals. The offsets in the entries and the order of the Write calls
 * describe the same layout, so neither can change alone.
 */
#include "formats/tif_file.h"

#include <bit>
#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/failure_reasons.h"
#include "formats/tif_directory.h"
#include "platform/ReplacingFile.h"

namespace {

// Eight bytes of TIFF header and the eight of kPrivateBlockTag; the first strip starts right
// behind them.
constexpr uint32_t kHeaderBytes = 16;
constexpr uint64_t kStripTarget = 8192;

// Directory entries in the file's little-endian layout.
class EntryList {
public:
    // `value` is the datum itself when it fits in four bytes, else its offset in the file. TIFF
    // wants entries in ascending tag order and nothing sorts them here, so callers must add them
    // that way.
    void Add(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        uint8_t e[12];
        std::memcpy(e, &tag, 2);
        std::memcpy(e + 2, &type, 2);
        std::memcpy(e + 4, &count, 4);
        std::memcpy(e + 8, &value, 4);  // a SHORT lands in the first two bytes
        bytes_.insert(bytes_.end(), e, e + 12);
    }
    // ImageWidth and ImageLength are SHORT while they fit, LONG beyond 65535: never cut short.
    void AddDimension(uint16_t tag, uint32_t value) {
        Add(tag, value > 0xFFFF ? kTifLong : kTifShort, 1, value);
    }
    uint16_t Count() const { return static_cast<uint16_t>(bytes_.size() / 12); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// The denominator of both resolution rationals, chosen from the X pixel size.
uint32_t ResolutionDenominator(float size) {
    // Coarse pixels give few dots per inch, so a larger denominator keeps the fraction: 20000 um
    // is 1.27 dpi, stored as 127000000 over 100000000.
    if (size > 10000) return 100000000;
    if (size > 5000 || size > 1000) return 1000000;
    if (size > 100) return 10000;
    if (size > 10) return 1000;
    return 1;
}

// Dots per inch as a numerator over `denominator`, saturated to the 32-bit field; a size that is
// not positive gives 0, which the readers take as "no resolution".
uint32_t ResolutionNumerator(uint32_t denominator, float size) {
    // Written as a negation so that NaN also ends here.
    if (!(size > 0)) return 0;
    // An inch is 25400 um, and 0.5 rounds to nearest: 50 um over 1000 gives 508000, that is 508
    // dpi.
    const double value = static_cast<double>(denominator) * 25400.0 / size + 0.5;
    return value >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

}  // namespace

// Returns 1 on success, or 0 with the reason in `error`, which may be null. A `sourcePitch` of
// zero or less means rows without padding, and the palette counts only for one-byte pixels.
int WriteTif(const char* fileName, const void* pixels, int bytesPerPixel, int width, int height,
             float pixelSizeX, float pixelSizeY, int paletteEntries, const RGBQUAD* palette,
             const PrivateImageBlock* block, const TifShiftRecord* shift, int* error,
             const uint16_t* shiftState, uint8_t rangeAsFloat, int sourcePitch, int /*level*/,
             const TifExtraShift* extraShift) {
    const auto fail = [error](int code) {
        if (error != nullptr) *error = code;
        return 0;
    };
    // Positive sizes are needed below: they are cast to unsigned, and rowBytes is a divisor.
    if (fileName == nullptr || pixels == nullptr || width <= 0 || height <= 0)
        return fail(kErrorBadArguments);
    if (error != nullptr) *error = kErrorNone;
    if (bytesPerPixel != 1 && bytesPerPixel != 2 && bytesPerPixel != 4)
        return fail(kErrorBadArguments);

    const uint64_t rowBytes = uint64_t{static_cast<uint32_t>(width)} * bytesPerPixel;
    const uint64_t imageBytes = rowBytes * static_cast<uint32_t>(height);
    const bool withMap = bytesPerPixel == 1 && palette != nullptr && paletteEntries > 0;
    const uint64_t mapBytes = withMap ? uint64_t{6} * static_cast<uint32_t>(paletteEntries) : 0;
    // A picture under 8192 bytes is one strip. 1000 rows of 2000 bytes get 8192 / 2000 = 4 rows
    // per strip, so 250 strips of 8000 bytes.
    const uint64_t rowsPerStrip =
        imageBytes >= kStripTarget ? std::max<uint64_t>(kStripTarget / rowBytes, 1) : height;
    const uint64_t strips = (static_cast<uint64_t>(height) + rowsPerStrip - 1) / rowsPerStrip;
    const uint64_t stripBytes = rowsPerStrip * rowBytes;
    // The 4 extra units of 8 bytes are the header (16) and the two rationals (16); each strip adds
    // 4 bytes of offset and 4 of count.
    const uint64_t directoryAt = (strips + 4) * 8 + mapBytes + imageBytes;
    // Every offset of a classic TIFF file is 32 bits: a picture that cannot be addressed is
    // refused rather than written with offsets that wrap.
    if (directoryAt + 2 + 12 * 24 + 4 > 0xFFFFFFFFu) return fail(kErrorBadArguments);

    const uint64_t pitch = sourcePitch > 0 ? static_cast<uint64_t>(sourcePitch) : rowBytes;
    // The caller's rows are bottom-up; the file's top row comes first.
    std::vector<iovec> rows(static_cast<size_t>(height));
    // Only pointers are gathered, no pixels copied; stepping by `pitch` but taking rowBytes drops
    // any row padding.
    for (int i = 0; i < height; ++i)
        rows[static_cast<size_t>(i)] = iovec{
            const_cast<uint8_t*>(static_cast<const uint8_t*>(pixels)) + (height - 1 - i) * pitch,
            static_cast<size_t>(rowBytes)};

    std::vector<uint16_t> colourMap;
    if (withMap) {
        colourMap.resize(3 * static_cast<size_t>(paletteEntries));
        // TIFF keeps all reds, then all greens, then all blues, as 16-bit values: 255 becomes
        // 65280.
        for (int i = 0; i < paletteEntries; ++i) {
            colourMap[i] = static_cast<uint16_t>(palette[i].rgbRed * 256);
            colourMap[paletteEntries + i] = static_cast<uint16_t>(palette[i].rgbGreen * 256);
            colourMap[2 * paletteEntries + i] = static_cast<uint16_t>(palette[i].rgbBlue * 256);
        }
    }

    const uint32_t denominator = ResolutionDenominator(pixelSizeX);
    const uint32_t resolution[4] = {ResolutionNumerator(denominator, pixelSizeX), denominator,
                                    ResolutionNumerator(denominator, pixelSizeY), denominator};
    std::vector<uint32_t> stripTable(2 * strips);
    // Offsets fill the first half, byte counts the second. The last strip may be short: 1001 rows
    // of 2000 bytes leave 2000 for strip 250.
    for (uint64_t i = 0; i < strips; ++i) {
        stripTable[i] = static_cast<uint32_t>(kHeaderBytes + i * stripBytes);
        stripTable[strips + i] =
            static_cast<uint32_t>(std::min(stripBytes, imageBytes - i * stripBytes));
    }
    const uint32_t resolutionAt = static_cast<uint32_t>(kHeaderBytes + imageBytes + mapBytes);
    const uint32_t offsetsAt = resolutionAt + 16;
    const uint32_t countsAt = offsetsAt + static_cast<uint32_t>(4 * strips);

    EntryList entries;
    entries.Add(254, kTifLong, 1, 0);
    entries.AddDimension(256, static_cast<uint32_t>(width));
    entries.AddDimension(257, static_cast<uint32_t>(height));
    entries.Add(258, kTifShort, 1, static_cast<uint32_t>(8 * bytesPerPixel));
    entries.Add(259, kTifShort, 1, 1);
    entries.Add(262, kTifShort, 1, withMap ? 3 : 1);
    // A single LONG sits in the entry itself, so a lone strip gives its offset here instead of
    // pointing to the table.
    entries.Add(273, kTifLong, static_cast<uint32_t>(strips),
                strips == 1 ? kHeaderBytes : offsetsAt);
    entries.Add(277, kTifShort, 1, 1);
    entries.Add(278, kTifLong, 1, static_cast<uint32_t>(rowsPerStrip));
    entries.Add(279, kTifLong, static_cast<uint32_t>(strips),
                strips == 1 ? static_cast<uint32_t>(imageBytes) : countsAt);
    entries.Add(282, kTifRational, 1, resolutionAt);
    entries.Add(283, kTifRational, 1, resolutionAt + 8);
    entries.Add(284, kTifShort, 1, 1);
    entries.Add(296, kTifShort, 1, 2);
    if (withMap)
        entries.Add(320, kTifShort, static_cast<uint32_t>(3 * paletteEntries),
                    static_cast<uint32_t>(kHeaderBytes + imageBytes));
    if (shift != nullptr) {
        entries.Add(0xF001, kTifSlong, 1, static_cast<uint32_t>(shift->rowShift));
        entries.Add(0xF002, kTifSlong, 1, static_cast<uint32_t>(shift->columnShift));
    }
    if (shiftState != nullptr) entries.Add(0xF003, kTifShort, 1, *shiftState);
    if (extraShift != nullptr) {
        // The float's bits are stored; a plain cast would turn 1.5 into 1.
        entries.Add(0xF014, kTifFloat, 1, std::bit_cast<uint32_t>(extraShift->rowShift));
        entries.Add(0xF015, kTifFloat, 1, std::bit_cast<uint32_t>(extraShift->columnShift));
    }
    // Equal ends count as no range, and both tags are left out.
    if (block != nullptr && block->low != block->high) {
        // The range travels as the 32 bits the caller holds; the type says whether they are a float.
        const uint16_t type = rangeAsFloat ? kTifFloat : kTifSlong;
        entries.Add(0xFF00, type, 1, static_cast<uint32_t>(block->low));
        entries.Add(0xFF01, type, 1, static_cast<uint32_t>(block->high));
    }

    uint8_t header[kHeaderBytes] = {'I', 'I', 42, 0};
    const auto directoryOffset = static_cast<uint32_t>(directoryAt);
    std::memcpy(header + 4, &directoryOffset, 4);
    std::memcpy(header + 8, kPrivateBlockTag, 8);
    const uint16_t entryCount = entries.Count();
    const uint32_t noNextDirectory = 0;

    ReplacingFile file;
    int cause = file.Create(fileName, ReplacingFile::NewFile::kUnderItsName);
    // After a failure the remaining steps are skipped, so Commit is reached only when every write
    // succeeded.
    if (cause == 0) cause = file.Write(header, sizeof header);
    if (cause == 0) cause = file.Write(rows.data(), rows.size());
    if (cause == 0 && withMap) cause = file.Write(colourMap.data(), colourMap.size() * 2);
    if (cause == 0) {
        // This order must match resolutionAt, offsetsAt, countsAt and directoryAt.
        const iovec tail[] = {
            {const_cast<uint32_t*>(resolution), sizeof resolution},
            {stripTable.data(), stripTable.size() * 4},
            {const_cast<uint16_t*>(&entryCount), 2},
            {const_cast<uint8_t*>(entries.Bytes().data()), entries.Bytes().size()},
            {const_cast<uint32_t*>(&noNextDirectory), 4},
        };
        cause = file.Write(tail, std::size(tail));
    }
    if (cause == 0) cause = file.Commit(false);
    return cause == 0 ? 1 : fail(cause);
}
