#pragma once
// What the 2D searches compare: a display bitmap's pixels as one grey byte each.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The bitmap's rows (in its own order) as width x height grey bytes: 8-bit rows as they are,
// 24-bit pixels as the integer mean of their three bytes. Other depths append "Display image
// should be either 8-bit or 24-bit (%d bit)." to `log`; false then, and for an empty bitmap.
bool GreyPicture(const uint8_t* bits, int width, int height, size_t stride, int bitCount,
                 std::vector<uint8_t>& out, std::string& log);

// The rotation centre of a search over n pixels: n / 2, less a half for even n.
inline float SearchCentre(int n) { return n % 2 == 0 ? float(n / 2) - 0.5f : float(n / 2); }
