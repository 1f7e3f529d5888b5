#pragma once
// The multi-VOI panel's edits of the document's VOI list without its widgets: labels, the box of
// an added VOI, removal with renumbering and the list's row texts.
#include <cstdint>
#include <string>

#include "document/engine/voi_list.h"

// Labels hold at most this many letters wherever they are set.
inline constexpr int kVoiLabelLetters = 15;

std::string CutVoiLabel(const std::string& label);
// "%s%d": the prefix and the VOI's 1-based number, cut to the label's letters.
std::string AutoVoiLabel(const std::string& prefix, int number);
void SetVoiLabel(VoiRecord& voi, const std::string& label);
std::string VoiLabel(const VoiRecord& voi);
// Every VOI i of the list labelled with the prefix and i + 1.
void RelabelVois(VoiList& list, const std::string& prefix);

// The box of a VOI added to the list with the cross-hair at `cross` (x, y, z in loaded voxels).
// Without a reference VOI: half the list's volume around the cross-hair. With one: its size and
// kind, centred on the cross-hair unless that lies strictly inside the reference; the centre then
// moves beside it along x, else y, else z, else to its three-quarter point. No clipping.
void PlaceAddedVoi(const VoiList& list, const VoiRecord* reference, const int32_t cross[3],
                   VoiRecord& added);

// Removes row `row` of the list's VOIs, renumbering the automatic labels of those that move up;
// the freed last record is zeroed. The row to select afterwards (the one before when the last
// row went), -1 when `row` was not a VOI.
int RemoveVoi(VoiList& list, int row, bool autoLabel, const std::string& prefix);

// The index column (" %d ", " %d* " for the current VOI) and the description column (size and
// start in full-resolution voxels).
std::string VoiRowIndex(int row, bool current);
std::string VoiRowDescription(const VoiList& list, const VoiRecord& voi);
