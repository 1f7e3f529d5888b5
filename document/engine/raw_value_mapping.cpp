/*
 * Each raw value is widened to double, compared with the range limits and scaled, so one formula
 * serves integers and floats. MapRawValues picks the output width, MapInto runs the loop and
 * ValueAt decodes one sample. Sizes must have passed RawValuesMappable, because ValueAt reads four
 * bytes for any integer size other than 1 or 2.
 */
#include "document/engine/raw_value_mapping.h"

#include <cstring>

namespace {

double ValueAt(const uint8_t* p, int bytes, RawSampleKind kind) {
    if (kind == kRawFloat && bytes == 8) {
        double d;
        std::memcpy(&d, p, 8);
        return d;
    }
    if (kind == kRawFloat) {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    switch (bytes) {
    case 1:
        return kind == kRawSigned ? static_cast<int8_t>(*p) : *p;
    case 2: {
        uint16_t u;
        std::memcpy(&u, p, 2);
        return kind == kRawSigned ? static_cast<int16_t>(u) : u;
    }
    default: {
        uint32_t u;
        std::memcpy(&u, p, 4);
        // Without the cast to double both branches would meet as uint32_t, and a signed -1 would
        // come out as 4294967295.
        return kind == kRawSigned ? static_cast<int32_t>(u) : static_cast<double>(u);
    }
    }
}

template <typename Out>
void MapInto(const uint8_t* in, int valueBytes, RawSampleKind kind, size_t count, Out* out,
             double top, double rawMin, double rawMax) {
    const double range = rawMax - rawMin;
    for (size_t i = 0; i < count; ++i, in += valueBytes) {
        const double v = ValueAt(in, valueBytes, kind);
        // Clamping precedes the cast so that the scaled value fits Out. With a range of -100 to
        // 300 and 8-bit output, 100 gives 200 * 255 / 400 = 127.5, stored as 127.
        out[i] = v < rawMin   ? 0
                 : v > rawMax ? static_cast<Out>(top)
                              : static_cast<Out>((v - rawMin) * top / range);
    }
}

}  // namespace

bool RawValuesMappable(int valueBytes, RawSampleKind kind) {
    if (kind == kRawFloat) return valueBytes == 4 || valueBytes == 8;
    return valueBytes == 1 || valueBytes == 2 || valueBytes == 4;
}

void MapRawValues(const void* values, int valueBytes, RawSampleKind kind, size_t count, void* out,
                  int outBytes, float rawMin, float rawMax) {
    const auto* in = static_cast<const uint8_t*>(values);
    // The range is not applied here; signed values of the output's width still go through it.
    if (kind == kRawUnsigned && valueBytes == outBytes) {
        std::memcpy(out, in, count * static_cast<size_t>(outBytes));
        return;
    }
    if (outBytes == 2)
        MapInto(in, valueBytes, kind, count, static_cast<uint16_t*>(out), 65535.0, rawMin, rawMax);
    else
        MapInto(in, valueBytes, kind, count, static_cast<uint8_t*>(out), 255.0, rawMin, rawMax);
}
