/*
 * Renders phantom pictures as 16-bit values and hands them to the writer of the chosen format,
 * with a scan log on request. WriteDataset picks one of three routes in a fixed order: a listmode
 * scan, a single multi-frame DICOM file, or a series with one file per index. The series route
 * renders into one reused buffer, names the file with FixtureImagePath and passes both to
 * WriteFixtureImage, which converts the samples and turns a writer's failure into an exception.
 * Files written before a failure stay in the folder.
 */
#include "tools/dataset_fixture.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "formats/bmp_file.h"
#include "formats/file_names.h"
#include "formats/jpg_png_file.h"
#include "formats/recon_info.h"
#include "formats/scan_log.h"
#include "formats/tif_file.h"
#include "tools/dicom_fixture_writer.h"
#include "tools/listmode_fixture.h"
#include "tools/phantom.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
    throw std::runtime_error("cannot write " + what + " " + path);
}

// Drops the low byte without rounding: 0x12FF becomes 0x12.
std::vector<uint8_t> HighBytes(const uint16_t* pixels, size_t count) {
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(pixels[i] >> 8);
    return out;
}

// Three bytes per pixel in the blue, green, red order of BMP. The channels differ on purpose, so
// swapped channels show up: a high byte of 200 gives blue 100, green 200, red 55.
std::vector<uint8_t> Tinted(const uint16_t* pixels, size_t count) {
    std::vector<uint8_t> out(count * 3);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t g = static_cast<uint8_t>(pixels[i] >> 8);
        out[3 * i] = static_cast<uint8_t>(g / 2);        // blue
        out[3 * i + 1] = g;                              // green
        out[3 * i + 2] = static_cast<uint8_t>(255 - g);  // red
    }
    return out;
}

PrivateImageBlock Block(int32_t low, int32_t high, float pixelSizeUm) {
    PrivateImageBlock block{};
    std::memcpy(block.tag, kPrivateBlockTag, sizeof block.tag);
    block.low = low;
    block.high = high;
    // Pixels per metre, rounded to the nearest whole number: 10 micrometres give 100000.
    block.density = static_cast<int32_t>(1e6f / pixelSizeUm + 0.5f);
    return block;
}

}  // namespace

const char* FixtureExtension(FixtureFormat format) {
    switch (format) {
    case FixtureFormat::Bmp8:
    case FixtureFormat::Bmp24:
        return "bmp";
    case FixtureFormat::Tif8:
    case FixtureFormat::Tif16:
        return "tif";
    case FixtureFormat::Png8:
        return "png";
    case FixtureFormat::Jpg8:
        return "jpg";
    case FixtureFormat::Dicom16:
        return "dcm";
    }
    // Reached when the value is none of the enumerators.
    return "";
}

bool ParseFixtureFormat(const std::string& text, FixtureFormat* format) {
    static const struct {
        const char* name;
        FixtureFormat format;
    } kNames[] = {{"bmp8", FixtureFormat::Bmp8},  {"bmp24", FixtureFormat::Bmp24},
                  {"tif8", FixtureFormat::Tif8},  {"tif16", FixtureFormat::Tif16},
                  {"png", FixtureFormat::Png8},   {"jpg", FixtureFormat::Jpg8},
                  {"dcm", FixtureFormat::Dicom16}};
    // The match is exact and case-sensitive; *format keeps its old value when nothing matches.
    for (const auto& n : kNames)
        if (text == n.name) {
            *format = n.format;
            return true;
        }
    return false;
}

std::string FixtureImagePath(const DatasetFixture& fixture, int index) {
    std::string name = fixture.prefix;
    // Without a number, different indices share one path, so a series of several images needs
    // indexLength above 0. A multi-frame DICOM file holds its frames under a single name and takes
    // no number.
    if (fixture.indexLength > 0 && fixture.dicomFrames == 0)
        name += MakeDigitPattern(index, fixture.indexLength, false);
    return fixture.folder + '/' + name + '.' + FixtureExtension(fixture.format);
}

void WriteFixtureImage(const std::string& path, FixtureFormat format, const uint16_t* pixels,
                       int width, int height, float pixelSizeUm, int32_t rangeLow,
                       int32_t rangeHigh) {
    const size_t count = static_cast<size_t>(width) * height;
    PrivateImageBlock block = Block(rangeLow, rangeHigh, pixelSizeUm);
    // Equal limits, such as the default 0 and 0, mean that no calibration block is passed on. The
    // DICOM branch does not use the block.
    PrivateImageBlock* withBlock = rangeLow != rangeHigh ? &block : nullptr;
    int error = 0;
    bool ok = false;
    switch (format) {
    case FixtureFormat::Bmp8: {
        const std::vector<uint8_t> grey = HighBytes(pixels, count);
        ok = SaveBmp(path.c_str(), grey.data(), width, height, pixelSizeUm, pixelSizeUm, 256,
                     nullptr, withBlock, &error, 0, 0, 1, 1, 0) != 0;
        break;
    }
    case FixtureFormat::Bmp24: {
        const std::vector<uint8_t> colour = Tinted(pixels, count);
        ok = SaveBmp(path.c_str(), colour.data(), width, height, pixelSizeUm, pixelSizeUm, 0,
                     nullptr, withBlock, &error, 0, 0, 3, 0, 0) != 0;
        break;
    }
    case FixtureFormat::Tif8: {
        const std::vector<uint8_t> grey = HighBytes(pixels, count);
        ok = WriteTif(path.c_str(), grey.data(), 1, width, height, pixelSizeUm, pixelSizeUm, 0,
                      nullptr, withBlock, nullptr, &error, nullptr, 0, 0, 0, nullptr) != 0;
        break;
    }
    case FixtureFormat::Tif16:
        ok = WriteTif(path.c_str(), pixels, 2, width, height, pixelSizeUm, pixelSizeUm, 0, nullptr,
                      withBlock, nullptr, &error, nullptr, 0, 0, 0, nullptr) != 0;
        break;
    case FixtureFormat::Png8:
    case FixtureFormat::Jpg8: {
        const std::vector<uint8_t> grey = HighBytes(pixels, count);
        // PNG and JPEG share this call with the same arguments, so the path is what tells them
        // apart and its extension has to match the format.
        ok = WriteJpgPng(path.c_str(), 95, 1, grey.data(), width, height, pixelSizeUm, pixelSizeUm,
                         &error, withBlock, 0, 0) != 0;
        break;
    }
    case FixtureFormat::Dicom16:
        // Micrometres to the millimetres DICOM uses: 10 becomes 0.01.
        ok = WriteDicomFixture(path, pixels, width, height, 1, pixelSizeUm / 1000,
                               pixelSizeUm / 1000);
        break;
    }
    // The error number stays 0 for DICOM, whose writer reports just success or failure.
    if (!ok) Fail("image (error " + std::to_string(error) + ")", path);
}

