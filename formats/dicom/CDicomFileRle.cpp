// RLE Lossless (the PackBits scheme of the DICOM standard's RLE annex).
#include <algorithm>
#include <cstring>

#include "formats/dicom/CDicomFile.h"
#include "formats/dicom/DicomBuffer.h"
#include "formats/dicom/dicom_bytes.h"

namespace {

// Decodes one segment into its share of the target; a segment that ends early leaves the rest
// of its share as it was, bytes past a full share are ignored.
void DecodeSegment(const uint8_t* p, const uint8_t* end, uint8_t* out, uint64_t room) {
    while (p < end && room > 0) {
        const auto control = static_cast<int8_t>(*p++);
        if (control >= 0) {
            const uint64_t run = std::min<uint64_t>(static_cast<uint64_t>(control) + 1, end - p);
            const uint64_t copied = std::min(run, room);
            std::memcpy(out, p, copied);
            out += copied;
            room -= copied;
            p += run;
        } else if (control != -128 && p < end) {
            const uint64_t repeated = std::min<uint64_t>(1 - control, room);
            std::memset(out, *p++, repeated);
            out += repeated;
            room -= repeated;
        }
    }
}

}  // namespace

int CDicomFile::DecodeRle(DicomBuffer& target, const DicomBuffer& fragment) {
    constexpr uint64_t kHeader = 64;
    if (target.data == nullptr || target.length == 0 || fragment.data == nullptr ||
        fragment.length <= kHeader)
        return 0;
    const uint8_t* bytes = fragment.data;
    const uint64_t n = fragment.length;
    const uint32_t segments = DicomLe32(bytes);
    if (segments == 0) return 1;
    if (segments > 15) return 0;
    const uint64_t share = target.length / segments;
    for (uint32_t i = 0; i < segments; ++i) {
        const uint64_t start = DicomLe32(bytes + 4 + 4 * i);
        const uint64_t end = i + 1 < segments ? DicomLe32(bytes + 8 + 4 * i) : n;
        // A segment must lie inside the fragment: an end offset past it is refused, not read.
        if (end <= start || start >= n || end > n) return 0;
        DecodeSegment(bytes + start, bytes + end, target.data + i * share, share);
    }
    return 1;
}
