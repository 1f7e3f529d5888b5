// The threaded slice loader: the starter with its progress window on the user-interface thread,
// and the worker bodies, which hand the document's fields to the engine's loader.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include <QLineEdit>

#include "core/MemPageView.h"
#include "document/BusyMark.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/engine/slice_loader.h"
#include "document/engine/worker_status.h"
#include "formats/dataset_stamps.h"
#include "platform/c_locale.h"
#include "platform/qt/CSimProgDlg.h"
#include "platform/qt/UserDialogs.h"

namespace {

// Longest pause between two rounds of the poll loop, so the percentage and the window's stop
// request are looked at about five times a second.
constexpr std::chrono::milliseconds kPollPeriod{200};
// Limit of one wait after the stop flag is raised. A worker still busy after it is met again in
// the next round of the loop.
constexpr std::chrono::milliseconds kStopWait{500};

QString ProgressText(int percent) {
    return QString::fromStdString(FormatC(" Reading data ..... %d%% done", percent));
}

}  // namespace

bool CTarvelDoc::IsColourData() const {
    return imgHeader.biBitCount == 24 || dsInfo.iType == DatasetKind::ColourRgb;
}

// Bytes of one sample, not of a whole pixel: 16-bit data and 32-bit data of a non-colour kind give
// 2, everything else 1. A 24-bit image therefore gives 1, and LoadSlices pairs it with three
// samples.
int CTarvelDoc::SourceBytesPerPixel() const {
    const int bits = imgHeader.biBitCount;
    const bool colourKind =
        dsInfo.iType == DatasetKind::ColourAsGrey || dsInfo.iType == DatasetKind::ColourRgb;
    return bits == 16 || (bits == 32 && !colourKind) ? 2 : 1;
}

// The flag goes up before the join, or the join would last until the worker had read its whole
// range. It stays up afterwards, so whoever starts the next worker must clear it.
void CTarvelDoc::StopLoader() {
    if (!loader_.Running()) return;
    bStopWorkers = 1;
    loader_.Join();
}

