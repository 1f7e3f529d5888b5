#pragma once
// What exists of a dataset on disk: the check of one index length against the series and its
// scan log, and the description of the files under a series base path that save, copy and
// rename show before they overwrite anything.
#include <array>
#include <cstdint>
#include <string>

// Verdicts of CollectDatasetFiles.
inline constexpr int8_t kVerdictNoSeries =
    0;  // no valid index, fewer than two members, or no prefix
inline constexpr int8_t kVerdictConfirmed =
    100;  // the log agrees, or an enciphered log or a part stamp
inline constexpr int8_t kVerdictLogDisagrees = 98;  // the log declares another convention
inline constexpr int8_t kVerdictLogUnreadable = 99;
inline constexpr int8_t kVerdictNoLog = -100;  // no log, no enciphered log, no part stamp

// Checks whether `indexLength` fits the series of `path`. With verdict 98 the prefix that the
// scan log declares goes to `declaredPrefix`; it is cleared otherwise.
int8_t CollectDatasetFiles(const std::string& path, std::string* declaredPrefix,
                           int8_t indexLength);

// Describes the series (bmp, tif, jpg, png) and, with `withConfiguration`, the configuration files
// under `base` ({folder}/{prefix}). `ranges` receives the first found index of each extension in
// slots 0 to 3 and the last found in slots 4 to 7 (-1 where there is none). Returns 0 when any of
// these files exists, 1 when none does, -1 without a base path, -2 when an exception occurred.
int DescribeDatasetFiles(const std::string& base, std::string* text, bool withConfiguration,
                         std::array<int32_t, 8>* ranges, int8_t indexLength);
