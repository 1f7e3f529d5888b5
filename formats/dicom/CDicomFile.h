#pragma once
// What the program knows of one DICOM file: the attributes it keeps, where the pixel data and
// the palette tables lie, and the transfer syntax's flags. Built, loaded and read by one call of
// the image reader, then destroyed; the pixel data is reached through a fresh mapping per frame.
#include <cstdint>
#include <string>

#include "formats/dicom/dicom_groups.h"
#include "platform/win_types.h"

template <class T, class U>
class CImg;
class CRgbImg;
class DicomFileReader;
struct DicomBuffer;
struct DicomMappedFile;

constexpr uint32_t kDicomUndefinedLength = 0xFFFFFFFF;

class CDicomFile {
public:
    Dicom_FileMetaGroup fileMeta;
    Dicom_GeneralGroup general;
    Dicom_PatientGroup patient;
    Dicom_AcquisitionGroup acquisition;
    Dicom_StudySeriesGroup studySeries;
    Dicom_ImagePixelGroup imagePixel;
    uint64_t pixelDataLength = 0;  // 0xFFFFFFFF: encapsulated
    uint64_t pixelDataOffset = 0;
    int32_t explicitVR = 1;
    int32_t bigEndian = 0;
    int32_t compression = 0;  // 0 none, 1 RLE Lossless, 65535 another compressed syntax
    // 1 when a value or a header was cut off by the end of the file: the file is incomplete.
    int32_t truncated = 0;
    std::string fileName;

    CDicomFile();

    void Reset();
    int Load(const char* name);
    // 0 the file can be shown; 1 transfer syntax, 2 photometric interpretation, 3 bits allocated
    // (or colour at more than 8 bits a sample) not supported.
    int Validate() const;

    uint32_t ParseElement(DicomFileReader& file);
    uint32_t ReadString(DicomFileReader& file, std::string& target, uint32_t n);
    uint32_t ReadUShort(DicomFileReader& file, uint16_t* target, uint32_t count, int swap);

    // Frame k's compressed bytes: a view of its one fragment, or the joined bytes of all the
    // fragments an encoder split it into.
    int LocateFragment(DicomBuffer& target, const DicomMappedFile& file, uint16_t k) const;
    static int DecodeRle(DicomBuffer& target, const DicomBuffer& fragment);
    int ReadFrame8(CImg<unsigned char, unsigned short>* destination, uint16_t k) const;
    int ReadFrameRgb(CRgbImg* destination, uint16_t k) const;
    int ReadFrame16(CImg<unsigned short, uint32_t>* destination, uint16_t k) const;
    int FillPalette(RGBQUAD* palette, int count) const;
    // The bytes of one frame as stored natively (12-bit samples packed two in three bytes); 0
    // without rows or columns.
    uint64_t FrameSize() const;

private:
    // Maps the file and finds frame k's `frameSize` bytes: in the mapping for native data, decoded
    // into `decoded` for RLE data; null when the frame cannot be had.
    const uint8_t* FrameBytes(uint16_t k, uint64_t frameSize, DicomMappedFile& map,
                              DicomBuffer& decoded) const;
    uint32_t ParseNested(DicomFileReader& file, uint32_t tag, uint64_t length, uint32_t delimiter);
    uint32_t SkipEncapsulatedItems(DicomFileReader& file);
    void StoreValue(DicomFileReader& file, uint32_t tag, uint32_t length);

    // Sets the frame count to what the pixel data holds; a file whose pixel data cannot hold one
    // frame is marked truncated.
    void FitFramesToPixelData();

    int depth_ = 0;  // nesting of the sequence or item being parsed
    int quiet_ = 0;  // inside an icon image: elements are walked, not stored
    // The items of encapsulated pixel data: the basic offset table's length and the fragments.
    uint64_t offsetTableLength_ = 0;
    uint64_t fragments_ = 0;
};
