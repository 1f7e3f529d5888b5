#pragma once
// Derivative-free minimisation by Powell's direction-set method, used by both registrations.
#include <atomic>
#include <cstdint>
#include <functional>

// A vector of doubles, indexed from 0. Its creator owns the array.
struct OptVector {
    int32_t n = 0;
    double* data = nullptr;
};

// The square direction matrix; direction i is column i. The rows lie one after another in one
// block of n x n doubles.
struct OptMatrix {
    int32_t n = 0;
    double** rows = nullptr;
};

// The cost of a point. The vector is a temporary of the minimiser: do not keep it.
using OptCostFunction = std::function<double(OptVector*)>;

// Allocates n zeroed doubles; n <= 0 gives an empty vector.
OptVector AllocOptVector(int32_t n);
// Releases the array; the count and the pointer are left as they are.
void FreeOptVector(OptVector* v);

// An n x n identity: the fresh start of a minimisation.
OptMatrix AllocOptMatrix(int32_t n);
void FreeOptMatrix(OptMatrix* m);

// Minimises cost from point along the directions until the cost falls by less than the relative
// tolerance in one sweep, the iteration cap is reached or stopFlag becomes non-zero. The reports,
// when given, are written for another thread to read. Every call keeps its own line state, so
// several minimisations may run at once on different threads.
void PowellMinimize(OptVector* point, OptMatrix* directions, double tolerance, int* iterations,
                    double* bestValue, const OptCostFunction& cost,
                    const std::atomic<int32_t>* stopFlag = nullptr,
                    std::atomic<int32_t>* iterationReport = nullptr,
                    std::atomic<int32_t>* percentReport = nullptr,
                    std::atomic<int32_t>* valueReport = nullptr);
