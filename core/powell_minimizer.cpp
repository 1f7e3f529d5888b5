/*
 * Minimises a cost over n numbers without derivatives, by repeated sweeps of line searches along
 * the columns of a direction matrix. Each search brackets a minimum, narrows the bracket and moves
 * the point only when the cost strictly falls, so point and best value stay in step. After a
 * sweep, the total displacement may replace the column that gained most. The stop flag is polled
 * between searches, so a search under way runs to its end first.
 */
#include "core/powell_minimizer.h"

#include <cmath>
#include <new>
#include <utility>

namespace {

constexpr double kGold = 1.618034;
constexpr double kGrowLimit = 100.0;
// Keeps the parabola's denominator off zero when q equals r.
constexpr double kTiny = 1e-20;
constexpr double kCGold = 0.381966;
// An absolute floor under the relative tolerance: tol1 stays above zero when the best x is 0.
constexpr double kBrentEps = 2.220446049250313e-19;
constexpr double kLineTolerance = 1e-8;
constexpr int kBrentIterations = 100;
constexpr int kDefaultCap = 200;

// What the one-dimensional function of a line search needs. It lives on the stack of one line
// minimisation, which keeps concurrent minimisations apart.
struct LineState {
    int32_t n;
    const double* start;
    const double* direction;
    const OptCostFunction* cost;
};

// Each evaluation builds its own probe, so a cost function that writes to its argument cannot
// disturb the start point or direction.
double EvalAlongLine(const LineState& line, double x) {
    OptVector probe = AllocOptVector(line.n);
    for (int32_t j = 0; j < line.n; ++j) probe.data[j] = line.start[j] + x * line.direction[j];
    const double value = (*line.cost)(&probe);
    FreeOptVector(&probe);
    return value;
}

double SignOf(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// Widens a triple of points until the middle value is no higher than either end, which is what
// BrentMinimize needs. The ends may come out in descending order. A NaN makes the loop test false
// and ends the search.
template <class F>
void BracketMinimum(double& ax, double& bx, double& cx, double& fa, double& fb, double& fc, F f) {
    fa = f(ax);
    fb = f(bx);
    // Swaps so that going from ax to bx is downhill; the search then continues past bx.
    if (fb > fa) {
        std::swap(ax, bx);
        std::swap(fa, fb);
    }
    cx = bx + kGold * (bx - ax);
    fc = f(cx);
    while (fb > fc) {
        const double r = (bx - ax) * (fb - fc);
        const double q = (bx - cx) * (fb - fa);
        const double denom = 2.0 * SignOf(std::fmax(std::fabs(q - r), kTiny), q - r);
        // u is the turning point of the parabola through the three points; the branches below
        // decide by where it falls whether to use it.
        double u = bx - ((bx - cx) * q - (bx - ax) * r) / denom;
        // Limits one parabolic jump to 100 times the last interval, since a nearly straight
        // parabola has its turning point very far away.
        const double ulim = bx + kGrowLimit * (cx - bx);
        double fu;
        if ((bx - u) * (u - cx) > 0.0) {
            fu = f(u);
            if (fu < fc) {
                ax = bx;
                bx = u;
                fa = fb;
                fb = fu;
                return;
            }
            if (fu > fb) {
                cx = u;
                fc = fu;
                return;
            }
            // The parabola's point between bx and cx closed no bracket, so step beyond cx instead.
            u = cx + kGold * (cx - bx);
            fu = f(u);
        } else if ((cx - u) * (u - ulim) > 0.0) {
            fu = f(u);
            if (fu < fc) {
                bx = cx;
                cx = u;
                u = cx + kGold * (cx - bx);
                fb = fc;
                fc = fu;
                fu = f(u);
            }
        } else if ((u - ulim) * (ulim - cx) >= 0.0) {
            u = ulim;
            fu = f(u);
        } else {
            u = cx + kGold * (cx - bx);
            fu = f(u);
        }
        ax = bx;
        bx = cx;
        cx = u;
        fa = fb;
        fb = fc;
        fc = fu;
    }
}

// Keeps the minimum inside [a, b], with x the best point so far, w the second best and v the
// previous w. It tries a parabola through these three and falls back to a golden section when that
// step cannot be relied on.
template <class F>
double BrentMinimize(double ax, double bx, double cx, F f, double tol, double& xmin) {
    double a = std::fmin(ax, cx);
    double b = std::fmax(ax, cx);
    double x = bx, w = bx, v = bx;
    double fx = f(x), fw = fx, fv = fx;
    double d = 0.0, e = 0.0;
    for (int iter = 0; iter < kBrentIterations; ++iter) {
        const double xm = 0.5 * (a + b);
        const double tol1 = tol * std::fabs(x) + kBrentEps;
        const double tol2 = 2.0 * tol1;
        // Holds exactly when both a and b lie within tol2 of x.
        if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) break;
        // e is the step before last. It starts at 0, so the first pass takes a golden section: for
        // the bracket 0, 1, 2.618 the larger part is 1.618 and the step 0.618.
        if (std::fabs(e) > tol1) {
            const double r = (x - w) * (fx - fv);
            double q = (x - v) * (fx - fw);
            double p = (x - v) * q - (x - w) * r;
            q = 2.0 * (q - r);
            if (q > 0.0) p = -p;
            q = std::fabs(q);
            const double etemp = e;
            e = d;
            // Rejects a parabolic step that is not under half the step before last, or that leaves
            // the bracket; without this the steps might not shrink.
            if (std::fabs(p) >= std::fabs(0.5 * q * etemp) || p <= q * (a - x) ||
                p >= q * (b - x)) {
                e = x >= xm ? a - x : b - x;
                d = kCGold * e;
            } else {
                d = p / q;
                const double u = x + d;
                if (u - a < tol2 || b - u < tol2) d = SignOf(tol1, xm - x);
            }
        } else {
            e = x >= xm ? a - x : b - x;
            d = kCGold * e;
        }
        // Steps shorter than tol1 are lengthened to it, as closer points would give costs that
        // hardly differ.
        const double u = std::fabs(d) >= tol1 ? x + d : x + SignOf(tol1, d);
        const double fu = f(u);
        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                b = x;
            v = w;
            w = x;
            x = u;
            fv = fw;
            fw = fx;
            fx = fu;
        } else {
            if (u < x)
                a = u;
            else
                b = u;
            if (fu <= fw || w == x) {
                v = w;
                w = u;
                fv = fw;
                fw = fu;
            } else if (fu <= fv || v == x || v == w) {
                v = u;
                fv = fu;
            }
        }
    }
    xmin = x;
    return fx;
}

