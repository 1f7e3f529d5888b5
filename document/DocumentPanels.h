#pragma once
// The panels and the overlay dialog as the document calls them. Each is reached through the
// frame and may be missing (null) until its subsystem exists. Later issues that call the same
// panels extend these interfaces rather than add second ones.
#include <cstdint>
#include <string>

#include "core/OverlaySetup.h"

struct AcqInfo;
struct RecInfo;
struct GatingRoiTrack;
class CColorScale;
class CColorScale2D;
class CDib;
class ImageWindowModel;
struct RegDisplaySelection;

// The "Image control" bar's navigation panel.
class NavigationPanel {
public:
    virtual ~NavigationPanel() = default;
    virtual void SetBusy(int busy) = 0;
    virtual void SetPosition(int mode, int x, int y, int z, int bin, int load) = 0;
    virtual void UpdateRangeText() = 0;
    virtual void UpdateNavImage() = 0;
    virtual void QuickNavigate(int field) = 0;
    virtual void Invalidate() = 0;
    // Resets the panel's image window, keeping its ROI, and repaints it (a new dataset comes).
    virtual void ResetImageWindow() = 0;
    // The colour scale's lower and upper markers (0..255); false when its marker range is off.
    virtual bool ColorScaleMarkers(int& lower, int& upper) = 0;
    // The colour scale the annotation's colour bar reproduces; null while there is none.
    virtual CColorScale* ColorScale() = 0;
    // The model of the window that shows the dataset's SPR navigation image; null without one.
    virtual ImageWindowModel* NavigationImage() = 0;
};

// The "3D navigation" bar's slice view.
class SliceView3D {
public:
    virtual ~SliceView3D() = default;
    virtual void SetVolume(int width, int height, uint16_t slices, float voxelX, float voxelY,
                           float voxelZ) = 0;
    virtual void ResetScene(int whole) = 0;
    virtual void SetBusy(int busy) = 0;
    virtual void SetSlicePositions(uint16_t x, uint16_t y, uint16_t z, float pixelX, float pixelY,
                                   float pixelZ) = 0;
    // The X-Y, X-Z and Z-Y planes' textures from the three orthogonal windows' display
    // bitmaps (each may be null: that plane keeps its texture). 0 when the upload failed.
    virtual int SetTexturesFromDibs(const CDib* xy, const CDib* xz, const CDib* zy, int recreate,
                                    int redraw) = 0;
    virtual void SetBackground(uint32_t colour) = 0;
    virtual void AttachActiveView() = 0;
    virtual void Invalidate() = 0;
};

// The "2D registration" panel.
class RegistrationPanel2D {
public:
    virtual ~RegistrationPanel2D() = default;
    virtual void GetDisplayRangeText(std::string& low, std::string& high, std::string& low2,
                                     std::string& high2, int useMarkers) = 0;
    virtual void SetStopFlag(int value) = 0;
    virtual void ClearAll() = 0;
    virtual int GetTitle(std::string& name, int flag) = 0;
    virtual int DisplayImage(std::string& message, int mode, int a, int b) = 0;
    virtual void UpdateViewRoi(int redraw) = 0;
    virtual int RunningRegistrations() = 0;
    // Whether images are loaded for registration (a session is open).
    virtual bool ImagesLoaded() = 0;
    // Manual turns and shifts from the main view's 2D window (degrees, pixels), and their reset.
    virtual void AddTransform(float angle, float dx, float dy) = 0;
    virtual void OnReset() = 0;
    // What the panel shows in the main view, and its colour scale (null while there is none).
    virtual RegDisplaySelection* DisplaySelection() = 0;
    virtual CColorScale* ColorScale() = 0;
    // The file names of the target and reference images.
    virtual void ImageFileNames(std::string& target, std::string& reference) = 0;

    // The frame's shift commands press the panel's own shift buttons (its busy flag is
    // RunningRegistrations).
    virtual void OnShiftLeft() = 0;
    virtual void OnShiftRight() = 0;
    virtual void OnShiftUp() = 0;
    virtual void OnShiftDown() = 0;
};

// The "3D registration" panel.
class RegistrationPanel3D {
public:
    virtual ~RegistrationPanel3D() = default;
    virtual void GetDisplayRangeText(std::string& low, std::string& high, std::string& low2,
                                     std::string& high2, int useMarkers) = 0;
    // The stop word the searches poll: 1 asked by the frame, 2 by the person.
    virtual void SetStopFlag(int value) = 0;
    virtual void ResetState() = 0;
    // The title text and its digit count; with `registration` "3D reg: ... <> ...". 0 and an
    // empty text while nothing is loaded.
    virtual int GetTitle(std::string& text, int& digits, int registration) = 0;
    // Composes the three windows: kind (above 3 keeps), channel (negative keeps), all channels,
    // colour-scale and annotation flags; false when the pair is not loaded.
    virtual bool UpdateViews(int kind, int channel, int allChannels, int colourScale,
                             int annotation) = 0;
    virtual void RedrawMainView(int redraw) = 0;
    // The panel's busy state (a load, run or save).
    virtual int RunningRegistrations() = 0;
    virtual bool ImagesLoaded() = 0;
    // Manual turns and shifts in one of the three views (degrees, pixels), and their reset.
    virtual void ApplyManualTransform(int view, float angle, float dx, float dy) = 0;
    virtual void OnReset() = 0;
    // Shows its views through a point (x, y, z preview voxels) picked in the main view; a
    // rotation or transform flag of 0 keeps the panel's own.
    virtual void RetrieveViews(std::string& message, int x, int y, int z, int rotation,
                               int transform, int redraw) = 0;
    // What the panel shows in the main view; its ordinary and two-dimensional colour scales.
    virtual RegDisplaySelection* DisplaySelection() = 0;
    virtual CColorScale* ColorScale() = 0;
    virtual CColorScale2D* TwoDColorScale() = 0;
    virtual bool TwoDColorScaleActive() = 0;
    // The scan-log records of the target and reference datasets.
    virtual void DatasetRecords(AcqInfo*& targetAcq, RecInfo*& targetRec, AcqInfo*& referenceAcq,
                                RecInfo*& referenceRec) = 0;
    // A view option picked in the open options dialog (0 normal 3D, 1 MIP): shown at once.
    virtual void SetViewOption(int /*option*/) {}

