/*
 * Walks a DICOM file element by element, keeps the attributes the program uses and records where
 * the pixel data and palette tables lie, without reading their bytes. Load drives ParseElement,
 * which decodes one header, descends through ParseNested into sequences and items, and hands plain
 * values to StoreValue. The transfer syntax found on the way sets the flags by which later headers
 * and values are decoded, so elements must be taken in file order. After the walk, Load fills gaps
 * in the pixel spacing and fits the frame count to the pixel data; Validate is meant for the state
 * Load leaves.
 */
#include "formats/dicom/CDicomFile.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "formats/dicom/DicomFileReader.h"
#include "formats/dicom/dicom_bytes.h"
#include "formats/dicom/dicom_value_text.h"

namespace {

constexpr uint32_t kPixelData = DicomTag(0x7FE0, 0x0010);
constexpr uint32_t kIconImageSequence = DicomTag(0x0088, 0x0200);
constexpr uint32_t kRedPaletteData = DicomTag(0x0028, 0x1201);
constexpr uint32_t kGreenPaletteData = DicomTag(0x0028, 0x1202);
constexpr uint32_t kBluePaletteData = DicomTag(0x0028, 0x1203);

constexpr uint16_t kVrSQ = DicomVr('S', 'Q');
constexpr uint16_t kVrUN = DicomVr('U', 'N');

// Sequences nest through items; a file nested deeper than any real one ends the parse there
// instead of exhausting the stack.
constexpr int kMaxDepth = 64;

// The value representations whose explicit header has two reserved bytes and a 32-bit length.
bool HasLongLength(uint16_t vr) {
    switch (vr) {
    case DicomVr('O', 'B'):
    case DicomVr('O', 'D'):
    case DicomVr('O', 'F'):
    case DicomVr('O', 'L'):
    case DicomVr('O', 'V'):
    case DicomVr('O', 'W'):
    case DicomVr('S', 'Q'):
    case DicomVr('S', 'V'):
    case DicomVr('U', 'C'):
    case DicomVr('U', 'N'):
    case DicomVr('U', 'R'):
    case DicomVr('U', 'T'):
    case DicomVr('U', 'V'):
        return true;
    default:
        return false;
    }
}

// The match is exact, including letter case; a name outside the list gives the enumeration's zero
// value.
template <class E>
E MatchName(std::string_view text, std::initializer_list<std::pair<std::string_view, E>> names) {
    for (const auto& [name, value] : names)
        if (text == name) return value;
    return E{};
}

bool IsZero(double v) {
    return v == 0.0;  // NaN counts as not 0
}

}  // namespace

CDicomFile::CDicomFile() { Reset(); }

void CDicomFile::Reset() {
    fileMeta.Reset();
    general.Reset();
    patient.Reset();
    acquisition.Reset();
    studySeries.Reset();
    imagePixel.Reset();
    fileName.clear();
    pixelDataLength = 0;
    pixelDataOffset = 0;
    // Explicit little-endian is the starting point. Load drops the explicit part for a file
    // without the DICM mark, and the transfer syntax element can change either flag.
    explicitVR = 1;
    bigEndian = 0;
    truncated = 0;
    depth_ = 0;
    quiet_ = 0;
    offsetTableLength_ = 0;
    fragments_ = 0;
}

// A file cut short still returns 1 with `truncated` set, so callers that need whole data must look
// at that flag as well.
int CDicomFile::Load(const char* name) {
    Reset();
    DicomFileReader file;
    if (name == nullptr || !file.Open(name)) return 0;

    char magic[4] = {};
    file.Seek(128);
    // A standard file has 128 bytes of preamble before the mark. Without the mark the elements are
    // taken to start at byte 0 with implicit VR, though group 0002 is still read with explicit
    // headers.
    if (file.Read(magic, 4) != 4 || std::memcmp(magic, "DICM", 4) != 0) {
        file.Seek(0);
        explicitVR = 0;
    }
    // A return of 0 ends the walk, whether at the end of the file or at something that cannot be
    // followed; what was stored until then is kept.
    while (ParseElement(file) != 0) {}
    fileName = name;
    if (file.Failed()) return 0;

    // A single missing spacing is copied from the other axis, so 0 and 0.02 become 0.02 and 0.02.
    // The spatial resolution is used only when both are 0.
    auto& spacing = imagePixel.pixelSpacing.value;
    if (IsZero(spacing[0]) && !IsZero(spacing[1]))
        spacing[0] = spacing[1];
    else if (!IsZero(spacing[0]) && IsZero(spacing[1]))
        spacing[1] = spacing[0];
    else if (IsZero(spacing[0]) && IsZero(spacing[1]) &&
             !IsZero(acquisition.spatialResolution.value))
        spacing[0] = spacing[1] = acquisition.spatialResolution.value;

    // This must come before FitFramesToPixelData, which takes 0 as no pixel data and converts the
    // count to unsigned. A missing or negative count becomes 1 when there is pixel data.
    auto& frames = imagePixel.numberOfFrames.value;
    if (pixelDataOffset == 0 || pixelDataLength == 0)
        frames = 0;
    else if (frames < 1)
        frames = 1;
    FitFramesToPixelData();
    return 1;
}

