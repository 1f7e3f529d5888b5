/*
 * Translates between the text keys of an ini header and an InterfileHeader record, and places
 * image data in the raw file that lies beside it. Reading checks that the file opens, then the
 * format label, then fills the record, and last derives the optional raw-stack words and bitmap
 * description from that record. Writing goes the other way: it tests the header file, stores the
 * image at its computed offset, and writes the keys at the end. The tables of codes and names
 * serve both directions. Inner steps report trouble by throwing FileFailure inside
 * GuardFileFunction, which encloses the work of both public calls.
 */
#include "formats/interfile_header.h"

#include "core/settings.h"
#include "formats/failure_reasons.h"
#include "formats/file_function_guard.h"
#include "formats/file_names.h"
#include "formats/log_text.h"
#include "formats/raw_stack.h"
#include "platform/file_error_cause.h"
#include "platform/file_finder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr const char* kSection = "Data header";
constexpr const char* kFormatLabel = "Korvane Interfile";

struct CodeName {
    uint8_t code;
    const char* name;
};
constexpr CodeName kNumberFormats[] = {{kUnsignedInteger, "unsigned integer"},
                                       {kSignedInteger, "signed integer"},
                                       {kLongFloat, "long float"},
                                       {kShortFloat, "short float"}};
constexpr CodeName kDataTypes[] = {{kStaticData, "Static"}, {kDynamicData, "Dynamic"},
                                   {kGatedData, "Gated"},   {kTomographicData, "Tomographic"},
                                   {kCurveData, "Curve"},   {kRoiData, "ROI"},
                                   {kOtherData, "Other"}};
constexpr CodeName kProcessStates[] = {{kReconstructed, "Reconstructed"},
                                       {kAcquired, "Acquired"},
                                       {kSinogram, "Sinogram"},
                                       {kOtherStatus, "Other"}};

// Takes the first entry whose name matches without regard to case. An empty or unknown text gives
// 0, which is itself a valid code in the three tables: unsigned integer, Static or Reconstructed.
// A missing key is therefore read as that value and does not fail the read.
template <size_t N>
uint8_t CodeOf(const std::string& text, const CodeName (&names)[N]) {
    for (const auto& entry : names)
        if (EqualsNoCase(text, entry.name)) return entry.code;
    return 0;
}

// The reverse of CodeOf. A code outside the table is written as `otherwise`, which the callers
// choose from the table's own names, so the key can be read back: number format 9 is stored as
// "unsigned integer" and returns as 0.
template <size_t N>
const char* NameOf(uint8_t code, const CodeName (&names)[N], const char* otherwise) {
    for (const auto& entry : names)
        if (entry.code == code) return entry.name;
    return otherwise;
}

// A text key read as the profile functions give it: at most 254 characters.
std::string ReadText(const char* file, const char* key) {
    char buffer[255];
    ReadIniString(file, kSection, key, "", buffer, sizeof buffer);
    return buffer;
}

// A zero result from an ini write becomes failure code 1 and ends WriteKeys at once; nothing here
// takes back the keys written before it.
void Check(int written) {
    if (!written) throw FileFailure{1};
}

void WriteKeys(const char* file, const InterfileHeader& h) {
    const bool series = h.multipleDataFiles == 1;
    // A record whose two factors are both zero, within a millionth, has no scaling set, and is
    // stored as the neutral pair 1 and 0. If one of them is set, both go out as they are: scale 0
    // with offset 5 stays 0 and 5.
    const bool noFactors = h.dataScalingFactor > -1e-6f && h.dataScalingFactor < 1e-6f &&
                           h.dataOffsetFactor > -1e-6f && h.dataOffsetFactor < 1e-6f;
    Check(WriteIniString(file, kSection, "!Format Label", kFormatLabel));
    Check(WriteIniString(file, kSection, "!originating system",
                         CopyKey255(h.originatingSystem).c_str()));
    Check(WriteIniString(file, kSection, "!version of keys", CopyKey255(h.versionOfKeys).c_str()));
    Check(WriteIniString(file, kSection, "conversion program",
                         CopyKey255(h.conversionProgram).c_str()));
    // The data goes beside the header, so the header names it without a folder.
    Check(WriteIniString(file, kSection, "!name of data file",
                         GetFileName(CopyKey255(h.dataFileName)).c_str()));
    Check(WriteIniString(file, kSection, "Multiple data file", series ? "yes" : "no"));
    // Without a series both numbers are stored as 0, whatever the record holds, which matches the
    // zeros that reading leaves when the flag is not "yes".
    Check(WriteIniInt(file, kSection, "Starting data file sequence", series ? h.firstIndex : 0));
    Check(WriteIniInt(file, kSection, "Data file sequence step", series ? h.indexStep : 0));
    Check(WriteIniInt(file, kSection, "!data offset in bytes", h.dataOffset));
    Check(WriteIniString(file, kSection, "!number format",
                         NameOf(h.numberFormat, kNumberFormats, "unsigned integer")));
    Check(WriteIniInt(file, kSection, "!number of bytes per pixel", h.bytesPerPixel));
    Check(WriteIniInt(file, kSection, "!total number of images", h.numberOfImages));
    Check(WriteIniInt(file, kSection, "!matrix size [1]", h.width));
    Check(WriteIniInt(file, kSection, "!matrix size [2]", h.height));
    Check(WriteIniInt(file, kSection, "slice thickness (pixels)", h.sliceThickness));
    Check(WriteIniFloat(file, kSection, "scaling factor (mm/pixel) [1]", h.pixelSizeX, 6));
    Check(WriteIniFloat(file, kSection, "scaling factor (mm/pixel) [2]", h.pixelSizeY, 6));
    Check(WriteIniFloat(file, kSection, "Data scaling factor",
                        noFactors ? 1.0f : h.dataScalingFactor, 6));
    Check(WriteIniFloat(file, kSection, "Data offset factor", noFactors ? 0.0f : h.dataOffsetFactor,
                        6));
    Check(
        WriteIniString(file, kSection, "!type of data", NameOf(h.typeOfData, kDataTypes, "Other")));
    Check(WriteIniString(file, kSection, "process status",
                         NameOf(h.processStatus, kProcessStates, "Other")));
}

