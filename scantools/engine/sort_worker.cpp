/*
 * Averages the frames of each rotation step into one image per level bin. Run resolves the scan's
 * file names, writes the sort record, reads the image size and sizes the buffers, then calls
 * SortBin for each included bin of each step. SortBin notes bins that had no frames, and
 * FillEmptyBins copies a nearby frame into those once all steps are done; the gate logs come last.
 * A stop or a failed image ends the run before the filling and the logs. The entry function checks
 * the request and turns exceptions into a message.
 */
#include "scantools/engine/sort_worker.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <new>
#include <vector>

#include "core/settings.h"
#include "document/engine/slice_block_reader.h"
#include "formats/file_names.h"
#include "formats/tif_file.h"
#include "platform/InputFile.h"
#include "platform/ReplacingFile.h"
#include "platform/c_locale.h"
#include "scantools/engine/gating_frames.h"
#include "scantools/engine/gating_gates.h"
#include "scantools/engine/sort_record.h"

namespace {

// A file copied whole under a temporary name and renamed over the target.
bool CopyFileReplacing(const std::string& from, const std::string& to) {
    InputFile in;
    if (in.Open(from.c_str()) != 0) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(in.Size()));
    size_t got = 0;
    // An empty file skips the read and is copied as an empty file; a short read counts as a
    // failure.
    if (!bytes.empty() &&
        (in.ReadAt(0, bytes.data(), bytes.size(), got) != 0 || got != bytes.size()))
        return false;
    ReplacingFile out;
    // The chain commits only after every byte was written, so a failed write never reaches the
    // renaming step.
    return out.Create(to.c_str()) == 0 && out.Write(bytes.data(), bytes.size()) == 0 &&
           out.Commit(false) == 0;
}

// The private tags a frame carries, written unchanged onto the gate image made from it.
struct FrameTags {
    TifShiftRecord shift{};
    TifExtraShift extra{};
    // A presence of 0 or more means a shift record was found; -1 is the value before any read.
    int presence = -1;
    int extraPresent = 0;

    bool Any() const { return presence >= 0 || extraPresent != 0; }
    void Read(const std::string& path) {
        ReadWriteTifPrivateTags(path.c_str(), &shift, nullptr, 1, 0, &presence, &extraPresent,
                                &extra);
    }
};

// The gate log starts as a copy of the scan's log, so acquisition values not rewritten here carry
// over. If that copy fails, the gate gets no log and the sort's result does not change.
void WriteGateLog(const std::string& scanLog, const std::string& gateLog, int32_t bins,
                  int32_t width, int32_t height) {
    if (!CopyFileReplacing(scanLog, gateLog)) return;
    const char* file = gateLog.c_str();
    WriteIniInt(file, "Acquisition", "Number of Rows", height);
    WriteIniInt(file, "Acquisition", "Number of Columns", width);
    // Clearing the section first keeps sorting keys of the source log from mixing with the new
    // ones.
    DeleteIniSection(file, "Sorting");
    WriteIniString(file, "Sorting", "Sorted by", "TQ");
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    WriteIniString(file, "Sorting", "Sorted at", FormatTimeC("%b %d, %Y  %H:%M:%S", local).c_str());
    WriteIniInt(file, "Sorting", "Number of bins", bins);
    WriteIniString(file, "Sorting", "PM channel", "Software-based");
}

// Holds references to the caller's request, message and counter, which must outlive it. It is
// meant for one Run, as the count of completed steps is not reset.
class Sorter {
public:
    Sorter(const ListmodeSortRequest& request, std::string& message, int32_t& emptyBins)
        : r_(request), message_(message), emptyBins_(emptyBins) {}

    int32_t Run();
    int32_t Completed() const { return completed_; }

private:
    bool Stopped() { return r_.progress != nullptr && r_.progress->Stopped(); }
    // Needs names_, which Run fills first. The frame number precedes the step in the name, and the
    // digit count for reading is used, which may differ from the one for writing.
    std::string FrameName(int32_t step, int32_t frame) const {
        return names_.scanPrefix + "~" + MakeDigitPattern(frame, r_.frameDigits, false) + "~" +
               MakeDigitPattern(step, r_.sequenceDigitsRead, false) + "." + names_.extension;
    }
    float Level(int32_t step, int32_t frame) const {
        return r_.levels[static_cast<size_t>(step) * r_.frames + frame];
    }
    // Half-open, so a level on a shared boundary goes to the upper bin and no frame is averaged
    // into two bins.
    bool InBin(float level, int32_t bin) const {
        return thresholds_[static_cast<size_t>(bin)] <= level &&
               level < thresholds_[static_cast<size_t>(bin) + 1];
    }
    // Averages the frames of the bin at the step into its gate image; false on failure.
    bool SortBin(int32_t step, int32_t bin);
    void FillEmptyBins();

