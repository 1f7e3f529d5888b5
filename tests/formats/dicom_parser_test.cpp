/*
 * Checks how CDicomFile walks the elements of a DICOM file and which values it keeps. Most tests
 * put a file together element by element with DicomBytes, let Loaded write it to a temporary
 * folder and parse it, then look at the fields of the record; others load fixtures. A frequent
 * pattern is to place a known element behind a difficult one, since it is read correctly only if
 * the parser stopped at the right byte. Load can return 1 for a file that is cut short, so
 * completeness is checked through the truncated flag.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "formats/dicom/CDicomFile.h"
#include "tests/formats/dicom_test_bytes.h"
#include "tests/support/temp_dir.h"

using tq::test::DicomBytes;
using tq::test::DicomFixture;

namespace {

constexpr const char* kExplicitLE = "1.2.840.10008.1.2.1";

// A small explicit little-endian image: 2 x 3 pixels of 8 bits.
DicomBytes Image8(const std::string& syntax = kExplicitLE) {
    // Holds no pixel data. A test that needs some appends it, and until then the record reports 0
    // frames.
    DicomBytes b;
    b.Syntax(syntax).US(0x0028, 0x0010, 2).US(0x0028, 0x0011, 3).US(0x0028, 0x0100, 8);
    return b;
}

// Keeps the result of Load instead of checking it, so each test decides what to expect. The folder
// is a member and outlives the record, which is declared after it.
struct Loaded {
    tq::test::TempDir dir;
    CDicomFile dicom;
    int result = 0;

    explicit Loaded(const DicomBytes& bytes) {
        const std::string path = dir.file("image.dcm");
        bytes.Write(path);
        result = dicom.Load(path.c_str());
    }
};

}  // namespace

// Files written by pydicom and converted by dcmtk, with what dcmdump shows of them.
TEST(DicomParser, ReadsFilesMadeByDicomTools) {
    struct Case {
        const char* file;
        int explicitVR, bigEndian, compression;
        uint16_t rows, columns, bits, samples;
        int frames;
        e_PhotoInt photometric;
    } cases[] = {
        {"grey8_explicit.dcm", 1, 0, 0, 3, 5, 8, 1, 1, PhotoInt_Monochrome2},
        {"grey8_implicit.dcm", 0, 0, 0, 3, 5, 8, 1, 1, PhotoInt_Monochrome2},
        {"rgb_explicit.dcm", 1, 0, 0, 4, 6, 8, 3, 1, PhotoInt_Rgb},
        {"rgb_rle.dcm", 1, 0, 1, 4, 6, 8, 3, 1, PhotoInt_Rgb},
        {"u16_frames_explicit.dcm", 1, 0, 0, 4, 7, 16, 1, 3, PhotoInt_Monochrome2},
        {"u16_frames_implicit.dcm", 0, 0, 0, 4, 7, 16, 1, 3, PhotoInt_Monochrome2},
        {"u16_frames_bigendian.dcm", 1, 1, 0, 4, 7, 16, 1, 3, PhotoInt_Monochrome2},
        {"u16_frames_rle.dcm", 1, 0, 1, 4, 7, 16, 1, 3, PhotoInt_Monochrome2},
        {"u16_fragments_rle.dcm", 1, 0, 1, 24, 30, 16, 1, 1, PhotoInt_Monochrome2},
        {"s16_implicit.dcm", 0, 0, 0, 5, 6, 16, 1, 1, PhotoInt_Monochrome2},
        {"palette8.dcm", 1, 0, 0, 3, 8, 8, 1, 1, PhotoInt_PaletteColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CDicomFile dicom;
        ASSERT_EQ(dicom.Load(DicomFixture(c.file).c_str()), 1);
        // Validate gives 0 when it finds no obstacle to showing the image; the other codes are
        // covered by the table in ValidateNamesWhatCannotBeShown.
        EXPECT_EQ(dicom.Validate(), 0);
        EXPECT_EQ(dicom.truncated, 0);
        EXPECT_EQ(dicom.explicitVR, c.explicitVR);
        EXPECT_EQ(dicom.bigEndian, c.bigEndian);
        EXPECT_EQ(dicom.compression, c.compression);
        EXPECT_EQ(dicom.imagePixel.rows.value, c.rows);
        EXPECT_EQ(dicom.imagePixel.columns.value, c.columns);
        EXPECT_EQ(dicom.imagePixel.bitsAllocated.value, c.bits);
        EXPECT_EQ(dicom.imagePixel.samplesPerPixel.value, c.samples);
        EXPECT_EQ(dicom.imagePixel.numberOfFrames.value, c.frames);
        EXPECT_EQ(dicom.imagePixel.photometricInterpretation.value, c.photometric);
        EXPECT_NE(dicom.pixelDataOffset, 0u);
        // Compressed pixel data is stored as fragments under an undefined length, while native
        // data states its size. The two must agree in both directions.
        EXPECT_EQ(dicom.pixelDataLength == kDicomUndefinedLength, c.compression == 1);
    }
    CDicomFile dicom;
    ASSERT_EQ(dicom.Load(DicomFixture("u16_frames_explicit.dcm").c_str()), 1);
    // Of the 16 bits allocated 12 are used, numbered from 0, so the highest is bit 11.
    EXPECT_EQ(dicom.imagePixel.bitsStored.value, 12);
    EXPECT_EQ(dicom.imagePixel.highBit.value, 11);
    EXPECT_DOUBLE_EQ(dicom.imagePixel.pixelSpacing.value[0], 0.01);
    // Three frames of 4 x 7 samples at 2 bytes each: 168 bytes.
    EXPECT_EQ(dicom.pixelDataLength, 3u * 4 * 7 * 2);
    EXPECT_EQ(dicom.fileMeta.transferSyntaxUid.value, kExplicitLE);
    EXPECT_EQ(dicom.general.modality.value, "OT");
}

// Twelve private elements of the long-length VRs (OB OD OF OL OV OW SV UC UN UR UT UV) whose
// values read as a Slice Thickness of 9 if their 32-bit length is missed; then sequences with a
// Rows inside an item (the last Rows read wins) and an Icon Image Sequence (never stored), of
// defined and undefined length, explicit and implicit.
TEST(DicomParser, LongLengthsSequencesAndIcons) {
    for (const char* file : {"long_vrs_sequences.dcm", "sequences_undefined_explicit.dcm",
                             "sequences_undefined_implicit.dcm"}) {
        SCOPED_TRACE(file);
        CDicomFile dicom;
        ASSERT_EQ(dicom.Load(DicomFixture(file).c_str()), 1);
        // Stays 0 only if none of the private values was entered and read as elements.
        EXPECT_EQ(dicom.acquisition.sliceThickness.value, 0.0);
        EXPECT_EQ(dicom.imagePixel.rows.value, 2);
        EXPECT_EQ(dicom.imagePixel.columns.value, 3);
        EXPECT_EQ(dicom.imagePixel.numberOfFrames.value, 1);
        // Pixel data is read after the private elements and sequences, so its 6 bytes (2 x 3
        // pixels) also show that the parser was still in step by then.
        EXPECT_EQ(dicom.pixelDataLength, 6u);
        EXPECT_EQ(dicom.Validate(), 0);
    }
}

TEST(DicomParser, SequenceItemsOverwriteEarlierValuesIconsDoNot) {
    DicomBytes b;
    b.Syntax(kExplicitLE).US(0x0028, 0x0010, 2);
    const std::string rows = DicomBytes(false).US(0x0028, 0x0010, 7).str();
    // The item length 10 is the size of the one element inside: 4 bytes of tag, 2 of VR, 2 of
    // length and 2 of value.
    const std::string item = DicomBytes(false).Header(0xFFFE, 0xE000, 10).Raw(rows).str();
    b.Explicit(0x0008, 0x1140, "SQ", item);
    Loaded inSequence(b);
    EXPECT_EQ(inSequence.dicom.imagePixel.rows.value, 7);

    DicomBytes icon;
    // The same item now sits in an Icon Image Sequence. Its 7 describes the icon, so the image
    // keeps its own 2.
    icon.Syntax(kExplicitLE).US(0x0028, 0x0010, 2).Explicit(0x0088, 0x0200, "SQ", item);
    Loaded inIcon(icon);
    EXPECT_EQ(inIcon.dicom.imagePixel.rows.value, 2);

    // Implicit VR: a sequence of defined length is an unknown element, skipped whole.
    DicomBytes implicitFile(false);
    implicitFile.Implicit(0x0028, 0x0010, implicitFile.U16(2)).Implicit(0x0008, 0x1140, item);
    Loaded implicitLoaded(implicitFile);
    // There is no preamble here, and the elements are taken as implicit.
    EXPECT_EQ(implicitLoaded.dicom.explicitVR, 0);
    EXPECT_EQ(implicitLoaded.dicom.imagePixel.rows.value, 2);
}

TEST(DicomParser, UndefinedLengthsEndAtTheirDelimiters) {
    const std::string rows = DicomBytes(false).US(0x0028, 0x0010, 7).str();
    DicomBytes b;
    b.Syntax(kExplicitLE).ExplicitWithLength(0x0008, 0x1140, "SQ", kDicomUndefinedLength);
    // The item ends at the delimiter E00D and the sequence at E0DD, both with length 0. Columns
    // comes after them and reads as 9 only if the parser left both levels.
    b.Header(0xFFFE, 0xE000, kDicomUndefinedLength).Raw(rows).Header(0xFFFE, 0xE00D, 0);
    b.Header(0xFFFE, 0xE0DD, 0).US(0x0028, 0x0011, 9);
    Loaded loaded(b);
    EXPECT_EQ(loaded.dicom.imagePixel.rows.value, 7);
    EXPECT_EQ(loaded.dicom.imagePixel.columns.value, 9);

    // An undefined length on an element that is no sequence ends the parse.
    DicomBytes ends;
    ends.Syntax(kExplicitLE).ExplicitWithLength(0x0009, 0x1000, "OB", kDicomUndefinedLength);
    ends.US(0x0028, 0x0011, 9);
    Loaded ended(ends);
    // Stopping here counts as a normal end: the load succeeds, the later Columns is not reached,
    // and the file is not marked truncated.
    EXPECT_EQ(ended.result, 1);
    EXPECT_EQ(ended.dicom.imagePixel.columns.value, 0);
    EXPECT_EQ(ended.dicom.truncated, 0);
}

// An explicit UN of undefined length holds an implicit-VR sequence; the bytes of encapsulated
// pixel data are fragments, not elements, whatever they look like.
TEST(DicomParser, UnknownSequencesAndFragmentsAreWalkedByTheirRules) {
    DicomBytes implicitRows(false);
    // Written without a VR. Under the explicit rules of the surrounding file the first length
    // bytes would be taken for a VR, and Rows would not read as 7.
    implicitRows.Implicit(0x0028, 0x0010, implicitRows.U16(7));
    DicomBytes b;
    b.Syntax(kExplicitLE).ExplicitWithLength(0x0009, 0x1010, "UN", kDicomUndefinedLength);
    b.Header(0xFFFE, 0xE000, kDicomUndefinedLength).Raw(implicitRows.str());
    // After the sequence closes, the parser has to return to explicit VR, or this Columns would be
    // misread.
    b.Header(0xFFFE, 0xE00D, 0).Header(0xFFFE, 0xE0DD, 0).US(0x0028, 0x0011, 9);
    Loaded unknown(b);
    EXPECT_EQ(unknown.dicom.imagePixel.rows.value, 7);
    EXPECT_EQ(unknown.dicom.imagePixel.columns.value, 9);

    // A well-formed Rows element used as the content of a fragment. If fragments were parsed as
    // elements, Rows would become 99.
    const std::string lookalike = DicomBytes(false).US(0x0028, 0x0010, 99).str();
    DicomBytes rle;
    rle.Syntax("1.2.840.10008.1.2.5").US(0x0028, 0x0010, 2);
    rle.ExplicitWithLength(0x7FE0, 0x0010, "OB", kDicomUndefinedLength);
    // The empty first item is the offset table, the second the fragment, and the delimiter ends
    // the pixel data.
    rle.Header(0xFFFE, 0xE000, 0).Implicit(0xFFFE, 0xE000, lookalike).Header(0xFFFE, 0xE0DD, 0);
    // A padding element behind the delimiter: the file must still count as complete when elements
    // follow the fragments.
    rle.Explicit(0xFFFC, 0xFFFC, "OB", std::string(4, '\0'));
    Loaded encapsulated(rle);
    EXPECT_EQ(encapsulated.dicom.imagePixel.rows.value, 2);
    EXPECT_EQ(encapsulated.dicom.pixelDataLength, kDicomUndefinedLength);
    EXPECT_EQ(encapsulated.dicom.truncated, 0);
}

// Nesting far deeper than any real file ends the parse instead of the stack.
TEST(DicomParser, DeepNestingEndsTheParse) {
    DicomBytes b;
    b.Syntax(kExplicitLE);
    // Each round opens a sequence and an item and closes neither, which takes 20 bytes, so the
    // file is about 2 MB of nesting 100000 sequences deep.
    for (int i = 0; i < 100000; ++i)
        b.ExplicitWithLength(0x0008, 0x1140, "SQ", kDicomUndefinedLength)
            .Header(0xFFFE, 0xE000, kDicomUndefinedLength);
    Loaded loaded(b);
    // Giving up on the depth is not a failed load; what was read before it stays in the record.
    EXPECT_EQ(loaded.result, 1);
}

TEST(DicomParser, BigEndianSwapsEverythingAfterTheMetaGroup) {
    DicomBytes b(true, true);
    // The two bytes of 0x0102 differ, so a missed swap would show as 0x0201. The meta group with
    // the syntax stays little-endian whatever the syntax says.
    b.Syntax("1.2.840.10008.1.2.2").US(0x0028, 0x0010, 0x0102).US(0x0028, 0x0100, 16);
    // An item of defined length in a big-endian sequence: its 32-bit length is big-endian too.
    DicomBytes inner(false, true);
    inner.US(0x0028, 0x0011, 0x0304);
    DicomBytes item(false, true);
    // The inner element takes 10 bytes. Read in the wrong order, this length would be 0x0A000000
    // and run past the end of the file.
    item.Header(0xFFFE, 0xE000, static_cast<uint32_t>(inner.str().size())).Raw(inner.str());
    // High Bit follows the sequence, so it reads as 11 only if the parser left the item at the
    // right byte.
    b.Explicit(0x0008, 0x1140, "SQ", item.str()).US(0x0028, 0x0102, 11);
    Loaded loaded(b);
    EXPECT_EQ(loaded.dicom.bigEndian, 1);
    EXPECT_EQ(loaded.dicom.imagePixel.rows.value, 0x0102);
    EXPECT_EQ(loaded.dicom.imagePixel.columns.value, 0x0304);
    EXPECT_EQ(loaded.dicom.imagePixel.highBit.value, 11);
}

TEST(DicomParser, WithoutPreambleTheFileIsImplicitLittleEndian) {
    DicomBytes b(false);
    // The meta element is in explicit form although the elements after it are implicit, so the
    // parser must change its rules between them. The UID has 19 characters, and the zero makes the
    // length even.
    b.Explicit(0x0002, 0x0010, "UI", std::string(kExplicitLE) + '\0');
    b.Implicit(0x0028, 0x0010, b.U16(5)).Implicit(0x0028, 0x0100, b.U16(8));
    b.Implicit(0x7FE0, 0x0010, std::string(5, 'x'));
    Loaded loaded(b);
    ASSERT_EQ(loaded.result, 1);
    // The syntax element names explicit VR, but without a preamble the elements are still read as
    // implicit.
    EXPECT_EQ(loaded.dicom.explicitVR, 0);
    EXPECT_EQ(loaded.dicom.imagePixel.rows.value, 5);
    // Columns is missing, so no frame size can be worked out; the presence of pixel data is enough
    // for one frame.
    EXPECT_EQ(loaded.dicom.imagePixel.numberOfFrames.value, 1);
    EXPECT_EQ(loaded.dicom.Validate(), 0);  // implicit files pass the syntax test
}

TEST(DicomParser, ValidateNamesWhatCannotBeShown) {
    // Expected codes: 1 for a transfer syntax that is missing or not supported, 2 for the
    // photometric interpretation, 3 for the bit depth, 0 when nothing stands in the way.
    struct Case {
        std::string syntax;
        const char* photometric;
        uint16_t bits;
        int expected;
    } cases[] = {
        {kExplicitLE, nullptr, 8, 0},
        {"1.2.840.10008.1.2.5", "MONOCHROME2 ", 12, 0},
        {"1.2.840.10008.1.2.4.50", nullptr, 8, 1},
        {"", nullptr, 8, 1},
        {kExplicitLE, "YBR_FULL", 8, 2},
        {kExplicitLE, "MONOCHROME", 8, 2},
        {kExplicitLE, "PALETTE COLOR", 20, 3},
        {kExplicitLE, "RGB ", 24, 3},
        {kExplicitLE, "MONOCHROME1", 32, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.syntax + " " + (c.photometric ? c.photometric : "-"));
        DicomBytes b;
        // An empty syntax or a null photometric leaves the element out. The first is refused with
        // 1 in a file with a preamble, while a missing photometric interpretation is accepted.
        if (!c.syntax.empty()) b.Syntax(c.syntax);
        if (c.photometric) b.Explicit(0x0028, 0x0004, "CS", c.photometric);
        b.US(0x0028, 0x0100, c.bits);
        Loaded loaded(b);
        EXPECT_EQ(loaded.dicom.Validate(), c.expected);
    }
}

TEST(DicomParser, CompletesSpacingAndFrames) {
    DicomBytes one = Image8();
    one.Explicit(0x0028, 0x0030, "DS", "0.5 ");
    Loaded single(one);
    // A single spacing value is used for both directions.
    EXPECT_EQ(single.dicom.imagePixel.pixelSpacing.value[0], 0.5);
    EXPECT_EQ(single.dicom.imagePixel.pixelSpacing.value[1], 0.5);
    EXPECT_EQ(single.dicom.imagePixel.numberOfFrames.value, 0);  // no pixel data

    DicomBytes resolution = Image8();
    resolution.Explicit(0x0018, 0x1050, "DS", "0.02").Explicit(0x0028, 0x0008, "IS", "4 ");
    // Copied before the pixel data is added, so both files share a header that claims 4 frames and
    // differ only in how much data follows.
    DicomBytes fewer = resolution;
    resolution.Explicit(0x7FE0, 0x0010, "OB", std::string(24, '\0'));
    Loaded fallback(resolution);
    // Without Pixel Spacing, the value of (0018,1050) fills both directions.
    EXPECT_EQ(fallback.dicom.imagePixel.pixelSpacing.value[0], 0.02);
    EXPECT_EQ(fallback.dicom.imagePixel.pixelSpacing.value[1], 0.02);
    // 24 bytes hold four frames of 6 bytes, so the claimed number stands.
    EXPECT_EQ(fallback.dicom.imagePixel.numberOfFrames.value, 4);
    // Pixel data of one 2 x 3 frame holds one frame, whatever Number of Frames says.
    fewer.Explicit(0x7FE0, 0x0010, "OB", std::string(6, '\0'));
    EXPECT_EQ(Loaded(fewer).dicom.imagePixel.numberOfFrames.value, 1);

    DicomBytes values = Image8();
    // Backslashes separate the values of one element. The last one tests a plus sign, an exponent
    // and a trailing space together, and must give 30.
    values.Explicit(0x0020, 0x0032, "DS", "1.5\\-2\\+3e1 ");
    values.Explicit(0x0028, 0x1050, "DS", "40\\400 ").Explicit(0x0028, 0x1051, "DS", "x");
    values.Explicit(0x7FE0, 0x0010, "OB", std::string(6, '\0'));
    Loaded parsed(values);
    EXPECT_EQ(parsed.dicom.studySeries.imagePosition.value, (std::array<double, 3>{1.5, -2, 30}));
    // The element lists 40 and 400, and the first is kept.
    EXPECT_EQ(parsed.dicom.imagePixel.windowCenter.value, 40);
    EXPECT_EQ(parsed.dicom.imagePixel.windowWidth.value, 0);  // did not convert
    EXPECT_EQ(parsed.dicom.imagePixel.numberOfFrames.value, 1);
}

TEST(DicomParser, ValuesOfOddSizeOrPaddingAreHandledAsStored) {
    DicomBytes b;
    // The value has 4 bytes where a US takes 2. Rows stays 0 instead of being read as 5 from the
    // first two.
    b.Syntax(kExplicitLE).Explicit(0x0028, 0x0010, "US", std::string("\x05\x00\x00\x00", 4));
    b.Explicit(0x0008, 0x0070, "LO", "Korvane  ").Explicit(0x0008, 0x0060, "CS", "CT");
    b.Explicit(0x0008, 0x0016, "UI", std::string("1.2\0", 4));
    b.Explicit(0x0028, 0x1054, "LO", "HU");
    Loaded loaded(b);
    EXPECT_EQ(loaded.dicom.imagePixel.rows.value, 0);
    // The stored text ends in two spaces and just one is dropped, as the padding that makes a
    // length even.
    EXPECT_EQ(loaded.dicom.general.manufacturer.value, "Korvane ");
    EXPECT_EQ(loaded.dicom.general.modality.value, "CT");
    // A UID is padded with a zero byte instead of a space, and that is removed too.
    EXPECT_EQ(loaded.dicom.general.sopClassUid.value, "1.2");
    EXPECT_EQ(loaded.dicom.imagePixel.rescaleType.value, RescaleType_HU);
}

// A value or header cut by the end of the file marks the record incomplete; nothing past the end
// is read (ASan watches the reads).
TEST(DicomParser, ValuesPastTheEndMarkTheFileTruncated) {
    const std::string whole = Image8().Explicit(0x7FE0, 0x0010, "OB", std::string(6, '\x11')).str();
    // The pixel element closes the file with 12 bytes of header and 6 of value. Cutting 1 byte
    // shortens the value, 7 reach into the length field, and 13 leave the tag and half the VR. A
    // size of 140 keeps 8 bytes behind the 132 of preamble and prefix.
    for (size_t cut : {whole.size() - 1, whole.size() - 7, whole.size() - 13, size_t{140}}) {
        SCOPED_TRACE(cut);
        // The cut bytes bring their own preamble, so the builder must not add a second one.
        Loaded loaded(DicomBytes(false).Raw(whole.substr(0, cut)));
        EXPECT_EQ(loaded.result, 1);
        EXPECT_EQ(loaded.dicom.truncated, 1);
    }
    DicomBytes claim = Image8();
    claim.ExplicitWithLength(0x0010, 0x0010, "PN", 60000).Raw("Doe");
    Loaded lying(claim);
    EXPECT_EQ(lying.dicom.truncated, 1);
    // The element claims 60000 bytes and three are there. The name stays empty; a partial value is
    // not stored.
    EXPECT_EQ(lying.dicom.patient.patientName.value, "");
}

TEST(DicomParser, MissingFilesAndFoldersDoNotLoad) {
    tq::test::TempDir dir;
    CDicomFile dicom;
    EXPECT_EQ(dicom.Load(dir.file("absent.dcm").c_str()), 0);
    // A folder exists and some platforms let a program open one for reading, so it has to be
    // refused as well as the absent file.
    EXPECT_EQ(dicom.Load(dir.path().string().c_str()), 0);
}

// Patient attributes are kept in the record and never printed.
TEST(DicomParser, PatientAttributesAreStoredNotPrinted) {
    // Capturing starts before the record is created, so output from any step of the load would be
    // noticed.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    CDicomFile dicom;
    ASSERT_EQ(dicom.Load(DicomFixture("palette8.dcm").c_str()), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Checked after the capture has ended. The values must be in the record, otherwise silence
    // would prove nothing.
    EXPECT_EQ(dicom.patient.patientName.value, "Doe^Jane");
    EXPECT_EQ(dicom.patient.patientId.value, "TQ-0001");
}
