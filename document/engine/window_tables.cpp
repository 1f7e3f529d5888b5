/*
 * Builds lookup tables that turn grey values into 8 bits. The three public window functions differ
 * in how they fill a WindowRule; MakeWindowTable then applies it to each possible value.
 */
#include "document/engine/window_tables.h"

#include <algorithm>

std::vector<uint8_t> MakeWindowTable(size_t entries, const WindowRule& rule) {
    std::vector<uint8_t> table(entries);
    for (size_t v = 0; v < entries; ++v) {
        const double value = double(v);
        if (rule.highByte)
            table[v] = static_cast<uint8_t>(v >> 8);
        else if (rule.topFirst && value >= rule.high)
            table[v] = 255;
        else if (value <= rule.low)
            table[v] = 0;
        else if (value >= rule.high)
            table[v] = 255;
        else  // rounding near the top (v / 256 of an empty window) may reach 256: the top is 255
            table[v] = static_cast<uint8_t>(
                std::min((value - rule.low) * rule.scale + rule.rounding, 255.0));
    }
    return table;
}

std::vector<uint8_t> ReadWindowTable(bool sixteenBit, uint16_t low, uint16_t high) {
    WindowRule rule;
    rule.low = low;
    rule.high = high;
    // Equal limits make this infinite, but it is then never used: each value is at or below low,
    // or at or above high.
    rule.scale = 255.0 / (double(high) - low);
    rule.highByte = sixteenBit && low == 0 && high == 65535;
    return MakeWindowTable(sixteenBit ? 65536 : 256, rule);
}

std::vector<uint8_t> DisplayWindowTable(float windowMin, float windowMax) {
    WindowRule rule;
    rule.topFirst = true;
    if (windowMax - windowMin > 1e-6f) {
        // The limits lose their fractions, while the scale keeps the exact width.
        rule.low = double(int64_t(windowMin));
        rule.high = double(int64_t(windowMax));
        rule.scale = 255.0 / (double(windowMax) - windowMin);
    } else {
        rule.scale = 1.0 / 256;
    }
    return MakeWindowTable(65536, rule);
}

std::vector<uint8_t> CopyWindowTable(uint16_t low, uint16_t high) {
    WindowRule rule;
    rule.low = low;
    rule.high = high;
    // Limits 100 and 199 give 2.55, so 150 maps to 127.5, cut to 127; 199 itself is set to 255 by
    // the upper limit.
    rule.scale = 255.0 / (double(high) - low + 1);
    rule.rounding = 0;
    rule.highByte = low == 0 && high == 65535;
    return MakeWindowTable(65536, rule);
}