    const ListmodeSortRequest& r_;
    std::string& message_;
    int32_t& emptyBins_;
    ListmodeNames names_;
    std::vector<float> thresholds_;
    // Decided once, from the frame the request names, and applied to the whole scan.
    bool withTags_ = false;
    FrameTags tags_;
    int width_ = 0, height_ = 0;
    float pixelX_ = 0, pixelY_ = 0;
    // Holds each frame as it is read and afterwards the average, so the sum must be complete
    // before it is overwritten.
    std::vector<uint16_t> image_;
    // 32 bits hold 65537 frames of the highest value: 65537 x 65535 = 4294967295.
    std::vector<uint32_t> sum_;
    std::vector<uint8_t> empty_;  // steps x bins
    // A member and not a local of Run, so the count can still be read after an exception.
    int32_t completed_ = 0;
};

bool Sorter::SortBin(int32_t step, int32_t bin) {
    std::fill(sum_.begin(), sum_.end(), 0u);
    uint32_t n = 0;
    for (int32_t k = 0; k < r_.frames; ++k) {
        if (!InBin(Level(step, k), bin)) continue;
        const std::string name = FrameName(step, k);
        if (!ReadTif(name.c_str(), image_.data(), 2, width_, height_, nullptr, nullptr, nullptr,
                     nullptr, nullptr, 0, 0, nullptr, 0, nullptr)) {
            message_ += FormatC("Failed reading file: %s. \n", name.c_str());
            return false;
        }
        // Each frame of the bin reads into the same fields, so the gate image gets the tags held
        // after the bin's last frame.
        if (withTags_) tags_.Read(name);
        for (size_t i = 0; i < sum_.size(); ++i) sum_[i] += image_[i];
        ++n;
    }
    // Success without an output file: the flag leaves the image to FillEmptyBins.
    if (n == 0) {
        empty_[static_cast<size_t>(step) * r_.bins + bin] = 1;
        return true;
    }
    const auto count = static_cast<float>(n);
    // Adding 0.5 before the truncating cast rounds halves up: a sum of 7 over 2 frames gives 3.5
    // and is stored as 4. The highest mean, 65535, becomes 65535.5 and still fits.
    for (size_t i = 0; i < sum_.size(); ++i)
        image_[i] = static_cast<uint16_t>(static_cast<float>(sum_[i]) / count + 0.5f);
    const std::string out =
        GateImageName(r_.outputPrefix, bin, r_.bins, step, r_.sequenceDigitsWrite);
    // The two tags are judged separately, and one that was not found is passed as null.
    const bool shift = withTags_ && tags_.presence >= 0, extra = withTags_ && tags_.extraPresent;
    if (!WriteTif(out.c_str(), image_.data(), 2, width_, height_, pixelX_, pixelY_, 256, nullptr,
                  nullptr, shift ? &tags_.shift : nullptr, nullptr, nullptr, 0, 0, 0,
                  extra ? &tags_.extra : nullptr)) {
        message_ += FormatC("Failed writing file: %s. \n", out.c_str());
        return false;
    }
    return true;
}

void Sorter::FillEmptyBins() {
    for (int32_t s = 0; s < r_.steps; ++s)
        for (int32_t b = 0; b < r_.bins; ++b) {
            // Bins the caller did not include were never sorted and get no file here either.
            if (!r_.included[b] || !empty_[static_cast<size_t>(s) * r_.bins + b]) continue;
            const auto i = static_cast<size_t>(b);
            // The last bin uses 100 and not its raised upper boundary: a lower boundary of 75
            // gives a middle of 87.5.
            const float middle = b == r_.bins - 1 ? (thresholds_[i] + 100) / 2
                                                  : (thresholds_[i] + thresholds_[i + 1]) / 2;
            // The nearest frame among those not excluded; any frame when all are.
            int32_t nearest = -1;
            // The second pass runs only if the first found no frame with a level of 0 or more.
            for (const bool anyFrame : {false, true}) {
                float distance = 1000;
                for (int32_t k = 0; k < r_.frames; ++k) {
                    const float level = Level(s, k);
                    if (!anyFrame && level < 0) continue;
                    // The strict comparison keeps the earliest frame on a tie: for a middle of
                    // 87.5, levels 80 and 95 are both 7.5 away and the first one in frame order
                    // wins.
                    if (std::fabs(level - middle) < distance) {
                        distance = std::fabs(level - middle);
                        nearest = k;
                    }
                }
                if (nearest >= 0) break;
            }
            const std::string out =
                GateImageName(r_.outputPrefix, b, r_.bins, s, r_.sequenceDigitsWrite);
            // The frame file is copied byte for byte, its tags included. A failure is counted and
            // reported, and the remaining bins are still filled.
            if (nearest < 0 || !CopyFileReplacing(FrameName(s, nearest), out)) {
                message_ += FormatC("\nEmpty bin at view %d bin %d could not be filled. ", s, b);
                ++emptyBins_;
            }
        }
}

