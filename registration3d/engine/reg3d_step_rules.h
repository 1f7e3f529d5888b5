#pragma once
// The manual controls' rules without a window: typed angles and shifts, the keep/load options
// and the contrast prompt.
#include <cstdint>

// A typed angle brought into 0 .. 360 (Alpha: below 360), 360 itself becoming 0.
float NormaliseTypedAngle(float value, bool alpha);

// Whether a typed shift is taken: it differs from the stored one by more than 0.001 and its
// size stays below `limit` common pixels.
bool TypedShiftAccepted(float value, float stored, float limit);
// The shift limit of an axis: common pixel size / preview pixel size x preview dimension.
float ShiftEditLimit(float commonPixel, float previewPixel, int previewDimension);

// The transform and VOI options of "Keep" and " Load ..." for the keep/load option; `ask` when
// the person chooses (option 2).
struct KeepLoadChoice {
    int transform = 0, voi = 0;
    bool ask = false;
};
KeepLoadChoice KeepLoadOptions(int option);
// After the person chose other files (No): 2 for each ticked box, 1 for the other.
KeepLoadChoice FlexibleChoice(bool transformTicked, bool voiTicked);