// Loads slices first to last, both included, and returns how many the worker's status word last
// reported, which after a stop or failure is a partial count. The range and bin reach the worker
// through document fields, not arguments.
int CTarvelDoc::ReadVolumeThreaded(int first, int last, int progress, uint8_t bin) {
    BusyMark busy(*this);  // the progress window pumps events while the worker reads
    const bool voiView = iViewMode == kView3DVoi;
    const int zStep = voiView ? 1 : std::max(1, iResizeZ);
    // Slices 0 to 9 with a step of 3 give 10 / 3 = 3. The floor of 1 keeps the percentage's
    // divisor above zero for short or empty ranges.
    const int expected = std::max(1, (last - first + 1) / zStep);
    if (!(nBins > 1 && bin < nBins)) bin = 0;
    // An earlier worker must be gone before the fields below change, since it reads them while
    // loading. Clearing bStopWorkers has to come later still, because StopLoader sets it.
    StopLoader();
    iLoadFirst = first;
    iLoadLast = last;
    iLoadBin = bin;
    bStopWorkers = 0;
    workerStatus[0] = 0;
    strWorkerMsg[0].clear();

    std::unique_ptr<CSimProgDlg> window;
    if (progress) {
        window = std::make_unique<CSimProgDlg>();
        window->Create(CSimProgDlg::IDD, OwnerWindow());
        if (frame_ != nullptr) window->AttachTaskbar(frame_->Taskbar(), true);
        window->PlaceWindow(0);
        std::string title;
        if (voiView)
            title =
                FormatC(" Load image as VOI(%d x %d x %d)", nVoiWidth, nVoiHeight, nVoiSlicesTotal);
        else if (iResizeX < 2)
            title = " Load image ... ";
        else
            title = FormatC(iDownsampleMode != 0 && iResizeZ > 1
                                ? " Load image ... resizing by averaging in 3D(%d,%d,%d)"
                                : " Load image ... resizing by averaging in 2D(%d,%d,%d)",
                            iResizeX, iResizeY, iResizeZ);
        if (nBins > 1) title += FormatC(" (Bin %d of %d)", bin + 1, int(nBins));
        window->setWindowTitle(QString::fromStdString(title));
        window->show();
        window->textEdit->setText(ProgressText(0));
        window->SetPos(0);
    }

    // A failed start counts as a failure at once, and with no slice done it leads to the warning
    // below. A VOI load passes no histogram, so a partial volume leaves the document's histogram
    // alone.
    bool failed = !loader_.Start([this] {
        return bOverlayMode
                   ? LoadOverlaidSlices(0)
                   : LoadSlices(0, iViewMode == kView3DVoi ? nullptr : pVolumeHistogram.get());
    });
    uint32_t done = 0;
    while (loader_.Running()) {
        try {
            // The end is tested before the status word is read: once it is true, the word read
            // next is the worker's last. In the other order, slices finished between the two reads
            // would be missing from the count.
            const bool ended = loader_.WaitFor(std::chrono::milliseconds(0));
            if (window && window->PumpMessages()) {
                bStopWorkers = 1;
                loader_.WaitFor(kStopWait);
            }
            const int32_t word = workerStatus[0].load();
            const int state = WorkerStatus::State(word);
            if (!WorkerStatus::IsRunning(state) && !WorkerStatus::IsCleanEnd(state)) {
                failed = true;
                bStopWorkers = 1;
                loader_.WaitFor(kStopWait);
            }
            done = WorkerStatus::Done(word);
            // Widened to 64 bits so that the product cannot overflow: 45 of 60 gives 75. The cap
            // matters because expected rounds down: slices 0, 3, 6 and 9 make four against an
            // expected three, which would show 133.
            const int percent =
                static_cast<int>(std::min<int64_t>(int64_t{done} * 100 / expected, 100));
            if (window) {
                window->textEdit->setText(ProgressText(percent));
                window->SetPos(percent);
            }
            if (ended) break;
            loader_.WaitFor(kPollPeriod);
        } catch (...) {
            // The loop is not left here. It goes round until the worker has ended, because the
            // worker still uses this document.
            bStopWorkers = 1;
            loader_.WaitFor(kStopWait);
            failed = true;
        }
    }
    loader_.Join();

    // Both conditions are needed: a failure reported after the expected number of slices was
    // reached brings no warning.
    if (failed && static_cast<int>(done) < expected) {
        std::string text =
            FormatC("Only %d images out of %d are loaded. Possible reason: ", int(done), expected);
        text +=
            strWorkerMsg[0].size() > 1 ? "\n" + strWorkerMsg[0] : std::string("\nUnspecified. ");
        MessageBox(OwnerWindow(), QString::fromStdString(text), QStringLiteral("Warning!"), MB_OK);
    }
    // Reset only after the join, as the worker reads these fields. LoadSlices takes bin 0 for a
    // value that is not below nBins.
    iLoadFirst = 0;
    iLoadLast = 0;
    iLoadBin = 255;
    bStopWorkers = 0;
    workerStatus[0] = 0;
    return static_cast<int>(done);
}