// The product is formed in 64 bits because four 16-bit factors can overflow 32. At 12 bits two
// samples share three bytes and an odd one is rounded up: 5 samples take (15 + 1) / 2 = 8 bytes. A
// samples-per-pixel of 0 counts as 1.
uint64_t CDicomFile::FrameSize() const {
    const uint64_t samples =
        imagePixel.samplesPerPixel.value != 0 ? imagePixel.samplesPerPixel.value : 1;
    const uint64_t count = uint64_t{imagePixel.columns.value} * imagePixel.rows.value * samples;
    return imagePixel.bitsAllocated.value == 12 ? (count * 3 + 1) / 2
                                                : count * imagePixel.bitsAllocated.value / 8;
}

// A file may state any Number of Frames, Rows and Columns: callers size their buffers and count
// their series by them, so they must be what the pixel data can deliver.
void CDicomFile::FitFramesToPixelData() {
    auto& frames = imagePixel.numberOfFrames.value;
    // A truncated file keeps its stated count, since its recorded length need not be present on
    // disk.
    if (frames == 0 || truncated) return;
    uint64_t held = 0;
    if (pixelDataLength != kDicomUndefinedLength) {
        const uint64_t frameSize = FrameSize();
        if (frameSize == 0) return;  // no frame to read: the frame readers refuse it
        // The division drops a partial last frame. At 512 x 512 and 16 bits a frame is 524288
        // bytes, so 1600000 bytes hold 3 and a stated count of 10 becomes 3.
        held = pixelDataLength / frameSize;
    } else {
        // Every frame has a fragment of its own, and an offset table an entry for each.
        held = fragments_;
        // An encoder may split a frame into several fragments, so the fragments alone can
        // overstate the count. Table entries are 4 bytes: 12 fragments with a 40-byte table give
        // 10 frames. An empty table leaves the fragment count as it is.
        if (offsetTableLength_ / 4 > 0) held = std::min(held, offsetTableLength_ / 4);
    }
    // The count is only ever lowered; a file that states fewer frames than it holds keeps its
    // number.
    if (held == 0)
        truncated = 1;
    else if (uint64_t(frames) > held)
        frames = static_cast<int32_t>(held);
}

int CDicomFile::Validate() const {
    const std::string& syntax = fileMeta.transferSyntaxUid.value;
    // Implicit VR and big-endian files have already cleared or set a flag and pass here. What
    // still looks explicit little-endian must name that syntax or RLE, which turns away the other
    // compressed ones.
    if (explicitVR == 1 && bigEndian == 0 && syntax != "1.2.840.10008.1.2.5" &&
        syntax != "1.2.840.10008.1.2.1")
        return 1;
    const auto photometric = imagePixel.photometricInterpretation.value;
    // The range test relies on the supported enumerators lying between these two without others
    // among them.
    if (photometric < PhotoInt_Monochrome1 || photometric > PhotoInt_PaletteColor) return 2;
    const uint16_t bits = imagePixel.bitsAllocated.value;
    if (bits != 8 && bits != 12 && bits != 16) return 3;
    // Colour is read at 8 bits a sample only.
    if (imagePixel.samplesPerPixel.value > 1 && bits != 8) return 3;
    return 0;
}

