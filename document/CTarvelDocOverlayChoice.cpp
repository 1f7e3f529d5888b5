// A micro-XRF dataset opened: its channel series and the primary image its log remembers are
// offered to the overlay dialog; the document takes the person's combination or goes on with
// the plain dataset.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/settings.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"
#include "document/DocumentView.h"
#include "document/engine/count_bins.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/dialog_codes.h"
#include "platform/file_finder.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// The logged primary: the full path when it names a file, else a file of that name beside the
// dataset (a path written on another system); only regular files.
std::string FindPrimary(const std::string& logged, const std::string& datasetPath) {
    // Four characters or fewer are treated as no logged name at all.
    if (logged.size() <= 4) return {};
    if (FileExists(logged)) return logged;
    // Both kinds of separator are looked for, so a logged "D:\data\ref.tif" is reduced to
    // "ref.tif" on any platform.
    const size_t slash = logged.find_last_of("\\/");
    const std::string name = slash == std::string::npos ? logged : logged.substr(slash + 1);
    if (name.empty()) return {};
    const std::string beside = FindCompanionFile(GetFolder(datasetPath, true) + name);
    return !beside.empty() && FileExists(beside) ? beside : std::string();
}

uint16_t HighOfBits(int bits) { return bits == 16 || bits == 32 ? 65535 : 255; }

}  // namespace

