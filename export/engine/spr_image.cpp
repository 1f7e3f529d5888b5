/*
 * Builds one picture out of a numbered series of images: each source file gives one output row,
 * and each pixel of that row is the brightest sample of one source row, leaving out the top two
 * values of the type. PlanSprImage inspects the series and one header and settles sizes, sample
 * depth, writer and output name. CreateSprImage then reads the files one after another, reduces
 * each with RowMaxima8 or RowMaxima16, stretches the whole picture by its overall peak and writes
 * it. It relies on the limits checked while planning, so a plan must have been accepted first.
 */
#include "export/engine/spr_image.h"

#include <algorithm>
#include <cctype>

#include "core/vector_clones.h"
#include "display/engine/image_file_info.h"
#include "document/engine/image_files.h"
#include "document/engine/slice_block_reader.h"
#include "formats/ScratchBuffer.h"
#include "formats/bmp_file.h"
#include "formats/dataset_recognition.h"
#include "formats/file_names.h"
#include "formats/jpg_png_file.h"
#include "formats/tif_file.h"
#include "platform/c_locale.h"
#include "platform/checked_size.h"

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char above 127 can be.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Bytes per sample read from a source of `bits` per pixel, 0 when the depth is refused.
int SampleBytes(const std::string& ext, int bits) {
    // Colour depths count as one byte, since such pixels are reduced to grey: a 32-bit TIF gives
    // 1, a 16-bit one 2.
    if (ext == "tif") return bits == 8 ? 1 : bits == 16 ? 2 : bits == 32 ? 1 : 0;
    if (ext == "bmp" || ext == "jpg" || ext == "png")
        return bits == 8 || bits == 24 || bits == 32 ? 1 : 0;
    if (ext == "dcm") return bits >= 24 ? 1 : bits / 8 == 1 || bits / 8 == 2 ? bits / 8 : 0;
    return 0;
}

// The 0 for an unknown extension makes PlanSprImage refuse the path before it looks at the series.
int HeaderType(const std::string& ext) {
    if (ext == "tif") return kImageTif;
    if (ext == "bmp") return kImageBmp;
    if (ext == "jpg" || ext == "png") return kImageJpg;
    if (ext == "dcm") return kImageDicom;
    return 0;
}

// Turns pixels per metre into micrometres per pixel: 20000 gives 50. A missing or negative
// resolution counts as 1000000, which gives 1 and avoids a division by zero.
float PixelSize(int32_t perMetre) {
    return 1000000.0f / static_cast<float>(perMetre < 1 ? 1000000 : perMetre);
}

}  // namespace

// The plan is reset first and filled once the header checks have passed. The width test comes
// later still, so a refusal can leave fields set: go by the return value.
bool PlanSprImage(const std::string& path, int digits, uint16_t rgbToGrey, SprPlan& plan) {
    plan = SprPlan{};
    const std::string ext = Lower(GetFileExt(path));
    const int type = HeaderType(ext);
    if (type == 0) return false;
    // The series first: it alone decides the image's height, which is checked before any header
    // is trusted further.
    DatasetInfo info{};
    std::string report;
    if (!AnalyseDataset(path, &info, report, 0, nullptr, nullptr, nullptr,
                        static_cast<int8_t>(digits), 1))
        return false;
    // Bounds the output height, which is the last file number plus one.
    if (info.iTotalSeq < 1 || info.iLastFound < 0 || info.iLastFound >= kMaxSprRows) return false;
    BITMAPINFOHEADER header{};
    if (!ReadImageFileInfo(path.c_str(), &header, type)) return false;
    const int bytes = SampleBytes(ext, header.biBitCount);
    if (bytes == 0 || header.biWidth < 1 || header.biHeight < 1) return false;

    plan.sourcePath = path;
    plan.digits = digits;
    plan.firstSeq = info.iFirstSeq;
    plan.seqStep = std::max<int>(info.iSeqStep, 1);
    plan.totalSeq = info.iTotalSeq;
    plan.sourceWidth = header.biWidth;
    plan.sourceHeight = std::abs(header.biHeight);
    plan.bytesPerSample = bytes;
    // Source rows become output columns, so the width comes from the source height, rounded down
    // to a multiple of 4: 1023 rows give 1020 columns and the last 3 rows are not used.
    plan.width = plan.sourceHeight / 4 * 4;
    // Rows are counted from file number 0, not from the first file, so that row d belongs to file
    // d: a series from 10 to 899 gives 900 rows.
    plan.height = info.iLastFound + 1;
    plan.pixelSizeX = PixelSize(header.biXPelsPerMeter);
    plan.pixelSizeY = PixelSize(header.biYPelsPerMeter);
    plan.rgbToGrey = rgbToGrey == 0 ? 1 : rgbToGrey;
    if (plan.width < 4) return false;
    const std::string stem = GetAdjacentFileName(path, false, static_cast<int8_t>(digits));
    if (ext == "dcm") {
        // Two-byte samples go to TIF, so the BMP and JPG/PNG writers, which are passed no sample
        // size, get single bytes only.
        plan.writer = bytes == 2 ? "tif" : "bmp";
        plan.outputPath = stem + "_spr." + plan.writer;
    } else {
        plan.writer = ext == "png" ? "jpg" : ext;
        plan.outputPath = stem + "_spr." + GetFileExt(path);
    }
    return true;
}