// Runs on the loader's thread. It turns the document's fields into one job, with source,
// destination and reduction, and LoadSliceRange reports back through the stop flag and this
// worker's status word and message.
int CTarvelDoc::LoadSlices(int worker, uint32_t* histogram) {
    const bool voiView = iViewMode == kView3DVoi;
    const int bin = nBins > 1 && iLoadBin < nBins ? iLoadBin.load() : 0;
    SliceLoadJob job;
    SliceSource& s = job.source;
    s.path = pInterfileHeader ? InterfileDataPath(strFilePath, *pInterfileHeader) : strFilePath;
    s.oneDataFile = dsInfo.nFrames > 1 || pInterfileHeader != nullptr;
    s.numberBySequence = dsInfo.nFrames > 1 && dsInfo.iSeqStep > 0;
    s.seqFirst = iSeqFirst;
    s.seqStep = iSeqStep;
    s.seqImages = nSeqImages;
    s.indexLength = static_cast<int8_t>(nIndexLength);
    s.reader = ReadContext();
    s.samples = IsColourData() && !bOverlayMode ? 3 : 1;
    s.bytes = SourceBytesPerPixel();
    // nImageWidth counts samples: 1536 with three samples per pixel is 512 pixels.
    s.width = nImageWidth / s.samples;
    s.height = nImageHeight;
    // Every slice of a volume has the series' size: another size ends the load there.
    s.reader.seriesWidth = s.width;
    s.reader.seriesHeight = s.height;
    if (nBins > 1) {
        uint16_t number = 0, count = 1;
        int32_t stampLength = 0;
        // A time-bin stamp is looked for first and a part stamp only if there is none. The path
        // decides just the kind; the number and count come from the document below.
        s.stampKind = FindTimeBinStamp(s.path, &number, &count, static_cast<int8_t>(nIndexLength))
                          ? kTimeBinStamp
                      : FindPartStamp(s.path, nullptr, nullptr, static_cast<int8_t>(nIndexLength),
                                      &stampLength)
                          ? kPartStamp
                          : kStampNotAsked;
        const uint16_t part = binPartNumber[bin];
        // Parts count from 1 and stamps from 0, so part 3 is stamp 2. Part 0 would wrap to 65535,
        // and for stamped files skipAll covers that case.
        s.stampNumber = static_cast<uint16_t>(part - 1);
        s.stampCount = static_cast<uint16_t>(dsInfo.nParts);
        s.skipAll = s.stampKind != kStampNotAsked && (part == 0 || part > dsInfo.nParts);
    }

    SliceDestination& d = job.destination;
    // The volume in memory takes precedence over the page store, and only the store gets the
    // histogram.
    if (bImg3DInRam && pImg3D && pImg3D->slices >= 1) {
        d.volume = pImg3D.get();
    } else {
        MemManager& main = voiView ? memMgr2 : memMgr;
        MemManager* bins = voiView ? pMemMgrBins2.get() : pMemMgrBins.get();
        // Bin 0 lives in the main store and the others in an array starting at bin 1, so bin 3 is
        // bins[2]. Without that array the store stays null.
        d.store = bin == 0 ? &main : bins != nullptr ? &bins[bin - 1] : nullptr;
        d.histogram = histogram;
    }
    // Must follow the series size above: width and height now become those of the crop, while the
    // reader keeps checking files against the full slice.
    if (voiView) {
        s.crop = true;
        s.cropOrigin = POINT{voiOrigin[0], voiOrigin[1]};
        s.cropSize = SIZE{nVoiWidth, nVoiHeight};
        s.width = nVoiWidth;
        s.height = nVoiHeight;
        d.zOrigin = voiOrigin[2];
    } else {
        job.rx = std::max(1, iResizeX);
        job.ry = std::max(1, iResizeY);
        job.rz = std::max(1, iResizeZ);
        // With rx and ry at 1 and rz at 4, mode 0 averages nothing, while another mode averages
        // four slices into one.
        job.averaging = job.rx > 1 || job.ry > 1 || (job.rz > 1 && iDownsampleMode != 0);
        job.averagedSlices = iDownsampleMode != 0 && job.rz > 1 ? job.rz : 1;
    }
    job.first = iLoadFirst;
    job.last = iLoadLast;
    job.windowMin = fWindowMin;
    job.windowMax = fWindowMax;
    job.readers = nLoadReaders;
    job.beforeSlice = beforeLoadSlice;
    const int result = LoadSliceRange(
        job, SliceLoadReport{&bStopWorkers, &workerStatus[worker], &strWorkerMsg[worker]});
    // Columns are built only from a completely loaded store; after a stop or an error part of its
    // pages would be unfilled.
    if (!voiView && d.store != nullptr && !bStopWorkers &&
        WorkerStatus::State(workerStatus[worker].load()) ==
            WorkerStatus::kRunning + WorkerStatus::kEndFinished)
        BuildColumnCopy(*d.store, uint32_t(s.samples));
    return result;
}

