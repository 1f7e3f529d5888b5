#pragma once
// What the image windows print about the shown dataset (information band, annotation pane),
// where and how: the user's choices, the per-image texts the document fills before each showing,
// and references to the records and controls the band reads. Copied as a whole; the pointers are
// never owned by the record.
#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"

struct AcqInfo;
struct RecInfo;
class CColorScale;
class CDib;
struct RegDisplaySelection;

struct AnnotationSettings {
    uint8_t nPaneMode;  // 0 off, 1 the main view's separate pane, 100 on without a pane
    uint8_t bViewAnnotation;
    uint8_t iViewPlace;  // view = value % 3; above 2 the band is at the top
    uint8_t iViewLevel;  // 0 basic, 1 medium, 2 complete
    uint8_t b2DAnnotation;
    uint8_t i2DPlace;  // 0 bottom, 1 top
    uint8_t i2DLevel;
    uint8_t bColorBar;
    uint8_t iColorBarOption;  // bit 0: the whole grey scale; bit 1: no value labels
    uint8_t iColorBarUnit;
    uint8_t bScaleBar;
    uint8_t bManufacturer;
    uint8_t bScanner;
    uint8_t bInstitute;
    uint8_t bOperator;
    uint8_t bObjectName;
    uint8_t bAcqInfo;
    uint8_t reserved;
    uint8_t bAcqDuration;
    uint8_t bAcqStartTime;
    char szOperator[32];
    char szInstitute[32];
    char szBarLow[16];
    char szBarHigh[16];
    char szRemark[3][64];
    char szDataName[64];
    float fZoom;       // zoom percent / 100; 0 when not set
    float fPixelSize;  // micrometres; 0 when not set
    AcqInfo* pAcqInfo;
    RecInfo* pRecInfo;
    CColorScale* pColorScale;
    RegDisplaySelection* pRegDisplay;
    AcqInfo* pAcqInfo2;
    RecInfo* pRecInfo2;
    char szBarLow2[16];
    char szBarHigh2[16];
    LOGFONT* pFont;
    uint8_t rgbText[3];  // red, green, blue
    uint8_t rgbBack[3];
    uint8_t bTransparentText;
    const CDib* pColorKey2D;  // the key of the fused display while it is shown
};

// What a registration panel shows in the view that it owns, and the captions of the loaded
// registration (zero-terminated texts; the 3D panel fills them at set-up).
struct RegDisplaySelection {
    uint8_t shown;           // 0 target, 1 reference, 2 or 3 both datasets
    uint8_t channelView;     // the shown channel; 0: a single image (2D registration)
    uint8_t twoDColorScale;  // the two-dimensional colour scale is active
    char szPose[64];         // "Shifts(pixel): ..., rotation(deg): ..."
    char szReferenceName[64];
    char szReferenceSize[32];  // "%dx%dx%d": slices, width, height
    char szTargetSize[32];
};
static_assert(sizeof(RegDisplaySelection) == 195, "the caption block is 195 bytes");
static_assert(offsetof(RegDisplaySelection, szReferenceName) == 67,
              "the annotation finds the reference name at byte 67");
