// Saving every VOI of the panel's list as a dataset of its own, named after its label, and then,
// when the options ask for it, removing the source dataset.
#include <QFileInfo>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/window_messages.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "export/engine/dataset_deletion.h"
#include "export/engine/slice_file_queue.h"
#include "navigation/C3DROIDlg.h"
#include "navigation/engine/multi_voi_rules.h"
#include "navigation/engine/voi_dataset_names.h"
#include "platform/c_locale.h"
#include "platform/dialog_codes.h"
#include "platform/file_finder.h"
#include "platform/qt/RegisteredMessageEvent.h"
#include "platform/qt/UserDialogs.h"

namespace {

QString Text(const std::string& text) { return QString::fromStdString(text); }

// Threads writing VOI files, and the pixels they may hold queued.
constexpr unsigned kVoiWriters = 3;
constexpr size_t kVoiQueuedBytes = size_t(8) << 20;

// A VOI whose files were cut, judged once they are written.
struct CutVoi {
    int j = 0;
    std::string label, prefix, folder;
    int series = -1;
    int result = 0;
    int first = 0, last = -1;
};

// Hands the files of the datasets saved meanwhile to `queue` as `series` (none: written at once).
class QueuedFiles {
public:
    QueuedFiles(CTarvelDoc& doc, SliceFileQueue* queue, int series) : doc_(doc) {
        doc.sliceFileQueue = queue;
        doc.queuedSeries = series;
    }
    ~QueuedFiles() {
        doc_.sliceFileQueue = nullptr;
        doc_.queuedSeries = -1;
    }
    QueuedFiles(const QueuedFiles&) = delete;
    QueuedFiles& operator=(const QueuedFiles&) = delete;

private:
    CTarvelDoc& doc_;
};

std::string Numbered(const std::string& prefix, int number, int digits, const char* extension) {
    std::string n = std::to_string(number);
    if (static_cast<int>(n.size()) < digits) n.insert(0, digits - n.size(), '0');
    return prefix + n + "." + extension;
}

}  // namespace

void C3DROIDlg::OnSaveVoi() {
    std::string message;
    bool cancelled = false;
    SaveAllVois(message, cancelled, true);
}

