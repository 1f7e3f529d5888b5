#pragma once
// Creating, growing and converting a VOI list. The records are owned by the list (new[]).
#include <cstdint>

#include "document/engine/voi_list.h"

// Releases the records and clears every header field.
void ReleaseVoiList(VoiList& list);

// Empties the list, takes the header of `geometry` when given (counts and records excluded) and
// allocates n zero-filled records. n when allocated, 0 for n <= 0 or when memory ran out.
int InitVoiList(VoiList& list, int n, const VoiList* geometry);

// Makes room for n more records. The new capacity for a list without VOIs, 0 after growing a
// list that holds VOIs (or when memory ran out: the list is then as it was), -1 when refused.
int ResizeVoiArray(VoiList& list, int n);

// Replaces the target's VOIs by the source's, converted into the geometry the target carries
// (taken from the source when the target has none) and clipped into the target's volume.
// The number of VOIs in the target, 0 on failure.
int CopyVoiList(const VoiList& source, VoiList& target);
