#pragma once
// Everything an image window knows and does apart from painting and the mouse: the slice it shows
// and its display window, the two channel sets it composes, the ROIs, captions and read-out
// settings, and the mapping between its client area and the picture. Embedders set the public
// fields directly, as they would on the window.
#include <cstdint>
#include <memory>
#include <string>

#include "core/CImg.h"
#include "display/engine/CDib.h"
#include "display/engine/CGeneralROI.h"
#include "display/engine/CRoi.h"
#include "display/engine/ChannelSet.h"
#include "platform/win_types.h"

class CCurve;
struct AnnotationSettings;

constexpr int kCaptionSlots = 16;

// Rotation-centre offset of the overlay transform (pixels from the picture's centre), followed by
// values the window keeps for its caller.
struct OverlayCentre {
    float x = 0;
    float y = 0;
    float kept0 = 0;
    float kept1 = 0;
    int32_t keptInt = 0;
};

// Overlay transform: shift x, shift y (pixels), angle (degrees), scale x, scale y.
enum OverlayTerm : int {
    kShiftX = 0,
    kShiftY = 1,
    kAngle = 2,
    kScaleX = 3,
    kScaleY = 4,
    kOverlayTerms = 5
};

class ImageWindowModel {
public:
    using Image16 = CImg<unsigned short, float>;
    using Image8 = CImg<unsigned char, float>;

    ImageWindowModel();
    virtual ~ImageWindowModel();
    ImageWindowModel(const ImageWindowModel&) = delete;
    ImageWindowModel& operator=(const ImageWindowModel&) = delete;

    CCurve* pCurve = nullptr;       // receives the line profile; not owned
    CCurve* pCurveSaved = nullptr;  // profile of the saved image; not owned
    CCurve* pChannelCurve[kMaxChannels] = {};
    int32_t bHighlighted = 0;
    float fMinRotation = 0.001f;
    float fMaxRotationStep = 1.0f;
    int32_t iProfileHalfWidth = 0;
    int32_t bBilinear = 1;
    int32_t iCrossMode = 1;
    int32_t bShowFrame = 0;
    int32_t iViewLabel = 0;
    int32_t iFilterType = 0;  // 0 box-car, 1 median, 2 Gaussian 3 x 3, 3 Gaussian 5 x 5
    int32_t iFilterPasses = 1;
    int32_t iFilterSize = 0;
    uint8_t bCaptionsOn = 0;
    uint8_t nCaptionLines = 0;
    std::unique_ptr<int32_t[]> pCaptionValue;  // one 0x00RRGGBB colour a caption line
    std::string strCaption[kCaptionSlots];
    std::unique_ptr<Image16> pImg16;
    std::unique_ptr<Image8> pImg8;       // three bytes a pixel while bRgb is set
    std::unique_ptr<Image8> pSavedImg8;  // set by the embedder
    uint8_t bShowingSaved = 0;
    CDib dib;
    int32_t bKeepAspect = 0;
    int32_t bExtended = 0;
    int32_t bCompareSaved = 0;
    int32_t bAutoProfile = 1;
    std::string sSavePath;
    uint8_t bRenderToBuffer = 0;
    std::unique_ptr<uint8_t[]> pRenderBits;
    BITMAPINFOHEADER bmiRender{};
    float fPixelSize[3] = {1.0f, 1.0f, 1.0f};  // micrometres
    int32_t iSlice = 0;
    int32_t iViewType =
        0;  // 0 X-Y, 1 X-Z, 2 Z-Y (transposed), 3 no click notifications, 4 annotation
    int32_t b3DView = 0;
    CRoi roi;
    int32_t iRoiHit = 0;
    POINT ptRoiStart{0, 0};
    POINT ptMouseStart{0, 0};
    int32_t iHoverKind = 0;
    AnnotationSettings* pAnnotation = nullptr;  // not owned
    int32_t bChannelsLoaded = 0;
    int32_t iDisplayMode = 0;  // low byte the channel, bits 8-9 0 target, 1 reference, 2 blend
    ChannelSet setTarget;
    ChannelSet setReference;
    float xfOverlay[kOverlayTerms] = {0, 0, 0, 1, 1};
    float xfOverlayStart[kOverlayTerms] = {};
    float fBlendScale = 0;
    int32_t iBlendType = 0;  // 0 colour tables, 1 two fixed tables, 2 two-dimensional colour map
    OverlayCentre xfCentre;
    int32_t iProfileChannel = 0;
    int32_t bBusyMode = 0;
    int32_t bForwardMouse = 0;
    int32_t iBusyFlags = 0;
    uint16_t wWindowLow = 0;
    uint16_t wWindowHigh = 0;
    uint8_t bGammaPercent = 0;
    float fValueScale = 1.0f;
    float fValueOffset = 0;
    int32_t bValueCalibrated = 0;
    int32_t ptCross[2] = {-1, -1};
    int32_t bDrawingLine = 0;
    POINT ptLineStart{0, 0};
    POINT ptLineEnd{0, 0};
    int32_t bRotating = 0;
    float fRotStartAngle = -1;
    float fRotAngle = -1;
    int32_t bShifting = 0;
    POINT ptShiftStart{0, 0};
    POINT ptShiftCur{0, 0};
    std::unique_ptr<CGeneralROI> pLineRoi;
    std::unique_ptr<CGeneralROI> pLineRoiTemp;
    int32_t bRgb = 0;
    int32_t bCoordOffsets = 0;
    int32_t iCoordOffset[3] = {0, 0, 0};
    int32_t iCoordFactor[3] = {1, 1, 1};
    int32_t iZBase = 0;
    int32_t iZScale = 1;
    std::unique_ptr<int32_t[]> pMarkedRegion;  // x0, y0, x1, y1 in image pixels
    int32_t iMarkedMode = 1;
    // The client area the window was last given; the geometry works inside it.
    SIZE szClient{0, 0};