// An open descriptor, closed on every road out.
struct Descriptor {
    // A value of -1 means there is nothing to close; WriteImage sets it again after closing by
    // hand, so that the destructor does not close the same number twice.
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

void WriteImage(const std::string& dataPath, const void* image, const InterfileHeader& h,
                int imageIndex) {
    int64_t imageBytes = 0, position = 0;
    // The products are formed in 64 bits with overflow checks, before the file is created or
    // changed. For 2 bytes per pixel, 512 x 512 and data offset 1024, an image has 524288 bytes
    // and image 3 starts at 3 x 524288 + 1024 = 1573888.
    if (h.width < 0 || h.height < 0 || h.dataOffset < 0 || imageIndex < 0 ||
        __builtin_mul_overflow(int64_t{h.bytesPerPixel} * h.width, int64_t{h.height},
                               &imageBytes) ||
        __builtin_mul_overflow(imageBytes, int64_t{imageIndex}, &position) ||
        __builtin_add_overflow(position, int64_t{h.dataOffset}, &position))
        throw FileFailure{kErrorBadArguments};
    Descriptor data;
    // There is no O_TRUNC: the other images in the data file must survive when one of them is
    // written. A zero image size still creates the file but writes nothing.
    data.fd = open(dataPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (data.fd < 0) throw FileFailure{FileErrorCause(errno)};
    const auto* bytes = static_cast<const uint8_t*>(image);
    // pwrite may take fewer bytes than asked, so the loop continues from what was stored. A result
    // of zero would make no progress and is reported as a full disk.
    for (int64_t done = 0; done < imageBytes;) {
        const ssize_t wrote =
            pwrite(data.fd, bytes + done, static_cast<size_t>(imageBytes - done), position + done);
        if (wrote <= 0) throw FileFailure{FileErrorCause(wrote < 0 ? errno : ENOSPC)};
        done += wrote;
    }
    // Closing by hand lets a write error that shows up only at close reach the caller; the
    // destructor would drop it.
    if (close(data.fd) != 0) {
        data.fd = -1;
        throw FileFailure{FileErrorCause(errno)};
    }
    data.fd = -1;
}

}  // namespace

std::string InterfileDataPath(const std::string& headerPath, const InterfileHeader& header) {
    const std::string path =
        GetFolder(headerPath, true) + GetFileName(CopyKey255(header.dataFileName));
    // An empty result means that no file was found, and the plain path is returned so that the
    // caller still has a name to open or report.
    const std::string found = FindCompanionFile(path);
    return found.empty() ? path : found;
}

int ReadInterfileHeader(const std::string& path, InterfileHeader* header, RawStackHeader* raw,
                        BITMAPINFOHEADER* info, int* error) {
    if (error) *error = 0;
    // The outputs are cleared before the first check, so after a failed open or a wrong label the
    // caller finds zeros and not old values.
    if (header) *header = InterfileHeader{};
    if (raw) *raw = RawStackHeader{};
    if (info) *info = BITMAPINFOHEADER{};
    if (path.empty()) {
        if (error) *error = kErrorBadArguments;
        return 0;
    }
    return GuardFileFunction(error, [&] {
        if (int cause = TryOpenFile(path.c_str(), false)) throw FileFailure{cause};
        const char* file = path.c_str();
        // The label is tested before the header pointer: a foreign file gives the corrupt-file
        // code even when `header` is null, while a null `header` with a matching label gives bad
        // arguments.
        if (!EqualsNoCase(ReadText(file, "!Format Label"), kFormatLabel))
            throw FileFailure{kErrorCorruptFile};
        if (!header) throw FileFailure{kErrorBadArguments};
        InterfileHeader& h = *header;
        // Only the file name counts: a folder in the key could point the reader anywhere.
        SafeStrCopy(h.dataFileName, sizeof h.dataFileName,
                    GetFileName(ReadText(file, "!name of data file")).c_str());
        h.multipleDataFiles = EqualsNoCase(ReadText(file, "Multiple data file"), "yes") ? 1 : 0;
        if (h.multipleDataFiles) {
            h.firstIndex = ReadIniInt(file, kSection, "Starting data file sequence", 0);
            h.indexStep = ReadIniInt(file, kSection, "Data file sequence step", 0);
        }
        h.dataOffset = ReadIniInt(file, kSection, "!data offset in bytes", 0);
        h.numberFormat = CodeOf(ReadText(file, "!number format"), kNumberFormats);
        h.bytesPerPixel =
            static_cast<uint8_t>(ReadIniInt(file, kSection, "!number of bytes per pixel", 0));
        h.numberOfImages = ReadIniInt(file, kSection, "!total number of images", 1);
        h.width = ReadIniInt(file, kSection, "!matrix size [1]", 0);
        h.height = ReadIniInt(file, kSection, "!matrix size [2]", 0);
        h.sliceThickness = ReadIniInt(file, kSection, "slice thickness (pixels)", 1);
        h.pixelSizeX = ReadIniFloat(file, kSection, "scaling factor (mm/pixel) [1]", 1.0f);
        // The horizontal size, already read, is the default here, so a file with just the first
        // key describes square pixels.
        h.pixelSizeY = ReadIniFloat(file, kSection, "scaling factor (mm/pixel) [2]", h.pixelSizeX);
        h.dataScalingFactor = ReadIniFloat(file, kSection, "Data scaling factor", 1.0f);
        h.dataOffsetFactor = ReadIniFloat(file, kSection, "Data offset factor", 0.0f);
        h.typeOfData = CodeOf(ReadText(file, "!type of data"), kDataTypes);
        h.processStatus = CodeOf(ReadText(file, "process status"), kProcessStates);

        if (raw) {
            raw->word[kRawInterfileMark] = 1331.0f;
            raw->word[kRawImageCount] = static_cast<float>(h.numberOfImages);
            raw->word[kRawWidth] = static_cast<float>(h.width);
            raw->word[kRawHeight] = static_cast<float>(h.height);
            raw->word[kRawBitsPerPixel] = 8.0f * h.bytesPerPixel;
            raw->word[kRawPixelType] = h.numberFormat;
            raw->word[kRawDataOffset] = static_cast<float>(h.dataOffset);
            raw->word[kRawPixelSizeX] = h.pixelSizeX;
            raw->word[kRawPixelSizeY] = h.pixelSizeY;
            // The thickness counts pixels, so the pixel width turns it into millimetres: 3 pixels
            // of 0.5 mm give 1.5.
            raw->word[kRawSliceSpacing] = static_cast<float>(h.sliceThickness) * h.pixelSizeX;
            raw->word[kRawScalingFactor] = h.dataScalingFactor;
            raw->word[kRawOffsetFactor] = h.dataOffsetFactor;
            // A missing or unknown status was read as code 0, kReconstructed, and so ends up as 2
            // here too.
            raw->word[kRawProcessStatus] = h.processStatus == kReconstructed ? 2.0f : 1.0f;
        }
        // Just these five fields are filled; the rest, biSize and biPlanes among them, keep the
        // zeros set at the start.
        if (info) {
            info->biWidth = h.width;
            info->biHeight = h.height;
            info->biBitCount = static_cast<uint16_t>(8 * h.bytesPerPixel);
            info->biXPelsPerMeter = DensityFromPixelSize(h.pixelSizeX);
            info->biYPelsPerMeter = DensityFromPixelSize(h.pixelSizeY);
        }
    });
}

int WriteInterfileHeader(const std::string& path, const void* image, const InterfileHeader& header,
                         bool headerWritten, int* error, int imageIndex) {
    if (error) *error = 0;
    if (path.empty()) {
        if (error) *error = kErrorBadArguments;
        return 0;
    }
    return GuardFileFunction(error, [&] {
        // The header file is tried for writing before any data is stored, so a header that cannot
        // be opened leaves the data file untouched. A caller that adds further images to a
        // finished header passes `headerWritten`, which skips both this test and the keys.
        if (!headerWritten)
            if (int cause = TryOpenFile(path.c_str(), true)) throw FileFailure{cause};
        if (image)
            WriteImage(GetFolder(path, true) + GetFileName(CopyKey255(header.dataFileName)), image,
                       header, imageIndex);
        // The keys come last: if storing the image throws, the keys are not changed.
        if (!headerWritten) WriteKeys(path.c_str(), header);
    });
}
