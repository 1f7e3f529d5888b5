/*
 * Reports what a TIFF says about itself without reading its pixels: size, depth, pixel size,
 * stored shift and value range. Both entry points open the file, read its directory and let
 * ReadTifTags gather the values. ReadTifHeader then answers from the tags when OwnKind accepts the
 * layout, and otherwise hands the file name to ReadJpgPngHeader. ReadWriteTifPrivateTags stops at
 * the private tags and tells which of them are present. Output pointers may be null, and failures
 * return 0 with a code in the optional error.
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "formats/failure_reasons.h"
#include "formats/jpg_png_file.h"
#include "formats/tif_directory.h"
#include "formats/tif_file.h"
#include "formats/tif_shift.h"
#include "formats/tif_tags.h"
#include "platform/checked_size.h"

namespace {

// A RATIONAL at `offset`; a zero denominator counts as 1, an unreadable one gives 0.
double ReadRational(const InputFile& file, const TifDirectory& directory, uint32_t offset) {
    uint32_t parts[2];
    size_t got = 0;
    // Offset 0 counts as no value, and a short read is refused too, so a half-filled pair is never
    // used.
    if (offset == 0 || file.ReadAt(offset, parts, sizeof parts, got) != 0 || got < sizeof parts)
        return 0;
    const uint32_t denominator = directory.Swap32(parts[1]);
    // The cast comes before the division to keep the fraction: 3 over 2 gives 1.5.
    return static_cast<double>(directory.Swap32(parts[0])) / (denominator == 0 ? 1 : denominator);
}

// Pixels per metre for a resolution: a rational can stand for far more than a density field
// holds, so the result is cut to its range.
int32_t PerMetre(double resolution, double perUnit) {
    // The added half makes the cast round to nearest: 72 per inch is 72 * 39.37008 = 2834.65,
    // which becomes 2835.
    const double value = resolution * perUnit + 0.5;
    // The comparison has to come before the cast, because converting a double beyond the int32_t
    // range is undefined.
    return value >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

}  // namespace

// Outputs are written as soon as they are known, so a failure found later leaves the earlier ones
// filled. Returns 1 on success.
int ReadTifHeader(const char* fileName, int /*unused*/, int* width, int* height, float* pixelSizeX,
                  float* pixelSizeY, BITMAPINFOHEADER* header, PrivateImageBlock* block,
                  TifShiftRecord* shift, int* error, uint16_t* shiftState, uint8_t* rangeIsFloat,
                  TifExtraShift* extraShift) {
    const auto fail = [error](int code) {
        if (error != nullptr) *error = code;
        return 0;
    };
    if (fileName == nullptr) return fail(kErrorBadArguments);
    if (error != nullptr) *error = kErrorNone;
    if (rangeIsFloat != nullptr) *rangeIsFloat = 0;

    TifDirectory directory;
    {
        // The inner block ends this file's life before the decoder is given the same name further
        // down.
        InputFile file;
        if (const int cause = file.Open(fileName)) return fail(cause);
        if (const int code = ReadTifDirectory(file, directory)) return fail(code);

        const TifTags tags = ReadTifTags(directory);
        TifShiftRecord record = tags.shift;
        // Only the stored fraction is folded in here: shift 3 with fraction 0.75 becomes 4 with
        // -0.25. The extra shift is handed out separately, hence the two zeros.
        NormaliseShift(record, 0, 0);
        if (shift != nullptr) *shift = record;
        if (extraShift != nullptr) {
            *extraShift = TifExtraShift{};
            // An 0xF016 entry of any type voids the extra pair here, which then stays at its reset
            // values.
            if (!tags.Has(0xF016)) {
                extraShift->rowShift = tags.extraRow;
                extraShift->columnShift = tags.extraColumn;
            }
        }
        if (shiftState != nullptr) *shiftState = tags.shiftState;
        if (block != nullptr) {
            *block = PrivateImageBlock{};
            block->low = tags.rangeLow;
            block->high = tags.rangeHigh;
        }
        if (rangeIsFloat != nullptr) *rangeIsFloat = tags.rangeIsFloat ? 1 : 0;

        // Uncompressed samples must lie in the file: a header that declares a huge picture is
        // refused before a caller allocates for it.
        size_t sampleBytes = 0;
        // OwnKind admits only 8, 16 or 32 bits, so the division by 8 is exact. 1000 x 800 at 16
        // bits needs 1,600,000 bytes; a product that overflows is refused like one larger than the
        // file.
        if (tags.OwnKind() &&
            (!CheckedMultiply(tags.width, tags.height, tags.bits / 8, sampleBytes) ||
             sampleBytes > file.Size()))
            return fail(kErrorCorruptFile);
        if (tags.OwnKind()) {
            // The map count covers the three channels together, so 768 values make 256 entries.
            const uint32_t mapEntries =
                tags.hasColourMap && tags.photometric == 3 ? tags.mapCount / 3 : 256;
            const uint32_t unit = tags.resolutionUnit;
            const double xResolution = ReadRational(file, directory, tags.xResolutionAt);
            const double yResolution = ReadRational(file, directory, tags.yResolutionAt);
            // Micrometres per inch (unit 2) or per centimetre (unit 3): 300 per inch gives 25400 /
            // 300 = 84.67. With another unit the result is the bare reciprocal.
            const double factor = unit == 2 ? 25400 : unit == 3 ? 10000 : 1;
            // One missing axis makes both sizes -1, which also keeps the divisions below away from
            // zero.
            const bool known = xResolution != 0 && yResolution != 0;
            if (pixelSizeX != nullptr)
                *pixelSizeX = known ? static_cast<float>(factor / xResolution) : -1.0f;
            if (pixelSizeY != nullptr)
                *pixelSizeY = known ? static_cast<float>(factor / yResolution) : -1.0f;
            if (width != nullptr) *width = static_cast<int>(tags.width);
            if (height != nullptr) *height = static_cast<int>(tags.height);
            if (header != nullptr) {
                const double perMetre = unit == 2 ? 39.37008 : 100;
                *header = BITMAPINFOHEADER{};
                header->biSize = sizeof(BITMAPINFOHEADER);
                header->biWidth = static_cast<int32_t>(tags.width);
                header->biHeight = static_cast<int32_t>(tags.height);
                header->biBitCount = static_cast<uint16_t>(tags.bits);
                header->biPlanes = static_cast<uint8_t>(tags.samples);
                header->biClrUsed = header->biClrImportant = mapEntries;
                // A resolution that could not be read ends as density 0, since 0 + 0.5 is cut to
                // 0.
                header->biXPelsPerMeter = PerMetre(xResolution, perMetre);
                header->biYPelsPerMeter = PerMetre(yResolution, perMetre);
            }
            return 1;
        }
        // These sizes are provisional: the decoder's replace them below, but they remain if it
        // fails.
        if (width != nullptr) *width = static_cast<int>(tags.width);
        if (height != nullptr) *height = static_cast<int>(tags.height);
    }

    // Compressed, colour and other variants: the picture decoder describes them.
    BITMAPINFOHEADER decoded;
    if (!ReadJpgPngHeader(fileName, &decoded, error, block, nullptr)) return 0;
    // Converts pixels per metre to micrometres per pixel: 2835 gives about 352.7. A density below
    // 1 gives 1.0 here, not the -1 of the tag route.
    if (pixelSizeX != nullptr)
        *pixelSizeX = decoded.biXPelsPerMeter < 1 ? 1.0f : 1000000.0f / decoded.biXPelsPerMeter;
    if (pixelSizeY != nullptr)
        *pixelSizeY = decoded.biYPelsPerMeter < 1 ? 1.0f : 1000000.0f / decoded.biYPelsPerMeter;
    if (header != nullptr) *header = decoded;
    // The decoder may see another picture than the first directory names; its size is the one
    // ReadTif writes, so it is the one the caller allocates for.
    if (width != nullptr) *width = decoded.biWidth;
    if (height != nullptr) *height = decoded.biHeight;
    return 1;
}

