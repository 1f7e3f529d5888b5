#pragma once
// The one document of the program: the open dataset, how it is viewed, the user's preferences.
// A plain class over the state record; work on files, pixels and numbers is done by the engine
// functions of document/engine, which its methods call with its fields. It asks a person only
// through the seams of platform/qt, and reaches the frame, view and panels through the frame
// the application hands it (none: each step that needs one is skipped).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "document/CommandState.h"
#include "document/engine/DocumentState.h"
#include "document/engine/image_files.h"
#include "document/engine/link_session.h"
#include "document/engine/pixel_units.h"
#include "document/engine/registration_volume.h"
#include "document/engine/slice_block_reader.h"
#include "platform/available_memory.h"
#include "document/engine/worker_status.h"
#include "scantools/engine/ball_types.h"
#include "document/engine/worker_thread.h"
#include "document/engine/persistent_worker.h"
#include "export/engine/log_conversion_values.h"

class CSimProgDlg;
class DistancePanel;
class DocumentFrame;
class VoiStore;
struct VoiDefinition;
class DocumentView;
class ImageWindowModel;
class QWidget;
class BlockReadProgress;
class SliceFileQueue;
struct ListmodeNames;

// Command ids of the document's own commands.
enum DocumentCommand : int {
    ID_UNIT_ATTENUATION = 32819,
    ID_UNIT_HOUNSFIELD = 32821,
    ID_UNIT_GREY = 32823,
    ID_ADD_DIST_POINT = 32844,
    ID_VIEW_DIST_POINTS = 32863,
    ID_VOI_VIEWING_MODE = 32781,
};

class CTarvelDoc : public DocumentState {
public:
    CTarvelDoc();
    virtual ~CTarvelDoc();

    void SetFrame(DocumentFrame* frame) { frame_ = frame; }
    DocumentFrame* Frame() const { return frame_; }
    // The keeper of the VOI records (document/VoiStore.h); not owned.
    void SetVoiStore(VoiStore* store) { voiStore_ = store; }

    // Commands of the document's message map: false for an id it does not handle.
    bool OnCommand(int id);
    bool OnUpdateCommand(int id, CommandState& state) const;

    // Image files by type (document/engine/image_files.h), with the document's settings.
    int GetFileTypeIndex(const std::string& fileName) const;
    int GetImageFileInfo(const std::string& fileName, std::string& report, BITMAPINFOHEADER* header,
                         int* imageCount, int* firstIndex, int* step, RGBQUAD* palette,
                         PrivateImageBlock* block, TifShiftRecord* tiffTags, uint16_t* tiffTagFlag,
                         uint8_t digits, int rgbToGrey) const;
    int ReadImageFile(const std::string& fileName, int bytesPerPixel, void* destination, int width,
                      int height, RGBQUAD* palette, const POINT* cropOrigin, const SIZE* cropSize,
                      int* error, int stride, int imageNumber, const OverlaySetup* overlay,
                      int noOverlay, int passOn, int rgbToGrey) const;
    int ReadImageData(const std::string& fileName, std::string& report, int bytesPerSample,
                      void* destination, const BITMAPINFOHEADER* header, RGBQUAD* palette,
                      const POINT* cropOrigin, const SIZE* cropSize, int stride, int passOn,
                      int rgbToGrey, int dicomFrame) const;

    // View-plane buffers: each flagged buffer is made again at the current volume's size (a
    // zero size leaves it null), or freed.
    void AllocPlaneBuffers(int xy, int xz, int zy);
    void FreePlaneBuffers(int xy, int xz, int zy);

