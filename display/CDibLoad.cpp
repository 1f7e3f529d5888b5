// The bitmap loaders that may tell the person why a file did not load.
#include <exception>
#include <string>

#include "display/engine/CDib.h"
#include "display/engine/image_file_info.h"
#include "platform/dialog_codes.h"
#include "platform/qt/UserDialogs.h"

namespace {

void ShowFailure(const std::string& text) {
    MessageBox(nullptr, QString::fromStdString(text), QStringLiteral("Tarvel"),
               MB_OK | MB_ICONEXCLAMATION);
}

// The collected texts of a failed BMP or DICOM load, as the box shows them.
std::string ReadingFailed(const char* path, const std::string& report) {
    // A null path is shown as empty text, since a std::string must not be built up from a null
    // pointer.
    return std::string("Reading failed for ") + (path ? path : "") + ". \n" + report;
}

}  // namespace

// An exception from the reader counts as a failed load: result is still 0 because the assignment
// did not happen, the report gains a line, and Free() drops what the read had stored so far.
int CDib::LoadBmp(const char* path, int showMessage) {
    std::string report;
    int result = 0;
    try {
        result = ReadBmpFile(path, report);
    } catch (const std::exception&) {
        report += "Unspecified exception is caught!\n";
        Free();
    }
    if (!result && showMessage) ShowFailure(ReadingFailed(path, report));
    return result;
}

// The flag works the other way round from LoadBmp's: here a nonzero value suppresses the box.
// Exceptions are handled as there.
int CDib::LoadDicom(const char* path, int imageIndex, int quiet, int* high, int* low) {
    std::string report;
    int result = 0;
    try {
        result = ReadDicomFile(path, imageIndex, high, low, report);
    } catch (const std::exception&) {
        report += "Unspecified exception is caught!\n";
        Free();
    }
    if (!result && !quiet) ShowFailure(ReadingFailed(path, report));
    return result;
}

// The box shows the reader's own text without a prefix; a failure that left no text returns 0
// silently.
int CDib::LoadRawStack(const char* path, int imageIndex) {
    std::string report;
    const int result = ReadRawStackFile(path, imageIndex, report);
    if (!result && !report.empty()) ShowFailure(report);
    return result;
}

// The by-name types are resolved first, so the switch sees a concrete type; one it does not list
// gives 0. BMP and DICOM load without a box from here, while a raw stack may still show one.
int CDib::Load(const char* path, int type, int imageIndex, int* high, int* low) {
    if (type == kImageByName || type == kImageByNameToo) type = ImageFileTypeFromName(path);
    switch (type) {
    case kImageBmp:
        return LoadBmp(path, 0);
    case kImageJpg:
    case kImagePng:
        return LoadJpgPng(path);
    case kImageTif:
        return LoadTif(path, high, low);
    case kImageRawStack:
        return LoadRawStack(path, imageIndex);
    case kImageDicom:
        return LoadDicom(path, imageIndex, 1, high, low);
    default:
        return 0;
    }
}
