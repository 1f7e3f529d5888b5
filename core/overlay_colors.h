#pragma once
// The colours of the secondaries of an overlay when the caller gives none.
#include "platform/win_types.h"

// Secondary k (0 to 7); 4 to 7 are black and so invisible.
const RGBQUAD& DefaultOverlayColor(int k);
