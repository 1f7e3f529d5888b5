#pragma once
// Image-based sorting of a listmode scan: the frames of each rotation step averaged per gate by
// their level in the normalised curve, each gate written as a projection series of its own
// ("{O}~#{bin}{bins}~{step}.tif" with its scan log "{O}~#{bin}{bins}~.log"), after the sort
// record file. Every output name is the output prefix O followed by a fixed suffix.
#include <cstdint>
#include <string>

class BlockReadProgress;

struct ListmodeSortRequest {
    std::string scanPath;           // any frame of the scan
    std::string outputPrefix;       // O: output folder + "/" + scan name
    const float* levels = nullptr;  // steps x frames, percent; below 0 excluded
    int32_t bins = 0;
    const uint8_t* included = nullptr;  // bins flags, 1 = produce this bin
    const float* lower = nullptr;       // bins lower boundaries; null: equal gates
    int32_t steps = 0;
    int32_t frames = 0;
    int32_t frameDigits = 4;
    int32_t sequenceDigitsRead = 4;
    int32_t sequenceDigitsWrite = 4;
    bool recordOnly = false;
    BlockReadProgress* progress = nullptr;  // null: not interactive
};

// The number of rotation steps completed; steps + 1 + completed when stopped; 0 after a
// record-only run. `message` is emptied and collects the failures and the bins that could not
// be filled (counted in `emptyBins`). A bin without frames at a step takes a copy of the frame
// nearest to the bin's middle level, among the frames not excluded when the step has any.
int32_t SortListmodeImageBased(const ListmodeSortRequest& request, std::string& message,
                               int32_t& emptyBins);

// The file of bin `bin` of `bins` at `step` ("{O}~#%02d%02d~{step}.tif"), and the bin's log.
std::string GateImageName(const std::string& outputPrefix, int32_t bin, int32_t bins, int32_t step,
                          int32_t sequenceDigits);
std::string GateLogName(const std::string& outputPrefix, int32_t bin, int32_t bins);