    // Navigation (CTarvelDocNavigate.cpp): the three orthogonal planes through (x, y, z) of the
    // loaded volume (negative: the current value), a bin (not below nBins: the current one) and
    // the displays that show the position. 1 when the planes were produced.
    int NavigateTo(int x, int y, int z, int redraw, uint8_t bin, int broadcast);
    // Makes image n (below 0: the current one) of bin `bin` (below 0: the current one) the 2D
    // window's image; a missing file is searched for in the direction of `step` (0: none), through
    // the bins with `binSearch`. Nonzero on success; the failure texts go to `report`.
    // Opens the dataset of `path` (LoadDataset.cpp): open mode -1 2D, 1 3D, 0 by the preferences;
    // 0 loaded, 100 partial or failed after its message, 1 refused or failed silently.
    int LoadDataset(const std::string& path, int openMode, int keepVois, uint8_t digits,
                    uint8_t keepWindow, uint8_t interactive);
    // The headers of the opened series against imgHeader before a 3D load; false with the
    // failure in `report`. A person's Skip counts as passed.
    bool CheckIntegrity(std::string& report);
    // The Open command's dialog, then LoadDataset with its choices (CTarvelDocOpenDialog.cpp).
    void OpenDatasetWithDialog();
    int LoadCurrentImage(int n, std::string& report, int step, int binSearch, int bin,
                         uint8_t takePixelSize);
    // AnalyseDataset of strFilePath into the records again, zeroed on failure; a colour dataset
    // shown in grey keeps that kind.
    void ReanalyseDataset();
    int UpdateImageAndTitle(int reload, int image, int step, int binSearch, int bin,
                            int updateTitle);
    void SetDisplayRange(float low, float high, int force);
    // Sets the colours of the windows: scheme (-10 keeps), sub-range ends (-1 keeps), gamma
    // (kept unless 1 to 99).
    void SetSlicePositions(int scheme, int low, int high, int gamma);
    // Draws the VOI record as the box of the three views, its voxels scaled by a / iResizeX,
    // b / iResizeY and c / iResizeZ, and with `navigate` moves to the box centre
    // (CTarvelDocVoiBox.cpp). False when refused.
    bool UpdateStatus(const VoiRecord& voi, int a, int b, int c, uint8_t navigate);
    void SetStatusText(const char* text);
    void SetBusy(int flag);
    void SetProcessing(int flag, const char* text);
    // Up to `count` waits of 100 ms while a navigation runs; 1 when none runs at the end.
    int WaitWhileBusy(int count, int raiseStop);

    // After a 16-bit volume came into memory as 8 bits: the windows' display images become 8-bit,
    // the gamma schemes' colour tables are rebuilt when asked, and the planes are cut again.
    void ShowVolumeAsEightBit(int refreshColours);

    // Reslicing (CTarvelDocReslice.cpp): cuts the chosen planes on the worker while events are
    // dispatched, then loads them into the windows. 1 when they were cut and loaded.
    int ComputeRotatedViews(int x, int y, int z, int xy, int xz, int zy, int bin);
    int ClearViewBuffers(int xy, int xz, int zy);
    // Clearing and the framework's hooks (CTarvelDocClear.cpp).
    void ClearDocument(int releaseVolume, int resetView, int keepVois);
    // Stops the worker thread: waits a while for it, then joins it.
    void DeleteContents();
    // A file handed over by the shell: 1 when it went to the frame's loader, 0 when refused.
    int OnOpenDocument(const std::string& path);
    void AnimationStep(int axis, int step, int passOn, int reset);
    // The VOIs of `source` into `target`, converted into the geometry the target carries
    // (document/engine/voi_list_ops.h); the number copied.
    static int CopyVoiList(const VoiList& source, VoiList& target);
    // Clears the navigation panel's image window and, unless `flag` (clear only), loads the
    // dataset's SPR navigation image into it (CTarvelDocSpr.cpp).
    void ShowSprImage(int flag);
    // The side view of a dataset's whole stack beside its series; nonzero when written.
    int CreateSprFile(const std::string& path, void* none, int digits);
    // Composes overlay slice `image` (negative: the current image) into the "2D" window's
    // 24-bit bitmap with the secondaries' captions in their colours; 0 with the reason in
    // `report` without a view or an overlay.
    int SetupOverlayDisplay(int image, std::string& report);

    // Raises the stop word and waits for a running reslicing worker. Whatever frees or replaces
    // the volume or the plane buffers calls this first; a navigation waiting meanwhile then
    // gives up without touching them.
    void StopReslicing();
    // Called on the reslicing worker before it cuts (tests hold the worker there).
    std::function<void()> beforeReslice;