// Moves p to the minimum along d, scales d by the step taken and returns the minimum cost.
// valueAtStart is the cost at p. A line whose minimum is not below it leaves p and d as they
// are: on a flat stretch the search would otherwise wander off (a registration of images that
// do not overlap would return a transform that is no better than the start).
double LineMinimize(OptVector& p, OptVector& d, double valueAtStart, const OptCostFunction& cost) {
    OptVector start = AllocOptVector(p.n);
    OptVector direction = AllocOptVector(p.n);
    for (int32_t j = 0; j < p.n; ++j) {
        start.data[j] = p.data[j];
        direction.data[j] = d.data[j];
    }
    const LineState line{p.n, start.data, direction.data, &cost};
    auto along = [&line](double x) { return EvalAlongLine(line, x); };

    double ax = 0.0, xx = 1.0, bx = 0.0, fa = 0.0, fx = 0.0, fb = 0.0;
    // Position 0 on the line is p itself and 1 is p plus the whole direction, so the length of d
    // sets the scale of the first probe.
    BracketMinimum(ax, xx, bx, fa, fx, fb, along);
    double xmin = 0.0;
    const double best = BrentMinimize(ax, xx, bx, along, kLineTolerance, xmin);
    FreeOptVector(&start);
    FreeOptVector(&direction);
    // Written as a negation so that a NaN cost also leaves p and d alone.
    if (!(best < valueAtStart)) return valueAtStart;
    for (int32_t j = 0; j < p.n; ++j) {
        // d becomes the displacement actually made; PowellMinimize stores it as a new direction
        // after its extra search.
        d.data[j] *= xmin;
        p.data[j] += d.data[j];
    }
    return best;
}

bool StopRequested(const std::atomic<int32_t>* stopFlag) {
    return stopFlag && stopFlag->load(std::memory_order_relaxed) != 0;
}

// The best value in thousandths for a progress display: 0 below 0.001 (and for NaN), saturated
// where the thousandths no longer fit.
int32_t ValueReportOf(double best) {
    // The float 0.001 is slightly above the double, so a best of exactly 0.001 reports 0. A best
    // of 0.0257 reports 25.
    if (!(best >= static_cast<double>(0.001f))) return 0;
    const double thousandths = best * 1000.0;
    if (thousandths >= 2147483647.0) return 2147483647;
    return static_cast<int32_t>(thousandths);
}

}  // namespace

OptVector AllocOptVector(int32_t n) {
    OptVector v;
    if (n <= 0) return v;
    v.n = n;
    v.data = new double[static_cast<size_t>(n)]();
    return v;
}

// Clears the pointer, so a second call does nothing, but keeps n: a non-zero n does not prove that
// there is an array.
void FreeOptVector(OptVector* v) {
    if (!v) return;
    delete[] v->data;
    v->data = nullptr;
}