bool C3DROIDlg::SaveAllVois(std::string& message, bool& cancelledOut, bool interactive) {
    message.clear();
    cancelledOut = false;
    if (frame_ == nullptr || doc_ == nullptr || View() == nullptr) {
        message = "NULL pMainFrm.";
        return false;
    }
    CTarvelDoc& doc = *doc_;
    VoiList& voiList = doc.voiList;
    const int n = std::min(list->topLevelItemCount(), voiList.nVoi);

    // Labels name datasets, so two that name the same one clash whether or not they were made
    // automatically; unattended, the later one is changed instead.
    std::vector<std::string> labels;
    for (int j = 0; j < n; ++j) labels.push_back(VoiLabel(voiList.pVoi[j]));
    std::vector<bool> unresolved(labels.size(), false);
    const auto clashes = VoiLabelClashes(labels);
    if (!clashes.empty()) {
        message = VoiClashReport(clashes);
        if (interactive) {
            message += "\nIdentical labels will cause conflicts. Please modify first. ";
            MessageBox(this, Text(message), QStringLiteral("Attention"), MB_OK);
            return false;
        }
        ResolveVoiLabelClashes(labels, unresolved);
        for (int j = 0; j < n; ++j) SetVoiLabel(voiList.pVoi[j], labels[j]);
        RefreshList();
        SetCurrentVoi(iCurVoi);
    }

    const QFileInfo source(Text(doc.strFilePath));
    const std::string folder = source.absolutePath().toStdString();
    const std::string sourceExtension = source.suffix().toStdString();
    const size_t cut = size_t{doc.nIndexLength} + 4;
    const std::string stem = source.fileName().toStdString();
    const std::string datasetPrefix = stem.size() > cut ? stem.substr(0, stem.size() - cut) : stem;
    if (interactive) {
        std::string confirm =
            options.bSaveInSubfolder
                ? "Each VOI will be saved as an individual dataset in a seperate folder "
                  "(<VOILabel>)."
                : "Each VOI will be saved as an individual dataset (" + datasetPrefix +
                      "_<VOILabel>) in the same input folder.";
        confirm += "\nIf files with same name in the destination folder are found, they will be "
                   "removed first.";
        if (options.bRemoveOriginals)
            confirm += "\n\n!!!Original files will be REMOVED after successful saving. \n";
        confirm += "\nContinue?";
        if (MessageBox(this, Text(confirm), QStringLiteral("Attention!"), MB_OKCANCEL) != IDOK) {
            cancelledOut = true;
            return true;
        }
    }

    const bool sixteenBit = doc.imgHeader.biBitCount == 16;
    const VoiOutputFormat format = VoiSeriesFormat(sixteenBit, sourceExtension);
    const bool fullResolution = doc.iResizeX == 1 && doc.iResizeY == 1 && doc.iResizeZ == 1;
    const bool useMemory = !sixteenBit && fullResolution;
    if ((!sixteenBit && !fullResolution) || !doc.bImg3DInRam) {
        std::string reason;
        if (!reloadFor3D || !reloadFor3D(reason, interactive)) {
            message = "Failed loading in 3D. Possible reason: \n  " + reason;
            if (interactive) MessageBox(this, Text(message), QStringLiteral("Attention!"), MB_OK);
            return false;
        }
    }

    int saved = 0, errors = 0;
    bool stopped = false;
    bool allOnDisk = true;
    std::string lastPrefix;
    const auto fail = [&](int j, const std::string& label) {
        message += "Failed to save VOI " + std::to_string(j + 1) + ": " + label + " . \n";
        ++errors;
        allOnDisk = false;
    };
    // Unattended and without side views (made from a series' last file), each VOI's files are
    // written by the queue while the next VOI's old series is removed and its files are cut:
    // the VOIs lie in folders of their own, where new files are made at once. A VOI is judged
    // once its files are down, in the list's order, so the messages and counts are those of
    // one VOI after the other.
    std::optional<SliceFileQueue> queue;
    if (!interactive && !options.bCreateSpr) queue.emplace(kVoiWriters, kVoiQueuedBytes);
    std::vector<CutVoi> awaiting;  // in the list's order
    const auto judge = [&] {
        for (const CutVoi& v : awaiting) {
            const bool written = !queue || queue->FinishSeries(v.series);
            const bool onDisk =
                written && v.result > 0 && v.last >= 0 &&
                FileExists(Numbered(v.prefix, v.first, doc.nIndexLength, format.extension)) &&
                FileExists(
                    Numbered(v.prefix, v.first + v.last, doc.nIndexLength, format.extension));
            if (onDisk) {
                ++saved;
                lastPrefix = v.prefix;
                continue;
            }
            // A series that failed while its files were written leaves no log, as one that
            // fails in the save does.
            if (!written && v.result > 0) std::remove((v.prefix + ".log").c_str());
            fail(v.j, v.label);
        }
        awaiting.clear();
    };
    for (int j = 0; j < n && j < voiList.nVoi; ++j) {
        const VoiRecord& voi = voiList.pVoi[j];
        const std::string label = VoiLabel(voi);
        const VoiDestination destination = VoiDatasetDestination(
            folder, datasetPrefix, label, options.bSaveInSubfolder != 0, options.bKeepPrefix != 0);
        // A label read from a list file must not lead outside the dataset's folder.
        if (unresolved[j] || !VoiLabelNamesDataset(label) ||
            !InsideFolder(folder, destination.folder)) {
            judge();
            fail(j, label);
            continue;
        }
        if (options.bSaveInSubfolder) {
            std::error_code error;
            if (!std::filesystem::is_directory(destination.folder, error) &&
                !std::filesystem::create_directory(destination.folder, error)) {
                judge();
                message += "Failed to create sub-folder: " + destination.folder + " . \n";
                ++errors;
                allOnDisk = false;
                continue;
            }
        }
        // Removing the old series of a folder that earlier VOIs are still written into waits for
        // them: a label that reads as a pattern could take their files.
        for (const CutVoi& v : awaiting) {
            std::error_code error;
            if (v.folder == destination.folder ||
                std::filesystem::equivalent(v.folder, destination.folder, error) || error) {
                judge();
                break;
            }
        }
        // The old series with its log and companions, as a dataset is deleted.
        DatasetDeletionRequest old;
        old.prefix = destination.prefix;
        old.extension = format.extension;
        old.log = old.companions = true;
        old.digits = doc.nIndexLength;
        const auto removeOld = [old] {
            std::vector<std::string> files;
            std::string failedFile;
            int cause = 0;
            if (ListDatasetDeletion(old, files)) RemoveListedFiles(files, failedFile, cause);
        };
        const int size[3] = {voi.nWidth * voiList.iDownX, voi.nHeight * voiList.iDownY,
                             voi.nSlices * voiList.iDownZ};
        const int start[3] = {voi.xStart * voiList.iDownX, voi.yStart * voiList.iDownY,
                              voi.zStart * voiList.iDownZ};
        CutVoi v{j, label, destination.prefix, destination.folder};
        int cancelled = 0;
        {
            if (queue)
                v.series = queue->BeginSeries(removeOld);
            else
                removeOld();
            const QueuedFiles queued(doc, queue ? &*queue : nullptr, v.series);
            v.result = SaveVoiSeries(destination.prefix, format.typeIndex, size, start, useMemory,
                                     sixteenBit, interactive, j, n, &v.first, &v.last, &cancelled);
        }
        if (cancelled) {
            judge();
            message.clear();
            stopped = true;
            allOnDisk = false;
            break;
        }
        awaiting.push_back(std::move(v));
        if (!queue) judge();
    }
    judge();

    if (errors > 0) {
        if (stopped) {
            message.clear();
            cancelledOut = true;
            return true;
        }
        message += "\nFailed to save VOI's (" + std::to_string(saved) + " out of " +
                   std::to_string(n) + " VOI's saved).\n";
        if (interactive) MessageBox(this, Text(message), QStringLiteral("Attention!"), MB_OK);
        return false;
    }
    if (stopped) {
        cancelledOut = true;
        return true;
    }
    message = "In total, " + std::to_string(n) + " VOI's are saved. The last VOI can be found "
              "here: \n " + lastPrefix + ". \nOther VOI's can be found in similar locations.";
    bool go = true;
    if (interactive) {
        std::string shown = message;
        if (options.bRemoveOriginals)
            shown += "\n\nOriginal data will be deleted as specified in the options.\n\nContinue?";
        go = MessageBox(this, Text(shown), QStringLiteral("Attention!"), MB_OKCANCEL) == IDOK;
    }
    // The source goes only once every VOI's series is on disk.
    if (options.bRemoveOriginals && go && allOnDisk && n > 0) {
        const std::string sourcePrefix = folder + "/" + datasetPrefix;
        if (doc.DeleteDatasetFiles(sourcePrefix.c_str(), sourceExtension.c_str(), 1, 1, -1, -1,
                                   doc.nIndexLength) == 1) {
            if (QWidget* owner = frame_->OwnerWindow())
                SendRegisteredMessage(owner, msgTqClearWindows, 0, 0);
        } else {
            message += "\nFailed to remove original dataset at: \n" + doc.strFilePath + ".\n";
            if (interactive)
                MessageBox(this, Text(message), QStringLiteral("Attention!"), MB_OK);
        }
    }
    return true;
}

int C3DROIDlg::SaveVoiSeries(const std::string& prefix, int typeIndex, const int* size,
                             const int* start, bool useMemory, bool sixteenBit, bool interactive,
                             int j, int n, int* first, int* last, int* cancelled) {
    CTarvelDoc& doc = *doc_;
    const vec3 voiSize{float(size[0]), float(size[1]), float(size[2])};
    const vec3 voiStart{float(start[0]), float(start[1]), float(start[2])};
    // The whole grey range: the saved series keeps the data, not the display window.
    const uint16_t high = sixteenBit ? 65535 : 255;
    const std::string title = FormatC("3D reslicing for VOI %d of %d. ", j + 1, n);
    return doc.SaveVoi3D(doc.strFilePath, prefix, typeIndex, voiSize, voiStart, vec3{1, 1, 1},
                         doc.poseView, 0, useMemory ? 1 : 0, 0, high, nullptr, nullptr, 100, 0,
                         first, last, interactive ? 1 : 0, title.c_str(), nullptr, cancelled,
                         options.bCreateSpr != 0 ? 1 : 0, availableMemory);
}