    // Pixel-value units (document/engine/pixel_units.h) of the current dataset and window.
    int GetAttenuationScale(float* scale, float* offset) const;
    int GetHounsfieldScale(float* scale, float* offset) const;
    // The colour bar's labels for the display window; the third and fourth only from the
    // registration panels. 0 when nothing was written.
    int FormatUnitRange(std::string& lower, std::string& upper, std::string& third,
                        std::string& fourth, int useMarkers);
    void OnUnitGrey();
    void OnUnitAttenuation();
    void OnUnitHounsfield();
    void OnUpdateUnitGrey(CommandState& state) const;
    void OnUpdateUnitAttenuation(CommandState& state) const;
    void OnUpdateUnitHounsfield(CommandState& state) const;

    // Preferences in the settings store, and the folder for temporary files.
    void LoadPreferences();
    void SavePreferences(int keepInMemory);
    // The Options command's loading preferences: the dialog filled from the document, and after
    // OK the values, folders and registry updated. IDOK or IDCANCEL.
    int EditLoadingPreferences(QWidget* owner);
    // The nine gating preferences from the settings store, and back (with a copy in `iniFile`
    // when given) (CTarvelDocGating.cpp).
    void LoadGatingPreferences();
    void SaveGatingPreferences(const char* iniFile);
    // Frees and empties the overlay state.
    void ResetOverlay();
    // A copy of the set-up, zeroed colours (one a secondary) and a zeroed DatasetInfo of the
    // secondary series for the caller to fill; overlay mode on. 0, no overlay, when the memory
    // cannot be had.
    int InitOverlay(const OverlaySetup& setup);
    // The overlay options command's call into the document: it changes nothing.
    void OverlayOptionsStub();

    // The first status pane's text between operations.
    void ShowIdleStatus();

    // A block of the dataset on disk into a caller's 8-bit (or else 16-bit) volume, voxels
    // averaged from the source pixels and slices they cover (document/engine/slice_block_reader.h).
    // 1 on success; 0 on failure or Stop, with the reasons in `message`.
    int ReadSlicesInto3D(std::string& message, const std::string& fileName, int maxSlices,
                         int startSequence, int firstSlice, VolumeBuffer* volume8,
                         VolumeBuffer* volume16, uint16_t windowLow, uint16_t windowHigh,
                         int averageSlices, CSimProgDlg* progress, int passOn,
                         const int32_t* extraOffset, const BITMAPINFOHEADER* resolution,
                         int rgbToGrey);
    // What ReadSlicesInto3D asks of the block reader for those arguments.
    SliceBlockRequest SliceBlockRequestOf(const std::string& fileName, int maxSlices,
                                          int startSequence, int firstSlice, VolumeBuffer* volume8,
                                          VolumeBuffer* volume16, uint16_t windowLow,
                                          uint16_t windowHigh, int averageSlices, int passOn,
                                          const int32_t* extraOffset,
                                          const BITMAPINFOHEADER* resolution, int rgbToGrey) const;

    // Volumes between the page store and memory (document/engine/volume_moves.h). Each empties
    // `message` and fills it with the reason of a failure; none shows a box.
    // The current bin's page store into pImg3D as 8 bits; returns bImg3DInRam.
    int MoveVolumeToMemory(std::string& message, int refreshColours);
    // Any page store into the caller's 8-bit (else 16-bit) volume, allocated here.
    int CopyDiskToMemory(std::string& message, MemManager* disk, VolumeBuffer* volume8,
                         VolumeBuffer* volume16, int samplesPerPixel, uint16_t windowLow,
                         uint16_t windowHigh);
    // The caller's 8-bit (else 16-bit) volume into a page store made here in `folder`.
    int CopyMemoryToDisk(std::string& message, MemManager* disk, const VolumeBuffer* volume8,
                         const VolumeBuffer* volume16, const std::string& folder);
    // One time bin of the VOI into the VOI's page stores; the slices read (0: refused or failed).
    int LoadBin(int bin);

    // Fills the 3D registration's volume `img3D` from the dataset of `fileName` (document/engine/
    // registration_volume.h) under its own progress window. 1 on success; 0 with the reasons in
    // `message`. The free memory is asked of `availableMemory`.
    static int LoadFromDisk(CTarvelDoc* doc, const std::string& fileName,
                            const DatasetInfo& dsInfoOrig, Img3DRecord& img3D, std::string& message,
                            int zAveraging, int histogram, int flip,
                            const BITMAPINFOHEADER* resolution, int rgbToGrey, uint8_t keepStart,
                            uint64_t (*availableMemory)() = AvailablePhysicalMemory);

