/*
 * Decides what a save dialog offers and how its answer is read. The filter list and the
 * preselection belong together through the filter index, the prefix is cut from the chosen path,
 * and the note text repeats the grey-range arithmetic of the export so that the user sees the
 * limits in advance.
 */
#include "export/engine/save_choice.h"

#include "document/engine/file_type_index.h"
#include "export/engine/grey_gamma.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"

std::vector<SaveFilter> SaveFilterList(int dataKind, bool allowTif) {
    if (dataKind != 1 && dataKind != 2) return {{"(24-bit)BMP (*.bmp)", "*.bmp"}};
    std::vector<SaveFilter> list = {{"(8-bit)BMP (*.bmp)", "*.bmp"},
                                    {"(8-bit)JPG (*.jpg)", "*.jpg"},
                                    {"(8-bit)PNG (*.png)", "*.png"}};
    // TIFF is appended last so that BMP, JPG and PNG keep the indices 0, 1 and 2 that
    // PreselectSaveFormat returns.
    if (dataKind == 2 || allowTif) list.push_back({"(16-bit)TIFF (*.tif)", "*.tif"});
    return list;
}

std::optional<SavePreselection> PreselectSaveFormat(int fileType, int dataKind) {
    switch (fileType) {
    case kFileBmp:
        return SavePreselection{"bmp", 0};
    case kFileTif:
        return SavePreselection{"tif", 3};
    case kFileJpg:
        return SavePreselection{"jpg", 1};
    case kFilePng:
        return SavePreselection{"png", 2};
    case kFileRaw:
    case kFileF4f:
    case kFileDat:
    case kFileHdr:
    case kFileDcm:
        return dataKind == 2 ? SavePreselection{"tif", 3} : SavePreselection{"png", 2};
    default:
        return std::nullopt;
    }
}

SavePrefix ChosenSavePrefix(const std::string& path, int indexLength) {
    const std::string name = GetFileName(path);
    // The dot is sought in the file name alone, so a dot in a folder name is not taken for an
    // extension.
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    const std::string stem = path.substr(0, path.size() - extension.size());
    const int number =
        ParseSequenceNumber(path, nullptr, nullptr, nullptr, static_cast<int8_t>(indexLength));
    if (number < 1) return {stem, path};
    const std::string prefix = stem.substr(0, stem.size() - static_cast<size_t>(indexLength));
    return {prefix, prefix + extension};
}

std::string SaveNoteText(const SaveNoteInputs& in) {
    std::string note;
    // The window counts only for 16-bit data, the display limits for both depths.
    if ((in.sixteenBit && (in.windowMin > 0 || in.windowMax < 65535)) || in.dispLow > 0 ||
        in.dispHigh < 255) {
        const float span = in.windowMax - in.windowMin;
        // The same formula as in PlanOrthogonalMapping: a window of 1000..5000 with limits 51 and
        // 204 reads [1800, 4200]. The two must change together.
        const int lo = static_cast<int>(static_cast<float>(in.dispLow) * span / 255 + in.windowMin);
        const int hi =
            static_cast<int>(static_cast<float>(in.dispHigh) * span / 255 + in.windowMin);
        note += FormatC(
            "Data dynamic range will be modified according to the view options: "
            "[%d, %d] ",
            lo, hi);
        note += in.outputType == kFileTif || in.outputType == kFileIif ? "--> [0, 65535]\n"
                                                                       : "--> [0, 255]\n";
    }
    if (GammaCurveOn(in.colorScheme, in.gammaPercent)) {
        const double level = GammaLevel(in.gammaPercent);
        if (in.gammaApplied)
            note += FormatC(
                "Non-linear color LUT (gamma) will be applied to data: %.1f. Grey "
                "values may not be recovered correctly any more.\n",
                level);
        else
            note += FormatC("Non-linear color LUT (gamma,  %.1f) will be IGNORED to data.", level);
        // Reached only with gamma on, whether or not it is applied to the data; any scheme other
        // than 20 is described as inversed.
        if (in.outputType == kFileBmp)
            note +=
                in.colorScheme == 20
                    ? "Grey color palette (LUT) will be saved instead of gamma LUT. \n"
                    : "Inversed grey color palette (LUT) will be saved instead of gamma LUT. \n";
    }
    return note;
}
