#pragma once
// Tables that map every 16-bit (or 8-bit) value to a byte through a display window, made once
// per read or copy so that the per-voxel work is one look-up.
#include <cstddef>
#include <cstdint>
#include <vector>

struct WindowRule {
    double low = 0;       // at or below: 0
    double high = 65535;  // at or above: 255
    double scale = 1;     // between: (v - low) x scale + rounding, truncated
    double rounding = 0.5;
    bool topFirst = false;  // the top is tested before the bottom (matters for an empty window)
    bool highByte = false;  // every value keeps its high byte instead
};

std::vector<uint8_t> MakeWindowTable(size_t entries, const WindowRule& rule);

// The window of a read: (v - low) x 255 / (high - low), rounded; a 16-bit file over the whole
// range keeps its high byte.
std::vector<uint8_t> ReadWindowTable(bool sixteenBit, uint16_t low, uint16_t high);
// The display window of a volume moved into memory: the window's bounds truncated, the scale
// 255 / (max - min), rounded; an empty window maps the whole 16-bit range (v / 256, rounded).
std::vector<uint8_t> DisplayWindowTable(float windowMin, float windowMax);
// The window of a copy: (v - low) x 255 / (high - low + 1), truncated; 0 to 65535 keeps the
// high byte.
std::vector<uint8_t> CopyWindowTable(uint16_t low, uint16_t high);