    // The annotation settings file and the per-image part of the annotation record.
    int LoadAnnotationSettings(std::string& message, const char* file, AnnotationSettings* settings,
                               int force);
    bool SaveAnnotationSettings(std::string& message, const char* file, int writeRemarks);
    int PrepareAnnotation(int clear, int keepRemarks);

    // Recent files: `list` holds `count` entries, each emptied first; returns the number read.
    int LoadRecentFiles(std::string* list, int count) const;
    void AddRecentFile(const std::string& path, int digits) const;
    // After an open: the dataset shown joins the recent files, a single 2D image without digits.
    void AddOpenedToRecentFiles() const;
    // Whether "Load For 3D Viewing" may run: an idle document holding a series of a kind the
    // preferences let into 3D.
    bool AllowsLoadFor3D() const;
    // VOI records through the VOI store: 0 with a reason while none is set.
    // The size of one loaded voxel in micrometres, as VOI records are read and written: the
    // source pixel times the resize factor, z the series' step of x pixels.
    void LoadedVoxelSizes(float size[3]) const;
    int ParseVoiFromLog(const std::string& path, VoiDefinition& voi, std::string& reason,
                        int entryKind = 0);
    int ParseVoiFromFile(const std::string& path, VoiDefinition& voi, std::string& reason);
    int SaveVoiToLog(const std::string& path, const VoiDefinition& voi, std::string& reason,
                     int entryKind = 0);
    int SaveVoiToVlf(const std::string& path, const VoiDefinition& voi, std::string& reason);
    // VOI n (negative: the multi-VOI panel's current one) from the main view's box, moving or
    // resizing the others as the panel's boxes ask; false when refused (CTarvelDocVoiList.cpp).
    bool UpdateVoiFromView(int n, bool selectAfter);
    // The VOI list operations; a null list is the document's own. InitVoiList with `fill` gives
    // the list the loaded volume's geometry (-1 without a volume).
    int InitVoiList(VoiList* list, int n, int fill);
    int ResizeVoiArray(int n, VoiList* list);
    // The list file beside the dataset: "{prefix}_VOIList.vlf".
    std::string DefaultVoiListPath() const;
    // Null path: the default list file. The number of VOIs written, -1 when refused.
    int SaveVoiList(const char* path, VoiList* list, const RegPose* pose);
    int ParseVoiListFile(VoiList* list, std::string& prefixOut, const char* path,
                         RegPose* poseOut);
    int DescribeVoiFiles(const char* path, std::string& description);

    // Volume loading: the whole stack for 3D viewing, in memory or in page files, read by the
    // threaded loader (CTarvelDocLoad3D.cpp, CTarvelDocVolumeStorage.cpp, CTarvelDocSliceLoader.cpp).
    // Load3D returns the slices loaded, 0 after a failure it has shown.
    int Load3D();
    // The VOI saver's output volume, reused when its block is large enough: 1 when ready.
    static int AllocVolume8(VolumeBuffer* volume, int slices, int width, int height, int alignment,
                            float offsetX, float offsetY, float offsetZ, int displayX, int displayY,
                            int displayZ, uint8_t samples, float limitMB);
    static int AllocVolume16(VolumeBuffer* volume, int slices, int width, int height, int alignment,
                             float offsetX, float offsetY, float offsetZ, int displayX,
                             int displayY, int displayZ, uint8_t samples, float limitMB);
    // Reads source slices first ... last of a bin (255: none) on the loader's worker, with the
    // progress window when `progress` is set; the slices handled.
    int ReadVolumeThreaded(int first, int last, int progress, uint8_t bin);
    // The worker bodies: nonzero on success; they report through workerStatus and strWorkerMsg.
    int LoadSlices(int worker, uint32_t* histogram);
    int LoadOverlaidSlices(int worker);
    // The x-ordered copy of a filled page store (core/column_pages.h) that sagittal planes are
    // read from; `samples` a voxel.
    void BuildColumnCopy(MemManager& store, uint32_t samples);
    // The overlaid picture of the primary sequence numbers [first, last) (CTarvelDocOverlaySeries.cpp):
    // written to `fileName`'s series as 24-bit BMPs when it is given, the last one left packed
    // (width x height x 3 bytes, bottom row first) in `rgbTarget` when that is given, and with
    // `writeMasks` in Regulate mode the secondaries' masks as "<name>_mask_<n>.jpg" beside the
    // output files. `displayMode` is unused: the blend takes its mode from the setup. Nonzero
    // when the last step of the last slice succeeded; the failures in `report`.
    int SaveOverlaidImages(std::string& report, const OverlaySetup& setup, int first, int last,
                           const char* fileName, uint8_t* rgbTarget, uint8_t displayMode,
                           int writeMasks);
    void SetAnimationState(int width, int height, int slices, int orthoViews, int rgbVolume);
    // Raises the stop flag and waits for the loader's worker: whatever frees or replaces the
    // volume calls this first.
    void StopLoader();

