#pragma once
// Pixel values of reconstructed cross-sections in grey values, attenuation coefficients (1/mm)
// or Hounsfield units, from the reconstruction parameters of the scan log, and the two labels
// of the colour bar for the display window.
#include <cstdint>
#include <string>

#include "formats/dataset_recognition.h"

enum ImageUnit : int32_t {
    kUnitNone = -1,
    kUnitGrey = 0,
    kUnitAttenuation = 1,
    kUnitHounsfield = 2
};

// What the conversions read of the document.
struct UnitInputs {
    DatasetKind kind = DatasetKind::NotDetermined;
    int8_t inversion = 0;     // +1 or -1; anything else disables the attenuation unit
    float conversionMin = 0;  // attenuation at grey 0 and at the top grey value
    float conversionMax = 0;
    uint8_t noMinMaxScaling = 0;  // 0: the range is multiplied by 2 pi
    float huSlope = 0;
    float huIntercept = 0;
    int sourceBits = 8;             // bit count of the dataset's file
    bool volumeInMemory3D = false;  // view mode 2 showing a volume kept in memory (8-bit samples)
    float windowMin = 0;
    float windowMax = 0;
};

bool AttenuationApplies(const UnitInputs& in);
bool HounsfieldApplies(const UnitInputs& in);

// g * scale + offset converts a displayed grey value g. 1 when the unit applies (outputs may be
// null), else 0 with the outputs untouched.
int AttenuationScale(const UnitInputs& in, float* scale, float* offset);
int HounsfieldScale(const UnitInputs& in, float* scale, float* offset);

// The labels at the colour-scale markers g (lower) and f (upper), 0..255, in the unit asked for,
// falling back from Hounsfield to attenuation to grey when a unit does not apply. Each label is
// the value at its marker inside the display window. 0 for markers outside 0..255 or crossed.
int FormatUnitLabels(const UnitInputs& in, int imageUnit, int g, int f, std::string& lower,
                     std::string& upper);
