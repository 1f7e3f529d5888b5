#pragma once
// The members of a numbered series on disk: how many there are, and the arithmetic run (block)
// through a given member with the spacing of its nearest neighbour.
#include <cstdint>
#include <string>

// Size of the presence table for an index length: one entry per possible index (10^5 to 10^8
// for 5 to 8 digits, 10000 for every other length). Members at or beyond it are not counted.
int SeriesTableSize(int8_t indexLength);

// The number of members of the series that `path` belongs to (files of its folder with the same
// prefix, letters compared without regard to case, a valid index and the same extension);
// 0 when `path` does not exist, -1 when its name has no valid index. A member whose index is
// already counted (the same number under another letter case of the name) is not counted again.
// `table`, when given, must hold SeriesTableSize entries and receives 1 for each member's index.
// `firstFound` and `lastFound` keep SeriesTableSize and 0 when no member is counted.
int CountSeriesFiles(const std::string& path, int32_t* blockCount, int32_t* step,
                     int32_t* blockFirst, uint8_t* table, int32_t* firstFound, int32_t* lastFound,
                     int8_t indexLength);

// The index length of a name: 0 when it ends in fewer than 4 digits, 4 or 8 otherwise, with the
// scan log, the series on disk and the navigation files beside it deciding between 4 and 8.
uint8_t DetectIndexLength(const std::string& path);
