// tarvel-make-dataset: writes a synthetic micro-CT dataset into a folder.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/ball_scan_fixture.h"
#include "tools/dataset_fixture.h"

namespace {

// The defaults quoted here are plain text; the values in force are those a fresh DatasetFixture
// holds, so change both together.
constexpr const char* kUsage =
    "usage: tarvel-make-dataset FOLDER [options]\n"
    "  --prefix NAME        file-name prefix (default scan)\n"
    "  --format F           bmp8, bmp24, tif8, tif16, png, jpg or dcm (default bmp8)\n"
    "  --size WxH           picture size (default 32x32)\n"
    "  --count N            number of images (default 8)\n"
    "  --digits N           index length (default 4)\n"
    "  --projections STEP   projections at STEP degrees apart instead of cross-sections\n"
    "  --log                write the scan log <prefix>.log\n"
    "  --recon              write a reconstruction record into the scan log\n"
    "  --range LOW HIGH     calibration range of the pixel values\n"
    "  --pixel UM           pixel size in micrometres (default 10)\n"
    "  --frames N           one DICOM file of N frames\n"
    "  --slice-ratio R      DICOM slice spacing over the pixel size (default 1)\n"
    "  --listmode FRAMES    a listmode scan of --count steps with FRAMES frames each\n"
    "  --frame-digits N     digits of the frame stamps, 4 or 8 (default 4)\n"
    "  --shift-tags         stored shift tags on every frame\n"
    "  --balls              a 3-ball calibration scan: 16-bit TIFF projections over a turn\n"
    "                       (--prefix, --size, --count and --pixel apply) with its scan log\n";

// Accepts only a whole decimal number: empty text and "12x" are refused, and *value is then left
// alone.
bool ToInt(const char* text, int* value) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // strtol returns the largest or smallest long on overflow, which these limits also refuse, so
    // errno need not be checked. The limits lie inside the range of a 32-bit int.
    if (end == text || *end != '\0' || v < -2000000000L || v > 2000000000L) return false;
    *value = static_cast<int>(v);
    return true;
}

// Unlike ToInt, this stores the result before checking it, so *value is not to be used after a
// false return.
bool ToFloat(const char* text, float* value) {
    char* end = nullptr;
    *value = std::strtof(text, &end);
    return end != text && *end == '\0';
}

// Options are applied in order and a later one overrides an earlier one. The folder must come
// first and may not start with a dash. On false the fixture may be partly filled, and main then
// drops it.
bool Parse(int argc, char** argv, DatasetFixture* f, bool* balls) {
    if (argc < 2 || argv[1][0] == '-') return false;
    f->folder = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        // These keep the reads of argv in range. An option that lacks its value matches no branch
        // and ends in the final else, which refuses the command line.
        const bool has1 = i + 1 < argc, has2 = i + 2 < argc;
        int w = 0, h = 0;
        if (option == "--log") {
            f->scanLog = true;
        } else if (option == "--balls") {
            *balls = true;
        } else if (option == "--recon") {
            // The reconstruction record is kept in the scan log, so asking for it turns the log on
            // too.
            f->scanLog = f->reconstruction = true;
        } else if (option == "--prefix" && has1) {
            f->prefix = argv[++i];
        } else if (option == "--format" && has1) {
            if (!ParseFixtureFormat(argv[++i], &f->format)) return false;
        } else if (option == "--size" && has1) {
            // The size is parsed into w and h first, so the fixture changes only once both numbers
            // have passed: "64x48" gives 64 and 48, while "64" alone yields one number and is
            // refused.
            if (std::sscanf(argv[++i], "%dx%d", &w, &h) != 2 || w < 1 || h < 1 || w > 65535 ||
                h > 65535)
                return false;
            f->width = w;
            f->height = h;
        } else if (option == "--count" && has1) {
            // At least one image is required: a listmode scan of no steps would return no paths,
            // and main prints the first one.
            if (!ToInt(argv[++i], &f->count) || f->count < 1) return false;
        } else if (option == "--digits" && has1) {
            if (!ToInt(argv[++i], &f->indexLength) || f->indexLength < 0 || f->indexLength > 9)
                return false;
        } else if (option == "--projections" && has1) {
            f->projections = true;
            // The negated comparison also refuses NaN, which strtof accepts as text and which `<=
            // 0` would let through.
            if (!ToFloat(argv[++i], &f->rotationStep) || !(f->rotationStep > 0)) return false;
        } else if (option == "--range" && has2) {
            if (!ToInt(argv[i + 1], &f->rangeLow) || !ToInt(argv[i + 2], &f->rangeHigh))
                return false;
            // Both values were read relative to i, so it now skips them together.
            i += 2;
        } else if (option == "--pixel" && has1) {
            if (!ToFloat(argv[++i], &f->pixelSizeUm) || !(f->pixelSizeUm > 0)) return false;
        } else if (option == "--frames" && has1) {
            if (!ToInt(argv[++i], &f->dicomFrames) || f->dicomFrames < 1) return false;
            // Frames imply the DICOM format, but a --format given after this option replaces it.
            f->format = FixtureFormat::Dicom16;
        } else if (option == "--listmode" && has1) {
            if (!ToInt(argv[++i], &f->listmodeFrames) || f->listmodeFrames < 1) return false;
            // Only the mode is switched here; the rotation step keeps its value unless
            // --projections sets it.
            f->projections = true;
        } else if (option == "--frame-digits" && has1) {
            if (!ToInt(argv[++i], &f->frameDigits) || (f->frameDigits != 4 && f->frameDigits != 8))
                return false;
        } else if (option == "--shift-tags") {
            f->shiftTags = true;
        } else if (option == "--slice-ratio" && has1) {
            if (!ToFloat(argv[++i], &f->sliceRatio) || !(f->sliceRatio > 0)) return false;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

// Exit codes for scripts: 0 when the files were written, 1 when writing threw, 2 with the usage
// text when the command line was refused.
int main(int argc, char** argv) {
    DatasetFixture fixture;
    bool balls = false;
    if (!Parse(argc, argv, &fixture, &balls)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        // A ball scan takes only the fields copied below. Other options are still parsed, and can
        // still be refused, but have no effect on it.
        if (balls) {
            BallScanFixture scan;
            scan.folder = fixture.folder;
            scan.prefix = fixture.prefix;
            scan.width = fixture.width;
            scan.height = fixture.height;
            scan.count = fixture.count;
            scan.pixelSizeUm = fixture.pixelSizeUm;
            const BallScanWritten written = WriteBallScan(scan);
            std::printf("%zu image file(s) written, first %s\n", written.paths.size(),
                        written.paths.front().c_str());
            return 0;
        }
        const auto paths = WriteDataset(fixture);
        std::printf("%zu image file(s) written, first %s\n", paths.size(), paths.front().c_str());
    } catch (const std::exception& e) {
        // A failed image write, such as the one WriteListmodeScan throws, ends here, and its
        // message goes to stderr so that stdout holds only the result line.
        std::fprintf(stderr, "tarvel-make-dataset: %s\n", e.what());
        return 1;
    }
    return 0;
}
