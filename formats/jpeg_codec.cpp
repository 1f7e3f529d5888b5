// JPG decoding and encoding with libjpeg-turbo. libjpeg reports errors by longjmp: the
// functions that call it keep their C++ objects in the caller's frame, so no destructor is
// skipped.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>

#include "formats/failure_reasons.h"
#include "formats/picture_codec.h"
#include "platform/ReplacingFile.h"

namespace {

constexpr int kApp1 = JPEG_APP0 + 1;
// The six bytes that mark an APP1 segment as Exif. They precede the Exif data itself, so they are
// cut off before parsing and put in front again when writing.
constexpr uint8_t kExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};

// `manager` must stay the first member: libjpeg keeps a pointer to it, and the callbacks cast that
// pointer back to the whole trap.
struct ErrorTrap {
    jpeg_error_mgr manager;
    jmp_buf jump;
    bool truncated;
};

// Replaces libjpeg's standard handler, which would end the process. It must not return; control
// goes back to the setjmp in RunDecode or RunEncode, which has to be still running.
[[noreturn]] void OnError(j_common_ptr info) {
    longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

// Warnings stay quiet; a file that ends before its picture does is remembered as broken.
void OnMessage(j_common_ptr info, int level) {
    // Negative levels are warnings, the others trace messages. At an early end of data libjpeg
    // warns and carries on with a made-up end marker, so without this flag a cut file would pass
    // as a whole picture.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<ErrorTrap*>(info->err)->truncated = true;
}

// Unit 1 is dots per inch and unit 2 dots per centimetre: 118 per centimetre becomes 299.72 per
// inch. Any other unit gives just an aspect ratio, so the default is used, as it is for a zero
// density.
double DotsPerInch(const jpeg_decompress_struct& info, UINT16 density) {
    if (!info.saw_JFIF_marker || density == 0) return kDefaultDotsPerInch;
    if (info.density_unit == 1) return density;
    if (info.density_unit == 2) return density * 2.54;
    return kDefaultDotsPerInch;
}

// Everything libjpeg touches lives in `state`, which outlives any longjmp.
struct DecodeState {
    jpeg_decompress_struct info;
    ErrorTrap trap;
    const std::vector<uint8_t>* file;
    DecodedPicture* picture;
    std::vector<uint8_t> cmykRow;
    int code;
};

// Goes through the saved markers in file order and stops at the first Exif segment that yields a
// user comment; one without it does not end the search.
void TakeItem(jpeg_decompress_struct& info, DecodedPicture& picture) {
    for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
        if (m->marker != kApp1 || m->data_length < sizeof kExifPrefix ||
            std::memcmp(m->data, kExifPrefix, sizeof kExifPrefix) != 0)
            continue;
        if (FindExifUserComment(m->data + sizeof kExifPrefix, m->data_length - sizeof kExifPrefix,
                                picture.item)) {
            picture.hasItem = true;
            return;
        }
    }
}

// Converts one row of CMYK (stored inverted, as Adobe writes it) to blue, green, red.
void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, int width) {
    for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const unsigned k = cmyk[3];
        // The stored values are 255 minus the ink, so each colour is its inverted ink times
        // inverted black. Stored 255, 128, 0 with k = 128 gives red 128, green 64 and blue 0.
        bgr[0] = static_cast<uint8_t>(cmyk[2] * k / 255);
        bgr[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
        bgr[2] = static_cast<uint8_t>(cmyk[0] * k / 255);
    }
}

void RunDecode(DecodeState& s, bool withPixels) {
    jpeg_decompress_struct& info = s.info;
    DecodedPicture& picture = *s.picture;
    info.err = jpeg_std_error(&s.trap.manager);
    s.trap.manager.error_exit = OnError;
    s.trap.manager.emit_message = OnMessage;
    s.trap.truncated = false;
    // Must be set before the first libjpeg call that can fail. A later error returns here a second
    // time with a nonzero value; the caller then releases the decoder.
    if (setjmp(s.trap.jump)) {
        if (s.code == 0) s.code = kErrorJpeg;
        return;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, s.file->data(), static_cast<unsigned long>(s.file->size()));
    // Has to come before jpeg_read_header, since libjpeg discards markers it was not told to keep.
    // The limit 0xFFFF is large enough for a whole segment.
    jpeg_save_markers(&info, kApp1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    picture.width = static_cast<int>(info.image_width);
    picture.height = static_cast<int>(info.image_height);
    picture.dpiX = DotsPerInch(info, info.X_density);
    picture.dpiY = DotsPerInch(info, info.Y_density);
    TakeItem(info, picture);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (info.num_components == 1) {
        info.out_color_space = JCS_GRAYSCALE;
        picture.bitsPerPixel = 8;
    } else if (cmyk) {
        // libjpeg turns YCCK into CMYK but does not go on to RGB, so these pictures are read as
        // four channels and CmykToBgr does the last step.
        info.out_color_space = JCS_CMYK;
        picture.bitsPerPixel = 24;
    } else {
        info.out_color_space = JCS_EXT_BGR;
        picture.bitsPerPixel = 24;
    }
    // A header-only call ends here with size, depth, density and item already filled in and no
    // pixel memory taken.
    if (!withPixels) return;
    if ((s.code = AllocatePicture(picture, s.file->size())) != 0) return;
    if (cmyk) s.cmykRow.resize(size_t{4} * info.image_width);
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height && !s.trap.truncated) {
        // The row address is taken before the read, because jpeg_read_scanlines advances
        // output_scanline. Rows are stored from the top down.
        uint8_t* row = picture.pixels.data() + info.output_scanline * picture.stride;
        JSAMPROW target = cmyk ? s.cmykRow.data() : row;
        jpeg_read_scanlines(&info, &target, 1);
        if (cmyk) CmykToBgr(s.cmykRow.data(), row, picture.width);
    }
    // Rows decoded after the data ran out are filler, so the picture is refused as a whole.
    if (s.trap.truncated) {
        s.code = kErrorJpeg;
        return;
    }
    jpeg_finish_decompress(&info);
}