// Returns false only when the header of the opened file cannot be read. Cancel, a missing dialog
// and a failed overlay setup all return true, and the caller goes on with the plain dataset. On
// acceptance workingPath becomes the primary's path, or the opened one if no primary was chosen.
// frame_ must be set.
bool CTarvelDoc::ChooseOverlayChannels(std::string& workingPath, std::string& report,
                                       int interactive) {
    OverlayDialog* dialog = frame_->Overlay();
    const std::string opened = strFilePath;
    nBins = 1;
    FindStampedBins(workingPath, report, interactive, false);
    if (!ReadOpenedFileHeader(report)) return false;
    if (dialog == nullptr)  // no overlay subsystem: as a Cancel
        return true;

    // Removes the index digits and the extension to find the log's name. With an index length of
    // 4, "/d/scan0012.tif" loses 8 characters and becomes "/d/scan.log". Paths of up to 8
    // characters lose just 4, and the min below keeps the subtraction from wrapping around.
    const size_t cut = workingPath.size() <= 8 ? 4 : size_t(nIndexLength) + 4;
    const std::string log =
        workingPath.substr(0, workingPath.size() - std::min(cut, workingPath.size())) + ".log";
    const std::string primary = FindPrimary(
        ReadIniText(log.c_str(), "Viewing options", "Last-used primary image", 256), opened);
    if (!primary.empty()) {
        BITMAPINFOHEADER primaryHeader{};
        std::string ignored;
        GetImageFileInfo(primary, ignored, &primaryHeader, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nIndexLength, 100);
        dialog->SetPrimary(primary, 0, primaryHeader.biBitCount == 16 ? 65535 : 255, kWhite);
    }
    // A dataset without stamped bins still offers itself as one channel.
    int channels = nBins > 1 ? nBins : 1;
    if (channels > kMaxChannels) {
        report += FormatC("\nOnly the first %d of %d channels are offered for the overlay. ",
                          kMaxChannels, channels);
        channels = kMaxChannels;
    }
    const std::string prefix = GetAdjacentFileName(workingPath, false, nIndexLength);
    const std::string ext = GetFileExt(workingPath);
    const int number = ParseSequenceNumber(workingPath, nullptr, nullptr, nullptr, nIndexLength);
    for (int i = 0; i < channels; ++i) {
        // A single channel is the opened file itself. Otherwise the name is built from the series
        // parts with the bin's part number lowered by one.
        const std::string file =
            channels == 1 ? workingPath
                          : MakeSeriesFileName(prefix, ext, number, kTimeBinStamp,
                                               static_cast<uint16_t>(binPartNumber[i] - 1),
                                               nImageBins, nIndexLength);
        const std::string channelLog = SeriesLogPath(file, nIndexLength);
        uint32_t colour = dialog->ChannelColour(i);
        int red = 0, green = 0, blue = 0;
        // The dialog's own colour stays unless all three numbers are found in the log. They are
        // packed with blue lowest: "255 128 0" becomes 0xFF8000.
        if (std::sscanf(
                ReadIniText(channelLog.c_str(), "Acquisition", "Color Mark (RGB)", 255).c_str(),
                "%d %d %d", &red, &green, &blue) == 3)
            colour = uint32_t(blue & 255) | uint32_t(green & 255) << 8 | uint32_t(red & 255) << 16;
        dialog->SetChannel(
            i, file, 0, HighOfBits(imgHeader.biBitCount), colour,
            ReadIniText(channelLog.c_str(), "Acquisition", "Characteristic Lines", 255));
    }
    dialog->SetChannelCount(channels);
    iViewMode = kView2D;
    if (DocumentView* view = frame_->ActiveView())
        if (ImageWindowModel* window = view->ImageWindow(ImageWindowId::TwoD))
            window->Reset(false, false);

    const int answer = dialog->DoModal();
    // An overlay needs something to combine: either a primary image or at least two channels. One
    // channel without a primary is handled like Cancel.
    const bool accepted = answer == IDOK && (dialog->PrimaryPath().size() >= 4 || channels >= 2);
    // InitOverlay empties the file names and labels, so they can be stored only after it has
    // succeeded.
    if (accepted && InitOverlay(dialog->Setup())) {
        iResizeX = iResizeY = iResizeZ = 1;
        OverlaySetup& setup = *pOverlaySetup;
        for (int i = 0; i < channels; ++i) {
            strOverlayFile[i] = dialog->ChannelName(i);
            strBinLabel[i] = dialog->ChannelLabel(i);
            const uint32_t c = dialog->ChannelColour(i);
            // Unpacks in the order the colour was packed, since RGBQUAD starts with blue, then
            // green and red.
            if (i < setup.secondaryCount)  // one colour a secondary
                pOverlayColors[i] = RGBQUAD{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
        }
        if (setup.secondaryCount < 255)  // the byte after the blend mode
            setup.secondaryCount =
                static_cast<uint8_t>(std::min(255, int(setup.secondaryCount * 1.1)));
        std::string ignored;
        // The first channel's file describes all secondaries; SaveOverlaidImages takes their slice
        // range from this record. If the analysis fails, the record is left at its defaults.
        if (!AnalyseDataset(strOverlayFile[0], pOverlayDsInfo.get(), ignored, 0, nullptr, nullptr,
                            nullptr, nIndexLength, 1))
            *pOverlayDsInfo = DatasetInfo{};
        if (wRgbToGrayCur != 0 && pOverlayDsInfo->iType == DatasetKind::ColourRgb)
            pOverlayDsInfo->iType = DatasetKind::ColourAsGrey;
        const std::string chosenPrimary = dialog->PrimaryPath();
        // With no primary chosen the opened dataset remains the document's file. The path has to
        // be settled before ReanalyseDataset, which reads it.
        strFilePath = chosenPrimary.size() > 4 ? chosenPrimary : opened;
        ReanalyseDataset();
        iViewMode = dialog->Choose3D() ? kViewOverlay3D : kView2D;
        // Converts the slice shown in the dialog to the primary's numbering. With shiftZ = 10 and
        // zoomZ = 2, slice 7 becomes 24; SaveOverlaidImages goes the other way with (24 - 10) / 2
        // = 7.
        iCurImage = static_cast<int>(static_cast<int>(setup.shiftZ + 0.5f) +
                                     dialog->ShownSlice() * setup.zoomZ);
        workingPath = strFilePath;
        // The bins now live on as overlay channels, so the document itself continues with one.
        nBins = nImageBins = 1;
        return true;
    }
    // The plain road: leftover overlay state is dropped, and the path and dataset information are
    // set back to the opened file.
    ResetOverlay();
    strFilePath = opened;
    ReanalyseDataset();
    return true;
}

// Refreshes dsInfo, acqInfo and recInfo from strFilePath; on failure dsInfo falls back to
// defaults. The conversion to grey must be applied again each time, because the analysis writes a
// new dataset type.
void CTarvelDoc::ReanalyseDataset() {
    std::string ignored;
    if (!AnalyseDataset(strFilePath, &dsInfo, ignored, 1, &acqInfo, &recInfo, nullptr, nIndexLength,
                        1))
        dsInfo = DatasetInfo{};
    if (wRgbToGrayCur != 0 && dsInfo.iType == DatasetKind::ColourRgb)
        dsInfo.iType = DatasetKind::ColourAsGrey;
}

