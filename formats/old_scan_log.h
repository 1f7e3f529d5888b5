#pragma once
// The line-based scan logs of early scanner models, "<prefix>_par.txt" or "<prefix>_cfg.txt":
// no key names, every value at a fixed line and fixed character positions, in one of two
// layouts chosen by the first line. They are read into the same record as the ini scan log.
#include "formats/scan_log.h"

// Fills `info` from the old log at `path`. Returns 1 when the file could be opened and read.
int ReadOldScanLog(const char* path, AcqInfo& info, int* error = nullptr);
