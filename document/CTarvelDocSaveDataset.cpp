/*
 * Writes a volume to disk as a series of image slices. The arguments and a few document settings
 * are gathered into one job, which WriteSliceSeries carries out, reporting through a progress
 * window when there is more than one slice. The status pane shows that saving is under way and
 * returns to its idle text afterwards. Slice indices are handed back through optional pointers.
 */
#include <memory>
#include <utility>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/ProgressWindowRelay.h"
#include "document/WaitCursor.h"
#include "export/engine/slice_series.h"
#include "platform/qt/CSimProgDlg.h"

int CTarvelDoc::SaveDataset(std::string& message, const RegPose& pose, vec3 size, vec3 origin,
                            const std::string& prefix, int format, VolumeBuffer* volume8,
                            VolumeBuffer* volume16, uint8_t orientation, int indexBase,
                            const uint16_t* runIndex, const uint16_t* runCount,
                            CSimProgDlg* progress, int* lastIndex, int* firstIndex,
                            const vec3* rotationCentre, PrivateImageBlock* block, uint8_t lowClip,
                            uint8_t highClip, int flip, std::function<bool(int)> awaitSlices) {
    WaitCursor wait;
    if (frame_ != nullptr) frame_->SetPaneText(0, "Saving dataset ...", true);
    message.clear();
    // Exactly one volume must be given: both null and both set are refused alike.
    if ((volume8 == nullptr) == (volume16 == nullptr)) {
        message = "Programming error! Invalid input parameters. ";
        return 0;
    }
    SliceSeriesJob job;
    job.volume8 = volume8;
    job.volume16 = volume16;
    job.pose = pose;
    job.size = size;
    job.origin = origin;
    job.prefix = prefix;
    job.format = format;
    job.orientation = orientation;
    job.indexBase = indexBase;
    job.digits = nIndexLength;
    // The run numbers are taken only as a pair; one without the other leaves the job's defaults.
    if (runIndex != nullptr && runCount != nullptr) {
        job.runIndex = *runIndex;
        job.runCount = *runCount;
    }
    job.rotationCentre = rotationCentre;
    job.block = block;
    job.lowClip = lowClip;
    job.highClip = highClip;
    job.flip = flip;
    job.awaitSlices = std::move(awaitSlices);
    job.queue = sliceFileQueue;
    job.queueSeries = queuedSeries;
    // Lives in this function's frame, so it is still there while WriteSliceSeries uses the job.
    RGBQUAD palette[256];
    // Only an 8-bit volume saved as format 0 gets the colour palette, and only if the document can
    // supply one.
    if (format == 0 && volume8 != nullptr && ColourScalePalette(palette)) job.palette = palette;

    std::unique_ptr<CSimProgDlg> own;
    CSimProgDlg* window = progress;
    // A caller's window is used in preference to a new one. A single slice creates no window,
    // shows none and gets a null relay, even when the caller passed a window.
    if (window == nullptr && size.z > 1) {
        own = std::make_unique<CSimProgDlg>();
        own->Create(CSimProgDlg::IDD, OwnerWindow());
        if (frame_ != nullptr) own->AttachTaskbar(frame_->Taskbar(), true);
        own->PlaceWindow(0);
        window = own.get();
    }
    if (window != nullptr && size.z > 1) window->show();
    // Slices are written faster than the window can be repainted for each.
    std::unique_ptr<ProgressWindowRelay> relay;
    if (window != nullptr && size.z > 1)
        relay = std::make_unique<ProgressWindowRelay>(*window, ProgressWindowRelay::kPaintEvery);

    SliceSeriesResult result;
    const int ok = WriteSliceSeries(job, relay.get(), result, message);
    // The caller's last index is left untouched when the result is negative, whereas the first
    // index is written regardless.
    if (lastIndex != nullptr && result.lastIndex >= 0) *lastIndex = result.lastIndex;
    if (firstIndex != nullptr) *firstIndex = result.firstIndex;
    if (frame_ != nullptr) frame_->SetPaneText(0, "For Help, press F1", true);
    return ok;
}
