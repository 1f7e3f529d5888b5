#pragma once
// The VOI list file: a whole VOI list in full-resolution voxels with the geometry of the
// dataset it was drawn on, in two ini sections, and the one-VOI files built on it.
#include <string>

#include "core/RegPose.h"
#include "document/engine/voi_list.h"

// Replaces the file at `path` whole (other sections do not survive) with the list; the rotation
// is stored when `pose` is given and is not the identity. The number of VOIs written, -1 when
// the file cannot be written (the old file is then kept).
int WriteVoiListFile(const std::string& path, const VoiList& list, const RegPose* pose);

// Reads a list file into `list` (emptied first), in full-resolution voxels: current size =
// global size, factors 1. Reading ends at the first missing or damaged VOI. `prefix` receives
// the labels' common prefix ("Tumor" of Tumor1, Tumor2, ...) or an empty text; `pose`, when
// given, the stored rotation or the identity. The number of VOIs read.
int ReadVoiListFile(const std::string& path, VoiList& list, std::string& prefix, RegPose* pose);

// The common prefix of labels numbered from 1 ("%s%d" of the first label without its last
// letter), ignoring case; empty when one label does not follow it.
std::string VoiLabelPrefix(const VoiList& list);

// One VOI of a list file in voxels of `pixelSize` micrometres; false with the reason in `error`.
bool ReadVoiFromListFile(std::string& error, const std::string& path, const float pixelSize[3],
                         int start[3], int size[3], int extent[3], RegPose* pose, int index);

// One VOI in voxels of `pixelSize` micrometres written as a list file of one entry.
bool WriteVoiToListFile(std::string& error, const std::string& path, const float pixelSize[3],
                        const int start[3], const int size[3], const int extent[3],
                        const RegPose* pose);

// One line about a list file: "3 VOI's named Tumor1, Tumor2, ... etc. ". The number of VOIs.
int DescribeVoiListFile(const std::string& path, std::string& description);
