#pragma once
// 32-bit raw data (Interfile data, f4f stacks) mapped into the viewer's 8 or 16 bits through the
// document's raw value range: below the range 0, above it the top value, in between linearly
// (truncated). Unsigned values as wide as the output are copied unchanged.
#include <cstddef>
#include <cstdint>

enum RawSampleKind : uint8_t { kRawUnsigned = 0, kRawSigned = 1, kRawFloat = 2 };

// Maps `count` values of `valueBytes` (1, 2 or 4; floats 4 or 8) into `outBytes` (1 or 2) each.
// Whether values of that size and kind can be mapped.
bool RawValuesMappable(int valueBytes, RawSampleKind kind);

void MapRawValues(const void* values, int valueBytes, RawSampleKind kind, size_t count, void* out,
                  int outBytes, float rawMin, float rawMax);