void WriteFixtureScanLog(const std::string& path, float rotationStep, float pixelSizeUm, int width,
                         int height, bool reconstruction) {
    AcqInfo acq{};
    std::strcpy(acq.scannerLabel, "Korvane-1172 micro-CT");
    std::strcpy(acq.acquisitionTime, "17 Dec 2026  02:00:00");
    acq.rotationRange = 180;
    acq.rotationStep = rotationStep;
    acq.objectToSource = 100;
    acq.cameraToSource = 200;
    acq.imagePixelSize = pixelSizeUm;
    acq.columns = static_cast<uint16_t>(width);
    acq.rows = static_cast<uint16_t>(height);
    acq.rotationDirection = 1;
    if (!WriteScanLog(path.c_str(), acq)) Fail("scan log", path);
    // The reconstruction record goes to the same path, so the scan log is written first.
    if (!reconstruction) return;
    RecInfo rec{};
    std::strcpy(rec.program, "TarvelRecon");
    std::strcpy(rec.programVersion, "1.0");
    std::strcpy(rec.timeAndDate, "17 Dec 2026  02:30:00");
    rec.conversionMinimum = 0;
    rec.conversionMaximum = 0.05f;
    if (!WriteReconInfo(path.c_str(), rec, nullptr, 1, 0)) Fail("reconstruction record", path);
}

std::vector<std::string> WriteDataset(const DatasetFixture& f) {
    std::filesystem::create_directories(f.folder);
    if (f.listmodeFrames > 0) return WriteListmodeScan(f);
    // An explicit list replaces count altogether and may have gaps.
    std::vector<int> indices = f.indices;
    if (indices.empty())
        for (int i = 0; i < f.count; ++i) indices.push_back(i);
    // The depth must reach the highest index, not the number of images: indices 3 and 10 give 11.
    // Starting at 1 keeps the phantom from having zero depth when the list is empty.
    int depth = 1;
    for (int i : indices) depth = std::max(depth, i + 1);
    // For cross-sections the index is a position along the depth. For projections it is an angle,
    // so the depth comes from the picture height instead.
    const std::vector<PhantomShape> phantom =
        DefaultPhantom(f.width, f.height, f.projections ? f.height : depth);
    const size_t pixels = static_cast<size_t>(f.width) * f.height;

    if (f.dicomFrames > 0) {
        // The frames lie one after another: at 32 x 32 pixels, frame 2 starts at value 2048. Their
        // phantom is built anew, because its depth is the frame count rather than the index range.
        std::vector<uint16_t> frames(pixels * f.dicomFrames);
        const std::vector<PhantomShape> volume = DefaultPhantom(f.width, f.height, f.dicomFrames);
        for (int z = 0; z < f.dicomFrames; ++z)
            RenderCrossSection(volume, f.width, f.height, static_cast<float>(z),
                               frames.data() + pixels * z);
        // The extension still follows f.format, so a ".dcm" name needs Dicom16 there.
        const std::string path = FixtureImagePath(f, 0);
        const float spacing = f.pixelSizeUm / 1000;
        // A pixel size of 10 micrometres and a ratio of 2 give 0.01 mm between pixels and 0.02 mm
        // between slices.
        if (!WriteDicomFixture(path, frames.data(), f.width, f.height, f.dicomFrames, spacing,
                               spacing * f.sliceRatio))
            Fail("image", path);
        return {path};
    }

    std::vector<uint16_t> picture(pixels);
    std::vector<std::string> paths;
    for (int index : indices) {
        // The picture depends on the index itself, not on its place in the list: index 90 at 1
        // degree per step is the view at 90 degrees, even when it is written first.
        if (f.projections)
            RenderProjection(phantom, f.width, f.height, index * f.rotationStep, picture.data());
        else
            RenderCrossSection(phantom, f.width, f.height, static_cast<float>(index),
                               picture.data());
        paths.push_back(FixtureImagePath(f, index));
        WriteFixtureImage(paths.back(), f.format, picture.data(), f.width, f.height, f.pixelSizeUm,
                          f.rangeLow, f.rangeHigh);
    }
    // The log takes the bare prefix without digits, one log for the whole series.
    if (f.scanLog)
        WriteFixtureScanLog(f.folder + '/' + f.prefix + ".log", f.rotationStep, f.pixelSizeUm,
                            f.width, f.height, f.reconstruction);
    return paths;
}
