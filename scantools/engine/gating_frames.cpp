/*
 * Splits the path of one frame into the parts shared by its whole scan, rebuilds any frame's path
 * from them, and reads pixels from the TIFF files. ListmodeNamesOf must have filled the names
 * before ListmodeFrameName can use them.
 */
#include "scantools/engine/gating_frames.h"

#include "formats/dataset_stamps.h"
#include "formats/failure_reasons.h"
#include "formats/file_names.h"
#include "formats/tif_file.h"

bool ListmodeNamesOf(const std::string& path, int32_t indexLength, ListmodeNames& names) {
    int32_t frameDigits = 0;
    if (!FindPartStamp(path, nullptr, nullptr, static_cast<int8_t>(indexLength), &frameDigits) ||
        (frameDigits != 4 && frameDigits != 8))
        return false;
    names.seriesBase = GetAdjacentFileName(path, false, static_cast<int8_t>(indexLength));
    // The stamp is the frame digits plus a tilde on either side: with 4 digits, 6 characters come
    // off the end of the series base to leave the scan prefix.
    const auto stamp = static_cast<size_t>(frameDigits) + 2;
    // A base no longer than the stamp would leave an empty prefix, so it is refused.
    if (names.seriesBase.size() <= stamp) return false;
    names.scanPrefix = names.seriesBase.substr(0, names.seriesBase.size() - stamp);
    names.extension = GetFileExt(path);
    names.frameDigits = frameDigits;
    names.indexLength = indexLength;
    return true;
}

std::string ListmodeFrameName(const ListmodeNames& names, int32_t step, int32_t frame) {
    // The frame number passes through 16 bits, so it has to lie within 0 to 65535.
    return MakeSeriesFileName(names.seriesBase, names.extension, step, kPartStamp,
                              static_cast<uint16_t>(frame), 0,
                              static_cast<int8_t>(names.indexLength));
}

bool TifFrameReader::Read(const std::string& path, int32_t width, int32_t height,
                          const POINT* origin, const SIZE* size, uint16_t* destination,
                          std::string& reason) {
    int error = 0;
    if (ReadTif(path.c_str(), destination, 2, width, height, nullptr, origin, size, nullptr, &error,
                0, 0, nullptr, 0, nullptr))
        return true;
    reason = FailureReason(error);
    return false;
}
