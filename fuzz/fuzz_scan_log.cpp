// Scan logs and other ini files: the acquisition record and its check, the file-name convention,
// the reconstruction record with its conversion sections, and plain profile look-ups.
#include <cstdint>
#include <string>

#include "formats/recon_info.h"
#include "formats/scan_log.h"
#include "fuzz/input_file.h"
#include "platform/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder folder;
    const std::string path = folder.Write("input.log", data, size);
    AcqInfo acq;
    std::string report;
    int error = 0;
    if (ReadScanLog(path.c_str(), acq, report, &error)) acq.CheckScanInfo(report);
    uint8_t indexLength = 0;
    std::string prefix;
    ReadFileNameConvention(path.c_str(), indexLength, prefix, &error);
    RecInfo rec;
    ReadReconInfo(path.c_str(), rec, &error);
    char text[64];
    GetPrivateProfileStringA("System", "Scanner", "", text, sizeof text, path.c_str());
    GetPrivateProfileIntA("Acquisition", "Number of Files", -1, path.c_str());
    return 0;
}
