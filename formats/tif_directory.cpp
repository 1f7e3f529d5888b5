/*
 * Settles the byte order from the header first, because the directory offset, entry count and
 * entry fields read after it are swapped according to `directory.bigEndian`.
 */
#include "formats/tif_directory.h"

#include <cstring>

#include "formats/failure_reasons.h"

int ReadTifDirectory(const InputFile& file, TifDirectory& directory) {
    uint8_t header[16];
    size_t got = 0;
    if (const int cause = file.ReadAt(0, header, sizeof header, got)) return cause;
    // Byte order, 42 and the directory offset fill the first 8 bytes, so a file shorter than the
    // 16 requested can still pass.
    if (got < 8) return kErrorCorruptFile;
    if (header[0] == 'I' && header[1] == 'I' && header[2] == 42 && header[3] == 0)
        directory.bigEndian = false;
    else if (header[0] == 'M' && header[1] == 'M' && header[2] == 0 && header[3] == 42)
        directory.bigEndian = true;
    else
        return kErrorCorruptFile;

    uint32_t offset;
    std::memcpy(&offset, header + 4, 4);
    offset = directory.Swap32(offset);
    uint16_t count;
    if (const int cause = file.ReadAt(offset, &count, 2, got)) return cause;
    if (got < 2) return kErrorCorruptFile;
    count = directory.Swap16(count);

    // The whole directory in one read.
    std::vector<uint8_t> raw(size_t{12} * count);
    // The sum is 64-bit so that an offset near 4 GiB cannot wrap to the file's start.
    if (const int cause = file.ReadAt(uint64_t{offset} + 2, raw.data(), raw.size(), got))
        return cause;
    if (got < raw.size()) return kErrorCorruptFile;
    directory.entries.resize(count);
    for (size_t i = 0; i < count; ++i) {
        TifEntry& e = directory.entries[i];
        const uint8_t* p = raw.data() + 12 * i;
        std::memcpy(&e.tag, p, 2);
        std::memcpy(&e.type, p + 2, 2);
        std::memcpy(&e.count, p + 4, 4);
        // Left unswapped because the layout depends on the type: big-endian 00 10 00 00 is 16 as a
        // SHORT but 0x00100000 as a LONG.
        std::memcpy(e.value, p + 8, 4);
        e.tag = directory.Swap16(e.tag);
        e.type = directory.Swap16(e.type);
        e.count = directory.Swap32(e.count);
    }
    return 0;
}
