// PNG decoding and grey encoding with libpng. libpng reports errors by longjmp: the functions that
// call it keep their C++ objects in the caller's frame, so no destructor is skipped.
#include <cstring>
#include <png.h>

#include "formats/failure_reasons.h"
#include "formats/picture_codec.h"
#include "platform/ReplacingFile.h"

namespace {

struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t at;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t bytes) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (bytes > reader->size - reader->at) png_error(png, "the file ends early");
    std::memcpy(out, reader->data + reader->at, bytes);
    reader->at += bytes;
}

// libpng allocates an eXIf chunk's declared length before it reads the chunk, whatever its chunk
// limit says, so a few bytes that claim gigabytes would be allocated and filled. A chunk other
// than the streamed pixel data that claims more bytes than the file holds is refused here first;
// libpng would refuse it anyway, only later. A file cut inside its pixel data keeps its header.
bool ChunksFitTheFile(const std::vector<uint8_t>& file) {
    for (size_t at = 8; at + 8 <= file.size();) {
        const uint32_t length = uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 |
                                uint32_t{file[at + 2]} << 8 | file[at + 3];
        const char* type = reinterpret_cast<const char*>(&file[at + 4]);
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        if (file.size() - at < 12 || length > file.size() - at - 12)
            return std::memcmp(type, "IDAT", 4) == 0;
        at += 12 + size_t{length};
    }
    return true;
}

void Quiet(png_structp, png_const_charp) {}

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

struct DecodeState {
    png_structp png;
    png_infop info;
    MemoryReader reader;
    DecodedPicture* picture;
    std::vector<png_bytep> rows;
    uint64_t fileBytes;
    int code;
};

void RunDecode(DecodeState& s, bool withPixels) {
    DecodedPicture& picture = *s.picture;
    if (setjmp(png_jmpbuf(s.png))) {
        if (s.code == 0) s.code = kErrorCorruptFile;
        return;
    }
    png_set_read_fn(s.png, &s.reader, ReadFromMemory);
    png_read_info(s.png, s.info);
    png_uint_32 width, height;
    int depth, colour, interlace;
    png_get_IHDR(s.png, s.info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);

    png_uint_32 xPerUnit, yPerUnit;
    int unit;
    if (png_get_pHYs(s.png, s.info, &xPerUnit, &yPerUnit, &unit) && unit == PNG_RESOLUTION_METER &&
        xPerUnit > 0 && yPerUnit > 0) {
        picture.dpiX = xPerUnit * 0.0254;
        picture.dpiY = yPerUnit * 0.0254;
    }
    png_bytep exif = nullptr;
    png_uint_32 exifBytes = 0;
    if (png_get_eXIf_1(s.png, s.info, &exifBytes, &exif) && exif != nullptr)
        picture.hasItem = FindExifUserComment(exif, exifBytes, picture.item);

    // Grey stays grey (16-bit samples in the machine's order), palettes give their indices,
    // colour comes as blue, green, red with alpha when the file has it.
    if (depth < 8)
        colour == PNG_COLOR_TYPE_GRAY ? png_set_expand_gray_1_2_4_to_8(s.png)
                                      : png_set_packing(s.png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_PALETTE) {
        picture.bitsPerPixel = depth == 16 ? 16 : 8;
        if (depth == 16) png_set_swap(s.png);
    } else {
        if (depth == 16) png_set_strip_16(s.png);
        if (colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(s.png);
        png_set_bgr(s.png);
        picture.bitsPerPixel = (colour & PNG_COLOR_MASK_ALPHA) ? 32 : 24;
    }
    if (!withPixels) return;
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    if ((s.code = AllocatePicture(picture, s.fileBytes)) != 0) return;
    if (png_get_rowbytes(s.png, s.info) != picture.stride) {
        s.code = kErrorCorruptFile;
        return;
    }
    s.rows.resize(height);
    for (png_uint_32 i = 0; i < height; ++i) s.rows[i] = picture.pixels.data() + i * picture.stride;
    png_read_image(s.png, s.rows.data());
}

struct EncodeState {
    png_structp png;
    png_infop info;
    ReplacingFile* file;
    int cause;  // of a failed write
    bool failed;
};

void WriteToFile(png_structp png, png_bytep data, size_t bytes) {
    auto* state = static_cast<EncodeState*>(png_get_io_ptr(png));
    if ((state->cause = state->file->Write(data, bytes)) != 0) png_error(png, "write failed");
}

void Flush(png_structp) {}

void RunEncode(EncodeState& s, const uint8_t* const* rows, int width, int height, bool falling,
               double dpiX, double dpiY, std::vector<uint8_t>& exif) {
    if (setjmp(png_jmpbuf(s.png))) {
        s.failed = true;
        return;
    }
    png_set_write_fn(s.png, &s, WriteToFile, Flush);
    png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                 8, falling ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (falling) {
        // The values stay indices, as they were written, into a palette of falling greys.
        png_color palette[256];
        for (int i = 0; i < 256; ++i) {
            const auto v = static_cast<png_byte>(255 - i);
            palette[i] = png_color{v, v, v};
        }
        png_set_PLTE(s.png, s.info, palette, 256);
    }
    png_set_pHYs(s.png, s.info, static_cast<png_uint_32>(dpiX / 0.0254 + 0.5),
                 static_cast<png_uint_32>(dpiY / 0.0254 + 0.5), PNG_RESOLUTION_METER);
    png_set_eXIf_1(s.png, s.info, static_cast<png_uint_32>(exif.size()), exif.data());
    png_write_info(s.png, s.info);
    for (int i = 0; i < height; ++i) png_write_row(s.png, rows[i]);
    // Without the info: its eXIf chunk went out before the pixels and must not come twice.
    png_write_end(s.png, nullptr);
}

}  // namespace

int DecodePng(const std::vector<uint8_t>& file, bool withPixels, DecodedPicture& picture) {
    if (!ChunksFitTheFile(file)) return kErrorCorruptFile;
    DecodeState state{};
    state.reader = MemoryReader{file.data(), file.size(), 0};
    state.picture = &picture;
    state.fileBytes = file.size();
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, Quiet);
    state.info = state.png ? png_create_info_struct(state.png) : nullptr;
    if (state.info == nullptr) {
        png_destroy_read_struct(state.png ? &state.png : nullptr, nullptr, nullptr);
        return kErrorMemory;
    }
    RunDecode(state, withPixels);
    png_destroy_read_struct(&state.png, &state.info, nullptr);
    return state.code;
}

int EncodeGreyPng(const char* fileName, const uint8_t* const* rows, int width, int height,
                  bool fallingRamp, double dpiX, double dpiY, const PictureItem& item) {
    ReplacingFile file;
    if (const int cause = file.Create(fileName, ReplacingFile::NewFile::kUnderItsName))
        return cause;
    std::vector<uint8_t> exif = BuildExifUserComment(item);
    EncodeState state{};
    state.file = &file;
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, Quiet);
    state.info = state.png ? png_create_info_struct(state.png) : nullptr;
    if (state.info == nullptr) {
        png_destroy_write_struct(state.png ? &state.png : nullptr, nullptr);
        return kErrorMemory;
    }
    RunEncode(state, rows, width, height, fallingRamp, dpiX, dpiY, exif);
    png_destroy_write_struct(&state.png, &state.info);
    if (state.failed) return state.cause != 0 ? state.cause : kErrorOther;
    return file.Commit(false);
}
