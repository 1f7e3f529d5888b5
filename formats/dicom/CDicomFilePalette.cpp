// The colours of a PALETTE COLOR file, from its three lookup tables.
#include "formats/dicom/CDicomFile.h"
#include "formats/dicom/DicomMappedFile.h"

int CDicomFile::FillPalette(RGBQUAD* palette, int count) const {
    DicomMappedFile map;
    if (palette == nullptr || !map.Open(fileName.c_str())) return 0;
    const struct {
        const Dicom_LookupTableChannel& table;
        uint8_t RGBQUAD::*colour;
    } channels[] = {{imagePixel.redPalette.value, &RGBQUAD::rgbRed},
                    {imagePixel.greenPalette.value, &RGBQUAD::rgbGreen},
                    {imagePixel.bluePalette.value, &RGBQUAD::rgbBlue}};
    for (const auto& [table, colour] : channels) {
        if (table.entries == 0 || table.dataLength == 0 || table.dataOffset == 0 ||
            table.firstMapped >= count || !map.Holds(table.dataOffset, table.dataLength))
            continue;
        // Of a 16-bit entry the high byte: the second in a little-endian file, the first in a
        // big-endian one.
        const uint64_t bytesPerEntry = table.dataLength / table.entries;
        const uint64_t pick = bytesPerEntry > 1 && bigEndian == 0 ? 1 : 0;
        const uint8_t* data = map.view + table.dataOffset;
        for (int v = table.firstMapped; v < count; ++v) {
            const uint64_t entry = std::min<uint64_t>(v - table.firstMapped, table.entries - 1u);
            palette[v].*colour = data[entry * bytesPerEntry + pick];
        }
        for (int v = 0; v < table.firstMapped; ++v)
            palette[v].*colour = palette[table.firstMapped].*colour;
    }
    return 1;
}
