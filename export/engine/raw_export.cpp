/*
 * Streams a series into one raw data file and puts an Interfile header beside it. Open must come
 * first: it records the header and the byte size of one image and creates the file that Append and
 * Commit use. Append then adds the images in order, and Commit finishes both files.
 */
#include "export/engine/raw_export.h"

#include <algorithm>
#include <cstring>

#include "formats/file_names.h"
#include "platform/ReplacingFile.h"
#include "platform/file_replace.h"
#include "platform/staging_file.h"

namespace {

void CopyText(char* field, size_t size, const std::string& text) {
    // strncpy leaves a full field unterminated, so the last byte is set separately; longer text is
    // cut.
    std::strncpy(field, text.c_str(), size - 1);
    field[size - 1] = '\0';
}

float MillimetresPerPixel(float size, int32_t perMetre) {
    if (size > 0) return size;
    // 2835 pixels per metre give 1000 / 2835 = 0.353 mm.
    return perMetre > 0 ? 1000.0f / static_cast<float>(perMetre) : 1.0f;
}

}  // namespace

InterfileHeader MakeRawExportHeader(const RawExportInputs& in) {
    InterfileHeader h{};
    CopyText(h.versionOfKeys, sizeof h.versionOfKeys, "3.3");
    CopyText(h.dataFileName, sizeof h.dataFileName, in.prefix + ".img");
    h.multipleDataFiles = 0;
    h.typeOfData = kStaticData;
    h.processStatus = kReconstructed;
    h.numberFormat = kUnsignedInteger;
    h.bytesPerPixel = static_cast<uint8_t>(in.bytesPerPixel);
    h.pixelSizeX = MillimetresPerPixel(in.sizeX, in.pelsPerMetreX);
    h.pixelSizeY = MillimetresPerPixel(in.sizeY, in.pelsPerMetreY);
    h.dataScalingFactor = in.scaled ? in.scale : 1.0f;
    h.dataOffsetFactor = in.scaled ? in.offset : 0.0f;
    h.dataOffset = 0;
    h.numberOfImages = in.images;
    h.width = in.width;
    h.height = in.height;
    h.sliceThickness = 1;
    return h;
}

RawExportWriter::RawExportWriter() = default;
RawExportWriter::~RawExportWriter() = default;

int RawExportWriter::Open(const std::string& folder, const InterfileHeader& header) {
    folder_ = folder;
    header_ = header;
    // Negative sizes become 0 before the conversion to size_t, which would make them huge.
    imageBytes_ = size_t(header.bytesPerPixel) * size_t(std::max(0, header.width)) *
                  size_t(std::max(0, header.height));
    data_ = std::make_unique<ReplacingFile>();
    return data_->Create((folder_ + header_.dataFileName).c_str());
}

int RawExportWriter::Append(const void* image) { return data_->Write(image, imageBytes_); }

int RawExportWriter::Commit() {
    // The header keys are built by their own writer in a scratch file, then replace the header
    // whole after the data file is in place.
    StagingFile staging("raw_export_hdr");
    int error = 0;
    if (staging.path().empty() ||
        !WriteInterfileHeader(staging.path(), nullptr, header_, false, &error, 0))
        return error != 0 ? error : 1;
    std::string keys;
    if (!ReadWholeFile(staging.path(), keys) || keys.empty()) return 1;
    ReplacingFile hdr;
    const std::string hdrPath = folder_ + RemoveFileExt(header_.dataFileName) + ".hdr";
    if (int cause = hdr.Create(hdrPath.c_str())) return cause;
    if (int cause = hdr.Write(keys.data(), keys.size())) return cause;
    // Both files are fully written before the first rename, so a failed header write still
    // replaces nothing.
    if (int cause = data_->Commit(false)) return cause;
    return hdr.Commit(false);
}
