#pragma once
// What the program's TIFF readers take from the first directory, read in one pass by one set of
// rules: the layout of the pixels and the private tags (calibration range, stored shift, shift
// state and the listmode pair). Each reader then picks what it reports.
#include <cstdint>

#include "formats/tif_directory.h"
#include "formats/tif_file.h"

struct TifTags {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits = 0;
    uint32_t compression = 1;
    uint32_t photometric = 1;
    uint32_t samples = 0;
    uint32_t stripOffsets = 0;  // the value of StripOffsets (an offset array when count > 1)
    uint32_t stripCount = 0;
    uint16_t stripType = kTifLong;
    uint32_t rowsPerStrip = 0xFFFFFFFFu;
    uint32_t xResolutionAt = 0;  // offsets of the resolution rationals
    uint32_t yResolutionAt = 0;
    uint32_t resolutionUnit = 2;
    bool hasColourMap = false;
    uint32_t mapCount = 0;  // 16-bit values, three per entry
    uint32_t mapOffset = 0;

    // The private tags as they lie in the file: FLOAT tags only when they are FLOAT, fractions
    // outside -1..1 as 0; nothing normalised and nothing voided.
    TifShiftRecord shift{};
    float extraRow = 0;
    float extraColumn = 0;
    uint16_t shiftState = 0;
    int32_t rangeLow = 0;
    int32_t rangeHigh = 0;
    bool rangeIsFloat = false;      // a range tag of another type than SLONG
    bool extraVoidByFloat = false;  // 0xF016 of type FLOAT

    // Whether a private tag occurs, whatever its type.
    bool Has(uint16_t tag) const;
    // Single-channel uncompressed pictures of whole 8-, 16- or 32-bit samples (grey or palette):
    // the kind the program reads itself. Every other kind goes to the picture decoder.
    bool OwnKind() const;

    uint32_t seenPrivate = 0;  // one bit per row of the private-tag table
};

TifTags ReadTifTags(const TifDirectory& directory);
