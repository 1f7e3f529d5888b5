#pragma once
// The k-th smallest (0-based) of count values, rearranging them in place; no sorting.
#include <utility>

template <class T>
T QuickSelect(T* values, int count, unsigned k) {
    int low = 0, high = count - 1;
    const int target = static_cast<int>(k);
    for (;;) {
        if (high <= low) return values[target];
        if (high == low + 1) {
            if (values[high] < values[low]) std::swap(values[low], values[high]);
            return values[target];
        }
        // Median of three: order low, middle and high, and park the middle next to low.
        const int middle = (low + high) / 2;
        if (values[middle] > values[high]) std::swap(values[middle], values[high]);
        if (values[low] > values[high]) std::swap(values[low], values[high]);
        if (values[middle] > values[low]) std::swap(values[middle], values[low]);
        std::swap(values[middle], values[low + 1]);
        // values[low] is now the pivot, values[low + 1] <= pivot <= values[high].
        int ll = low + 1, hh = high;
        for (;;) {
            do ++ll;
            while (values[low] > values[ll]);
            do --hh;
            while (values[hh] > values[low]);
            if (hh < ll) break;
            std::swap(values[ll], values[hh]);
        }
        std::swap(values[low], values[hh]);
        if (hh <= target) low = ll;
        if (hh >= target) high = hh - 1;
    }
}
