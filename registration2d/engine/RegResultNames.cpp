/*
 * Decides the names and formats of the saved registration results and computes the difference
 * picture. An offered or typed extension is settled first, the reference's follows from it, and
 * MakeRegResultNames joins both with the folder and the base names.
 */
#include "registration2d/engine/RegResultNames.h"

#include <algorithm>
#include <cctype>

#include "formats/file_names.h"

std::string OfferedResultExtension(const std::string& targetPath, int targetBytesPerPixel) {
    return targetBytesPerPixel == 1 ? GetFileExt(targetPath) : "bmp";
}

std::string ChosenResultExtension(const std::string& typed) {
    const size_t first = typed.find_first_not_of(" \t\r\n");
    const char c = first == std::string::npos
                       ? '\0'
                       : char(std::tolower(static_cast<unsigned char>(typed[first])));
    return c == 'b' ? "bmp" : c == 'j' ? "jpg" : "png";
}

std::string ReferenceResultExtension(int referenceBytesPerPixel, const std::string& offered) {
    return referenceBytesPerPixel == 3 ? "bmp" : offered;
}

// With base names a and b the files end in a_tar, b_ref and b_diff, so the suffix keeps them apart
// even when both images share a base name.
RegResultNames MakeRegResultNames(const std::string& folder, const std::string& targetPath,
                                  const std::string& referencePath, const std::string& extension,
                                  const std::string& referenceExtension) {
    const std::string t = RemoveFileExt(targetPath), r = RemoveFileExt(referencePath);
    return RegResultNames{folder + t + "_tar." + extension,
                          folder + r + "_ref." + referenceExtension,
                          folder + r + "_diff." + extension};
}

// Only the folder and base name are counted, not the suffix and extension added later.
bool ResultPathTooLong(const std::string& folder, const std::string& targetPath,
                       const std::string& referencePath) {
    return folder.size() + RemoveFileExt(targetPath).size() >= 252 ||
           folder.size() + RemoveFileExt(referencePath).size() >= 252;
}

// Works in place, so the target's own samples are gone afterwards. Equal samples give 128; 200
// against 20 gives 308, clamped to 255.
void MakeDifferenceImage(uint8_t* target, const uint8_t* reference, size_t n) {
    for (size_t k = 0; k < n; ++k)
        target[k] = uint8_t(std::clamp(int(target[k]) - int(reference[k]) + 128, 0, 255));
}

bool IsBmpExtension(const std::string& extension) {
    std::string e = extension;
    // The unsigned char parameter matters: tolower is undefined for negative values other than
    // EOF.
    std::transform(e.begin(), e.end(), e.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return e == "bmp";
}