void CTarvelDoc::BuildColumnCopy(MemManager& store, uint32_t samples) {
    // Made on the loader's thread, so the progress window stays up and answers meanwhile; a
    // store without room for it is cut from its pages as before.
    store.BuildColumns(samples * store.bytesPerPixel, strTempDir.c_str());
}

// Composes each rz-th slice as a three-byte colour image straight into the volume or its pages.
// Returns 1 when finished or stopped, 0 otherwise.
int CTarvelDoc::LoadOverlaidSlices(int worker) {
    if (!bOverlayMode || !pOverlaySetup) return 0;
    std::atomic<int32_t>& status = workerStatus[worker];
    std::string& message = strWorkerMsg[worker];
    const bool inMemory = bImg3DInRam && pImg3D && pImg3D->slices >= 1;
    if (!inMemory && memMgr.pageCount < 1) {
        message = "Memory for 3D data was not properly initialized.\n ";
        status = WorkerStatus::Ended(WorkerStatus::kEndNotReady, 0);
        return 0;
    }
    const OverlaySetup setup = *pOverlaySetup;
    const int rz = std::max(1, iResizeZ);
    // The composer leaves its rows packed; the volume's rows may lie further apart.
    const size_t rowBytes = size_t(setup.primaryWidth) * 3;
    const size_t stride = inMemory ? size_t(pImg3D->stride) : size_t(memMgr.stride);
    std::vector<uint8_t> packed;
    uint32_t d = 0;
    int code = WorkerStatus::kEndFinished;
    status = WorkerStatus::Running(0);
    try {
        // A width of 510 packs to 1530 bytes; with a stride of 1532 the composer needs this
        // scratch image. Allocated inside the try, so running out of memory ends in a status too.
        if (stride != rowBytes) packed.resize(rowBytes * setup.primaryHeight);
        // Source slice n lands in slice n / rz: with rz at 3, slice 6 goes to 2.
        for (int n = iLoadFirst; n <= iLoadLast && code == WorkerStatus::kEndFinished; n += rz) {
            if (bStopWorkers) {
                code = WorkerStatus::kEndStopped;
                break;
            }
            status = WorkerStatus::Running(d);
            const int sequence = dsInfo.iFirstSeq + n * dsInfo.iSeqStep;
            MemPageView page;
            uint8_t* rows = nullptr;
            if (inMemory)
                rows = pImg3D->Row8(n / rz, 0);
            else if (page.AttachPage(&memMgr, n / rz, 0, 0, 0, nullptr))
                rows = static_cast<uint8_t*>(page.viewBase);
            if (rows == nullptr ||
                !SaveOverlaidImages(message, setup, sequence, sequence + dsInfo.iSeqStep, nullptr,
                                    packed.empty() ? rows : packed.data(), 0, 0)) {
                code = WorkerStatus::kEndNotReady;
                break;
            }
            // The shorter of the two lengths is copied, so a row never runs into the next.
            for (int y = 0; !packed.empty() && y < setup.primaryHeight; ++y)
                std::memcpy(inMemory ? pImg3D->Row8(n / rz, y) : rows + size_t(y) * stride,
                            packed.data() + size_t(y) * rowBytes, std::min(rowBytes, stride));
            ++d;
        }
    } catch (...) {
        code = WorkerStatus::kEndException;
        message = "Unspecified error caught. ";
    }
    // Done before the end is published, so the status still says running meanwhile.
    if (!inMemory && code == WorkerStatus::kEndFinished) BuildColumnCopy(memMgr, 3);
    status = WorkerStatus::Ended(code, d);
    return code == WorkerStatus::kEndFinished || code == WorkerStatus::kEndStopped;
}
