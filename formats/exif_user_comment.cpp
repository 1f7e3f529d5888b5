/*
 * Writes and reads the small TIFF structure that carries the user comment entry. Writing appends
 * little-endian fields in file order to one byte vector, using offsets worked out beforehand.
 * Reading goes through a view over the caller's bytes: the byte order is settled first, a
 * directory search then yields an entry's position, and the value is copied out from there. The
 * view does not own the bytes, so they must outlive it.
 */
#include "formats/exif_user_comment.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint16_t kExifPointerTag = 0x8769;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// Bytes of one value of each TIFF type; 0 for types this reader does not size.
uint32_t TypeBytes(uint16_t type) {
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
    case 11:
        return 4;
    case 5:
    case 10:
    case 12:
        return 8;
    default:
        return 0;
    }
}

class TiffView {
public:
    TiffView(const uint8_t* data, size_t bytes) : data_(data), bytes_(bytes) {}

    // Must run before the other methods, because it sets the byte order they read with.
    bool Valid() {
        if (bytes_ < 8) return false;
        if (data_[0] == 'I' && data_[1] == 'I')
            big_ = false;
        else if (data_[0] == 'M' && data_[1] == 'M')
            big_ = true;
        else
            return false;
        uint16_t magic;
        return U16(2, magic) && magic == 42;
    }
    bool U16(size_t at, uint16_t& v) const {
        if (at + 2 > bytes_) return false;
        v = big_ ? static_cast<uint16_t>(data_[at] << 8 | data_[at + 1])
                 : static_cast<uint16_t>(data_[at + 1] << 8 | data_[at]);
        return true;
    }
    bool U32(size_t at, uint32_t& v) const {
        uint16_t a, b;
        if (!U16(at, a) || !U16(at + 2, b)) return false;
        // The first half is the high one in big-endian data: bytes 00 01 00 02 give a = 1 and b =
        // 2, so 65538.
        v = big_ ? (uint32_t{a} << 16 | b) : (uint32_t{b} << 16 | a);
        return true;
    }
    // Looks for `tag` in the directory at `at`; gives the entry's position.
    bool Find(uint32_t at, uint16_t tag, size_t& entry) const {
        uint16_t count;
        if (!U16(at, count)) return false;
        for (size_t i = 0; i < count; ++i) {
            // A directory is a 2-byte count followed by 12-byte entries: with at = 8 they start at
            // 10, 22, 34 and so on.
            const size_t e = size_t{at} + 2 + 12 * i;
            uint16_t t;
            if (!U16(e, t) || e + 12 > bytes_) return false;
            if (t == tag) {
                entry = e;
                return true;
            }
        }
        return false;
    }
    bool Item(size_t entry, PictureItem& item) const {
        uint16_t type;
        uint32_t count;
        if (!U16(entry + 2, type) || !U32(entry + 4, count)) return false;
        const uint64_t length = uint64_t{TypeBytes(type)} * count;
        if (TypeBytes(type) == 0) return false;
        uint64_t at = entry + 8;
        // A value of up to 4 bytes sits in the entry itself; for a longer one the same field holds
        // its offset. Three 16-bit numbers take 6 bytes and are therefore stored elsewhere.
        if (length > 4) {
            uint32_t offset;
            if (!U32(entry + 8, offset)) return false;
            at = offset;
        }
        // The sum is 64-bit, so a huge count cannot wrap around and pass this check.
        if (at + length > bytes_) return false;
        item.type = type;
        item.value.assign(data_ + at, data_ + at + length);
        return true;
    }

private:
    const uint8_t* data_;
    size_t bytes_;
    bool big_ = false;
};

}  // namespace

std::vector<uint8_t> BuildExifUserComment(const PictureItem& item) {
    // Header (8), first directory with the EXIF pointer (18), EXIF directory (18), value.
    constexpr uint32_t kExifAt = 8 + 18;
    // A one-entry directory takes 2 bytes for the count, 12 for the entry and 4 for the
    // next-directory offset, so the EXIF directory starts at 26 and a long value at 44.
    constexpr uint32_t kValueAt = kExifAt + 18;
    // The count is in values, not bytes: 6 bytes of type 3 give 3. A type without a known size is
    // divided by 1 instead of 0.
    const auto count =
        static_cast<uint32_t>(item.value.size() / std::max<uint32_t>(TypeBytes(item.type), 1));
    std::vector<uint8_t> out = {'I', 'I', 42, 0};
    Put32(out, 8);
    Put16(out, 1);
    Put16(out, kExifPointerTag);
    Put16(out, 4);
    Put32(out, 1);
    Put32(out, kExifAt);
    Put32(out, 0);
    Put16(out, 1);
    Put16(out, kUserCommentTag);
    Put16(out, item.type);
    Put32(out, count);
    if (item.value.size() > 4) {
        Put32(out, kValueAt);
        Put32(out, 0);
        out.insert(out.end(), item.value.begin(), item.value.end());
    } else {
        uint8_t inline_[4] = {};
        std::memcpy(inline_, item.value.data(), item.value.size());
        out.insert(out.end(), inline_, inline_ + 4);
        Put32(out, 0);
    }
    return out;
}

bool FindExifUserComment(const uint8_t* tiff, size_t bytes, PictureItem& item) {
    TiffView view(tiff, bytes);
    uint32_t first;
    if (!view.Valid() || !view.U32(4, first)) return false;
    size_t entry;
    // An entry in the first directory decides the result, even if its value cannot be read; the
    // EXIF directory is searched only when the tag is not found here.
    if (view.Find(first, kUserCommentTag, entry)) return view.Item(entry, item);
    uint32_t exif;
    if (!view.Find(first, kExifPointerTag, entry) || !view.U32(entry + 8, exif)) return false;
    return view.Find(exif, kUserCommentTag, entry) && view.Item(entry, item);
}