namespace {

// The largest sample below the burnt-in limit (the top two values of the type) of each row.
// Adding 2 wraps those two values to 0 and 1, below every counted value plus 2, so the row's
// maximum is a plain unsigned maximum, which the compiler turns into vector instructions.
template <typename T>
[[gnu::always_inline]] inline int RowMaxima(const T* pixels, int columns, int pitch, int count,
                                            T* out) {
    int peak = 0;
    for (int row = 0; row < count; ++row) {
        // The pitch is counted in samples, not bytes.
        const T* p = pixels + static_cast<size_t>(row) * static_cast<size_t>(pitch);
        T shifted = 0;
        for (int x = 0; x < columns; ++x) {
            // With 8 bits, 0 becomes 2 and 253 becomes 255, while 254 and 255 wrap to 0 and 1. The
            // cast back to T is what makes them wrap, as the sum itself is an int.
            const T v = static_cast<T>(p[x] + 2);
            shifted = v > shifted ? v : shifted;
        }
        // A row holding nothing but burnt-in values ends with 0 or 1 here and counts as black.
        const int m = shifted >= 2 ? shifted - 2 : 0;
        out[row] = static_cast<T>(m);
        peak = std::max(peak, m);
    }
    return peak;
}

}  // namespace

// Compiled for AVX2 and for the baseline, picked at load time: the baseline has no unsigned
// 16-bit maximum instruction.
TQ_VECTOR_CLONES int RowMaxima8(const uint8_t* pixels, int columns,
                                                         int pitch, int count, uint8_t* out) {
    return RowMaxima(pixels, columns, pitch, count, out);
}

TQ_VECTOR_CLONES int RowMaxima16(const uint16_t* pixels, int columns,
                                                          int pitch, int count, uint16_t* out) {
    return RowMaxima(pixels, columns, pitch, count, out);
}

// Scales the samples in place so that the peak lands on `top`. No sample may exceed `peak`, or the
// result could overflow the type. With 8 bits and a peak of 51 the factor is 4, and a sample of 20
// becomes 80.
void StretchSprContrast(void* pixels, size_t samples, int bytesPerSample, int peak) {
    const int top = bytesPerSample == 2 ? 52428 : 204;
    // An all-black picture would divide by zero, and one whose peak is already in the upper half
    // of the range is left as it is.
    if (peak < 1 || peak > (bytesPerSample == 2 ? 32767 : 127)) return;
    const double scale = static_cast<double>(top) / peak;
    auto stretch = [&](auto* p) {
        for (size_t i = 0; i < samples; ++i) p[i] = static_cast<int>(p[i] * scale + 0.5);
    };
    if (bytesPerSample == 2)
        stretch(static_cast<uint16_t*>(pixels));
    else
        stretch(static_cast<uint8_t*>(pixels));
}

