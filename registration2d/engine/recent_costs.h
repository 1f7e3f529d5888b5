#pragma once
// The last few costs a search computed, by the exact bits of their parameters. Powell's line
// searches come back to points they evaluated a few calls before, where the comparison would
// give the very same cost again; a repeat answered from here changes no result.
#include <algorithm>
#include <bit>
#include <cstdint>

class RecentCosts {
public:
    void Clear() { count_ = next_ = 0; }

    // False, with cost untouched, for a point not among the last kSize added.
    bool Find(const float params[4], bool withScale, float& cost) const {
        const Entry wanted = Make(params, withScale, 0.0f);
        for (int k = 0; k < count_; ++k)
            if (std::equal(wanted.bits, wanted.bits + 4, entries_[k].bits) &&
                wanted.withScale == entries_[k].withScale) {
                cost = entries_[k].cost;
                return true;
            }
        return false;
    }

    void Add(const float params[4], bool withScale, float cost) {
        entries_[next_] = Make(params, withScale, cost);
        next_ = (next_ + 1) % kSize;
        count_ = std::min(count_ + 1, kSize);
    }

private:
    // Repeats seen in the searches lie within a dozen evaluations.
    static constexpr int kSize = 16;
    struct Entry {
        uint32_t bits[4];
        bool withScale;
        float cost;
    };
    static Entry Make(const float params[4], bool withScale, float cost) {
        Entry e{{}, withScale, cost};
        for (int k = 0; k < 4; ++k) e.bits[k] = std::bit_cast<uint32_t>(params[k]);
        return e;
    }

    Entry entries_[kSize] = {};
    int count_ = 0, next_ = 0;
};