    int32_t nLoadReaders = 0;  // reader threads inside the loader's worker; 0: one per core
    // Called by a reader just before it reads source slice n (tests hold the loader there).
    std::function<void(int32_t n)> beforeLoadSlice;
    // The memory the process can still take; a volume larger than it is not allocated in
    // memory, as if the allocation had failed (tests inject a figure).
    std::function<uint64_t()> availableMemory = [] { return AvailableProcessMemory(); };
    WorkerReport resliceReport;  // the reslicing worker's own status word

    // The link session between running copies (document/engine/link_session.h). SetLinkMode:
    // 1, or 0 with "Invalid mode. " when the view cannot be linked. TerminateLinkSession: 0
    // when no session is left, 1 when the person chose to keep it.
    int SetLinkMode(std::string& message, int code, int leave, int noBroadcast);
    int TerminateLinkSession(int ask);
    int MakeLinkSessionCode() const;
    void SetLinkClock(LinkClock clock) { linkClock_ = std::move(clock); }
    // A peer's record as it arrived; linkPeerState takes it only when it decodes.
    bool TakePeerLinkRecord(const uint8_t* bytes, size_t size);

    // 3D-distance reference points and VOI viewing (the View menu).
    void OnAddDistPoint();
    void OnViewDistPoints();
    void OnUpdateDistPoints(CommandState& state) const;
    void OnVoiViewingMode();
    void OnUpdateVoiViewingMode(CommandState& state) const;

    // Image-based gating (CTarvelDocGating.cpp); a null track is the document's own.
    // The ROI's left column and top row at a rotation step; false without benchmarks.
    bool InterpolateGatingRoi(int32_t& x, int32_t& y, int32_t step,
                              const GatingRoiTrack* track) const;
    // The benchmarks laid out again at spacing level `level`; the new count, 0 on failure.
    int32_t ResampleGatingRoiTrack(GatingRoiTrack* track, int32_t level, const float* widthMm,
                                   const float* heightMm);
    void FreeGatingRoiTrack(GatingRoiTrack* track = nullptr);
    // The current step's ROI into the 2D window's ROI, while gating is active in 2D.
    void ShowGatingRoi(bool redraw);
    // Lays the track out for the open listmode scan at `spacingDeg`, centred, and with a width
    // above 1 mm searches each benchmark's moving part (under a progress window with
    // `progress`); `interrupted` becomes 1 after a Stop. The benchmark count, 0 on failure.
    int32_t ConfigureGatingRoi(GatingRoiTrack* track, float spacingDeg, float widthMm,
                               float heightMm, bool progress, int32_t* interrupted);
    // The sorting worker (scantools/engine/sort_worker.h) under a progress window when
    // interactive: the steps completed, steps + 1 + completed when stopped, 0 after record only.
    int32_t SortListmodeImageBased(std::string& message, const std::string& scanPath,
                                   const std::string& outputPrefix, const float* levels,
                                   int32_t bins, const uint8_t* included, const float* lower,
                                   int32_t steps, int32_t frames, int32_t frameDigits,
                                   int32_t sequenceDigitsRead, int32_t sequenceDigitsWrite,
                                   bool interactive, int32_t* emptyBins, bool recordOnly);
    // The raw gating curve over `track` of the listmode scan `names`, its frames read as the
    // document reads images (scantools/engine/curve_retrieval.h).
    int32_t RetrieveGatingCurve(const GatingRoiTrack& track, const ListmodeNames& names,
                                std::vector<float>& curve, std::string& errors,
                                BlockReadProgress* progress);