struct EncodeState {
    jpeg_compress_struct info;
    ErrorTrap trap;
    unsigned char* output;
    unsigned long outputBytes;
    std::vector<uint8_t> row;
    bool failed;
};

// `components` is 1 for grey rows, 3 for blue-green-red rows; `falling` applies to grey only.
void RunEncode(EncodeState& s, const uint8_t* const* rows, int width, int height, int components,
               bool falling, int quality, double dpiX, double dpiY,
               const std::vector<uint8_t>& app1) {
    jpeg_compress_struct& info = s.info;
    info.err = jpeg_std_error(&s.trap.manager);
    s.trap.manager.error_exit = OnError;
    s.trap.manager.emit_message = OnMessage;
    if (setjmp(s.trap.jump)) {
        s.failed = true;
        return;
    }
    jpeg_create_compress(&info);
    // With a null output pointer libjpeg allocates the buffer with malloc and enlarges it as
    // needed; pointer and size are final after jpeg_finish_compress.
    jpeg_mem_dest(&info, &s.output, &s.outputBytes);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    // The colour space must be known before jpeg_set_defaults, which derives the file's own colour
    // space from it.
    info.in_color_space = components == 3 ? JCS_EXT_BGR : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.write_JFIF_header = TRUE;
    info.density_unit = 1;
    // JFIF holds whole dots per inch; the block's density keeps the exact figure.
    info.X_density = static_cast<UINT16>(dpiX + 0.5);
    // Adding a half rounds: 50.8 becomes 51. The callers cap the density at 65535, so the sum
    // 65535.5 still fits the 16-bit field.
    info.Y_density = static_cast<UINT16>(dpiY + 0.5);
    jpeg_start_compress(&info, TRUE);
    // A marker may be written only between the start of compression and the first row. libjpeg
    // raises an error if its data exceeds 65533 bytes.
    if (!app1.empty())
        jpeg_write_marker(&info, kApp1, app1.data(), static_cast<unsigned>(app1.size()));
    while (info.next_scanline < info.image_height) {
        const uint8_t* source = rows[info.next_scanline];
        // A JPG has no palette to express a falling ramp, so the samples themselves are inverted:
        // 0 is stored as 255. The copy in `s.row` leaves the caller's pixels unchanged.
        if (falling && components == 1) {
            for (int x = 0; x < width; ++x)
                s.row[static_cast<size_t>(x)] = static_cast<uint8_t>(255 - source[x]);
            source = s.row.data();
        }
        JSAMPROW line = const_cast<JSAMPROW>(source);
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
}

}  // namespace

int DecodeJpeg(const std::vector<uint8_t>& file, bool withPixels, DecodedPicture& picture) {
    // The zeroed state lets the destroy call below run even if creating the decoder failed. It
    // runs after success, error and header-only reads alike.
    DecodeState state{};
    state.file = &file;
    state.picture = &picture;
    RunDecode(state, withPixels);
    jpeg_destroy_decompress(&state.info);
    return state.code;
}

namespace {

// Encodes into memory, then replaces the file only when the whole picture was made.
int EncodeJpegFile(const char* fileName, const uint8_t* const* rows, int width, int height,
                   int components, bool fallingRamp, int quality, double dpiX, double dpiY,
                   const std::vector<uint8_t>& app1) {
    EncodeState state{};
    // The row buffer is sized here, before RunEncode sets its jump point, and is needed just for
    // inverted grey rows.
    if (fallingRamp) state.row.resize(static_cast<size_t>(width));
    RunEncode(state, rows, width, height, components, fallingRamp, quality, dpiX, dpiY, app1);
    jpeg_destroy_compress(&state.info);
    int code = state.failed ? kErrorJpeg : 0;
    if (code == 0) {
        ReplacingFile out;
        code = out.Create(fileName, ReplacingFile::NewFile::kUnderItsName);
        if (code == 0) code = out.Write(state.output, state.outputBytes);
        if (code == 0) code = out.Commit(false);
    }
    std::free(state.output);
    return code;
}

}  // namespace

int EncodeGreyJpeg(const char* fileName, const uint8_t* const* rows, int width, int height,
                   bool fallingRamp, int quality, double dpiX, double dpiY,
                   const PictureItem& item) {
    std::vector<uint8_t> app1(kExifPrefix, kExifPrefix + sizeof kExifPrefix);
    const std::vector<uint8_t> exif = BuildExifUserComment(item);
    app1.insert(app1.end(), exif.begin(), exif.end());
    return EncodeJpegFile(fileName, rows, width, height, 1, fallingRamp, quality, dpiX, dpiY,
                          app1);
}

int EncodeColorJpeg(const char* fileName, const uint8_t* const* rows, int width, int height,
                    int quality, double dpiX, double dpiY) {
    return EncodeJpegFile(fileName, rows, width, height, 3, false, quality, dpiX, dpiY, {});
}
