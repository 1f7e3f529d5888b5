// The line-based scan logs of early scanners, in both layouts.
#include <cstdint>
#include <string>

#include "formats/old_scan_log.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder folder;
    const std::string path = folder.Write("input_par.txt", data, size);
    AcqInfo acq;
    int error = 0;
    std::string report;
    if (ReadOldScanLog(path.c_str(), acq, &error)) acq.CheckScanInfo(report);
    return 0;
}