// Reads one element and leaves the file just behind it. The result is a nonzero tag to go on with,
// or 0 to stop, and a 0 from a nested level travels up and ends the whole walk.
uint32_t CDicomFile::ParseElement(DicomFileReader& file) {
    uint8_t header[8];
    const size_t got = file.Read(header, 8);
    if (got != 8) {
        // No bytes at all is the normal end of the file; a few bytes are a header cut in half.
        if (got != 0) truncated = 1;
        return 0;
    }
    uint16_t group = DicomLe16(header);
    uint16_t element = DicomLe16(header + 2);
    // The VR is two characters in file order, not a number, so it stays unswapped even in a
    // big-endian file.
    const uint16_t vr = DicomLe16(header + 4);
    uint16_t shortLength = DicomLe16(header + 6);
    // An implicit header has its 32-bit length where an explicit one has the VR and the short
    // length. Both readings are taken now and one is chosen once the tag is known.
    uint32_t longLength = DicomLe32(header + 4);
    // Group 0002 is little-endian whatever the transfer syntax says.
    const bool swap = bigEndian == 1 && group != 0x0002;
    if (swap) {
        group = DicomSwap16(group);
        element = DicomSwap16(element);
        shortLength = DicomSwap16(shortLength);
        longLength = DicomSwap32(longLength);
    }
    const uint32_t tag = DicomTag(group, element);
    // Items carry no VR in any syntax. Their delimiters are not excepted because their length
    // field is zero and reads as 0 either way.
    const bool explicitHeader = (explicitVR == 1 || group == 0x0002) && tag != kDicomItem;

    uint32_t length = explicitHeader ? shortLength : longLength;
    // For these VRs the two bytes taken as the short length are reserved, and the real length is
    // the next word.
    if (explicitHeader && HasLongLength(vr)) {
        uint8_t word[4];
        const size_t more = file.Read(word, 4);
        if (more != 4) {
            truncated = 1;
            return 0;
        }
        length = swap ? DicomSwap32(DicomLe32(word)) : DicomLe32(word);
    }

    // The icon's Rows, Columns and Pixel Data must not stand for the image's own: an icon of
    // defined length is skipped whole, one of undefined length is walked without storing.
    const bool icon = tag == kIconImageSequence;
    if (tag == kPixelData) {
        // The position is taken after the whole header, including the extra length word, so it
        // points at the first value byte, or at the first item header when encapsulated.
        if (quiet_ == 0) {
            pixelDataOffset = file.Position();
            pixelDataLength = length;
        }
        if (length == kDicomUndefinedLength) return SkipEncapsulatedItems(file);
    } else if (tag == kDicomItem) {
        return ParseNested(file, tag, length, kDicomItemDelimiter);
    } else if (explicitHeader && vr == kVrSQ && (!icon || length == kDicomUndefinedLength)) {
        // A counter and not a flag, so that leaving an icon nested in another does not switch
        // storing on again too early.
        quiet_ += icon;
        const uint32_t result = ParseNested(file, tag, length, kDicomSequenceDelimiter);
        quiet_ -= icon;
        return result;
    } else if (length == kDicomUndefinedLength && (!explicitHeader || vr == kVrUN)) {
        // Undefined length is allowed for sequences only; without a VR, or as UN, the sequence's
        // contents are implicit VR little-endian.
        const int32_t wasExplicit = explicitVR, wasBigEndian = bigEndian;
        // StoreValue consults bigEndian too, so the values inside are decoded as little-endian
        // along with the headers.
        explicitVR = 0;
        bigEndian = 0;
        quiet_ += icon;
        const uint32_t result = ParseNested(file, tag, length, kDicomSequenceDelimiter);
        quiet_ -= icon;
        // The flags are restored even when the nested parse returned 0, because Validate later
        // judges the file by them.
        explicitVR = wasExplicit;
        bigEndian = wasBigEndian;
        return result;
    }

    const uint64_t valueStart = file.Position();
    if (length != kDicomUndefinedLength) {
        // Comparing with the bytes that remain avoids a sum past the end. In a 1000-byte file, a
        // length of 200 at 900 exceeds the remaining 100: the file is marked truncated, and the
        // next header read finds nothing and ends the walk.
        if (length > file.Size() - std::min(valueStart, file.Size())) {
            truncated = 1;
            file.Seek(file.Size());
            return tag;
        }
        // StoreValue may read less than the value or nothing, for instance when a length is not
        // the one it expects. The seek below counts from valueStart, so the next element is found
        // regardless.
        if (tag != kPixelData && quiet_ == 0) StoreValue(file, tag, length);
    }
    // An undefined length that is not read as a sequence moves past the end of the file, which
    // ends the parse.
    file.Seek(valueStart + length);
    return tag;
}

