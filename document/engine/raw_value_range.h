#pragma once
// The value range of 32-bit raw data (float stacks and Interfile data) that the display maps to
// grey: from the stack headers, else from the Interfile number format, else from the pixels of
// every eighth slice; then widened 5 % below and 20 % above.
#include <string>
#include <vector>

#include "formats/raw_stack.h"

struct InterfileHeader;

struct RawRangeSource {
    std::vector<std::string> stackFiles;  // the float stack's members; empty for Interfile
    const InterfileHeader* interfile = nullptr;
    std::string dataPath;  // the file whose slices are scanned
    int width = 0, height = 0, slices = 0;
};

// False with the failure text added to `report`.
bool FindRawValueRange(const RawRangeSource& source, float& minimum, float& maximum,
                       std::string& report);
