#pragma once
// The one document of the program: the open dataset, how it is viewed, the user's preferences.
// A plain class over the state record; work on files, pixels and numbers is done by the engine
// functions of document/engine, which its methods call with its fields. It asks a person only
// through the seams of platform/qt, and reaches the frame, view and panels through the frame
// the application hands it (none: each step that needs one is skipped).
#include <string>

#include "document/CommandState.h"
#include "document/engine/DocumentState.h"
#include "document/engine/image_files.h"
#include "document/engine/link_session.h"
#include "document/engine/pixel_units.h"

class DistancePanel;
class DocumentFrame;
class DocumentView;
class QWidget;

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
    // Until the scan tools exist: the constructor's gating values.
    void LoadGatingPreferences();
    // Until the overlay exists: releases the overlay state.
    void ResetOverlay();

    // Recent files: `list` holds `count` entries, each emptied first; returns the number read.
    int LoadRecentFiles(std::string* list, int count) const;
    void AddRecentFile(const std::string& path, int digits) const;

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
    // Reads bin `bin` of the VOI into the VOI viewing buffers; the slices read.
    virtual int LoadBin(int bin);

private:
    bool DistPointsAllowed() const;
    bool LoadSavedDistPoints(DistancePanel& panel);
    bool VolumeDownsampled() const;
    void EnterVoiViewing(DocumentView& view);
    void CloseVoiBuffers();
    void MoveNavigationTo(int x, int y, int z);
    ImageReadContext ReadContext() const;
    UnitInputs UnitContext() const;
    void SetImageUnit(int unit);
    // Whether the 2D window shows colour: a 24-bit dataset read without a grey method.
    bool TwoDWindowShowsColour() const;

    DocumentFrame* frame_ = nullptr;
    LinkClock linkClock_ = LocalClockTime;
};
