#pragma once
// The files "Save ..." writes beside the target: their extensions and names, the path-length
// question, and the difference picture.
#include <cstddef>
#include <cstdint>
#include <string>

// The extension the prompt offers: the target's own for an 8-bit target, else "bmp".
std::string OfferedResultExtension(const std::string& targetPath, int targetBytesPerPixel);
// The typed choice by its first character after trimming: b -> "bmp", j -> "jpg", else "png".
std::string ChosenResultExtension(const std::string& typed);

struct RegResultNames {
    std::string target, reference, difference;
};
// folder ends with '/'. The reference takes "bmp" when it is colour, else the offered extension;
// the difference is named after the reference with the target's extension.
RegResultNames MakeRegResultNames(const std::string& folder, const std::string& targetPath,
                                  const std::string& referencePath, const std::string& extension,
                                  const std::string& referenceExtension);
std::string ReferenceResultExtension(int referenceBytesPerPixel, const std::string& offered);
// True when the folder plus either base name reaches 252 characters.
bool ResultPathTooLong(const std::string& folder, const std::string& targetPath,
                       const std::string& referencePath);
// target[k] = clamp(target[k] - reference[k] + 128, 0, 255) for n bytes.
void MakeDifferenceImage(uint8_t* target, const uint8_t* reference, size_t n);
// A file name ends in "bmp" (any case): written with the BMP writer, else JPEG/PNG.
bool IsBmpExtension(const std::string& extension);
