#include <cmath>
#include <cstdint>
#include <cstring>

#include "formats/failure_reasons.h"
#include "formats/jpg_png_file.h"
#include "formats/tif_directory.h"
#include "formats/tif_file.h"
#include "formats/tif_shift.h"
#include "platform/checked_size.h"

namespace {

// A shift fraction outside -1..1 is no fraction: it reads as 0.
float Fraction(float value)
{
    return value > -1 && value < 1 ? value : 0;
}

// A RATIONAL at `offset`; a zero denominator counts as 1, an unreadable one gives 0.
double ReadRational(const InputFile& file, const TifDirectory& directory, uint32_t offset)
{
    uint32_t parts[2];
    size_t got = 0;
    if (offset == 0 || file.ReadAt(offset, parts, sizeof parts, got) != 0 || got < sizeof parts)
        return 0;
    const uint32_t denominator = directory.Swap32(parts[1]);
    return static_cast<double>(directory.Swap32(parts[0])) / (denominator == 0 ? 1 : denominator);
}

// Pixels per metre for a resolution: a rational can stand for far more than a density field
// holds, so the result is cut to its range.
int32_t PerMetre(double resolution, double perUnit)
{
    const double value = resolution * perUnit + 0.5;
    return value >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

}  // namespace

int ReadTifHeader(const char* fileName, int /*unused*/, int* width, int* height, float* pixelSizeX,
                  float* pixelSizeY, BITMAPINFOHEADER* header, PrivateImageBlock* block,
                  TifShiftRecord* shift, int* error, uint16_t* shiftState, uint8_t* rangeIsFloat,
                  TifExtraShift* extraShift)
{
    const auto fail = [error](int code) {
        if (error != nullptr)
            *error = code;
        return 0;
    };
    if (fileName == nullptr)
        return fail(kErrorBadArguments);
    if (error != nullptr)
        *error = kErrorNone;
    if (rangeIsFloat != nullptr)
        *rangeIsFloat = 0;

    TifDirectory directory;
    {
        InputFile file;
        if (const int cause = file.Open(fileName))
            return fail(cause);
        if (const int code = ReadTifDirectory(file, directory))
            return fail(code);

        uint32_t imageWidth = 0, imageLength = 0, bits = 0, compression = 1, photometric = 1;
        uint32_t samples = 0, xResolutionAt = 0, yResolutionAt = 0, unit = 2, mapEntries = 256;
        TifShiftRecord record{};
        TifExtraShift extra{};
        uint16_t state = 0;
        PrivateImageBlock range{};
        bool extraVoid = false;
        for (const TifEntry& e : directory.entries) {
            switch (e.tag) {
            case 256: imageWidth = directory.Number(e); break;
            case 257: imageLength = directory.Number(e); break;
            case 258: bits = directory.Short(e); break;
            case 259: compression = directory.Short(e); break;
            case 262: photometric = directory.Short(e); break;
            case 277: samples = directory.Short(e); break;
            case 282: xResolutionAt = directory.Bits32(e); break;
            case 283: yResolutionAt = directory.Bits32(e); break;
            case 296: unit = directory.Short(e); break;
            case 320: mapEntries = e.count / 3; break;
            case 0xF001: record.rowShift = static_cast<int32_t>(directory.Bits32(e)); break;
            case 0xF002: record.columnShift = static_cast<int32_t>(directory.Bits32(e)); break;
            case 0xF003: state = directory.Short(e); break;
            case 0xF010: if (e.type == kTifFloat) record.rowFraction = Fraction(directory.Float(e)); break;
            case 0xF011: if (e.type == kTifFloat) record.columnFraction = Fraction(directory.Float(e)); break;
            case 0xF012: if (e.type == kTifFloat) record.value12 = directory.Float(e); break;
            case 0xF013: if (e.type == kTifFloat) record.value13 = directory.Float(e); break;
            case 0xF014: if (e.type == kTifFloat) extra.rowShift = directory.Float(e); break;
            case 0xF015: if (e.type == kTifFloat) extra.columnShift = directory.Float(e); break;
            case 0xF016: extraVoid = true; break;
            case 0xFF00:
            case 0xFF01:
                (e.tag == 0xFF00 ? range.low : range.high) = static_cast<int32_t>(directory.Bits32(e));
                if (e.type != kTifSlong && rangeIsFloat != nullptr)
                    *rangeIsFloat = 1;
                break;
            default: break;
            }
        }
        if (extraVoid)
            extra.rowShift = extra.columnShift = 0;
        NormaliseShift(record, 0, 0);
        if (shift != nullptr)
            *shift = record;
        if (extraShift != nullptr)
            *extraShift = extra;
        if (shiftState != nullptr)
            *shiftState = state;
        if (block != nullptr)
            *block = range;

        const bool ownKind = (photometric == 1 || photometric == 3) && compression == 1 && samples <= 1;
        // Uncompressed samples must lie in the file: a header that declares a huge picture is
        // refused before a caller allocates for it.
        size_t sampleBytes = 0;
        if (ownKind && (!CheckedMultiply(imageWidth, imageLength, bits / 8, sampleBytes) ||
                        sampleBytes > file.Size()))
            return fail(kErrorCorruptFile);
        if (ownKind) {
            if (photometric == 1)
                mapEntries = 256;
            const double xResolution = ReadRational(file, directory, xResolutionAt);
            const double yResolution = ReadRational(file, directory, yResolutionAt);
            const double factor = unit == 2 ? 25400 : unit == 3 ? 10000 : 1;
            const bool known = xResolution != 0 && yResolution != 0;
            if (pixelSizeX != nullptr)
                *pixelSizeX = known ? static_cast<float>(factor / xResolution) : -1.0f;
            if (pixelSizeY != nullptr)
                *pixelSizeY = known ? static_cast<float>(factor / yResolution) : -1.0f;
            if (width != nullptr)
                *width = static_cast<int>(imageWidth);
            if (height != nullptr)
                *height = static_cast<int>(imageLength);
            if (header != nullptr) {
                const double perMetre = unit == 2 ? 39.37008 : 100;
                *header = BITMAPINFOHEADER{};
                header->biSize = sizeof(BITMAPINFOHEADER);
                header->biWidth = static_cast<int32_t>(imageWidth);
                header->biHeight = static_cast<int32_t>(imageLength);
                header->biBitCount = static_cast<uint16_t>(bits);
                header->biPlanes = static_cast<uint8_t>(samples);
                header->biClrUsed = header->biClrImportant = mapEntries;
                header->biXPelsPerMeter = PerMetre(xResolution, perMetre);
                header->biYPelsPerMeter = PerMetre(yResolution, perMetre);
            }
            return 1;
        }
        if (width != nullptr)
            *width = static_cast<int>(imageWidth);
        if (height != nullptr)
            *height = static_cast<int>(imageLength);
    }

    // Compressed, colour and other variants: the picture decoder describes them.
    BITMAPINFOHEADER decoded;
    if (!ReadJpgPngHeader(fileName, &decoded, error, block, nullptr))
        return 0;
    if (pixelSizeX != nullptr)
        *pixelSizeX = decoded.biXPelsPerMeter < 1 ? 1.0f : 1000000.0f / decoded.biXPelsPerMeter;
    if (pixelSizeY != nullptr)
        *pixelSizeY = decoded.biYPelsPerMeter < 1 ? 1.0f : 1000000.0f / decoded.biYPelsPerMeter;
    if (header != nullptr)
        *header = decoded;
    // The decoder may see another picture than the first directory names; its size is the one
    // ReadTif writes, so it is the one the caller allocates for.
    if (width != nullptr)
        *width = decoded.biWidth;
    if (height != nullptr)
        *height = decoded.biHeight;
    return 1;
}

int ReadWriteTifPrivateTags(const char* fileName, TifShiftRecord* shift, int* error, int mode,
                            int /*level*/, int* presence, int* extraPresent, TifExtraShift* extraShift)
{
    const auto fail = [error](int code) {
        if (error != nullptr)
            *error = code;
        return 0;
    };
    if (presence != nullptr)
        *presence = -1;
    if (extraPresent != nullptr)
        *extraPresent = 0;
    if (fileName == nullptr || mode != 1)
        return fail(kErrorBadArguments);
    if (error != nullptr)
        *error = kErrorNone;

    InputFile file;
    if (const int cause = file.Open(fileName))
        return fail(cause);
    if (shift != nullptr)
        *shift = TifShiftRecord{};
    if (extraShift != nullptr)
        *extraShift = TifExtraShift{};
    TifDirectory directory;
    if (const int code = ReadTifDirectory(file, directory))
        return fail(code);

    bool has01 = false, has02 = false, has10 = false, has11 = false, has13 = false;
    bool has14 = false, has15 = false, floatVoid = false;
    for (const TifEntry& e : directory.entries) {
        const bool isFloat = e.type == kTifFloat;
        switch (e.tag) {
        case 0xF001:
            has01 = true;
            if (shift != nullptr)
                shift->rowShift = static_cast<int32_t>(directory.Bits32(e));
            break;
        case 0xF002:
            has02 = true;
            if (shift != nullptr)
                shift->columnShift = static_cast<int32_t>(directory.Bits32(e));
            break;
        case 0xF010:
            has10 = true;
            if (shift != nullptr && isFloat)
                shift->rowFraction = Fraction(directory.Float(e));
            break;
        case 0xF011:
            has11 = true;
            if (shift != nullptr && isFloat)
                shift->columnFraction = Fraction(directory.Float(e));
            break;
        case 0xF012:
            if (shift != nullptr && isFloat)
                shift->value12 = directory.Float(e);
            break;
        case 0xF013:
            has13 = true;
            if (shift != nullptr && isFloat)
                shift->value13 = directory.Float(e);
            break;
        case 0xF014:
            has14 = true;
            if (extraShift != nullptr && isFloat)
                extraShift->rowShift = directory.Float(e);
            break;
        case 0xF015:
            has15 = true;
            if (extraShift != nullptr && isFloat)
                extraShift->columnShift = directory.Float(e);
            break;
        case 0xF016:
            floatVoid = floatVoid || isFloat;
            break;
        default: break;
        }
    }

    if (presence != nullptr) {
        if (has01 && has02)
            *presence = 0;
        if (has10 && has11)
            *presence = 1;
        if (has13)
            *presence = 2;
    }
    if (floatVoid) {
        has14 = has15 = false;
        if (extraShift != nullptr)
            extraShift->rowShift = extraShift->columnShift = 0;
    }
    int result = 0;
    if (extraPresent != nullptr) {
        *extraPresent = has14 || has15 ? 1 : 0;
        result = 1;
    }
    if (shift == nullptr && extraShift == nullptr) {
        if (error != nullptr)
            *error = kErrorCorruptFile;
        return result;
    }
    return has01 && has02 ? 1 : 0;
}
