#pragma once
// The tick rule of the curve axes: a step of 1, 2, 3, ... tenths of a power of ten, so that a
// range shows about five to ten labelled ticks.

// 1 with the tick count, the first tick and the step for the range [minimum, maximum]; with
// keepExact the first tick is the minimum itself instead of a rounded value below it. 0 when
// maximum is not above minimum, either end is not finite or count is missing.
int GetTickStep(double minimum, double maximum, int* count, double* first, double* step,
                int keepExact);