    // Lifecycle, captions and images (ImageWindowModel.cpp).
    void Reset(bool keep, bool keepLine);
    void ClearImages() { Reset(true, false); }
    int SetAnnotation(AnnotationSettings* settings);
    int SetCaptionCount(int count);
    int SetCaptionLine(int line, int32_t colour, const std::string& text);
    int CreateDisplayImage(int type);
    int GetImageSize(SIZE* size) const;
    int RestoreSavedImage();

    // Geometry (image_window_geometry.cpp).
    void SetClientSize(SIZE size) { szClient = size; }
    int GetImageRect(RECT* rect) const;
    void FitRect(const RECT& client, RECT* out, SIZE size) const;
    int GetImageDelta(float* dx, float* dy, const POINT* points) const;
    float GetPointAngle(POINT point, SIZE size, const RECT& rect) const;
    int GetHandleRect(RECT* out, POINT origin, int handle) const;

    // Slice display (slice_display.cpp).
    int SetSliceData(const void* data, int rowLength, int check, int rowCount, int type,
                     uint16_t low, uint16_t high, int transpose, uint8_t gamma);
    // An 8-bit slice shown in bands of picture rows as its maker finishes them (SetSliceData's
    // 8-bit road, which runs the bands on the pool). Begin checks and prepares as SetSliceData
    // does (0: refused, nothing changed); ShowEightBitRows shows rows [first, last) from the
    // slice, on any thread, the bands disjoint; End shows the rows from `shownRows` on and
    // blanks the source image below the picture. The slice must stay until End.
    int BeginEightBitSlice(const uint8_t* data, int rowLength, int check, int rowCount,
                           uint16_t low, uint16_t high, int transpose, uint8_t gamma);
    void ShowEightBitRows(int first, int last);
    void EndEightBitSlice(int shownRows);
    // The picture's own rows where an unturned 8-bit slice of `rowLength` bytes a row and
    // `rowCount` rows can be made in them straight, so that no copy of it is written first:
    // given to BeginEightBitSlice as its slice, only the source image is copied from them.
    // Null where the picture's rows are laid out otherwise.
    uint8_t* PictureRowsFor(int rowLength, int rowCount);
    int SetDisplayWindow(uint16_t low, uint16_t high, uint8_t gamma, float angle);
    bool ApplyDisplayFilter();

