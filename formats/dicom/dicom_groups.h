/*
 * Holds decoded attributes as plain data, one struct per DICOM group, with each attribute's tag
 * and value representation fixed in its type. The image pixel group steers frame reading:
 * CDicomFile's frame methods and dicom_reader.cpp take geometry, sample layout, window and palette
 * position from it. Reset assigns a fresh group, so a default given to a member comes back as
 * well.
 */
#pragma once
// The attributes a DICOM record keeps, by group. A default-built group is the reset state.
#include <array>
#include <cstdint>

#include "formats/dicom/CTag.h"

// In dicom_reader.cpp only Monochrome1 and PaletteColor change the treatment of a frame; colour is
// recognised by its 24 bits per pixel, not by Rgb.
enum e_PhotoInt : int32_t {
    PhotoInt_Unknown = 0,
    PhotoInt_Monochrome1 = 1,
    PhotoInt_Monochrome2 = 2,
    PhotoInt_Rgb = 3,
    PhotoInt_PaletteColor = 4,
};

// The unit of values after slope and intercept are applied.
enum e_RescaleType : int32_t {
    RescaleType_None = 0,
    RescaleType_OD = 1,
    RescaleType_HU = 2,
};

// One colour of a palette: its descriptor and where its table data lies in the file.
struct Dicom_LookupTableChannel {
    // FillPalette skips the channel when this is 0; indexes past the last entry take the last
    // entry's colour.
    uint16_t entries = 0;
    // The pixel value that entry 0 belongs to; lower values take the colour of entry 0.
    uint16_t firstMapped = 0;
    uint16_t bitsPerEntry = 0;
    // In bytes. Divided by entries it gives the entry size: 512 bytes for 256 entries make 2 bytes
    // each, of which FillPalette uses the high one.
    uint64_t dataLength = 0;
    uint64_t dataOffset = 0;
};

// kVrCS, for example, is 0x5343: 'C' (0x43) in the low byte and 'S' (0x53) in the high one.
constexpr uint16_t kVrCS = DicomVr('C', 'S'), kVrDA = DicomVr('D', 'A'), kVrDS = DicomVr('D', 'S'),
                   kVrIS = DicomVr('I', 'S'), kVrLO = DicomVr('L', 'O'), kVrOB = DicomVr('O', 'B'),
                   kVrPN = DicomVr('P', 'N'), kVrSH = DicomVr('S', 'H'), kVrSS = DicomVr('S', 'S'),
                   kVrTM = DicomVr('T', 'M'), kVrUI = DicomVr('U', 'I'), kVrUL = DicomVr('U', 'L'),
                   kVrUS = DicomVr('U', 'S');

struct Dicom_FileMetaGroup {
    CTag<DicomTag(0x0002, 0x0000), kVrUL, uint32_t> groupLength;
    CTag<DicomTag(0x0002, 0x0001), kVrOB, uint16_t> metaVersion;
    CTagS<DicomTag(0x0002, 0x0002), kVrUI> mediaStorageSopClassUid;
    CTagS<DicomTag(0x0002, 0x0003), kVrUI> mediaStorageSopInstanceUid;
    CTagS<DicomTag(0x0002, 0x0010), kVrUI> transferSyntaxUid;
    CTagS<DicomTag(0x0002, 0x0012), kVrUI> implementationClassUid;
    CTagS<DicomTag(0x0002, 0x0013), kVrSH> implementationVersionName;

    void Reset() { *this = Dicom_FileMetaGroup(); }
};

struct Dicom_GeneralGroup {
    CTagS<DicomTag(0x0008, 0x0014), kVrUI> instanceCreatorUid;
    CTagS<DicomTag(0x0008, 0x0016), kVrUI> sopClassUid;
    CTagS<DicomTag(0x0008, 0x0018), kVrUI> sopInstanceUid;
    CTagS<DicomTag(0x0008, 0x0020), kVrDA> studyDate;
    CTagS<DicomTag(0x0008, 0x0023), kVrDA> contentDate;
    CTagS<DicomTag(0x0008, 0x0030), kVrTM> studyTime;
    CTagS<DicomTag(0x0008, 0x0033), kVrTM> contentTime;
    CTagS<DicomTag(0x0008, 0x0050), kVrSH> accessionNumber;
    CTagS<DicomTag(0x0008, 0x0060), kVrCS> modality;
    CTagS<DicomTag(0x0008, 0x0070), kVrLO> manufacturer;
    CTagS<DicomTag(0x0008, 0x0090), kVrPN> referringPhysicianName;

    void Reset() { *this = Dicom_GeneralGroup(); }
};

// Kept in the record for completeness of the file's description; nothing prints or logs them.
struct Dicom_PatientGroup {
    CTagS<DicomTag(0x0010, 0x0010), kVrPN> patientName;
    CTagS<DicomTag(0x0010, 0x0020), kVrLO> patientId;
    CTagS<DicomTag(0x0010, 0x0030), kVrDA> patientBirthDate;
    CTagS<DicomTag(0x0010, 0x0040), kVrCS> patientSex;

    void Reset() { *this = Dicom_PatientGroup(); }
};

