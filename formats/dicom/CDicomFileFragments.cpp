// Finding a frame's compressed bytes in encapsulated pixel data: the basic offset table, then the
// items of the frame's fragments.
#include <vector>

#include "formats/dicom/CDicomFile.h"
#include "formats/dicom/DicomBuffer.h"
#include "formats/dicom/DicomMappedFile.h"
#include "formats/dicom/dicom_bytes.h"

namespace {

struct Item {
    uint32_t tag = 0;
    uint32_t length = 0;
};

bool ReadItem(const DicomMappedFile& file, uint64_t offset, bool bigEndian, Item& item) {
    if (!file.Holds(offset, 8)) return false;
    const uint8_t* p = file.view + offset;
    uint16_t group = DicomLe16(p), element = DicomLe16(p + 2);
    uint32_t length = DicomLe32(p + 4);
    if (bigEndian) {
        group = DicomSwap16(group);
        element = DicomSwap16(element);
        length = DicomSwap32(length);
    }
    item.tag = DicomTag(group, element);
    item.length = length;
    return true;
}

// A fragment item: the item tag and a length from 1 to 0xFFFFFFFE, its bytes inside the file.
bool IsFragment(const DicomMappedFile& file, uint64_t offset, const Item& item) {
    return item.tag == kDicomItem && item.length != 0 && item.length != kDicomUndefinedLength &&
           file.Holds(offset + 8, item.length);
}

}  // namespace

int CDicomFile::LocateFragment(DicomBuffer& target, const DicomMappedFile& file, uint16_t k) const {
    target.Release();
    const bool swap = bigEndian == 1;
    Item table;
    if (!ReadItem(file, pixelDataOffset, swap, table) || table.tag != kDicomItem ||
        table.length == kDicomUndefinedLength || !file.Holds(pixelDataOffset + 8, table.length))
        return 0;
    const uint64_t firstFragment = pixelDataOffset + 8 + table.length;
    const uint32_t entries = table.length / 4;

    // Where frame k's fragments start, and the offset at which the next frame's start (or no
    // limit: up to the sequence delimiter). Without a table, a single frame takes every fragment
    // and the frames of a multi-frame file take one fragment each, as RLE requires.
    uint64_t begin = firstFragment;
    uint64_t limit = UINT64_MAX;
    bool single = false;
    if (entries > 0) {
        if (k >= entries) return 0;
        const uint8_t* offsets = file.view + pixelDataOffset + 8;
        begin = firstFragment + DicomLe32(offsets + 4 * k);
        if (k + 1u < entries) limit = firstFragment + DicomLe32(offsets + 4 * (k + 1));
    } else if (imagePixel.numberOfFrames.value > 1) {
        single = true;
        for (uint16_t skipped = 0; skipped < k; ++skipped) {
            Item item;
            if (!ReadItem(file, begin, swap, item) || !IsFragment(file, begin, item)) return 0;
            begin += 8 + uint64_t{item.length};
        }
    } else if (k != 0) {
        return 0;
    }

    std::vector<std::pair<uint64_t, uint32_t>> fragments;  // value offset, length
    uint64_t total = 0;
    for (uint64_t at = begin; at < limit;) {
        Item item;
        if (!ReadItem(file, at, swap, item) || !IsFragment(file, at, item)) break;
        fragments.emplace_back(at + 8, item.length);
        total += item.length;
        at += 8 + uint64_t{item.length};
        if (single) break;
    }
    if (fragments.empty()) return 0;
    if (fragments.size() == 1) {
        target.data = const_cast<uint8_t*>(file.view + fragments[0].first);
        target.length = fragments[0].second;
        return 1;
    }
    // An encoder may split one frame over several fragments: their bytes form one stream.
    if (!target.Allocate(total)) return 0;
    uint8_t* out = target.data;
    for (const auto& [offset, length] : fragments) {
        std::memcpy(out, file.view + offset, length);
        out += length;
    }
    return 1;
}
