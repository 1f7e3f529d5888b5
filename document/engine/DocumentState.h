/*
 * Gathers the settings, dataset headers, image buffers, view position and worker state that the
 * document's operations share, so that a function needs just one reference to reach them. The
 * record owns its large buffers through unique_ptr and frees them when it goes. The flags and the
 * load range that may be touched from several threads are atomics; the other fields have no
 * protection of their own. iViewMode holds the view mode as a number, and EffectiveViewMode turns
 * it into the value that branches compare.
 */
#pragma once
// Everything the document holds about the open dataset and how it is viewed, in declaration
// order with the values after construction. A plain record so that the Qt-free engine functions
// can work on it; CTarvelDoc adds the operations. Preference fields start at their stored
// defaults and are overwritten when the preferences are read.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/MemManager.h"
#include "core/OverlaySetup.h"
#include "core/RegPose.h"
#include "core/VolumeBuffer.h"
#include "display/engine/AnnotationSettings.h"
#include "document/engine/dist_point.h"
#include "document/engine/gating_roi_track.h"
#include "document/engine/link_view_state.h"
#include "document/engine/voi_list.h"
#include "formats/PrivateImageBlock.h"
#include "formats/dataset_recognition.h"
#include "formats/interfile_header.h"
#include "formats/raw_stack.h"
#include "formats/recon_info.h"
#include "formats/scan_log.h"
#include "formats/tif_file.h"
#include "platform/win_types.h"

// What the document shows; 6 is never set, and code that names it treats it like 4.
enum ViewMode : int32_t {
    kViewNothing = 0,
    kView2D = 1,
    kView3D = 2,
    kView3DVoi = 3,
    kViewRegistration2D = 4,
    kViewRegistration3D = 5,
    // The numbering skips 6, which EffectiveViewMode folds into 4; a new mode must not take 6, or
    // it would be treated as 2D registration.
    kViewOverlay3D = 7,
};

struct DocumentState {
    DocumentState() = default;
    // The unique_ptr and atomic members cannot be copied, so the record is handed on by reference
    // or pointer.
    DocumentState(const DocumentState&) = delete;
    DocumentState& operator=(const DocumentState&) = delete;

