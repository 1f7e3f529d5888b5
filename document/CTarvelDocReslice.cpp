#include <QObject>
#include <cstring>
#include <vector>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "document/ResliceWait.h"
#include "document/engine/plane_buffers.h"
#include "document/engine/reslice_request.h"
#include "document/engine/worker_status.h"

namespace {

// The windows and the view, as the objects whose right-button releases stop the worker.
std::vector<QObject*> WatchedWindows(DocumentView& view) {
    std::vector<QObject*> watched;
    for (ImageWindowId id :
         {ImageWindowId::Transaxial, ImageWindowId::Coronal, ImageWindowId::Sagittal})
        if (auto* window = dynamic_cast<QObject*>(view.ImageWindow(id))) watched.push_back(window);
    if (auto* object = dynamic_cast<QObject*>(&view)) watched.push_back(object);
    return watched;
}

// The display window the planes are shown through.
struct PlaneWindow {
    uint16_t low = 0;
    uint16_t high = 0;
    uint8_t gamma = 50;
};

// The document's display window for planes of `bytes`-byte samples.
PlaneWindow DisplayWindowOfPlanes(const CTarvelDoc& doc, int bytes) {
    PlaneWindow window;
    const bool colour = doc.bRgbVolume != 0;
    window.low = colour ? 0 : static_cast<uint16_t>(static_cast<int32_t>(doc.fWindowMin));
    window.high = colour ? 255 : static_cast<uint16_t>(static_cast<int32_t>(doc.fWindowMax));
    window.gamma = bytes == 2 && !colour && (doc.iColorScheme == 20 || doc.iColorScheme == 21)
                       ? static_cast<uint8_t>(doc.iGammaPercent)
                       : 50;
    if (window.low >= window.high) window.high = bytes == 1 ? 255 : 65535;
    if (window.gamma != 50 && (doc.iSchemeLow != 0 || doc.iSchemeHigh < 255)) {
        const float span = doc.fWindowMax - doc.fWindowMin;
        window.low = static_cast<uint16_t>(
            static_cast<int32_t>(float(doc.iSchemeLow) * span / 255 + doc.fWindowMin + 0.5f));
        window.high = static_cast<uint16_t>(
            static_cast<int32_t>(float(doc.iSchemeHigh) * span / 255 + doc.fWindowMin + 0.5f));
    }
    return window;
}

// Starts showing a lone unturned 8-bit plane in `target` band by band as `request` cuts it into
// `plane`. The plane buffers only carry planes to their windows: where the picture's rows can
// take the plane, `plane` is pointed at them and the plane is cut straight into the picture. The
// window showing it, or null (nothing changed) where it takes the usual road.
ImageWindowModel* BeginBandedPlane(ImageWindowModel* target, int rowLength, int rowCount,
                                   int filled, const PlaneWindow& window, uint8_t*& plane,
                                   ResliceRequest& request) {
    if (target == nullptr) return nullptr;
    uint8_t* const picture = target->PictureRowsFor(rowLength, rowCount);
    if (!target->BeginEightBitSlice(picture != nullptr ? picture : plane, rowLength, rowCount,
                                    filled, window.low, window.high, 0, window.gamma))
        return nullptr;
    if (picture != nullptr) plane = picture;
    request.rowsCut = [target](int32_t, int32_t first, int32_t last) {
        target->ShowEightBitRows(first, last);
    };
    return target;
}

}  // namespace

void CTarvelDoc::StopReslicing() {
    // Only a navigation that waits now can find its volume or buffers gone.
    if (resliceWaiting_) ++volumeEpoch_;
    if (reslicer_.Running()) bStopWorkers.exchange(1);
    // The kept thread goes too: nothing of it outlives what it cut from.
    reslicer_.Stop();
}

int CTarvelDoc::ClearViewBuffers(int xy, int xz, int zy) {
    const PlaneSizes sizes = ComputePlaneSizes(DescribePlaneSource(*this));
    if (xy && pPlaneXY) std::memset(pPlaneXY.get(), 0, sizes.xy);
    if (xz && pPlaneXZ) std::memset(pPlaneXZ.get(), 0, sizes.xz);
    if (zy && pPlaneZY) std::memset(pPlaneZY.get(), 0, sizes.zy);
    return 1;
}