struct Dicom_AcquisitionGroup {
    // In millimetres; ReadDicomHeader uses it for the slice ratio only when spacingBetweenSlices
    // is not positive.
    CTag<DicomTag(0x0018, 0x0050), kVrDS, double> sliceThickness;
    CTag<DicomTag(0x0018, 0x0088), kVrDS, double> spacingBetweenSlices;
    CTag<DicomTag(0x0018, 0x1050), kVrDS, double> spatialResolution;

    void Reset() { *this = Dicom_AcquisitionGroup(); }
};

struct Dicom_StudySeriesGroup {
    CTagS<DicomTag(0x0020, 0x000D), kVrUI> studyInstanceUid;
    CTagS<DicomTag(0x0020, 0x000E), kVrUI> seriesInstanceUid;
    CTagS<DicomTag(0x0020, 0x0010), kVrSH> studyId;
    CTag<DicomTag(0x0020, 0x0011), kVrIS, int32_t> seriesNumber;
    CTag<DicomTag(0x0020, 0x0012), kVrIS, int32_t> acquisitionNumber;
    CTag<DicomTag(0x0020, 0x0013), kVrIS, int32_t> instanceNumber;
    CTag<DicomTag(0x0020, 0x0032), kVrDS, std::array<double, 3>> imagePosition;
    // Six values in file order: the row direction's x, y, z, then the column direction's.
    CTag<DicomTag(0x0020, 0x0037), kVrDS, std::array<std::array<double, 2>, 3>> imageOrientation;
    CTag<DicomTag(0x0020, 0x1041), kVrDS, double> sliceLocation;

    void Reset() { *this = Dicom_StudySeriesGroup(); }
};

struct Dicom_ImagePixelGroup {
    CTag<DicomTag(0x0028, 0x0002), kVrUS, uint16_t> samplesPerPixel;
    // Monochrome2, not the enum's zero, is the default, so a record without this attribute is
    // shown uninverted.
    CTag<DicomTag(0x0028, 0x0004), kVrCS, e_PhotoInt> photometricInterpretation{
        .value = PhotoInt_Monochrome2};
    // Nonzero means whole colour planes one after the other, 0 means interleaved samples;
    // ReadFrameRgb ignores it for RLE data.
    CTag<DicomTag(0x0028, 0x0006), kVrUS, uint16_t> planarConfiguration;
    // FrameBytes accepts frame 0 whatever this holds, and higher frames only below it.
    CTag<DicomTag(0x0028, 0x0008), kVrIS, int32_t> numberOfFrames;
    CTag<DicomTag(0x0028, 0x0010), kVrUS, uint16_t> rows;
    CTag<DicomTag(0x0028, 0x0011), kVrUS, uint16_t> columns;
    CTag<DicomTag(0x0028, 0x0030), kVrDS, std::array<double, 2>> pixelSpacing;
    CTag<DicomTag(0x0028, 0x0100), kVrUS, uint16_t> bitsAllocated;
    CTag<DicomTag(0x0028, 0x0101), kVrUS, uint16_t> bitsStored;
    // The position of the top stored bit, counted from 0. ReadSamples derives its down-shift from
    // it: high bit 15 with 12 bits stored gives 15 - 12 + 1 = 4.
    CTag<DicomTag(0x0028, 0x0102), kVrUS, uint16_t> highBit;
    // 0 means unsigned samples; ReadSamples treats any other value as signed.
    CTag<DicomTag(0x0028, 0x0103), kVrUS, uint16_t> pixelRepresentation;
    CTag<DicomTag(0x0028, 0x0106), kVrUS, uint16_t> smallestImagePixelValue;
    CTag<DicomTag(0x0028, 0x0107), kVrUS, uint16_t> largestImagePixelValue;
    CTag<DicomTag(0x0028, 0x0120), kVrUS, uint16_t> pixelPaddingValue;
    // Centre and width are in rescaled units, so ReadSamples converts them back to stored values
    // before use.
    CTag<DicomTag(0x0028, 0x1050), kVrDS, double> windowCenter;
    CTag<DicomTag(0x0028, 0x1051), kVrDS, double> windowWidth;
    CTag<DicomTag(0x0028, 0x1052), kVrDS, double> rescaleIntercept;
    // With the default of 0, ReadSamples skips the conversion altogether, intercept included,
    // which also avoids dividing by zero.
    CTag<DicomTag(0x0028, 0x1053), kVrDS, double> rescaleSlope;
    CTag<DicomTag(0x0028, 0x1054), kVrLO, e_RescaleType> rescaleType;
    // The tag is that of the palette descriptor; the value also keeps the position of the table
    // data, which DICOM stores as a separate attribute.
    CTag<DicomTag(0x0028, 0x1101), kVrSS, Dicom_LookupTableChannel> redPalette;
    CTag<DicomTag(0x0028, 0x1102), kVrSS, Dicom_LookupTableChannel> greenPalette;
    CTag<DicomTag(0x0028, 0x1103), kVrSS, Dicom_LookupTableChannel> bluePalette;

    void Reset() { *this = Dicom_ImagePixelGroup(); }
};