    // The frame's shift commands press the panel's own six shift buttons (its busy flag is
    // RunningRegistrations).
    virtual void OnShiftXLeft() = 0;
    virtual void OnShiftXRight() = 0;
    virtual void OnShiftYUp() = 0;
    virtual void OnShiftYDown() = 0;
    virtual void OnShiftZUp() = 0;
    virtual void OnShiftZDown() = 0;
    // Keeps the transform (option 1 the target logs, 2 also a copy) and the VOI (1 the
    // reference log, 2 also a chosen file); true when everything asked for was written.
    virtual bool SaveRegistration(std::string& message, int transformOption, int voiOption,
                                  const char* voiFile, int showVoiFailure) = 0;
    // Loads a kept transform and VOI by the same options; `ask` asks before a flip mismatch.
    virtual void LoadTransformAndVoi(std::string& message, int transformOption, int voiOption,
                                     int ask) = 0;
};

// The "Image-based sorting" panel.
class GatingPanel {
public:
    virtual ~GatingPanel() = default;
    // Frees the curves (freeCurves), drops the constraint unless keepConstraint, and with
    // updateControls refreshes the controls.
    virtual void ResetCurves(bool freeCurves, bool keepConstraint, bool updateControls) = 0;
    // Whether the panel is in its curve-analysis step (bCurveMode).
    virtual bool CurveMode() = 0;
    // Mode -1 enters the curve step, any other the ROI step; false for a track it cannot show.
    virtual bool UpdateStepDisplay(int mode, bool resetRange, bool navigate) = 0;
    virtual void UpdateControls() = 0;
    // The panel's iCurProjection.
    virtual void SetCurrentProjection(int projection) = 0;
    virtual int CurrentProjection() = 0;
    // The document's ROI track (not owned); 0 for a null track, which changes nothing.
    virtual int AttachRoiTrack(GatingRoiTrack* track) = 0;
    // iCurveState: 0 no track, 1 no curve, 2 raw curve, 3 processed, 4 accepted only.
    virtual void SetState(int state) = 0;
    virtual int CurveState() = 0;
    // `count` gates (1 to 16) with these lower limits, or equal ones; false when refused.
    virtual bool SetGateDivisions(int count, const float* divisions) = 0;
    // ROI type 0 "Lung", 1 "Heart", 2 "Other"; ask: the person confirms a change.
    virtual bool SetRoiType(int type, bool ask, bool selectInList) = 0;
    // The three display check boxes (rotation steps, lock range, gate statistics), -1 unchanged.
    virtual void SetDisplayChecks(int rotationSteps, int lockRange, int gateStatistics) = 0;
    virtual void DisplayChecks(int& rotationSteps, int& lockRange, int& gateStatistics) = 0;
};

// The "3D dist" panel.
class DistancePanel {
public:
    virtual ~DistancePanel() = default;
    virtual void UpdatePointList(int row) = 0;
    virtual void GoToPoint(int index) = 0;
    virtual int LoadPointList(int replace, const std::string& file) = 0;
    // The points of a point list file without taking them; 0 when it is missing or invalid.
    virtual int ReadPointListFile(std::string& message, const std::string& file) = 0;
};

// The modal image overlay dialog: filled, run, read back.
class OverlayDialog {
public:
    virtual ~OverlayDialog() = default;
    virtual void SetPrimary(const std::string& path, uint16_t low, uint16_t high,
                            uint32_t colour) = 0;
    virtual void SetChannel(int index, const std::string& file, uint16_t low, uint16_t high,
                            uint32_t colour, const std::string& label) = 0;
    virtual void SetChannelCount(int count) = 0;
    // The overlay options command: the document's description (transform, weights, ranges and
    // combination mode) and "Load in 3D".
    virtual void SetState(const OverlaySetup& setup, int load3D) = 0;
    virtual int DoModal() = 0;  // IDOK or IDCANCEL
    virtual OverlaySetup Setup() = 0;
    virtual std::string PrimaryPath() = 0;
    virtual std::string ChannelName(int index) = 0;
    virtual std::string ChannelLabel(int index) = 0;
    virtual uint32_t ChannelColour(int index) = 0;
    virtual int Choose3D() = 0;
    virtual int ShownSlice() = 0;
};

// The multi-VOI panel: the list of the document's VOIs and its two coupling boxes.
class MultiVoiPanel {
public:
    virtual ~MultiVoiPanel() = default;
    // The list's current row; negative when none.
    virtual int CurrentVoi() = 0;
    // "Shift all": moving one VOI moves the others with it.
    virtual bool ShiftAll() = 0;
    // "Same VOI": resizing one VOI resizes them all.
    virtual bool SameVoi() = 0;
    virtual void RefreshList() = 0;
    // Selects the row, the cross-hair moved to the VOI with `moveCrossHair`.
    virtual void SelectVoi(int voi, bool moveCrossHair) = 0;
    virtual void SetCurrentVoi(int voi) = 0;
};