OptMatrix AllocOptMatrix(int32_t n) {
    OptMatrix m;
    if (n <= 0) return m;
    m.n = n;
    m.rows = new double*[static_cast<size_t>(n)];
    // One block holds all the rows, and FreeOptMatrix releases it through rows[0]. Row pointers
    // must therefore not be reordered; change the entries instead.
    double* block = new double[static_cast<size_t>(n) * static_cast<size_t>(n)]();
    for (int32_t j = 0; j < n; ++j) {
        m.rows[j] = block + static_cast<size_t>(j) * static_cast<size_t>(n);
        m.rows[j][j] = 1.0;
    }
    return m;
}

void FreeOptMatrix(OptMatrix* m) {
    if (!m || !m->rows) return;
    delete[] m->rows[0];
    delete[] m->rows;
    m->rows = nullptr;
    m->n = 0;
}

void PowellMinimize(OptVector* point, OptMatrix* directions, double tolerance, int* iterations,
                    double* bestValue, const OptCostFunction& cost,
                    const std::atomic<int32_t>* stopFlag, std::atomic<int32_t>* iterationReport,
                    std::atomic<int32_t>* percentReport, std::atomic<int32_t>* valueReport) {
    const int32_t n = point->n;
    // The count is read as the cap here and overwritten at the end with the sweeps completed, so
    // set it again before reusing the variable.
    const int cap = (*iterations >= 1 && *iterations <= 9999) ? *iterations : kDefaultCap;
    OptVector previous = AllocOptVector(n);
    OptVector extrapolated = AllocOptVector(n);
    OptVector direction = AllocOptVector(n);
    double** xi = directions->rows;

    // Evaluated before the stop flag is first read, so the best value is valid even when the run
    // is stopped at once.
    double fret = cost(point);
    for (int32_t j = 0; j < n; ++j) previous.data[j] = point->data[j];
    int iter = 0;
    for (;;) {
        if (StopRequested(stopFlag)) break;
        if (iterationReport) iterationReport->exchange(iter);
        const double fp = fret;
        double largestDecrease = 0.0;
        int32_t largestIndex = 0;
        bool stopped = false;
        for (int32_t i = 0; i < n; ++i) {
            if (StopRequested(stopFlag)) {
                stopped = true;
                break;
            }
            // Progress within the sweep: for n = 6 it goes 0, 16, 33, 50, 66, 83 and does not
            // reach 100.
            if (percentReport) percentReport->exchange(100 * i / n);
            if (valueReport) valueReport->exchange(ValueReportOf(fret));
            for (int32_t j = 0; j < n; ++j) direction.data[j] = xi[j][i];
            const double before = fret;
            fret = LineMinimize(*point, direction, fret, cost);
            if (before - fret > largestDecrease) {
                largestDecrease = before - fret;
                // Stored from 1, so that 0 can mean that no direction lowered the cost.
                largestIndex = i + 1;
            }
        }
        if (stopped) break;
        // The small constant ends the run when both costs are 0, whatever the tolerance.
        if (2.0 * (fp - fret) <= tolerance * (std::fabs(fp) + std::fabs(fret)) + 1e-28) break;
        // Tested after the sweep and before the count goes up: a cap of 1 allows two sweeps and
        // reports 1.
        if (iter >= cap) break;
        for (int32_t j = 0; j < n; ++j) {
            // Goes as far again as the sweep moved: from 1 to 3 gives 5, with direction 2. The old
            // position must be overwritten last, as both lines read it.
            extrapolated.data[j] = 2.0 * point->data[j] - previous.data[j];
            direction.data[j] = point->data[j] - previous.data[j];
            previous.data[j] = point->data[j];
        }
        const double fe = cost(&extrapolated);
        if (fe < fp) {
            if (StopRequested(stopFlag)) break;
            const double a = fp - fret - largestDecrease;
            const double b = fp - fe;
            // With fp 10, fret 6, fe 5 and a largest decrease of 3, a is 1, b is 5 and t is 6 - 75
            // = -69, so the new direction is searched.
            const double t = 2.0 * (fp - 2.0 * fret + fe) * a * a - largestDecrease * b * b;
            if (t < 0.0 && largestIndex > 0) {
                fret = LineMinimize(*point, direction, fret, cost);
                for (int32_t j = 0; j < n; ++j) {
                    // The column that gained most is dropped because it is a large part of the new
                    // direction; keeping both would bring the set close to linear dependence. The
                    // last column takes its place and the new one goes last.
                    xi[j][largestIndex - 1] = xi[j][n - 1];
                    xi[j][n - 1] = direction.data[j];
                }
            }
        }
        ++iter;
    }
    *iterations = iter;
    *bestValue = fret;
    FreeOptVector(&previous);
    FreeOptVector(&extrapolated);
    FreeOptVector(&direction);
}
