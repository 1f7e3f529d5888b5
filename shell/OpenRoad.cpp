/*
 * Opens a dataset by name and reloads one for 3D viewing, driving the document and the host in a
 * fixed order. OpenDataset reads the header, lets ApplyFactors store the down-sampling factors in
 * the document, and only then loads. LoadFor3DViewing first brings animation, link and
 * registration sessions to an end, then takes over the caller's settings and loads either a named
 * file or the open dataset again. Its success is judged by the document's state afterwards, not by
 * the return value of the load.
 */
#include "shell/OpenRoad.h"

#include <exception>

#include "document/CTarvelDoc.h"
#include "formats/dataset_recognition.h"
#include "formats/raw_stack.h"
#include "platform/dialog_codes.h"
#include "platform/file_finder.h"
#include "platform/qt/UserDialogs.h"
#include "shell/engine/open_factors.h"

namespace {

void ShowError(OpenRoadHost& host, const std::string& text) {
    MessageBox(host.OwnerWindow(), QString::fromStdString(text), "Error!", MB_OK);
}

void ApplyFactors(CTarvelDoc& doc, const std::string& path, const BITMAPINFOHEADER& header,
                  uint8_t indexLength) {
    // Zeroed first, so the image count and step are 0 if the analysis fills in nothing; its
    // success reaches the factor calculation separately as `recognised`.
    DatasetInfo info{};
    std::string report;
    OpenFactorInput input;
    input.recognised = AnalyseDataset(path, &info, report, 0, nullptr, nullptr, nullptr,
                                      static_cast<int8_t>(indexLength), 1) != 0;
    input.width = header.biWidth;
    // A bitmap header stores a negative height for rows running top to bottom, so -512 counts as
    // 512 rows here.
    input.height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
    input.xPelsPerMeter = header.biXPelsPerMeter;
    input.yPelsPerMeter = header.biYPelsPerMeter;
    input.imageCount = info.iTotalSeq;
    input.step = info.iSeqStep;
    input.alwaysDownsample = doc.bAlwaysDownsample != 0;
    input.limitX = doc.iDownsampleLimitX;
    input.limitY = doc.iDownsampleLimitY;
    input.limitZ = doc.iDownsampleLimitZ;
    const AxisFactors factors = OpenDatasetFactors(input);
    doc.iResizeX = factors.x;
    doc.iResizeY = factors.y;
    doc.iResizeZ = factors.z;
}

bool Loaded3D(const CTarvelDoc& doc) { return doc.bVolumeLoaded && doc.iViewMode == kView3D; }

}  // namespace

void OpenDataset(CTarvelDoc* doc, OpenRoadHost& host, const std::string& path,
                 uint8_t indexLength) {
    if (!doc) return;
    // Factors of an earlier dataset must not carry over; if the header cannot be read they stay at
    // 1.
    doc->iResizeX = doc->iResizeY = doc->iResizeZ = 1;
    std::string message;
    BITMAPINFOHEADER header{};
    int count = 0;
    int first = 0;
    int step = 0;
    RGBQUAD palette[256] = {};
    PrivateImageBlock block{};
    TifShiftRecord tiffTags{};
    uint16_t tiffTagFlag = 0;
    if (!doc->GetImageFileInfo(path, message, &header, &count, &first, &step, palette, &block,
                               &tiffTags, &tiffTagFlag, indexLength, 100)) {
        // In engineering mode an unreadable header keeps the open document, and a box appears only
        // when the file is empty or cannot be measured. Otherwise the failure is shown and the
        // document is cleared.
        if (doc->bEngineeringMode) {
            if (GetFileLength(path) <= 0) ShowError(host, "Failed to open raw data file " + path);
            return;
        }
        // A message shorter than two characters counts as no message and is replaced by a general
        // one.
        ShowError(host, message.size() < 2 ? "Failed to retrieve dataset information from " + path
                                           : message);
        doc->ClearDocument(1, 1, 0);
        return;
    }
    // The factors have to be in the document before the load starts.
    ApplyFactors(*doc, path, header, indexLength);
    host.LoadDataset(path, 0, 0, indexLength, 0, 1);
    if (doc->bStartAnimation && doc->iViewMode == kView2D && doc->dsInfo.iFilesFound > 1)
        host.StartAnimation();
}

bool LoadFor3DViewing(CTarvelDoc* doc, OpenRoadHost& host, std::string& report, const char* file,
                      const uint8_t* keepInMemory, const int* resizeX, const int* resizeY,
                      const int* resizeZ, uint8_t interactive, uint8_t indexLength) {
    if (!doc) {
        report += "\nNull pointer: not ready.";
        return false;
    }
    try {
        // The order matters: animation and running work end before the sessions are closed, and
        // these before anything in the document changes. A session that does not close stops the
        // reload with the dataset still open.
        host.StopAnimation();
        doc->WaitWhileBusy(3, 1);
        if (doc->TerminateLinkSession(interactive) != 0) {
            report += "\nFailed to stop a linked session";
            return false;
        }
        if (!host.Clear2DRegistration(interactive) || !host.Clear3DRegistration(interactive)) {
            report += "\nFailed to clear registration session";
            return false;
        }
        host.ShowImageControlBar();
        // A null pointer means "leave the document's value as it is", so a caller passes only the
        // settings it wants to change.
        if (keepInMemory) doc->bKeepInMemory = *keepInMemory;
        if (resizeX) doc->iResizeX = *resizeX;
        if (resizeY) doc->iResizeY = *resizeY;
        if (resizeZ) doc->iResizeZ = *resizeZ;
        // From here on the report holds only load failures; text the caller passed in is dropped,
        // whereas the session failures above are appended to it.
        report.clear();
        if (file) {
            // Checked before the document is cleared, so a mistyped name does not cost the user
            // the open dataset.
            if (FindCompanionFile(file).empty()) {
                report += std::string("\nFile not found: ") + file;
                return false;
            }
            doc->ClearDocument(1, 1, 0);
            host.LoadDataset(file, 1, 0, indexLength, 0, interactive);
            if (!Loaded3D(*doc)) {
                report += std::string("\nFailed to load file for 3D viewing: ") + file;
                return false;
            }
            doc->AddRecentFile(doc->strFilePath, indexLength);
            return true;
        }
        // A copy, so that the name stays the same for the load and the error text even if loading
        // changes the document's own path.
        const std::string path = doc->strFilePath;
        if (path.size() > 4 && (doc->iViewMode == kView2D || doc->iViewMode == kView3D) &&
            doc->dsInfo.iTotalSeq > 1)
            host.LoadDataset(path, 1, 1, doc->nIndexLength, 1, interactive);
        // Also reached when the conditions above skipped the load: a volume already shown in 3D
        // then still counts as success.
        if (!Loaded3D(*doc)) {
            report += "\nFailed to load file for 3D viewing: " + path;
            return false;
        }
        doc->AddRecentFile(doc->strFilePath, doc->nIndexLength);
        return true;
    } catch (const std::exception&) {
        report += "\n CException caught.";
        return false;
    }
}
