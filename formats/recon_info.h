#pragma once
// The reconstruction sections of a scan log: [Reconstruction], written by the reconstruction
// program, and the numbered sections "CS image conversion %d" (from 1, without gaps) that
// record each later conversion of the images; and the record `RecInfo` they are read into.
#include <cstdint>

// Reconstruction parameters of a dataset: a plain fixed-size record, zero-filled before every
// read and copied by value. Texts are zero-terminated and hold at most their size - 1
// characters.
struct RecInfo {
    char configFile[256];  // file name (no folder) of the log that was read
    char convertedBy[32];  // of the latest conversion
    char conversionTime[64];
    char conversionDescription[256];
    char timeAndDate[64];  // when the reconstruction ran
    char program[32];      // at least 4 characters in a usable record
    char programVersion[32];
    uint8_t beamHardening;  // percent
    uint8_t sizeReduced;    // slices made smaller than the projections
    uint8_t drawScales;
    uint8_t use180Plus;
    uint8_t ringArtifactCorrection;
    uint8_t smoothing;            // width, 0 none
    uint8_t angularOversampling;  // reconstruction text file only
    uint8_t startingView180;
    uint8_t objectBiggerThanFov;
    uint8_t roiMode;       // 0 off, 1 "ON", 2 "ON_ROUND"
    uint8_t filterCutoff;  // percent of Nyquist, at most 100
    uint8_t filterType;
    uint8_t algorithm;  // 0 filtered back-projection; see recon_info.cpp
    uint16_t iterations;
    uint16_t subsets;
    uint8_t correctionFlags;  // bit 0 attenuation, bit 1 primary X-ray intensity
    uint8_t resultFileType;
    int8_t valueInversion;  // 1 not inverted, -1 inverted, 0 not stated
    uint8_t undersamplingFactor;
    uint8_t defectPixelMaskThreshold;  // percent
    uint8_t laterIterations[3];
    uint8_t laterSubsets[3];
    uint8_t smoothingKernel;  // 0 asymmetrical boxcar, 1 symmetrical boxcar, 2 Gaussian
    uint8_t postAlignmentGlobal;
    uint8_t postAlignmentNotApplied;
    uint8_t attenuationCorrectionLevel;
    uint8_t gaussianSmoothingBetweenIterations;
    uint16_t sectionStep;
    uint16_t firstSection;
    uint16_t lastSection;
    uint16_t roiLeft;
    uint16_t roiTop;
    uint16_t roiWidth;
    uint16_t roiHeight;
    uint16_t roiReferenceLength;
    uint8_t orderedViews;
    uint16_t gaussianSigmaCode;  // sigma x 100 + 1, to the nearest integer
    float huSlope;               // Hounsfield unit = slope x grey value + intercept
    float huIntercept;
    float postAlignment;
    float csStaticRotation;       // degrees
    float csStaticRotationTotal;  // degrees
    float conversionMinimum;      // reconstructed values mapped to the grey range
    float conversionMaximum;
    uint8_t noMinMaxScalingFactor;
    float artBeta;
    float artBetaReduction;
    float asdTvAlpha;
    float asdTvAlphaReduction;
    float dataToleranceSigma;
    float balancingRmax;
    int32_t maxAsdIterations;
    int32_t dartInitialIterations;
    int32_t dartInternalIterations;
    int32_t dartRandomPixelPercentage;
    int32_t dartGreyLevelCount;
    float dartGreyLevels[16];
    // The "Reconstruction algorithm" text that was read, written back as long as it still
    // names `algorithm`, so that a rewritten log keeps the algorithm it had.
    char algorithmText[32];
};

// Reads [Reconstruction] and the latest conversion section of the log at `path`. Returns 1
// when the log holds a reconstruction record, 0 otherwise (error code 0) or on failure.
int ReadReconInfo(const char* path, RecInfo& info, int* error = nullptr);

// Writes [Reconstruction] of the log at `path` (created when missing), first removing the
// section when `removeSection` is set; `leaveOutProcessing` leaves out the processing keys
// (ring artifact correction down to the Hounsfield calibration). Returns non-zero when written.
int WriteReconInfo(const char* path, const RecInfo& info, int* error, int removeSection,
                   int leaveOutProcessing);

// Appends the next "CS image conversion %d" section, describing how `converted` differs from
// `source`. Returns non-zero when written.
int WriteConversionInfo(const char* path, const RecInfo& source, const RecInfo& converted,
                        int* error = nullptr);
