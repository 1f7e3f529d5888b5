/*
 * Turns VOI labels into folder names and file prefixes, finds labels that would land in the same
 * place, and picks an output format. VoiNameOfLabel is the shared step: the validity check, the
 * destination and the clash key all go through it, so they agree on what a label names. Nothing is
 * kept between calls, and only InsideFolder looks at the disk.
 */
#include "navigation/engine/voi_dataset_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "navigation/engine/multi_voi_rules.h"

namespace {

std::string Trimmed(const std::string& text) {
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), space);
    // The backward search stops at `begin`, so text of nothing but white space gives an empty
    // string instead of crossed iterators.
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), space);
    return std::string(begin, end.base());
}

std::string ClashKey(const std::string& label) {
    std::string key = VoiNameOfLabel(Trimmed(label));
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

std::string VoiNameOfLabel(const std::string& label) {
    size_t end = label.find_last_not_of('_');
    // Only underscores, or nothing at all: "___" gives "_", and "" stays empty.
    if (end == std::string::npos) return label.substr(0, 1);
    return label.substr(0, end + 1);
}

bool VoiLabelNamesDataset(const std::string& label) {
    if (label.empty()) return false;
    // Unsigned, so that bytes of 0x80 and up pass instead of comparing as negative and below 0x20.
    for (unsigned char c : label)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    // Tested on the stripped name: ".._" passes the loop, yet would name the parent folder.
    const std::string name = VoiNameOfLabel(label);
    return name != "." && name != "..";
}

VoiDestination VoiDatasetDestination(const std::string& folder, const std::string& datasetPrefix,
                                     const std::string& label, bool subFolder, bool keepPrefix) {
    const std::string name = VoiNameOfLabel(label);
    VoiDestination out;
    // With folder "/d", prefix "scan", label "Roi__" and both flags set, the files start with
    // "/d/Roi/scan_Roi_".
    out.folder = subFolder ? folder + "/" + name : folder;
    out.prefix = keepPrefix ? out.folder + "/" + datasetPrefix + "_" + name + "_"
                            : out.folder + "/" + name + "_";
    return out;
}

bool InsideFolder(const std::string& folder, const std::string& destination) {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::weakly_canonical(folder, error);
    if (error) return false;
    const std::filesystem::path target = std::filesystem::weakly_canonical(destination, error);
    if (error) return false;
    // Compared component by component, because a plain string prefix would count "/data/ab" as
    // inside "/data/a".
    auto b = base.begin(), t = target.begin();
    for (; b != base.end(); ++b, ++t)
        if (t == target.end() || *b != *t) return false;
    return true;
}

std::vector<std::pair<int, int>> VoiLabelClashes(const std::vector<std::string>& labels) {
    std::vector<std::pair<int, int>> clashes;
    const int n = static_cast<int>(labels.size());
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (ClashKey(labels[i]) == ClashKey(labels[j])) clashes.emplace_back(i, j);
    return clashes;
}

std::string VoiClashReport(const std::vector<std::pair<int, int>>& clashes) {
    std::string report;
    for (const auto& [i, j] : clashes)
        report += "VOI " + std::to_string(i + 1) + " and " + std::to_string(j + 1) +
                  " have identical label.\n";
    return report;
}

bool ResolveVoiLabelClashes(std::vector<std::string>& labels, std::vector<bool>& unresolved) {
    const int n = static_cast<int>(labels.size());
    unresolved.assign(labels.size(), false);
    bool all = true;
    // Label j is compared only with those before it, which are already settled, so the first never
    // changes and an earlier one keeps its name. "a", "A", "a" become "a", "AR", "aRR": the third
    // passes through "aR", which clashes with "AR".
    for (int j = 1; j < n; ++j) {
        const auto clashes = [&] {
            for (int i = 0; i < j; ++i)
                if (ClashKey(labels[i]) == ClashKey(labels[j])) return true;
            return false;
        };
        for (int tries = 0; clashes() && tries < kVoiLabelLetters; ++tries) {
            const std::string longer = CutVoiLabel(Trimmed(labels[j]) + "R");
            // Once the cut drops the added "R", further tries would change nothing.
            if (longer == labels[j]) break;
            labels[j] = longer;
        }
        if (clashes()) {
            unresolved[j] = true;
            all = false;
        }
    }
    return all;
}

VoiOutputFormat VoiSeriesFormat(bool sixteenBit, const std::string& sourceExtension) {
    if (sixteenBit) return {1, "tif"};
    const std::string ext = Lower(sourceExtension);
    if (ext == "bmp") return {0, "bmp"};
    if (ext == "jpg" || ext == "jpeg") return {2, "jpg"};
    return {3, "png"};
}