    // The 3-ball calibration's ball search (CTarvelDocBallSearch.cpp): the projections from
    // `first` shown one after the other as the 2D image, the three balls found in each and their
    // centres written into the ball position file. Returns the balls found in the last attempt.
    int FindBallPositions(std::string& report, bool singleView, int first, int count,
                          int minPixels, int maxPixels, bool quiet, const float* distances,
                          bool writeFile, int radius, const BallCentres* startCentres,
                          const BallSearchWindow* startWindow, int* doneCount, int autoRange,
                          bool newFile, float ballDiameter, BallCentres* foundCentres);
    // The automatic display range from the 16-bit 2D image's windows (written to `histogramFile`
    // when given), else from `histogram`; lower and upper change only where found.
    bool FindBallThreshold(int& lower, int& upper, int radius, const uint32_t* histogram,
                           int bins, const BallSearchWindow* windows, int windowCount,
                           const char* histogramFile);
    static int FindBallBlobs(BallImage& image, float& x, float& y, POINT seed, int minimum,
                             int maximum, const POINT* origin, const SIZE* size,
                             int minAspectPercent, int* rejected, bool checkCount, bool weighted);
    // The phantom values of the dataset's ball position file; false without one or when its
    // distances are malformed.
    bool ReadBallPositions(float& distance12, float& distance23, float& distance13,
                           float& ballDiameter, int& spiralFirst, int& spiralLast);
    // The phantom defaults "Ball parameters" in the settings store, read or written.
    bool BallPositionsRegistry(float& distance12, float& distance23, float& distance13,
                               float& ballDiameter, bool read);

