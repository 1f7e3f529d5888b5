#pragma once
// The check of a dataset whose file names carry a bin stamp (gated, listmode or time-binned
// data): which of its bins are on disk with the same range of images as the given one.
#include <cstdint>
#include <string>

struct DatasetInfo;

inline constexpr int kMaxBins = 511;

// 1 when every bin was found with the given file's range, or the dataset has fewer than 2
// bins; 0 otherwise. `bins` (may be null) receives the numbers, from 1, of the consistent bins
// in increasing order; `message` one line per finding. Never throws.
int CountBins(const std::string& path, const DatasetInfo& given, std::string& message,
              uint16_t* bins, int8_t digits);
