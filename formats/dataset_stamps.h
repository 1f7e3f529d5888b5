#pragma once
// Stamps in a dataset prefix that say which part of a larger acquisition a series is:
//   part stamp        {name}~NNNN~ or {name}~NNNNNNNN~   (parts of a listmode scan)
//   time-bin stamp    {name}~#BBCC~{rest}                (bin BB of CC gated bins)
//   phase-step stamp  {name}~NN~                         (steps of a phase-step scan)
//   oversize suffix   {name}~NN                          (one part of an oversize scan)
// The prefix is always taken with GetDatasetPrefix for the caller's index length.
#include <cstdint>
#include <string>

// Number and count start as 0 and 1. Given `count`, the parts on disk are counted up from the
// file's own number to the first missing one, and the stamp is accepted only when that is 2 or
// more. `stampLength` receives the shape's digit count (4, 8 or 0) even when the digits fail.
bool FindPartStamp(const std::string& path, uint16_t* number, uint16_t* count, int8_t indexLength,
                   int32_t* stampLength);

// Bin number and bin count start as 0 and 1; no file is looked at.
bool FindTimeBinStamp(const std::string& path, uint16_t* bin, uint16_t* binCount,
                      int8_t indexLength);

// Step number and count start as 0 and 1. Given `count`, the steps on disk are counted up from the
// file's own step to the first missing one.
bool FindPhaseStepStamp(const std::string& path, uint16_t* step, uint16_t* count,
                        int8_t indexLength);

// `part` is written only when the suffix is found.
bool HasOversizePartSuffix(const std::string& path, int16_t* part, int8_t indexLength);

// The path of the same member with its stamp rewritten to `newNumber`; empty without a stamp.
std::string MakeStampName(const std::string& path, int newNumber, int8_t indexLength);
