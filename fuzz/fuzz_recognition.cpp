// Dataset recognition over a folder that holds a numbered series of one fuzzed file (two members)
// and a scan log. The first byte chooses the extension, the series' name (projections or
// cross-sections) and the scan log; the other bytes are the file.
#include <cstdint>
#include <string>

#include "formats/dataset_recognition.h"
#include "formats/recon_info.h"
#include "formats/scan_log.h"
#include "fuzz/input_file.h"

namespace {

constexpr const char* kExtensions[] = {"dcm", "tif", "bmp", "png", "jpg", "hdr", "f4f", "iif"};
constexpr const char* kPrefixes[] = {"proj", "scan_rec"};
// A valid log, and logs whose numbers a reader must not trust.
constexpr const char* kStepLines[] = {"15", "nan", "1e-30", nullptr};

std::string ScanLog(const char* step) {
    return std::string(
               "[System]\r\nScanner=Korvane1172\r\n[Acquisition]\r\nNumber of Rows=8\r\n"
               "Number of Columns=8\r\nObject to Source (mm)=100\r\nImage Pixel Size (um)=10\r\n"
               "Optical Axis (line)=4\r\nRotation Step (deg)=") +
           step + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder folder;
    if (size < 1) return 0;
    // Nothing of an earlier input may take part in this one.
    for (const char* prefix : kPrefixes) {
        folder.Remove(std::string(prefix) + ".log");
        for (const char* ext : kExtensions)
            for (const char* index : {"0000.", "0001."})
                folder.Remove(prefix + std::string(index) + ext);
    }
    const uint8_t choice = data[0];
    const char* ext = kExtensions[choice & 7];
    const std::string prefix = kPrefixes[(choice >> 3) & 1];
    if (const char* step = kStepLines[(choice >> 4) & 3]) {
        const std::string log = ScanLog(step);
        folder.Write(prefix + ".log", reinterpret_cast<const uint8_t*>(log.data()), log.size());
    }
    const std::string path = folder.Write(prefix + "0000." + ext, data + 1, size - 1);
    folder.Write(prefix + "0001." + ext, data + 1, size - 1);

    DatasetInfo info{};
    AcqInfo acq{};
    RecInfo rec{};
    std::string report;
    AnalyseDataset(path, &info, report, 1, &acq, &rec, nullptr, 4, 1);
    return 0;
}
