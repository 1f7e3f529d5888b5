#pragma once
// The plain-text report "<prefix>_rec.txt" that the cone-beam reconstruction program "kes_trix"
// leaves beside its cross-sections instead of a [Reconstruction] section.
#include "formats/recon_info.h"

// Fills `info` from the report at `path`; `bmp` tells that the dataset's images are BMP files.
// Returns 1 when read; 0 with error code -4 when the report lacks its fixed first lines.
int GetRecinfoRectxt(const char* path, RecInfo& info, int bmp, int* error = nullptr);
