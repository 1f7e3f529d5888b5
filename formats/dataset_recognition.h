#pragma once
// The recognition of a dataset from the name of one of its files: its numbered series, whether
// its images are projections or cross-sections, how complete it is, and the scan log, old log,
// reconstruction record or reconstruction text file that belongs to it.
#include <cstdint>
#include <string>

struct AcqInfo;
struct RecInfo;
struct InterfileHeader;

// The kind of a dataset, as the dataset-information dialog names it.
enum class DatasetKind : int32_t {
    NotDetermined = 0,  // a series of grey images, analysed without the full analysis
    SingleImage = 5,
    ShadowImages = 10,        // projections with a valid log
    ShadowImagesEncLog = 11,  // complete projections whose only log is enciphered
    ShadowImagesOversizePart = 12,
    ShadowImagesListmode = 13,
    ShadowImagesPhaseStep = 15,
    ShadowImagesGated = 16,  // named by the dialog, set by nothing
    ShadowImagesNoLog = 17,
    ShadowImagesIncomplete = 18,  // fewer images than 180 degrees need
    CrossSections = 20,
    CrossSectionsTimeBins = 21,
    CrossSectionsCorrupted = 22,  // members outside the contiguous block
    CrossSectionsNoRecord = 23,
    CrossSectionsCorruptedNoRecord = 24,
    ColourAsGrey = 40,  // set by the document
    ColourRgb = 41,
    Inconsistent = 50,  // set by the document
};

// A plain record, cleared and filled by AnalyseDataset.
struct DatasetInfo {
    DatasetKind iType;
    int32_t iFirstSeq;  // first index of the contiguous block of the series
    int32_t iSeqStep;   // index step of the block, 1 without one
    int32_t iTotalSeq;  // files in the block
    int32_t
        iFilesFound;  // members found (-1: no valid index; frames of a DICOM series; 0 Interfile)
    int32_t iFirstFound;
    int32_t iLastFound;
    int32_t i3DRefused;         // set by the document when it refuses 3D viewing
    int32_t iIntegrityChecked;  // set by the document once its check for 3D viewing ran
    int16_t nParts;             // parts or time bins, else 1; 0 without the full analysis
    int16_t nFrames;            // frames of a DICOM file that form the series
    float fSliceRatio;          // DICOM only: slice-to-pixel ratio per index step
};

// Recognises the dataset of `path`. `report` is cleared and then told every problem, each
// message beginning with a line feed. Without `fullAnalysis` the function stops after counting
// the series. `acq` and `rec` (optional) are cleared and receive the logs found; `interfile`
// (optional) is a header read already, for a data file of any extension. `checkCoverage` tests
// projections for 180 degrees of rotation. Returns 0 when the file does not exist, its
// extension is not handled, its header cannot be read or an exception occurred; 1 otherwise.
int AnalyseDataset(const std::string& path, DatasetInfo* info, std::string& report,
                   uint32_t fullAnalysis, AcqInfo* acq, RecInfo* rec,
                   const InterfileHeader* interfile, int8_t indexLength, uint8_t checkCoverage);