    // Derived datasets (export subsystem). The scan log of a new dataset "<stem>.log": the
    // source log (null: the current dataset's) with one more conversion section; the result of
    // the conversion section's writer, the warnings in `report`.
    int SaveLogCS(const char* fileStem, const char* description, std::string& report,
                  const float* convMin = nullptr, const float* convMax = nullptr,
                  const float* huSlope = nullptr, const float* huIntercept = nullptr,
                  const char* sourceLog = nullptr);
    // The calibration of saved grey values that span [low, high] of the source, for images of
    // `bytesOut` bytes a pixel.
    LogConversionValues GetLogConversionValues(float low, float high, int bytesOut = 1) const;
    // The save front end: the warning about what changes the saved images, the chooser with
    // the prefix-clash check and the notes on the grey values, and the deletion of an old
    // dataset (1 done, -1 refused, 0 a file could not be removed: its name and cause in
    // `failure`).
    int ConfirmSaveConditions(int* smoothing);
    int AskSaveImageFiles(const char* title, std::string& path, int format, int dataKind,
                          int checkPrefix, int gammaApplied, int noNotes, int allowTif);
    int DeleteDatasetFiles(const char* prefix, const char* extension, int log, int companions,
                           int first, int last, uint8_t digits, std::string* failure = nullptr);
    // The dataset's files copied (or moved) to `destinationPrefix` with new digits and shifted or
    // inverted numbers, under the progress window (export/engine/dataset_renaming.h); the
    // result in an "Attention!" box when asked. The sequence positions done, 0 when none.
    int RenameCopyDataset(const std::string& sourceFile, const std::string& destinationPrefix,
                          int count, int first, int step, int sourceDigits, int outputDigits,
                          int rename, int shift, int invert, int zeroPadded, int showMessage);
    // The slices of one orientation of a box of a volume in memory, their planes turned by
    // `pose`, as a numbered series (export/engine/slice_series.h) under a progress window
    // (the caller's, else its own while the box is more than one slice deep). 1 on success and
    // after Stop, 0 with the failure in `message`. `awaitSlices`: for a volume still being read
    // on another thread (SliceSeriesJob::awaitSlices).
    int SaveDataset(std::string& message, const RegPose& pose, vec3 size, vec3 origin,
                    const std::string& prefix, int format, VolumeBuffer* volume8,
                    VolumeBuffer* volume16, uint8_t orientation, int indexBase,
                    const uint16_t* runIndex, const uint16_t* runCount, CSimProgDlg* progress,
                    int* lastIndex, int* firstIndex, const vec3* rotationCentre,
                    PrivateImageBlock* block, uint8_t lowClip, uint8_t highClip, int flip = 0,
                    std::function<bool(int)> awaitSlices = {});
    // A VOI of the dataset of `sourcePath` (source voxels), turned by `pose` and binned by
    // `resize`, as a new dataset "<fileStem>NNNN.<ext>" in `orientation`, read from the files in
    // runs whose slab fits in the free memory that `availableMemory` reports
    // (CTarvelDocSaveVoi3D.cpp). `flip` mirrors every output slice: bit 0 in x, bit 1 in y.
    // Nonzero when saved; 0 on failure and when stopped, a Stop or a declined low-memory
    // question setting `cancelled` to 1.
    int SaveVoi3D(const std::string& sourcePath, const std::string& fileStem, int format,
                  const vec3& voiSize, const vec3& voiOrigin, const vec3& resize,
                  const RegPose& pose, uint8_t orientation, int useVolumeInMemory, uint16_t low,
                  uint16_t high, const vec3* shift, const BITMAPINFOHEADER* header, int rgbToGrey,
                  int flip, int* firstIndex, int* lastIndex, uint8_t showMessages,
                  const char* title, const vec3* centre, int* cancelled, uint8_t makeSpr,
                  uint64_t (*availableMemory)() = AvailablePhysicalMemory);
    // Called at each run of SaveVoi3D with its progress window (null without one), first output
    // slice and slice count, before the run reads (tests stop there).
    std::function<void(CSimProgDlg* window, int first, int count)> onVoiSaveRun;
    // Set while datasets are saved one after another (each VOI of a list): SaveDataset then
    // hands its files to this queue as series `queuedSeries` instead of writing them itself.
    SliceFileQueue* sliceFileQueue = nullptr;
    int queuedSeries = -1;
    // Every transaxial (0), coronal (1) or sagittal (2) image of the volume held, as the views
    // show it, as a new dataset: its log first, then the images, then its side view
    // (export/engine/orthogonal_series.h). Nonzero when saved.
    int SaveOrthogonalImages(int orientation, const char* fileStem, int format, int unused,
                             int smoothFilter, int smoothSize, int smoothPasses,
                             uint8_t noPalette);
    // The images of a dataset opened in 2D written again the way the 2D window shows them
    // (display window, gamma, smoothing), as a new dataset or the current image alone (`single`:
    // "<prefix>.<ext>"). TRUE on success; failures also in an "Error" box.
    int SaveProcessedImages(std::string& message, const char* prefix, int format, int single,
                            unsigned smoothType, unsigned smoothSize, int smoothPasses);
    // The plane one orthogonal window shows (0 transaxial, 1 coronal, 2 sagittal), the way it
    // shows it, as one file "<stem>.<ext>" with square pixels. Nonzero on success, 0 with the
    // failure in `message`.
    int SaveViewImage(std::string& message, int orientation, const char* fileStem, int format,
                      int smoothType, int smoothSize, int smoothPasses);

private:
    // What the storage step of a load is asked to hold.
    struct VolumeStorageRequest {
        int slices = 0;
        int rowWidth = 0;  // samples: three times the width for colour
        int height = 0;
        int alignment = 1;
        int bytesPerPixel = 1;
        bool colour = false;
        bool rotated = false;
    };
    bool IsViewRotated() const;
    // The image-control panel's colour scheme over the full range 0..255 as a BMP palette, the
    // scale then set back over the display window; false without a 256-entry table. With
    // `gammaRamp` the palette is the plain grey ramp of the gamma schemes instead (falling for
    // the inverted one), since the saved values carry the curve.
    bool ColourScalePalette(RGBQUAD (&palette)[256], bool gammaRamp = false);
    // Colour pictures (three samples a pixel), and the bytes a grey sample of the series has.
    bool IsColourData() const;
    int SourceBytesPerPixel() const;
    bool AllocateVolumeStorage(const VolumeStorageRequest& request, std::string& message);
    bool AllocateVolumeInMemory(int slices, int width, int height, int alignment, uint8_t samples);
    bool MemoryAllows(uint64_t bytes) const;
    // The memory question: false (with its text as the message) after Cancel.
    bool AskDiskInstead(std::string question, bool rotated, std::string& message);
    bool AskPixelSizes(float& x, float& y);
    // The load of Load3D between its start and its record: the slices read, or -1 with `message`.
    int LoadVolume(std::string& message, int& reducedWidth, int& reducedHeight, bool& colour);
    QWidget* OwnerWindow() const;
    bool DistPointsAllowed() const;
    bool LoadSavedDistPoints(DistancePanel& panel);
    bool VolumeDownsampled() const;
    void EnterVoiViewing(DocumentView& view);
    void ReadVoiBins();
    void CloseVoiBuffers();
    void MoveNavigationTo(int x, int y, int z);
    ImageReadContext ReadContext() const;
    UnitInputs UnitContext() const;
    void SetImageUnit(int unit);
    // Whether the 2D window shows colour: a 24-bit dataset read without a grey method.
    bool TwoDWindowShowsColour() const;
    // The annotation's data name and record choice by view mode.
    std::string AnnotationDataName() const;
    void PrepareSingleAnnotation(DocumentView* view, std::string& dataName, std::string& logPath);
    void PrepareRegistration2DAnnotation(std::string& dataName);
    void PrepareRegistration3DAnnotation(std::string& dataName, std::string& logPath);

