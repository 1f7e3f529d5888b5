#pragma once
// The grammar of a dataset's file names: a member of a numbered series is
// {folder}/{prefix}{index}.{ext}, the index written with the dataset's index length (zero-padded),
// and the dataset's text files are named by appending to the series base path {folder}/{prefix}.
// '/' separates folders; prefixes and extensions compare without regard to case.
#include <cstdint>
#include <string>

// What ParseSequenceNumber found in the prefix in front of the index.
using StampKind = uint8_t;
inline constexpr StampKind kStampNotAsked = 0;   // neither stamp output was given
inline constexpr StampKind kPartStamp = 1;       // "~NNNN~" or "~NNNNNNNN~" at the end
inline constexpr StampKind kTimeBinStamp = 2;    // "~#BBCC~"
inline constexpr StampKind kPhaseStepStamp = 3;  // "~NN~" at the end
inline constexpr StampKind kNoStamp = 255;       // no valid index, or a valid index and no stamp

// `text` with every occurrence of `from` replaced by `to`, scanning left to right.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

// The text after the last dot of the whole path (a dot in a folder name counts); empty without one.
std::string GetFileExt(const std::string& path);

// The path up to its last '/', with or without that '/'; empty when there is none.
std::string GetFolder(const std::string& path, bool withSeparator);

// The text after the last '/'; the whole path when there is none.
std::string GetFileName(const std::string& path);

// The file name (folder dropped) cut before its last dot.
std::string RemoveFileExt(const std::string& path);

// The index written with the index length (2 to 9; any other length is written as 4), or as as
// many '?' wildcards when `wildcard` is set.
std::string MakeDigitPattern(int value, int indexLength, bool wildcard);

// The index at the end of the file name (without folder and extension), -1 when the name has no
// valid index of that length or nothing precedes it. Given a stamp output, the prefix is also
// searched for a part, phase-step or time-bin stamp, in that order (counting parts on disk when
// the count is asked for).
int ParseSequenceNumber(const std::string& path, uint16_t* stampNumber = nullptr,
                        uint16_t* stampCount = nullptr, StampKind* kind = nullptr,
                        int8_t indexLength = 4);

// The dataset prefix: the file name without folder, extension and index. Given `detectedLength`,
// the index length is detected from the name and the files beside it (0, 4 or 8) and the given
// one is ignored.
std::string GetDatasetPrefix(const std::string& path, int8_t indexLength = 4,
                             uint8_t* detectedLength = nullptr);

// The path of a member of a series from its base path, extension and index, in the naming style
// of the stamp kind; empty when the base carries no stamp of that kind.
std::string MakeSeriesFileName(const std::string& base, const std::string& ext, int index,
                               StampKind kind, uint16_t stampNumber, uint16_t stampCount,
                               int8_t indexLength);

// The path of the member with another index: every occurrence of "{index}.{ext}" in the path is
// rewritten; the path itself when it has no index or already that one.
std::string FindSeriesFile(const std::string& path, int index, int8_t indexLength);

// The path without its extension and, unless `keepIndex`, without its index: the series base
// path of a member. Empty when the path has no dot or only a leading one.
std::string GetAdjacentFileName(const std::string& path, bool keepIndex, int8_t indexLength);

// The scan log named after a member of a series: the path without its last `indexLength` + 4
// characters (the index and ".ext"), followed by ".log"; empty when nothing would be left.
std::string SeriesLogPath(const std::string& path, int indexLength);