int32_t Sorter::Run() {
    const std::string& scan = r_.scanPath;
    if (!ListmodeNamesOf(scan, r_.sequenceDigitsRead, names_)) {
        message_ += FormatC("Failed to obtain info from file: %s. \n", scan.c_str());
        return 0;
    }
    // A separate object, so that probing leaves tags_ in its initial state.
    FrameTags probe;
    probe.Read(scan);
    withTags_ = probe.Any();
    if (r_.progress != nullptr) {
        r_.progress->SetText(
            r_.recordOnly ? std::string("Keep sorting information in a LST file. Please wait ... ")
                          : FormatC("Sort listmode data into %d bins. Please wait ... ", r_.bins));
        // Stopped results lie above the step count, so they cannot be taken for a completed count:
        // with 60 steps, a stop here returns 61 and one after 12 steps returns 73.
        if (Stopped()) return r_.steps + 1;
    }

    thresholds_.assign(static_cast<size_t>(r_.bins) + 1, 0.0f);
    if (r_.lower != nullptr)
        std::copy(r_.lower, r_.lower + r_.bins, thresholds_.begin());
    else
        EqualGateDivisions(r_.bins, thresholds_.data());
    // Replaces whatever top boundary was set before, so that a level of 100 passes the "below the
    // upper boundary" test of the last bin.
    thresholds_[static_cast<size_t>(r_.bins)] = 100.1f;
    // The values are positional and must follow the member order of SortRecordLayout.
    SortRecordLayout layout{GetFileName(names_.scanPrefix), r_.bins,   r_.frameDigits,
                            r_.sequenceDigitsRead,          r_.frames, r_.steps};
    const std::string record = SortRecordPath(r_.outputPrefix);
    // The record comes before any image, so it exists even if the sort is later stopped or fails.
    if (!WriteSortRecordFile(record, layout, thresholds_.data(), r_.levels)) {
        message_ += FormatC("Failed writing file: %s. \n", record.c_str());
        return 0;
    }
    // This 0 equals the result of the failures above; only those add to the message.
    if (r_.recordOnly) return 0;

    // This one header sets the image size for the buffers, each frame read and each gate image
    // written.
    if (!ReadTifHeader(scan.c_str(), 0, &width_, &height_, &pixelX_, &pixelY_, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr) ||
        width_ < 1 || height_ < 1) {
        message_ += FormatC("Failed to obtain info from file: %s. \n", scan.c_str());
        return 0;
    }
    const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    image_.resize(pixels);
    sum_.resize(pixels);
    empty_.assign(static_cast<size_t>(r_.steps) * r_.bins, 0);

    int32_t& completed = completed_;
    for (int32_t s = 0; s < r_.steps; ++s) {
        if (r_.progress != nullptr) {
            if (Stopped()) return r_.steps + 1 + completed;
            if (s % 10 == 0) {
                // The 64-bit product cannot overflow with many steps; step 10 of 60 shows 16%.
                const int percent = static_cast<int>(int64_t{s} * 100 / r_.steps);
                r_.progress->SetPos(percent);
                r_.progress->SetText(FormatC("Sorting in progress: %d of %d views (%d%%) done ...",
                                             s, r_.steps, percent));
            }
        }
        for (int32_t b = 0; b < r_.bins; ++b) {
            if (!r_.included[b]) continue;
            // Checked before each bin, so a stop need not wait for the whole step. The unfinished
            // step is not counted, though images already written for it stay.
            if (Stopped()) return r_.steps + 1 + completed;
            if (!SortBin(s, b)) return completed;
        }
        ++completed;
    }
    // Only reached when all steps were sorted.
    FillEmptyBins();
    const std::string scanLog = names_.scanPrefix + ".log";
    for (int32_t b = 0; b < r_.bins; ++b)
        if (r_.included[b])
            WriteGateLog(scanLog, GateLogName(r_.outputPrefix, b, r_.bins), r_.bins, width_,
                         height_);
    return completed;
}

}  // namespace

// Bin numbers start at 0: bin 2 of 8 at step 15 with four digits ends in "~#0208~0015.tif".
std::string GateImageName(const std::string& outputPrefix, int32_t bin, int32_t bins, int32_t step,
                          int32_t sequenceDigits) {
    return FormatC("%s~#%02d%02d~", outputPrefix.c_str(), bin, bins) +
           MakeDigitPattern(step, sequenceDigits, false) + ".tif";
}

// Must keep the same "~#" part as GateImageName, so that the log shares its series' prefix.
std::string GateLogName(const std::string& outputPrefix, int32_t bin, int32_t bins) {
    return FormatC("%s~#%02d%02d~.log", outputPrefix.c_str(), bin, bins);
}

int32_t SortListmodeImageBased(const ListmodeSortRequest& request, std::string& message,
                               int32_t& emptyBins) {
    // Cleared before the checks, so a refused request also leaves both outputs defined.
    message.clear();
    emptyBins = 0;
    // Both arrays are read without further checks later on; a null lower is allowed and selects
    // equal gates.
    if (request.levels == nullptr || request.included == nullptr || request.bins < 1 ||
        request.bins > kMaxGates || request.steps < 1 || request.frames < 1)
        return 0;
    Sorter sorter(request, message, emptyBins);
    // Allocating the image buffers can throw; steps finished before an exception are still
    // reported.
    try {
        return sorter.Run();
    } catch (const std::exception&) {
        message += "Unknown exception caught.\n";
        return sorter.Completed();
    }
}