    // LoadCurrentImage from the header of the file on: the checks, the bitmap, the pixels and
    // their display.
    int ShowCurrentImage(int n, const std::string& name, std::string& report, int bin, int binTotal,
                         float turn, uint8_t takePixelSize, DocumentView& view,
                         ImageWindowModel& window);
    // Passes a busy state to the panels, the view (with the flags EnableInput takes after the
    // enable flag) and the frame.
    void ShowBusyState(int busy, int showWait, int reason1, int reason2, int reason3);
    // The annotation's colour-bar labels for the display window, in the pixel-value unit.
    void RebuildColourBarLabels();
    // The distance of the position from the first 3D-distance point; empty without one.
    std::string DistanceText() const;
    // The position and textures of the 3D slice view.
    void ShowPositionInSliceView();

    // The steps of LoadDataset between its busy marks; false with the report filled.
    bool RecogniseDataset(std::string& workingPath, std::string& report, int interactive);
    // The bin stamp of the working path and, with more than one bin, the bins on disk.
    void FindStampedBins(const std::string& workingPath, std::string& report, int interactive,
                         bool oneBinRule);
    void ReadBinLabels(const std::string& workingPath);
    bool CountDatasetBins(const std::string& workingPath, std::string& reason, std::string& report,
                          int interactive, bool oneBinRule);
    // The opened file's header into `imgHeader`; false with the reader's text added to `report`.
    bool ReadOpenedFileHeader(std::string& report);
    bool ChooseAndOpenView(const std::string& workingPath, int openMode, int keepVois,
                           int interactive, std::string& report, std::string& status,
                           std::string& title, int& result);
    // The micro-XRF channel choice (CTarvelDocOverlayChoice.cpp); false when the opened file's
    // header cannot be read.
    bool ChooseOverlayChannels(std::string& workingPath, std::string& report, int interactive);
    void FinishLoadDataset(bool loaded, int keepVois);
    void SetLoggedVoiBoxes(DocumentView& view);

    DocumentFrame* frame_ = nullptr;
    VoiStore* voiStore_ = nullptr;
    WorkerThread loader_;
    LinkClock linkClock_ = LocalClockTime;
    PersistentWorker reslicer_;  // kept from one navigation to the next
    // Counts the times the volume or the plane buffers may have been freed or replaced.
    uint64_t volumeEpoch_ = 0;
    bool resliceWaiting_ = false;  // a navigation dispatches events while its worker cuts
};