int CTarvelDoc::ComputeRotatedViews(int x, int y, int z, int xy, int xz, int zy, int bin) {
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    if (view == nullptr) return 0;
    // The loader's words are its own: NavigateTo refuses while it runs, and this worker reports
    // through its own record.
    bStopWorkers.exchange(0);
    resliceReport.status.exchange(0);
    const int32_t mask =
        (xy ? kPlaneTransaxial : 0) | (xz ? kPlaneCoronal : 0) | (zy ? kPlaneSagittal : 0);
    bWorkerBusy.exchange(mask);
    AllocPlaneBuffers(xy && !pPlaneXY, xz && !pPlaneXZ, zy && !pPlaneZY);
    reslicePos[0] = x;
    reslicePos[1] = y;
    reslicePos[2] = z;

    const bool voiMode = iViewMode == kView3DVoi;
    ResliceRequest request;
    if (bImg3DInRam && pImg3D && pImg3D->rows != nullptr && pImg3D->slices > 0)
        request.volume = pImg3D.get();
    const int32_t loadBin = nBins >= 2 && bin >= 0 && bin < nBins ? bin : 0;
    if (loadBin >= 1) {
        auto& bins = voiMode ? pMemMgrBins2 : pMemMgrBins;
        request.pages = bins ? &bins[loadBin - 1] : nullptr;
    } else {
        request.pages = voiMode ? &memMgr2 : &memMgr;
    }
    request.samplesPerVoxel = bRgbVolume ? 3 : 1;
    request.slicesLoaded = voiMode ? nVoiSlices : nVolSlices;
    request.x = x;
    request.y = y;
    request.z = z;
    request.pose = poseView;
    request.planes = mask;
    request.slabThickness = iSlabThickness;
    request.slabMethod = iSlabMethod;
    request.sliceWidth = nVolWidth;
    request.sliceHeight = nVolHeight;
    request.planeXY = xy ? pPlaneXY.get() : nullptr;
    request.planeXZ = xz ? pPlaneXZ.get() : nullptr;
    request.planeZY = zy ? pPlaneZY.get() : nullptr;
    request.stop = &bStopWorkers;
    request.status = &resliceReport.status;
    request.workers = nWorkers;

    // Only a navigation that recomputes the transaxial plane blanks the planes first; a plane
    // the cut writes whole needs no blanking.
    const int32_t whole = PlanesCutWhole(request);
    if (xy && !ClearViewBuffers(!(whole & kPlaneTransaxial), xz && !(whole & kPlaneCoronal),
                                zy && !(whole & kPlaneSagittal)))
        return 0;

    const PlaneSource source = DescribePlaneSource(*this);
    const int32_t loaded = voiMode ? nVoiSlices : nVolSlices;
    const auto bytes = static_cast<int>(source.bytesPerSample);
    struct PlaneLoad {
        bool wanted;
        ImageWindowId id;
        const uint8_t* data;
        int64_t rowLength, rowCount, filled;
        int transpose;
    };
    const PlaneLoad loads[] = {{xy != 0, ImageWindowId::Transaxial, pPlaneXY.get(),
                                source.rowSamples, source.height, source.height, 0},
                               {xz != 0, ImageWindowId::Coronal, pPlaneXZ.get(), source.rowSamples,
                                source.slices, loaded, 0},
                               {zy != 0, ImageWindowId::Sagittal, pPlaneZY.get(), source.height,
                                source.slices, loaded, 1}};

    const uint64_t epoch = volumeEpoch_;
    int workerResult = 0;
    ImageWindowModel* banded = nullptr;
    if (CutAtOnce(request)) {
        // One plane cut whole into an 8-bit window: each band of rows goes on into the window on
        // the thread that cut it, while the rows are still in that thread's cache.
        const PlaneLoad* bandedLoad = mask == kPlaneTransaxial ? &loads[0]
                                      : mask == kPlaneCoronal  ? &loads[1]
                                                               : nullptr;
        if (bandedLoad != nullptr && whole == mask && bytes == 1 && loaded > 0)
            banded = BeginBandedPlane(view->ImageWindow(bandedLoad->id), int(bandedLoad->rowLength),
                                      int(bandedLoad->rowCount), int(bandedLoad->filled),
                                      DisplayWindowOfPlanes(*this, bytes),
                                      mask == kPlaneTransaxial ? request.planeXY : request.planeXZ,
                                      request);
        workerResult = ResliceRotatedPart(request, 0);
        if (banded != nullptr) banded->EndEightBitSlice(int(bandedLoad->filled));
    } else {
        ResliceWait wait(bStopWorkers, WatchedWindows(*view));
        if (!reslicer_.Start([request, &wait, hold = beforeReslice] {
                if (hold) hold();
                const int result = ResliceRotatedPart(request, 0);
                wait.Finish();
                return result;
            }))
            return 0;
        resliceWaiting_ = true;
        wait.Run();
        workerResult = reslicer_.Join();
        resliceWaiting_ = false;
    }
    // The document was cleared or reloaded while events were dispatched: the planes and the
    // volume this navigation cut from are gone.
    if (epoch != volumeEpoch_) return 0;
    const int state = WorkerStatus::State(resliceReport.status.load());
    if (!WorkerStatus::IsCleanEnd(state)) bStopWorkers.exchange(1);
    if (state != WorkerStatus::kRunning + WorkerStatus::kEndFinished || workerResult == 0) return 0;
    if (source.slices <= 0 || bytes <= 0 || loaded <= 0) return 0;

    const PlaneWindow window = DisplayWindowOfPlanes(*this, bytes);
    int result = 0;
    for (const PlaneLoad& load : loads) {
        ImageWindowModel* target = load.wanted ? view->ImageWindow(load.id) : nullptr;
        if (target == nullptr) continue;
        result = target == banded
                     ? 1
                     : target->SetSliceData(load.data, int(load.rowLength), int(load.rowCount),
                                            int(load.filled), bytes, window.low, window.high,
                                            load.transpose, window.gamma);
        if (result == 0) break;
        if (target->bRgb && (iSchemeLow != 0 || iSchemeHigh != 255))
            target->SetDisplayWindow(static_cast<uint16_t>(iSchemeLow),
                                     static_cast<uint16_t>(iSchemeHigh), 50, 0);
    }
    return result;
}
