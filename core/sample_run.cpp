/*
 * Solves low <= p + i * d <= high for i by division, then rounds inward with ceil and floor.
 */
#include "core/sample_run.h"

#include <algorithm>
#include <cmath>

ColumnRun ColumnsWithin(double p, double d, double low, double high, int n) {
    if (n <= 0 || !std::isfinite(p) || !std::isfinite(d) || !(low <= high)) return {};
    if (d == 0) return p >= low && p <= high ? ColumnRun{0, n} : ColumnRun{};
    double t1 = (low - p) / d, t2 = (high - p) / d;
    // A negative step makes t1 the upper bound.
    if (t1 > t2) std::swap(t1, t2);
    const double from = std::max(0.0, std::ceil(t1));
    const double to = std::min(double(n), std::floor(t2) + 1);
    if (!(to > from)) return {};
    return {int(from), int(to)};
}