// Accepts only mode 1. With a record to fill, it returns 1 only if both 0xF001 and 0xF002 are
// present.
int ReadWriteTifPrivateTags(const char* fileName, TifShiftRecord* shift, int* error, int mode,
                            int /*level*/, int* presence, int* extraPresent,
                            TifExtraShift* extraShift) {
    const auto fail = [error](int code) {
        if (error != nullptr) *error = code;
        return 0;
    };
    // Set ahead of the argument check, so that even a refused call leaves defined values here.
    if (presence != nullptr) *presence = -1;
    if (extraPresent != nullptr) *extraPresent = 0;
    if (fileName == nullptr || mode != 1) return fail(kErrorBadArguments);
    if (error != nullptr) *error = kErrorNone;

    InputFile file;
    if (const int cause = file.Open(fileName)) return fail(cause);
    // Cleared only once the file is open: a failed open leaves the caller's records alone, an
    // unreadable directory leaves them at their defaults.
    if (shift != nullptr) *shift = TifShiftRecord{};
    if (extraShift != nullptr) *extraShift = TifExtraShift{};
    TifDirectory directory;
    if (const int code = ReadTifDirectory(file, directory)) return fail(code);

    const TifTags tags = ReadTifTags(directory);
    const bool has01 = tags.Has(0xF001), has02 = tags.Has(0xF002);
    // The shift goes out as stored, with its fraction not folded in, unlike in ReadTifHeader.
    if (shift != nullptr) *shift = tags.shift;
    if (extraShift != nullptr && !tags.extraVoidByFloat) {
        extraShift->rowShift = tags.extraRow;
        extraShift->columnShift = tags.extraColumn;
    }
    if (presence != nullptr) {
        // Later lines override earlier ones: a file with all four shift tags gives 1, and 0xF013
        // gives 2 even on its own. With none of these cases it stays -1.
        if (has01 && has02) *presence = 0;
        if (tags.Has(0xF010) && tags.Has(0xF011)) *presence = 1;
        if (tags.Has(0xF013)) *presence = 2;
    }
    // Only a FLOAT 0xF016 voids the pair here.
    const bool extraLeft = !tags.extraVoidByFloat && (tags.Has(0xF014) || tags.Has(0xF015));
    int result = 0;
    if (extraPresent != nullptr) {
        *extraPresent = extraLeft ? 1 : 0;
        result = 1;
    }
    if (shift == nullptr && extraShift == nullptr) {
        if (error != nullptr) *error = kErrorCorruptFile;
        return result;
    }
    // A 0 here comes with kErrorNone: the file was read but lacks one or both whole-pixel shift
    // tags.
    return has01 && has02 ? 1 : 0;
}