// With a defined length the loop runs until the position reaches the end; with an undefined one,
// until `delimiter` appears, and `end` is not consulted.
uint32_t CDicomFile::ParseNested(DicomFileReader& file, uint32_t tag, uint64_t length,
                                 uint32_t delimiter) {
    if (length == 0) return tag;
    // Returning 0 here stops the parse at every level above as well.
    if (depth_ >= kMaxDepth) return 0;
    ++depth_;
    const uint64_t end = file.Position() + length;
    uint32_t last = tag;
    while (length == kDicomUndefinedLength || file.Position() < end) {
        last = ParseElement(file);
        if (last == 0) break;
        // The delimiter must not be passed upwards. If an inner sequence returned it through an
        // item of defined length, the outer sequence would take it for its own end and stop early.
        if (last == delimiter) {
            // Ended by its own delimiter: the enclosing sequence or item goes on.
            last = tag;
            break;
        }
    }
    --depth_;
    return last;
}

// The items of encapsulated pixel data hold compressed bytes, not elements: they are passed over
// by their lengths up to the sequence delimiter.
uint32_t CDicomFile::SkipEncapsulatedItems(DicomFileReader& file) {
    for (uint64_t item = 0;; ++item) {
        uint8_t header[8];
        const size_t got = file.Read(header, 8);
        if (got != 8) {
            // Unlike in ParseElement, running out of bytes exactly between items also counts as
            // truncation, since the sequence delimiter is still due.
            truncated = 1;
            return 0;
        }
        uint16_t group = DicomLe16(header), element = DicomLe16(header + 2);
        uint32_t length = DicomLe32(header + 4);
        if (bigEndian == 1) {
            group = DicomSwap16(group);
            element = DicomSwap16(element);
            length = DicomSwap32(length);
        }
        const uint32_t tag = DicomTag(group, element);
        // The nonzero tag lets the walk go on with the elements after the pixel data.
        if (tag == kDicomSequenceDelimiter) return kPixelData;
        if (tag != kDicomItem || length == kDicomUndefinedLength) return 0;
        // This comes before the counting, so a fragment cut off by the end of the file is not
        // counted as held.
        if (length > file.Size() - std::min(file.Position(), file.Size())) {
            truncated = 1;
            return 0;
        }
        if (quiet_ == 0) {
            // The first item is the offset table, so the index of a later item is also the number
            // of fragments so far: a table and three fragments leave 3. Items of an icon are not
            // counted.
            if (item == 0)
                offsetTableLength_ = length;
            else
                fragments_ = item;
        }
        file.Skip(length);
    }
}