    int32_t bLinkActive = 0;
    LinkViewState linkState{};
    LinkViewState linkPeerState{};
    AcqInfo acqInfo{};
    RecInfo recInfo{};
    DatasetInfo dsInfo{};
    // A unique_ptr to an array keeps no length, so the count below has to change together with the
    // array.
    std::unique_ptr<RGBQUAD[]> pPalette;
    int32_t nPaletteEntries = 0;
    PrivateImageBlock imageBlock{};
    TifShiftRecord tiffTags{};
    uint16_t wTiffTagFlag = 0;
    uint8_t bEngineeringMode = 0;
    // 8421504 is 0x808080: 128 in red, green and blue alike, so the byte order of a COLORREF does
    // not matter here.
    uint32_t crGLBackground = 8421504;  // COLORREF, grey 128
    std::string strAnnotationFile;
    std::string strProgramPath;
    AnnotationSettings annotSettings{};
    // Starts all zero. ReadFont in annotation_file.cpp takes a font whose height, width and weight
    // are all zero as unset and uses its own default instead.
    LOGFONT annotFont{};
    std::string strSystemFolder;
    int32_t iFileType[2] = {0, 0};  // [0] for the scan tools, [1] for the 3D load and 2D reader
    std::string strLatestDataType;
    std::string strLatestDirectory;
    int32_t bLatestShowCoronal = 1;
    int32_t bLatestShowSagittal = 1;
    int32_t bStartAnimation = 1;
    int32_t bShowGLWindow = 0;
    int32_t bShowShadowImage = 1;
    int32_t bNoAutoHandmode = 0;
    int32_t bAutoLoad3D = 0;
    int32_t bAlwaysDownsample = 1;
    // The three limits together span 1024 x 1024 x 512 = 536870912 voxels, which is 512 MiB at one
    // byte per voxel.
    int32_t iDownsampleLimitX = 1024;
    int32_t iDownsampleLimitY = 1024;
    int32_t iDownsampleLimitZ = 512;
    int32_t iDownsampleMethod = 0;
    int32_t bConsistencyCheck = 1;
    int32_t iDownsampleMode = 0;
    uint16_t wRgbToGray = 0;
    uint16_t wRgbToGrayCur = 0;
    int32_t iRegStrategy3D = 0;
    int32_t iRegPreviewDim = 512;
    int32_t iMaxPseudo3DIter = 3;
    float fShiftStep = 1.0f;
    int32_t iRegKeepLoadOption = 0;
    float fRotationStep = 1.0f;
    float fScalingStep = 0.1f;
    int32_t iBlendMode = 1;
    int32_t iRegSaveOption[6] = {};
    int32_t bEnable3DShadow = 0;
    int32_t bEnable3DRgb = 1;
    int32_t bLoadAllFrames = 0;
    int32_t iAnimationSpeed = 15;
    int32_t bAnimationCyclic = 1;
    int32_t iAnimationAxis = 0;
    std::string strTempDir;
    std::string strFilePath;
    std::unique_ptr<InterfileHeader> pInterfileHeader;
    std::unique_ptr<RawStackHeader> pRawStackHeader;
    int32_t bShowCoronal = 0;
    int32_t bShowSagittal = 0;
    int32_t iAlt3DLayout = 1;
    // Stored as int32_t, not as ViewMode, so a number without an enumerator fits too; pass it
    // through EffectiveViewMode before comparing.
    int32_t iViewMode = kViewNothing;
    uint8_t bApplyThermalShift = 0;
    // Members are destroyed in reverse order of declaration, so pImg3D and the buffers below go
    // before these managers.
    MemManager memMgr;
    MemManager memMgr2;
    std::unique_ptr<MemManager[]> pMemMgrBins;
    std::unique_ptr<MemManager[]> pMemMgrBins2;
    std::unique_ptr<VolumeBuffer> pImg3D;
    int32_t bImg3DInRam = 0;
    int32_t bKeepInMemory = 0;
    int32_t bOverlayMode = 0;
    std::unique_ptr<uint8_t[]> pOverlayBuffer;
    std::unique_ptr<OverlaySetup> pOverlaySetup;
    std::unique_ptr<RGBQUAD[]> pOverlayColors;
    std::unique_ptr<DatasetInfo> pOverlayDsInfo;
    std::string strOverlayFile[8];
    std::string strBinLabel[8];
    int32_t voiOrigin[3] = {0, 0, 0};
    int32_t nVoiSlices = 0;      // slices of the VOI read so far
    int32_t nVoiSlicesTotal = 0; // slices the VOI spans, expected of a VOI-viewing load
    int32_t nVoiWidth = 0;
    int32_t nVoiHeight = 0;
    BITMAPINFOHEADER imgHeader{};
    int32_t nVolSlices = 0;
    int32_t iResizeX = 1;
    int32_t iResizeY = 1;
    int32_t iResizeZ = 1;
    float fImagePixelSizeX = 1.0f;
    float fImagePixelSizeY = 1.0f;
    int32_t nCurImageWidth = 0;
    int32_t nCurImageHeight = 0;
    // These three start at zero, unlike fImagePixelSizeX and fImagePixelSizeY, so check them
    // before dividing by them.
    float fPixelSizeX = 0;
    float fPixelSizeY = 0;
    float fPixelSizeZ = 0;
    int32_t nImageWidth = 0;
    int32_t nImageHeight = 0;
    int32_t nVolWidth = 0;
    int32_t nVolHeight = 0;
    int32_t nVolSlicesTotal = 0;
    // A dataset without bins counts as one bin, just as CountBins reports bins[0] = 1 for it, so a
    // loop over the bins still runs once.
    uint16_t nBins = 1;
    uint16_t nImageBins = 1;
    int32_t nBinsTotal = 0;
    uint8_t iStampCode = 0;
    // Unsigned here, but DatasetLogPath and CountBins work with the length as int8_t, so it has to
    // stay at or below 127.
    uint8_t nIndexLength = 4;
    // Has room for a full result of CountBins, which refuses more than kMaxBins = 511 bins and so
    // writes at most 511 entries.
    uint16_t binPartNumber[512] = {};
    float fRotAngle2D = 0;
    RegPose poseView;
    int32_t iSlabThickness = 1;
    int32_t iSlabMethod = 0;
    int32_t iCurZ = 0;
    int32_t iCurX = 0;
    int32_t iCurY = 0;
    int32_t iCurBin = 0;
    int32_t iCurImage = 0;
    std::vector<DistPoint> distPoints;
    int32_t iImageOptions[6] = {0, 0, 1, 0, 1, 1};
    int32_t iCrossHairOption = 1;
    int32_t bShowImageFrame = 1;
    int32_t bShowVoi = 0;
    int32_t bShowViewLabels = 0;
    float fRotStep2D3D = 1.0f;
    int32_t iImageUnit = 0;
    std::unique_ptr<uint32_t[]> pVolumeHistogram;
    std::unique_ptr<uint32_t[]> pImageHistogram;  // 256 counts
    int32_t bFitToScreen = 0;
    int32_t iZoomPercent = 0;
    uint8_t nZoomStep = 10;
    float fScrollCentreX = 0.5f;
    float fScrollCentreY = 0.5f;
    int32_t iSeqFirst = 0;
    int32_t iSeqStep = 0;
    int32_t nSeqImages = 0;
    uint8_t bDisplayFilter = 0;
    uint8_t bRgbVolume = 0;
    uint8_t bOrthoViews = 0;
    int32_t iGammaPercent = 50;
    int32_t iColorScheme = 0;
    int32_t iSchemeLow = 0;
    int32_t iSchemeHigh = 255;
    // Atomic, so that one thread can set the flag while another tests it. strProcessingText is an
    // ordinary string and may change only while no other thread reads it.
    std::atomic<int32_t> bBusy{0};
    std::atomic<int32_t> bProcessing{0};
    std::string strProcessingText;
    int32_t bVolumeLoaded = 0;
    // Both limits start at zero, so the window has no width until they are set; scaling by max -
    // min has to allow for that.
    float fWindowMin = 0;
    float fWindowMax = 0;
    float fRawMin = 0;
    float fRawMax = 0;
    VoiList voiList{};
    GatingRoiTrack gatingRoiTrack{};
    int32_t bGatingActive = 0;
    int32_t iGatingRoiShape = 0;
    int32_t iGatingIntervalLevel = 2;
    int32_t nGatingGates = 4;
    float fGatingGateDivision[16] = {};
    float fGatingRoiWidthMm = 0;
    float fGatingRoiHeightMm = 0;
    int32_t bGatingShowRotationStep = 0;
    int32_t bGatingLockRange = 0;
    int32_t bGatingShowGateStatistics = 0;
    SIZE szLayout{};
    int32_t iUpdateMask = 0;
    uint8_t nWorkers = 1;
    // Four slots, as in strWorkerMsg; an index into either runs from 0 to 3, and the two arrays
    // must grow together.
    std::atomic<int32_t> workerStatus[4] = {0, 0, 0, 0};
    // Each value is atomic alone, not the three as a group: a reader could see a new first with an
    // old last. Set all three before a worker is told to use them.
    std::atomic<int32_t> iLoadFirst{0};
    std::atomic<int32_t> iLoadLast{0};
    std::atomic<int32_t> iLoadBin{0};
    std::atomic<int32_t> bStopWorkers{0};
    std::atomic<int32_t> bWorkerBusy{0};
    int32_t reslicePos[3] = {0, 0, 0};  // the position the reslicing worker cuts through
    std::string strWorkerMsg[4];
    std::unique_ptr<uint8_t[]> pPlaneXY;  // allocated without clearing
    std::unique_ptr<uint8_t[]> pPlaneXZ;
    std::unique_ptr<uint8_t[]> pPlaneZY;
};

// The view mode as the branches test it: 6 behaves as 4.
inline int32_t EffectiveViewMode(int32_t mode) { return mode == 6 ? kViewRegistration2D : mode; }
