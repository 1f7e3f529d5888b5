/*
 * Works out from a path and a bitmap header what kind of file was picked and how its size is to be
 * shown. The functions keep no state and can be called in any order; the dataset facts must
 * already be filled in by the caller. Extensions are compared in lower case.
 */
#include "document/engine/open_selection.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "formats/dataset_recognition.h"
#include "formats/file_names.h"

namespace {

std::string Lower(std::string text) {
    // tolower needs a value in the unsigned char range; a plain negative char would be undefined
    // behaviour.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

int OpenTypeCode(const std::string& path) {
    const std::string ext = Lower(GetFileExt(path));
    if (ext == "bmp") return 1;
    if (ext == "jpg" || ext == "png") return 2;
    if (ext == "tif" || ext == "iif") return 4;
    if (ext == "f4f") return 5;
    if (ext == "dcm") return 6;
    return 0;
}

std::string NavigationFileSuffix(const std::string& path) {
    const std::string lower = Lower(path);
    // Built by appending: GCC 12 sees a false overlap in "." + string at -O3.
    std::string ext(1, '.');
    ext += GetFileExt(path);
    for (const char* suffix : {"_spr", "_sp2", "_pp1", "_pp2"}) {
        std::string needle(suffix);
        needle += ext;
        const size_t at = lower.find(needle);
        if (at != std::string::npos && at > 0) return suffix;
    }
    return {};
}

void DownsamplePixelSizes(const BITMAPINFOHEADER& info, int indexStep, float& px, float& py,
                          float& pz) {
    // Pixels per metre become millimetres per pixel: 50000 gives 0.02. Zero means no resolution is
    // given.
    px = info.biXPelsPerMeter ? 1000.0f / static_cast<float>(info.biXPelsPerMeter) : 1.0f;
    py = info.biYPelsPerMeter ? 1000.0f / static_cast<float>(info.biYPelsPerMeter) : px;
    pz = std::min(px, py) * static_cast<float>(indexStep);
}

int SelectedImageCount(const DatasetInfo& info) {
    return info.iTotalSeq != 0 ? info.iTotalSeq : info.iFilesFound;
}

std::string ImageSizeText(const DatasetInfo& info, const BITMAPINFOHEADER& header) {
    char text[80] = {};
    // Several files without a numbered block match neither branch, so the text stays empty.
    if (info.iTotalSeq > 1)
        std::snprintf(text, sizeof text, "Image size: %dx%dx%d", info.iTotalSeq, header.biWidth,
                      header.biHeight);
    else if (SelectedImageCount(info) == 1)
        std::snprintf(text, sizeof text, "Image size: %dx%d", header.biWidth, header.biHeight);
    return text;
}

std::string NewSizeText(int imageCount, const BITMAPINFOHEADER& header, int fx, int fy, int fz) {
    char text[80];
    // Whole division drops the remainder: 101 images with fz = 2 show as 50. The factors must not
    // be zero.
    std::snprintf(text, sizeof text, "New size:  %dx%dx%d", imageCount / fz, header.biWidth / fx,
                  header.biHeight / fy);
    return text;
}
