/*
 * Checks how CDicomFile turns the pixel data of a loaded DICOM file into 8-bit, 16-bit and colour
 * images. The first two tests compare fixture files with raw pixels stored beside them. The others
 * build their input in memory: Fragment makes one RLE fragment, RleFile wraps fragments into a
 * file, and Loaded writes and loads it, after which the test reads frames by index. The run
 * decoder is also called directly, so that damaged headers can be tried without a file around
 * them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/CImg.h"
#include "formats/dicom/CDicomFile.h"
#include "formats/dicom/DicomBuffer.h"
#include "tests/formats/dicom_test_bytes.h"
#include "tests/support/temp_dir.h"

using tq::test::DicomBytes;
using tq::test::DicomFixture;
using tq::test::ReadWholeFile;

namespace {

using Img8 = CImg<unsigned char, unsigned short>;
using Img16 = CImg<unsigned short, uint32_t>;

// Copies the bytes instead of casting the pointer, since a string's data need not be aligned for
// 16-bit reads. Samples take the host's byte order, and an odd last byte would be dropped.
std::vector<uint16_t> Samples(const std::string& bytes) {
    std::vector<uint16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// A string of every byte of the literal, zeros included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
    // The explicit length keeps zeros inside the literal; N - 1 leaves out only the terminating
    // one. Built from a plain pointer, a segment that starts with \x00 would come out empty.
    return std::string(literal, N - 1);
}

// Builds an RLE fragment: a 64-byte header with the segment count and one 32-bit offset per
// segment, then the segments end to end. The header has room for 15 offsets, so callers must not
// pass more segments than that.
std::string Fragment(std::initializer_list<std::string> segments) {
    std::string header(64, '\0');
    const uint32_t count = static_cast<uint32_t>(segments.size());
    std::memcpy(header.data(), &count, 4);
    // Offsets count from the start of the fragment, so the first segment is at 64. With two
    // segments of 3 bytes the header holds 2, 64, 67 and the fragment is 70 bytes long.
    uint32_t offset = 64;
    int i = 0;
    std::string body;
    for (const std::string& s : segments) {
        std::memcpy(header.data() + 4 + 4 * i++, &offset, 4);
        offset += static_cast<uint32_t>(s.size());
        body += s;
    }
    return header + body;
}

// An RLE file of `rows` x `columns` with the given fragments, one per item, and a basic offset
// table of `offsets` (empty: no table).
DicomBytes RleFile(uint16_t rows, uint16_t columns, uint16_t bits, uint16_t samples,
                   const std::vector<std::string>& fragments, const std::vector<uint32_t>& offsets,
                   int frames = 1) {
    DicomBytes b;
    b.Syntax("1.2.840.10008.1.2.5").US(0x0028, 0x0002, samples);
    // DICOM values have an even length, hence the space after a one-digit number.
    b.Explicit(0x0028, 0x0008, "IS", std::to_string(frames) + (frames < 10 ? " " : ""));
    b.US(0x0028, 0x0010, rows).US(0x0028, 0x0011, columns).US(0x0028, 0x0100, bits);
    b.ExplicitWithLength(0x7FE0, 0x0010, "OB", kDicomUndefinedLength);
    std::string table;
    for (uint32_t o : offsets) table.append(reinterpret_cast<const char*>(&o), 4);
    // The first item of encapsulated pixel data is the offset table, so it is written even when
    // empty. Without it the first fragment would be taken for the table.
    b.Implicit(0xFFFE, 0xE000, table);
    for (const std::string& f : fragments) b.Implicit(0xFFFE, 0xE000, f);
    return b.Header(0xFFFE, 0xE0DD, 0);
}

// The folder is a member so that it lives as long as the record read from it; dicom is declared
// after it and is therefore destroyed first.
struct Loaded {
    tq::test::TempDir dir;
    CDicomFile dicom;

    explicit Loaded(const DicomBytes& bytes) {
        const std::string path = dir.file("image.dcm");
        bytes.Write(path);
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // load is recorded here and the test runs on.
        EXPECT_EQ(dicom.Load(path.c_str()), 1);
    }
};

}  // namespace

// Every frame of the 16-bit files as pydicom (after dcmtk's dcmdrle for RLE) decodes it: native
// little- and big-endian, implicit, RLE with one fragment per frame and RLE frames that dcmcrle
// split over several fragments.
TEST(DicomFrames, SixteenBitFramesMatchTheTools) {
    for (const char* name :
         {"u16_frames_explicit", "u16_frames_implicit", "u16_frames_bigendian", "u16_frames_rle",
          "u16_fragments_rle", "u16_frames_fragments_rle", "s16_explicit", "s16_implicit"}) {
        SCOPED_TRACE(name);
        CDicomFile dicom;
        ASSERT_EQ(dicom.Load(DicomFixture(std::string(name) + ".dcm").c_str()), 1);
        const std::vector<uint16_t> expected =
            Samples(ReadWholeFile(DicomFixture(std::string(name) + ".pixels")));
        const int frames = dicom.imagePixel.numberOfFrames.value;
        const int width = dicom.imagePixel.columns.value, height = dicom.imagePixel.rows.value;
        // Guards the indexing below: the expected samples must fill the frames exactly, or the
        // loop could run past the end of the vector.
        ASSERT_EQ(expected.size(), size_t(frames) * width * height);
        for (int k = 0; k < frames; ++k) {
            Img16 frame;
            // The signed files go through the same call, so their samples are compared as raw
            // 16-bit patterns.
            ASSERT_EQ(dicom.ReadFrame16(&frame, static_cast<uint16_t>(k)), 1) << k;
            ASSERT_EQ(frame.width, width);
            ASSERT_EQ(frame.height, height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(frame.rows[y][x], expected[(size_t(k) * height + y) * width + x])
                        << k << " " << x << " " << y;
        }
        // Frames are numbered from 0, so the index equal to the frame count is the first invalid
        // one. A refused read must leave the image without rows.
        Img16 beyond;
        EXPECT_EQ(dicom.ReadFrame16(&beyond, static_cast<uint16_t>(frames)), 0);
        EXPECT_EQ(beyond.rows, nullptr);
    }
}

TEST(DicomFrames, EightBitAndColourFramesMatchTheTools) {
    for (const char* name : {"grey8_explicit", "grey8_implicit", "long_vrs_sequences",
                             "sequences_undefined_implicit", "palette8"}) {
        SCOPED_TRACE(name);
        CDicomFile dicom;
        ASSERT_EQ(dicom.Load(DicomFixture(std::string(name) + ".dcm").c_str()), 1);
        Img8 frame;
        ASSERT_EQ(dicom.ReadFrame8(&frame, 0), 1);
        // Rows are gathered one at a time through their pointers, so the comparison does not
        // depend on how the rows lie in memory.
        std::string got;
        for (int y = 0; y < frame.height; ++y)
            got.append(reinterpret_cast<const char*>(frame.rows[y]), frame.width);
        if (dicom.imagePixel.photometricInterpretation.value != PhotoInt_PaletteColor) {
            EXPECT_EQ(got, ReadWholeFile(DicomFixture(std::string(name) + ".pixels")));
            continue;
        }
        // Palette: the colours of the indices are the colours pydicom gives each pixel.
        RGBQUAD palette[256] = {};
        ASSERT_EQ(dicom.FillPalette(palette, 256), 1);
        const std::string colours = ReadWholeFile(DicomFixture(std::string(name) + ".pixels"));
        ASSERT_EQ(colours.size(), got.size() * 3);
        for (size_t i = 0; i < got.size(); ++i) {
            // The cast matters where char is signed: an index of 128 or more would otherwise be
            // negative.
            const RGBQUAD& entry = palette[static_cast<uint8_t>(got[i])];
            EXPECT_EQ(entry.rgbRed, static_cast<uint8_t>(colours[3 * i])) << i;
            EXPECT_EQ(entry.rgbGreen, static_cast<uint8_t>(colours[3 * i + 1])) << i;
            EXPECT_EQ(entry.rgbBlue, static_cast<uint8_t>(colours[3 * i + 2])) << i;
        }
        // Values below the first mapped one (16) take the first entry's colour.
        EXPECT_EQ(palette[0].rgbGreen, palette[16].rgbGreen);
        // Palette entries in the file have 16 bits and the high byte is kept, so 4000 becomes 15.
        EXPECT_EQ(palette[16].rgbGreen, 4000 >> 8);
    }
    for (const char* name : {"rgb_explicit", "rgb_rle"}) {
        SCOPED_TRACE(name);
        CDicomFile dicom;
        ASSERT_EQ(dicom.Load(DicomFixture(std::string(name) + ".dcm").c_str()), 1);
        CRgbImg frame;
        ASSERT_EQ(dicom.ReadFrameRgb(&frame, 0), 1);
        const std::string rgb = ReadWholeFile(DicomFixture(std::string(name) + ".pixels"));
        ASSERT_EQ(rgb.size(), size_t(frame.width) * frame.height * 3);
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const size_t i = (size_t(y) * frame.width + x) * 3;
                // The pixel files store red, green, blue, while CRgb is initialised blue first, so
                // the three bytes are taken in reverse.
                const CRgb want{uint8_t(rgb[i + 2]), uint8_t(rgb[i + 1]), uint8_t(rgb[i])};
                ASSERT_EQ(frame.rows[y][x], want) << x << " " << y;
            }
    }
}

TEST(DicomFrames, DecodeRleRunsAndRefusals) {
    // Decodes into a target filled with dots, so that bytes the decoder did not write show up in
    // the result.
    auto decode = [](const std::string& fragment, size_t size, std::string* out) {
        DicomBuffer target, source;
        target.Allocate(size);
        std::memset(target.data, '.', size);
        source.data = reinterpret_cast<uint8_t*>(const_cast<char*>(fragment.data()));
        source.length = fragment.size();
        const int result = CDicomFile::DecodeRle(target, source);
        out->assign(reinterpret_cast<const char*>(target.data), size);
        // The source only borrowed the string's bytes. Clearing the pointer lets the buffer go out
        // of scope without holding memory it does not own.
        source.data = nullptr;
        return result;
    };
    std::string out;
    // The trace: \x02 copies three bytes, \xFE (-2) repeats the next byte three times, \x80 does
    // nothing, and \x00 copies one byte. That makes 7 bytes, so the eighth keeps its dot.
    EXPECT_EQ(decode(Fragment({Bytes("\x02"
                                     "abc"
                                     "\xFE"
                                     "z"
                                     "\x80"
                                     "\x00"
                                     "q")}),
                     8, &out),
              1);
    EXPECT_EQ(out, "abczzzq.");
    // Runs are cut at the segment's share of the target.
    EXPECT_EQ(decode(Fragment({"\x03wxyz", "\xFDk"}), 4, &out), 1);
    // Two segments share 4 bytes, 2 each. The first offers four literals and keeps wx; \xFD (-3)
    // asks for four k and gets two.
    EXPECT_EQ(out, "wxkk");
    EXPECT_EQ(decode(Fragment({}) + "x", 4, &out), 1);  // no segment: nothing written
    EXPECT_EQ(out, "....");

    std::string sixteen =
        Fragment({Bytes("\x00"
                        "a")});
    // Sets the low byte of the count to 16, one more than the header has offsets for.
    sixteen[0] = 16;
    EXPECT_EQ(decode(sixteen, 4, &out), 0);
    std::string backwards = Fragment({Bytes("\x00"
                                            "a"),
                                      Bytes("\x00"
                                            "b")});
    const uint32_t before = 60;
    // Byte 8 holds the second offset, after the count and the first offset. The value 60 lies
    // before the first segment at 64, inside the header, so the segments no longer ascend.
    std::memcpy(backwards.data() + 8, &before, 4);
    EXPECT_EQ(decode(backwards, 4, &out), 0);
    // A segment offset past the fragment's end is refused, not read.
    std::string beyond = Fragment({Bytes("\x00"
                                         "a"),
                                   Bytes("\x00"
                                         "b")});
    const uint32_t far = 5000;
    std::memcpy(beyond.data() + 8, &far, 4);
    EXPECT_EQ(decode(beyond, 4, &out), 0);
    // With nothing after the header the fragment is refused, whereas the same empty header
    // followed by one byte was accepted above.
    EXPECT_EQ(decode(std::string(64, '\0'), 4, &out), 0);  // header only
}

TEST(DicomFrames, RleSixteenBitHighBytesFirstAndOffsetTable) {
    // A segment \x01\x01\x02 copies two literal bytes. Each frame has one segment for the high
    // bytes and one for the low bytes.
    const std::string frame0 = Fragment({"\x01\x01\x02", "\x01\x05\x06"});
    const std::string frame1 = Fragment({"\x01\x03\x04", "\x01\x07\x08"});
    // 2 x 1 samples a frame: high bytes 01 02, low bytes 05 06.
    {
        Loaded single(RleFile(1, 2, 16, 1, {frame0}, {}));
        Img16 out;
        ASSERT_EQ(single.dicom.ReadFrame16(&out, 0), 1);
        EXPECT_EQ(out.rows[0][0], 0x0105);
        EXPECT_EQ(out.rows[0][1], 0x0206);
        EXPECT_EQ(single.dicom.ReadFrame16(&out, 1), 0);
    }
    {
        // Table offsets count from the first byte after the table item and point at item headers.
        // The second item follows the first one's 8-byte header and its 70 bytes, so its offset is
        // 78.
        const uint32_t second = static_cast<uint32_t>(frame0.size() + 8);
        Loaded pair(RleFile(1, 2, 16, 1, {frame0, frame1}, {0, second}, 2));
        Img16 out;
        ASSERT_EQ(pair.dicom.ReadFrame16(&out, 1), 1);
        EXPECT_EQ(out.rows[0][0], 0x0307);
        EXPECT_EQ(out.rows[0][1], 0x0408);
    }
    {
        // No table in a multi-frame file: one fragment per frame.
        Loaded pair(RleFile(1, 2, 16, 1, {frame0, frame1}, {}, 2));
        Img16 out;
        ASSERT_EQ(pair.dicom.ReadFrame16(&out, 1), 1);
        EXPECT_EQ(out.rows[0][1], 0x0408);
        // Two fragments make two frames, so index 2 is already out of range.
        EXPECT_EQ(pair.dicom.ReadFrame16(&out, 2), 0);
    }
    {
        // One frame split in two fragments in the middle of its first segment, without a table.
        Loaded split(RleFile(1, 2, 16, 1, {frame0.substr(0, 65), frame0.substr(65)}, {}));
        Img16 out;
        ASSERT_EQ(split.dicom.ReadFrame16(&out, 0), 1);
        // The first piece ends after the 64-byte header and one run byte, and the literals that
        // byte announces begin the second piece. Decoding works only if the pieces are joined
        // first.
        EXPECT_EQ(out.rows[0][0], 0x0105);
        EXPECT_EQ(out.rows[0][1], 0x0206);
    }
    {
        // RGB from three RLE planes arrives blue, green, red whatever the planar configuration.
        Loaded colour(RleFile(
            1, 1, 8, 3, {Fragment({Bytes("\x00\x10"), Bytes("\x00\x20"), Bytes("\x00\x30")})}, {}));
        CRgbImg out;
        ASSERT_EQ(colour.dicom.ReadFrameRgb(&out, 0), 1);
        // The planes come in the order red 0x10, green 0x20, blue 0x30, each a single literal, and
        // CRgb lists blue first.
        EXPECT_EQ(out.rows[0][0], (CRgb{0x30, 0x20, 0x10}));
    }
}

TEST(DicomFrames, NativeLayouts) {
    // Builds an uncompressed explicit little-endian file. A planar value of 0 means samples
    // interleaved by pixel, 1 means one plane per colour.
    auto image = [](uint16_t rows, uint16_t columns, uint16_t bits, uint16_t samples,
                    uint16_t planar, const std::string& pixels) {
        DicomBytes b;
        b.Syntax("1.2.840.10008.1.2.1").US(0x0028, 0x0002, samples).US(0x0028, 0x0006, planar);
        b.US(0x0028, 0x0010, rows).US(0x0028, 0x0011, columns).US(0x0028, 0x0100, bits);
        return b.Explicit(0x7FE0, 0x0010, "OB", pixels);
    };
    {
        // Two 12-bit samples share three bytes. The first is 0x21 plus the low half of 0x43 on
        // top, 0x321; the second is the high half of 0x43 below 0x65, 0x654. The fourth byte pads
        // the value to an even length.
        Loaded packed(image(1, 2, 12, 1, 0, Bytes("\x21\x43\x65\x00")));
        Img16 out;
        ASSERT_EQ(packed.dicom.ReadFrame16(&out, 0), 1);
        EXPECT_EQ(out.rows[0][0], 0x321);
        EXPECT_EQ(out.rows[0][1], 0x654);
    }
    {
        // Both files hold the pixels (10, 20, 30) and (40, 50, 60) in hexadecimal red, green,
        // blue, so both layouts must give the same image.
        Loaded interleaved(image(1, 2, 8, 3, 0, "\x10\x20\x30\x40\x50\x60"));
        Loaded planes(image(1, 2, 8, 3, 1, "\x10\x40\x20\x50\x30\x60"));
        for (Loaded* l : {&interleaved, &planes}) {
            CRgbImg out;
            ASSERT_EQ(l->dicom.ReadFrameRgb(&out, 0), 1);
            EXPECT_EQ(out.rows[0][0], (CRgb{0x30, 0x20, 0x10}));
            EXPECT_EQ(out.rows[0][1], (CRgb{0x60, 0x50, 0x40}));
        }
    }
    {
        // 3 x 2 pixels, but only one and a half frames of data for the two frames claimed.
        DicomBytes b = image(2, 3, 8, 1, 0, "abcdefghi ");
        // A frame takes 6 bytes. Frame 0 uses bytes 0 to 5, and frame 1 would need bytes 6 to 11
        // of a 10-byte value.
        Loaded short_(b.Explicit(0x0028, 0x0008, "IS", "2 "));
        Img8 out;
        EXPECT_EQ(short_.dicom.ReadFrame8(&out, 0), 1);
        EXPECT_EQ(short_.dicom.ReadFrame8(&out, 1), 0);
        // The null target has to be turned down with 0 and not written to.
        EXPECT_EQ(short_.dicom.ReadFrame16(nullptr, 0), 0);
        CRgbImg colour;
        EXPECT_EQ(short_.dicom.ReadFrameRgb(&colour, 0), 0);  // one sample per pixel
    }
    {
        // A view over the caller's buffer takes the overlap of the two sizes.
        Loaded grey(image(2, 3, 8, 1, 0, "abcdef"));
        unsigned char buffer[2 * 8];
        std::memset(buffer, '.', sizeof buffer);
        Img8 view;
        // The view is 2 x 2 with rows 4 bytes apart, so the third column is dropped and the gaps
        // keep their dots. The last image row comes first in the buffer, which puts "de" before
        // "ab".
        ASSERT_EQ(view.Attach(buffer, SIZE{2, 2}, 4, nullptr, 1), 1);
        ASSERT_EQ(grey.dicom.ReadFrame8(&view, 0), 1);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), std::string("de..ab..", 8));
    }
}

// Fragments and frames must lie inside the file: a table entry, an item length or a segment that
// points past the end fails the frame without reading there.
TEST(DicomFrames, EncapsulatedDataPointingOutsideTheFileFails) {
    const std::string fragment = Fragment({"\x01\x01\x02", "\x01\x05\x06"});
    Img16 out;
    {
        // The offset points far beyond this small file, so no item can be found there.
        Loaded farOffset(RleFile(1, 2, 16, 1, {fragment}, {1000000}));
        EXPECT_EQ(farOffset.dicom.ReadFrame16(&out, 0), 0);
    }
    {
        DicomBytes b = RleFile(1, 2, 16, 1, {}, {});
        std::string bytes = b.str();
        bytes.resize(bytes.size() - 8);  // drop the delimiter
        DicomBytes cut(false);
        // The bytes already carry a preamble, so the new builder adds none. The item claims 500
        // bytes, but only the 70 of the fragment follow.
        cut.Raw(bytes).Header(0xFFFE, 0xE000, 500).Raw(fragment);
        Loaded longItem(cut);
        EXPECT_EQ(longItem.dicom.truncated, 1);
        EXPECT_EQ(longItem.dicom.ReadFrame16(&out, 0), 0);
    }
    // Both refused reads shared this image, and neither may have given it rows.
    EXPECT_EQ(out.rows, nullptr);
}
