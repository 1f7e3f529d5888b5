#pragma once
// The frames of a listmode scan: one TIFF file per frame and rotation step, named
// {P}~{frame}~{step}.{ext}, and the reader the gating engines take their pixels from.
#include <cstdint>
#include <string>

#include "platform/win_types.h"

struct ListmodeNames {
    std::string scanPrefix;  // P: the path without "~{frame}~{step}.{ext}"
    std::string seriesBase;  // the path without its step and extension
    std::string extension;
    int32_t frameDigits = 0;  // 4 or 8
    int32_t indexLength = 4;  // digits of the step
};

// The names of the scan that `path` (any of its frames) belongs to; false when its name carries
// no frame stamp.
bool ListmodeNamesOf(const std::string& path, int32_t indexLength, ListmodeNames& names);

// The file of `frame` at rotation step `step`.
std::string ListmodeFrameName(const ListmodeNames& names, int32_t step, int32_t frame);

// Reads 16-bit pixels of one frame into bottom-up rows, the whole picture (`origin` null) or the
// rectangle at `origin` (from the bottom-left) of `size`, packed. False with the reason.
class GatingFrameReader {
public:
    virtual ~GatingFrameReader() = default;
    virtual bool Read(const std::string& path, int32_t width, int32_t height, const POINT* origin,
                      const SIZE* size, uint16_t* destination, std::string& reason) = 0;
};

// Reads the program's TIFF files as they are stored (no shift applied).
class TifFrameReader : public GatingFrameReader {
public:
    bool Read(const std::string& path, int32_t width, int32_t height, const POINT* origin,
              const SIZE* size, uint16_t* destination, std::string& reason) override;
};
