#include "display/engine/axis_ticks.h"

#include <cmath>

int GetTickStep(double a, double b, int* count, double* first, double* step, int keepExact) {
    if (!count || !(b > a) || !std::isfinite(b - a)) return 0;
    // e is the power of ten by which the span is scaled into (1, 10].
    double d = b - a, e = 1;
    if (d + 0.5 >= 11) {
        while (d > 10) d /= 10, e /= 10;
    } else if (d + 0.5 < 2) {
        while (d <= 1) d *= 10, e *= 10;
    }
    if (!std::isfinite(e)) return 0;  // a span below the smallest normal number
    double lo = keepExact ? a : std::floor(e * a);
    double hi = keepExact ? b : std::ceil(e * b);
    double s = 1 / e;
    // A span of at most 5 steps is divided into tenths. The exact ends are in data units
    // already, so their tenth is not scaled again.
    if (hi - lo <= 5) s = keepExact ? (hi - lo) / 10 : (hi - lo) / 10 * s;
    const double f = keepExact ? lo : lo / e;
    *count = static_cast<int>(std::ceil((b - f) / s));
    if (first) *first = f;
    if (step) *step = s;
    return 1;
}