// Returns 0 when a size overflows or a buffer can't be had, else what the writer returns. One
// source buffer serves all files, so memory doesn't grow with their pixels.
int CreateSprImage(const SprPlan& plan, BlockReadProgress* progress) {
    const size_t bytes = static_cast<size_t>(plan.bytesPerSample);
    size_t outputBytes = 0, sourceBytes = 0;
    if (!CheckedMultiply(static_cast<size_t>(plan.width), static_cast<size_t>(plan.height), bytes,
                         outputBytes) ||
        !CheckedMultiply(static_cast<size_t>(plan.sourceWidth),
                         static_cast<size_t>(plan.sourceHeight), bytes, sourceBytes))
        return 0;
    ScratchBuffer output, source;
    if (!output.Allocate(outputBytes) || !source.Allocate(sourceBytes)) return 0;

    BITMAPINFOHEADER header{};
    header.biSize = sizeof(header);
    header.biWidth = plan.sourceWidth;
    header.biHeight = plan.sourceHeight;
    header.biPlanes = 1;
    header.biBitCount = static_cast<uint16_t>(8 * bytes);
    ImageReadContext context;
    context.wRgbToGrayCur = plan.rgbToGrey;
    RGBQUAD palette[256]{};
    std::string report;
    int peak = 0;
    const int last = plan.firstSeq + (plan.totalSeq - 1) * plan.seqStep;
    for (int i = 0; i < plan.totalSeq; ++i) {
        const int d = plan.firstSeq + i * plan.seqStep;
        if (progress != nullptr) {
            // Stop ends only the reading: the stretch and the writing below still follow.
            if (progress->Stopped()) break;
            // For files 10, 12, 14 and 16 the span is 7, so file 14 shows 4 * 100 / 7 = 57%.
            const int percent = (d - plan.firstSeq) * 100 / (last - plan.firstSeq + 1);
            progress->SetPos(percent);
            progress->SetText(FormatC("Please wait:   busy at file %d, %d%% done", d, percent));
        }
        // The file number is the row index, so one outside the picture would write beyond the
        // buffer.
        if (d < 0 || d >= plan.height) continue;
        const std::string file =
            FindSeriesFile(plan.sourcePath, d, static_cast<int8_t>(plan.digits));
        // An unreadable file is passed over: its row isn't written and the peak stays as it was.
        if (!ReadImageData(file, report, plan.bytesPerSample, source.data(), &header, palette,
                           nullptr, nullptr, 0, 0, plan.rgbToGrey, 0, context))
            continue;
        uint8_t* row = output.data() + static_cast<size_t>(d) * plan.width * bytes;
        // The planned width never exceeds the source height, so the rows read here lie within the
        // source buffer.
        const int rowPeak =
            bytes == 2
                ? RowMaxima16(reinterpret_cast<const uint16_t*>(source.data()), plan.sourceWidth,
                              plan.sourceWidth, plan.width, reinterpret_cast<uint16_t*>(row))
                : RowMaxima8(source.data(), plan.sourceWidth, plan.sourceWidth, plan.width, row);
        // One peak is kept for the whole picture, so that all rows are stretched by the same
        // factor and stay comparable.
        peak = std::max(peak, rowPeak);
    }
    StretchSprContrast(output.data(), static_cast<size_t>(plan.width) * plan.height,
                       plan.bytesPerSample, peak);

    int error = 0;
    const char* name = plan.outputPath.c_str();
    if (plan.writer == "tif")
        return WriteTif(name, output.data(), plan.bytesPerSample, plan.width, plan.height,
                        plan.pixelSizeX, plan.pixelSizeY, 256, nullptr, nullptr, nullptr, &error,
                        nullptr, 0, 0, 0, nullptr);
    if (plan.writer == "bmp")
        return SaveBmp(name, output.data(), plan.width, plan.height, plan.pixelSizeX,
                       plan.pixelSizeY, 256, nullptr, nullptr, &error, 0, 0, 1, 1, 0);
    return WriteJpgPng(name, 100, 1, output.data(), plan.width, plan.height, plan.pixelSizeX,
                       plan.pixelSizeY, &error, nullptr, 0, 0);
}
