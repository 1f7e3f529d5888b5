/*
 * Copies or moves a numbered image series to new names, with all names worked out from the request
 * before the disk is changed. The run collects the sources that exist and the names it would
 * write, refuses the whole job if the two sets meet, then handles the images in ascending order
 * and the companions last. Its outcome feeds the result text and the done count, and both must be
 * given the same request as the run, since they measure from its first number and step.
 */
#include "export/engine/dataset_renaming.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <set>
#include <system_error>

#include "document/engine/slice_block_reader.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMaxFailures = 10;
constexpr int kAccessDenied = 5;

// The 4+ code is 45 and not a width: used as it stands, it would cut up to 45 characters off the
// stem when the prefix is taken.
int IndexDigits(int code) { return code == kFourPlusDigits ? 4 : code; }

// First 10, step 2 and count 5 give 18.
int LastNumber(const RenameCopyRequest& r) { return r.first + r.step * (r.count - 1); }

std::string Extension(const RenameCopyRequest& r) { return GetFileExt(r.sourceFile); }

std::string SourceName(const RenameCopyRequest& r, const std::string& prefix, int n) {
    if (!r.zeroPadded) return FormatC("%s%d.%s", prefix.c_str(), n, Extension(r).c_str());
    return prefix + MakeDigitPattern(n, IndexDigits(r.sourceDigits), false) + "." + Extension(r);
}

// Both permission errors read as the access-denied code the messages have always carried.
int ErrorCode(const std::error_code& ec) {
    return ec.value() == EACCES || ec.value() == EPERM ? kAccessDenied : ec.value();
}

// A rename across file systems is a copy and then the removal of the source.
bool MoveFile(const std::string& from, const std::string& to, std::error_code& ec) {
    fs::rename(from, to, ec);
    // Success and every error but the cross-device one end here. The source is removed only after
    // its copy has succeeded, so a failed copy leaves it in place.
    if (ec.value() != EXDEV) return !ec;
    ec.clear();
    if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec)) return false;
    fs::remove(from, ec);
    return !ec;
}

// Links are not followed, so a dangling link still counts as existing and is cleared from a
// destination like a file.
bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// One image: false with its line added to the failure list.
bool MoveOrCopy(const RenameCopyRequest& r, const RenameCopyFile& file, std::string& failures) {
    std::error_code ec;
    if (!r.rename) {
        if (fs::copy_file(file.source, file.destination, fs::copy_options::overwrite_existing, ec))
            return true;
        failures += FormatC("\nFailed to copy file %d: error code %d", file.number, ErrorCode(ec));
        return false;
    }
    // A move first clears whatever holds the new name. If that fails, the source has not been
    // touched, and the line added to the list says "clear" instead of "move".
    if (Exists(file.destination) && !fs::remove(file.destination, ec)) {
        const int code = ErrorCode(ec);
        failures +=
            code == kAccessDenied
                ? FormatC("\nFailed to clear for file %d: access denied", file.number)
                : FormatC("\nFailed to clear for file %d: error code %d", file.number, code);
        return false;
    }
    if (MoveFile(file.source, file.destination, ec)) return true;
    failures += FormatC("\nFailed to move file %d: error code %d", file.number, ErrorCode(ec));
    return false;
}

}  // namespace

// With 4 padded digits, "/d/scan_0012.bmp" loses ".bmp" and then "0012", leaving "/d/scan_". Both
// cuts are capped at the string's length, because the unsigned subtraction would otherwise wrap on
// a short name.
std::string RenameSourcePrefix(const RenameCopyRequest& r) {
    const std::string ext = Extension(r);
    std::string stem =
        r.sourceFile.substr(0, r.sourceFile.size() - std::min(r.sourceFile.size(), ext.size() + 1));
    if (!r.zeroPadded) {
        while (!stem.empty() &&
               (std::isdigit(static_cast<unsigned char>(stem.back())) || stem.back() == '?'))
            stem.pop_back();
        return stem;
    }
    return stem.substr(0, stem.size() - std::min(stem.size(), size_t(IndexDigits(r.sourceDigits))));
}

std::vector<RenameCopyFile> PlanRenameCopy(const RenameCopyRequest& r) {
    std::vector<RenameCopyFile> plan;
    if (r.count < 1 || r.step < 1) return plan;
    plan.reserve(static_cast<size_t>(r.count));
    const std::string prefix = RenameSourcePrefix(r);
    const std::string ext = Extension(r);
    const int last = LastNumber(r);
    for (int k = 0; k < r.count; ++k) {
        RenameCopyFile file;
        file.number = r.first + k * r.step;
        file.source = SourceName(r, prefix, file.number);
        // Inversion mirrors the number between the two ends of the run and then shifts it. For 10
        // to 18 in steps of 2 with shift 3, source 10 becomes 21 and source 18 becomes 13. Without
        // inversion they become 13 and 21.
        const int renumbered =
            r.invert ? last + r.first + r.shift - file.number : file.number + r.shift;
        // A negative number leaves the destination empty but the entry stays in the plan, so index
        // k still matches sequence position k.
        if (renumbered >= 0)
            file.destination = r.destinationPrefix +
                               MakeDigitPattern(renumbered, r.outputDigits, false) + "." + ext;
        plan.push_back(std::move(file));
    }
    return plan;
}

