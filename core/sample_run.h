#pragma once
// The stretch of a row of samples that lies inside given bounds on one axis: the plane samplers
// take the samples there without testing each one.

// Columns [from, to) of a row; empty when from == to.
struct ColumnRun {
    int from = 0;
    int to = 0;
};

// The columns i in [0, n) whose position p + i * d lies in [low, high]. Worked in double and
// clamped to [0, n], so any step (tiny, huge or zero) gives columns inside the bounds; empty
// when p or d is not finite or low > high (an axis too short for the bounds).
ColumnRun ColumnsWithin(double p, double d, double low, double high, int n);

// The columns common to two runs.
inline ColumnRun Common(ColumnRun a, ColumnRun b) {
    const int from = a.from > b.from ? a.from : b.from;
    const int to = a.to < b.to ? a.to : b.to;
    return to > from ? ColumnRun{from, to} : ColumnRun{};
}