    // Channels (channel_display.cpp).
    bool LoadChannels(int count, int width, int height, int type, const void* const* buffers,
                      const RGBQUAD* const* palettes, int reference, int resetWindow);
    bool SetChannelWeight(int weight, int channel, int reference);
    bool SetChannelScheme(int scheme, const RGBQUAD* palette, int channel, int reference);
    bool SetChannelWindow(int dataLow, int dataHigh, int dispLow, int dispHigh, int channel,
                          int gamma, int reference, const int32_t* extra);
    void SetChannelPixelSize(float x, float y, float z, int tag, int reference);
    int ComposeDisplay(int mode, int channel, float* scale, int type, uint16_t dataLow,
                       uint16_t dataHigh, uint8_t gamma, const float* overlay,
                       const OverlayCentre* centre);

    // Line profile (image_window_profile.cpp).
    int UpdateLineProfile(const POINT* first, const POINT* second, CCurve* out);

    bool OverlayIsIdentity() const;

    // Read-out (image_window_readout.cpp). Scale and offset are stored only when valid; a
    // conversion within 0.001 of the identity counts as none.
    void SetUnitConversion(int valid, float scale, float offset);
    // The read-out text of a client point against the image drawn into `rect` at `size`: 1 with
    // "(X, Y, Z)=value " (and "(q%)" for grey windows) when the point lies on the image, the
    // image point in `imagePoint` when given.
    int FormatPixelValue(std::string& text, POINT point, const SIZE* size, const RECT* rect,
                         POINT* imagePoint) const;
    // Ends every drag and removes the line ROI (the widget repaints).
    void EndTracking();

private:
    // Resets the overlay; whether the slice fits the picture and the window has a source image
    // of its type.
    bool TakesSlice(const void* data, int rowLength, int check, int rowCount, int type,
                    int transpose);
    // The 8-bit slice being shown in bands: what each picture row takes from it.
    struct EightBitSlice {
        const uint8_t* source = nullptr;
        // The picture's rows, taken once at Begin: the bands' threads never touch the bitmap,
        // whose revision every GetBits moves on.
        uint8_t* bits = nullptr;
        size_t rowBytes = 0;
        int32_t pictureRows = 0;
        int32_t rowLength = 0;
        int32_t transpose = 0;
        int32_t samples = 1;
        int32_t columns = 0;     // transposed: slice rows shown as picture columns
        int32_t filledRows = 0;  // picture rows the slice reaches
        size_t written = 0;      // bytes of such a row from the slice; the rest is blank
        Image8* kept = nullptr;  // the source image, a copy of the picture rows
        bool blankKept = false;  // its bytes beyond the picture's are blanked
        size_t keptBytes = 0;
        int32_t keptRows = 0;
    };
    EightBitSlice eightBitSlice_;
    // The overlay transform back to identity; ResetOverlay also clears its drag copy and centre.
    void SetOverlayIdentity();
    void ResetOverlay();
    void ClearCaptions();
    int ComposeSingle(const ChannelSet& set, int channel, int mode, uint8_t gamma);
    int ComposeBlend(float* scale, int type, uint8_t gamma);
    // The blend of one grey target and one grey reference channel covering the bitmap at a known
    // brightness, in one pass: 1 done, 0 failed, -1 not such a pair (the general road blends).
    int ComposeBlendTwoGrey(float total, float brightness, int type, uint8_t gamma,
                            bool sameScheme);
    void FinishBlend(float brightness, int type);
};
