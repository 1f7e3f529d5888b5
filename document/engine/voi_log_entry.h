#pragma once
// One VOI in micrometres as a key of a dataset's scan log: start, size and image extent, and in
// the general entry the orientation it was drawn in.
#include <string>

#include "core/RegPose.h"
#include "document/VoiStore.h"  // the modes: kGeneralVoiEntry, kRegistrationVoiEntry

// The entry's text for voxels of `pixelSize` micrometres; the orientation is appended in the
// general entry when it is not the identity. False when it is given but has no angles.
bool FormatVoiLogEntry(const float pixelSize[3], const int start[3], const int size[3],
                       const int extent[3], const RegPose* pose, int mode, std::string& text);

// Writes the entry into an existing log; false with the reason in `error`.
bool WriteVoiToLog(std::string& error, const std::string& logPath, const float* pixelSize,
                   const int* start, const int* size, const int* extent, const RegPose* pose,
                   int mode);

// Reads the entry into voxels of `pixelSize` micrometres. A value of fewer than nine numbers
// leaves start, size and extent as they were; `pose` is the identity unless twelve were stored.
bool ReadVoiFromLog(std::string& error, const std::string& logPath, const float* pixelSize,
                    int* start, int* size, int* extent, RegPose* pose, int mode);