// The helpers leave a target unchanged when the length is wrong or the read fails, so an unusable
// element keeps the earlier or default value. ParseElement has already checked that the value lies
// within the file.
void CDicomFile::StoreValue(DicomFileReader& file, uint32_t tag, uint32_t length) {
    auto readText = [&](std::string& target) { return ReadString(file, target, length) != 0; };
    auto readUShort = [&](uint16_t& target) {
        uint16_t value;
        if (length == 2 && ReadUShort(file, &value, 2, bigEndian) == 2) target = value;
    };
    auto readDecimals = [&](double* out, size_t count) {
        std::string text;
        if (readText(text)) ParseDicomDecimals(text, out, count);
    };
    auto readInteger = [&](int32_t& out) {
        std::string text;
        if (readText(text)) ParseDicomInteger(text, out);
    };
    auto readChannel = [&](Dicom_LookupTableChannel& channel) {
        uint16_t words[3];
        if (length != 6 || file.Read(words, 6) != 6) return;
        // Words from a little-endian file are used as read, which presumes a little-endian host.
        for (uint16_t& word : words) word = bigEndian == 1 ? DicomSwap16(word) : word;
        channel.entries = words[0];
        channel.firstMapped = words[1];
        channel.bitsPerEntry = words[2];
    };
    // Only the table's place is noted, so this must run before anything reads from the value.
    auto tableData = [&](Dicom_LookupTableChannel& channel) {
        channel.dataOffset = file.Position();
        channel.dataLength = length;
    };

// The tag comes from the member's own type, so a case and the field it fills stay tied together,
// and two members with the same tag would not compile in one switch.
#define TAG_OF(member) decltype(member)::kTag
    auto& meta = fileMeta;
    auto& pixel = imagePixel;
    auto& series = studySeries;
    switch (tag) {
    case TAG_OF(meta.groupLength):
        // No swap is needed, as group 0002 is little-endian in every file.
        if (length == 4) file.Read(&meta.groupLength.value, 4);
        break;
    case TAG_OF(meta.metaVersion):
        if (length == 2) file.Read(&meta.metaVersion.value, 2);
        break;
    case TAG_OF(meta.transferSyntaxUid): {
        if (!readText(meta.transferSyntaxUid.value)) break;
        const std::string& syntax = meta.transferSyntaxUid.value;
        // The flags take effect from the next element on. The rest of group 0002 is unaffected,
        // because ParseElement tests for that group before it consults them. Explicit
        // little-endian needs no change.
        if (syntax == "1.2.840.10008.1.2")
            explicitVR = 0;
        else if (syntax == "1.2.840.10008.1.2.2")
            bigEndian = 1;
        else if (syntax == "1.2.840.10008.1.2.5")
            compression = 1;
        else if (syntax != "1.2.840.10008.1.2.1")
            compression = 65535;
        break;
    }
    case TAG_OF(meta.mediaStorageSopClassUid):
        readText(meta.mediaStorageSopClassUid.value);
        break;
    case TAG_OF(meta.mediaStorageSopInstanceUid):
        readText(meta.mediaStorageSopInstanceUid.value);
        break;
    case TAG_OF(meta.implementationClassUid):
        readText(meta.implementationClassUid.value);
        break;
    case TAG_OF(meta.implementationVersionName):
        readText(meta.implementationVersionName.value);
        break;

    case TAG_OF(general.instanceCreatorUid):
        readText(general.instanceCreatorUid.value);
        break;
    case TAG_OF(general.sopClassUid):
        readText(general.sopClassUid.value);
        break;
    case TAG_OF(general.sopInstanceUid):
        readText(general.sopInstanceUid.value);
        break;
    case TAG_OF(general.studyDate):
        readText(general.studyDate.value);
        break;
    case TAG_OF(general.contentDate):
        readText(general.contentDate.value);
        break;
    case TAG_OF(general.studyTime):
        readText(general.studyTime.value);
        break;
    case TAG_OF(general.contentTime):
        readText(general.contentTime.value);
        break;
    case TAG_OF(general.accessionNumber):
        readText(general.accessionNumber.value);
        break;
    case TAG_OF(general.modality):
        readText(general.modality.value);
        break;
    case TAG_OF(general.manufacturer):
        readText(general.manufacturer.value);
        break;
    case TAG_OF(general.referringPhysicianName):
        readText(general.referringPhysicianName.value);
        break;

    case TAG_OF(patient.patientName):
        readText(patient.patientName.value);
        break;
    case TAG_OF(patient.patientId):
        readText(patient.patientId.value);
        break;
    case TAG_OF(patient.patientBirthDate):
        readText(patient.patientBirthDate.value);
        break;
    case TAG_OF(patient.patientSex):
        readText(patient.patientSex.value);
        break;

    case TAG_OF(acquisition.sliceThickness):
        readDecimals(&acquisition.sliceThickness.value, 1);
        break;
    case TAG_OF(acquisition.spacingBetweenSlices):
        readDecimals(&acquisition.spacingBetweenSlices.value, 1);
        break;
    case TAG_OF(acquisition.spatialResolution):
        readDecimals(&acquisition.spatialResolution.value, 1);
        break;

    case TAG_OF(series.studyInstanceUid):
        readText(series.studyInstanceUid.value);
        break;
    case TAG_OF(series.seriesInstanceUid):
        readText(series.seriesInstanceUid.value);
        break;
    case TAG_OF(series.studyId):
        readText(series.studyId.value);
        break;
    case TAG_OF(series.seriesNumber):
        readInteger(series.seriesNumber.value);
        break;
    case TAG_OF(series.acquisitionNumber):
        readInteger(series.acquisitionNumber.value);
        break;
    case TAG_OF(series.instanceNumber):
        readInteger(series.instanceNumber.value);
        break;
    case TAG_OF(series.imagePosition):
        readDecimals(series.imagePosition.value.data(), 3);
        break;
    case TAG_OF(series.imageOrientation):
        // All six numbers are written in one run from the first inner array onwards, so the
        // storage behind it must be contiguous.
        readDecimals(series.imageOrientation.value[0].data(), 6);
        break;
    case TAG_OF(series.sliceLocation):
        readDecimals(&series.sliceLocation.value, 1);
        break;

    case TAG_OF(pixel.samplesPerPixel):
        readUShort(pixel.samplesPerPixel.value);
        break;
    case TAG_OF(pixel.photometricInterpretation): {
        std::string text;
        if (!readText(text)) break;
        // Values are padded to even length, so MONOCHROME2 arrives as 12 bytes; ReadString has
        // removed the space that would defeat the exact match.
        pixel.photometricInterpretation.value =
            MatchName<e_PhotoInt>(text, {{"MONOCHROME1", PhotoInt_Monochrome1},
                                         {"MONOCHROME2", PhotoInt_Monochrome2},
                                         {"RGB", PhotoInt_Rgb},
                                         {"PALETTE COLOR", PhotoInt_PaletteColor}});
        break;
    }
    case TAG_OF(pixel.planarConfiguration):
        readUShort(pixel.planarConfiguration.value);
        break;
    case TAG_OF(pixel.numberOfFrames):
        // The count is taken as stated, even if negative or too large, and Load corrects it once
        // the pixel data is known.
        readInteger(pixel.numberOfFrames.value);
        break;
    case TAG_OF(pixel.rows):
        readUShort(pixel.rows.value);
        break;
    case TAG_OF(pixel.columns):
        readUShort(pixel.columns.value);
        break;
    case TAG_OF(pixel.pixelSpacing):
        readDecimals(pixel.pixelSpacing.value.data(), 2);
        break;
    case TAG_OF(pixel.bitsAllocated):
        readUShort(pixel.bitsAllocated.value);
        break;
    case TAG_OF(pixel.bitsStored):
        readUShort(pixel.bitsStored.value);
        break;
    case TAG_OF(pixel.highBit):
        readUShort(pixel.highBit.value);
        break;
    case TAG_OF(pixel.pixelRepresentation):
        readUShort(pixel.pixelRepresentation.value);
        break;
    case TAG_OF(pixel.smallestImagePixelValue):
        readUShort(pixel.smallestImagePixelValue.value);
        break;
    case TAG_OF(pixel.largestImagePixelValue):
        readUShort(pixel.largestImagePixelValue.value);
        break;
    case TAG_OF(pixel.pixelPaddingValue):
        // The bits are kept unsigned whatever the pixel representation: a padding value of -2000
        // is stored as 63536.
        readUShort(pixel.pixelPaddingValue.value);
        break;
    case TAG_OF(pixel.windowCenter):
        readDecimals(&pixel.windowCenter.value, 1);
        break;
    case TAG_OF(pixel.windowWidth):
        readDecimals(&pixel.windowWidth.value, 1);
        break;
    case TAG_OF(pixel.rescaleIntercept):
        readDecimals(&pixel.rescaleIntercept.value, 1);
        break;
    case TAG_OF(pixel.rescaleSlope):
        readDecimals(&pixel.rescaleSlope.value, 1);
        break;
    case TAG_OF(pixel.rescaleType): {
        std::string text;
        if (!readText(text)) break;
        pixel.rescaleType.value =
            MatchName<e_RescaleType>(text, {{"OD", RescaleType_OD}, {"HU", RescaleType_HU}});
        break;
    }
    case TAG_OF(pixel.redPalette):
        readChannel(pixel.redPalette.value);
        break;
    case TAG_OF(pixel.greenPalette):
        readChannel(pixel.greenPalette.value);
        break;
    case TAG_OF(pixel.bluePalette):
        readChannel(pixel.bluePalette.value);
        break;
    case kRedPaletteData:
        tableData(pixel.redPalette.value);
        break;
    case kGreenPaletteData:
        tableData(pixel.greenPalette.value);
        break;
    case kBluePaletteData:
        tableData(pixel.bluePalette.value);
        break;
    default:
        break;
    }
#undef TAG_OF
}

// Returns n, not the length of the text, when something was read; on 0 the target is untouched.
uint32_t CDicomFile::ReadString(DicomFileReader& file, std::string& target, uint32_t n) {
    if (n == 0 || n == kDicomUndefinedLength) return 0;
    // The buffer takes its size from the file's own length field, so n must be bounded beforehand,
    // as ParseElement does against the bytes that remain.
    std::string text(n, '\0');
    const size_t got = file.Read(text.data(), n);
    if (got == 0) return 0;
    text.resize(got);
    // One space is removed as padding; further trailing spaces stay in the value.
    if (text.back() == ' ') text.pop_back();
    // The value ends at the first zero byte: the pad of a UID, or an embedded zero.
    text.resize(std::strlen(text.c_str()));
    target = std::move(text);
    return n;
}

// `count` must not exceed 2, the size of the target. The swap is made only when a full word
// arrived, and the caller compares the returned byte count to detect a short read.
uint32_t CDicomFile::ReadUShort(DicomFileReader& file, uint16_t* target, uint32_t count, int swap) {
    const auto got = static_cast<uint32_t>(file.Read(target, count));
    if (swap && got >= 2) *target = DicomSwap16(*target);
    return got;
}