std::vector<std::pair<std::string, std::string>> RenameCompanions(const RenameCopyRequest& r) {
    const std::string from = RenameSourcePrefix(r);
    const std::string& to = r.destinationPrefix;
    const std::string spr = "_spr." + Extension(r);
    return {
        {from + ".log", to + ".log"}, {from + "_arc.tif", to + "_arc.tif"}, {from + spr, to + spr}};
}

std::string FindPathOverlap(const std::vector<std::string>& written,
                            const std::vector<std::string>& existing) {
    std::set<fs::path> resolved;
    std::error_code ec;
    // Weakly canonical paths resolve links and ".." in the part that exists and accept a tail that
    // does not, so names still to be written can be compared with files already there.
    for (const std::string& path : existing) resolved.insert(fs::weakly_canonical(path, ec));
    for (const std::string& path : written)
        if (!path.empty() && resolved.count(fs::weakly_canonical(path, ec)) != 0) return path;
    return {};
}

void RenameCopyPaths(const RenameCopyRequest& r, std::vector<std::string>& sources,
                     std::vector<std::string>& destinations) {
    for (const RenameCopyFile& file : PlanRenameCopy(r)) {
        // A gap in the series adds neither a source nor a destination, so a name that would never
        // be written cannot cause a refusal.
        if (!Exists(file.source)) continue;
        sources.push_back(file.source);
        if (!file.destination.empty()) destinations.push_back(file.destination);
    }
    for (const auto& [from, to] : RenameCompanions(r)) {
        if (!Exists(from)) continue;
        sources.push_back(from);
        destinations.push_back(to);
    }
}

RenameCopyOutcome RunRenameCopy(const RenameCopyRequest& r, BlockReadProgress* progress) {
    RenameCopyOutcome out;
    out.lastDone = r.first;
    std::vector<std::string> sources, destinations;
    RenameCopyPaths(r, sources, destinations);
    // This has to come before the first image. Shifting 0..3 by 1 under the same prefix and digit
    // count would write image 0 over image 1 before image 1 had been read.
    out.overlap = FindPathOverlap(destinations, sources);
    if (!out.overlap.empty()) {
        out.refused = true;
        return out;
    }
    const std::vector<RenameCopyFile> plan = PlanRenameCopy(r);
    bool stopped = false;
    for (size_t k = 0; k < plan.size() && out.failures <= kMaxFailures; ++k) {
        if (progress != nullptr) {
            if (progress->Stopped()) {
                stopped = true;
                break;
            }
            // The product is formed in 64 bits, since 100 times a large index could overflow an
            // int.
            const int percent = static_cast<int>(100 * static_cast<int64_t>(k) / r.count);
            progress->SetPos(percent);
            progress->SetText(
                FormatC("Please wait:   busy at file %d, %d%% done", plan[k].number, percent));
        }
        const RenameCopyFile& file = plan[k];
        // Skipped positions count neither as done nor as failures, so a gap does not hold back the
        // companions.
        if (file.destination.empty() || !Exists(file.source)) continue;
        if (!MoveOrCopy(r, file, out.failureList)) {
            ++out.failures;
            continue;
        }
        ++out.done;
        out.lastDone = file.number;
        out.lastDestination = file.destination;
    }
    if (stopped || out.failures > 0 || out.done == 0) return out;
    for (const auto& [from, to] : RenameCompanions(r)) {
        if (!Exists(from)) continue;
        std::error_code ec;
        if (r.rename)
            MoveFile(from, to, ec);
        else
            fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    }
    return out;
}

std::string RenameCopyResultText(const RenameCopyRequest& r, const RenameCopyOutcome& out) {
    // Refusal is tested first because a refused outcome has no failures and would otherwise read
    // as done.
    if (out.refused)
        return "Input and output filenames are identical.\nThis will cause file corruption.\n"
               "Please modify either output folder or prefix.";
    if (out.failures == 0)
        return FormatC("Done between file %d and %d. Destination: \n%s ", r.first, out.lastDone,
                       out.lastDestination.c_str());
    if (out.done == 0) return "Failed to rename/copy any file. \n" + out.failureList;
    return FormatC("Done between file %d and %d with failures in betweeen. \n%s", r.first,
                   out.lastDone, out.failureList.c_str());
}

int RenameCopyDoneCount(const RenameCopyRequest& r, const RenameCopyOutcome& out) {
    if (out.refused || (out.failures > 0 && out.done == 0) || r.step < 1) return 0;
    // Counts positions, not files: first 10, step 2 and last done 18 give 5, even if an image
    // between them was missing. The step test above also keeps this division from being by zero.
    return (out.lastDone - r.first) / r.step + 1;
}
