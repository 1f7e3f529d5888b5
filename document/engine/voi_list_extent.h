#pragma once
// One common size for all VOIs of a list.
#include <cstdint>

#include "document/engine/voi_list.h"

// Gives every VOI of the list the size of VOI `index` (when it is one of the list), else the
// largest (useMaximum) or the rounded-up mean size, within the list's volume; each VOI keeps its
// centre and is moved back inside the volume. False for a list without VOIs or volume.
bool GetVoiListExtent(VoiList& list, int index, uint8_t useMaximum);
