// Saving what the 3D view shows: the frame already drawn is read back as it stands, bottom row
// first in blue, green, red order, which is a 24-bit bitmap's own layout.
#include <GL/gl.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "formats/bmp_file.h"
#include "formats/failure_reasons.h"
#include "formats/jpg_png_file.h"
#include "navigation/CImgGLwin.h"
#include "platform/c_locale.h"

namespace {

// Returns the last three characters in lower case, dot or no dot: "scan.JPG" gives "jpg",
// "scan.jpeg" gives "peg", and a shorter name comes back whole. tolower is undefined for negative
// values, hence the cast to unsigned char.
std::string LastThreeLower(const char* path) {
    const size_t length = std::strlen(path);
    std::string tail(path + (length < 3 ? 0 : length - 3));
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail;
}

}  // namespace

int CImgGLwin::SaveScene(const char* path, std::string& error) {
    if (path == nullptr) {
        error = "Null pointer for file name (possible programming error)!";
        return 0;
    }
    if (!bGLReady || context() == nullptr) {
        error = "openGL window is not initialized!";
        return 0;
    }
    try {
        makeCurrent();
        GLint viewport[4] = {0, 0, 0, 0};
        // The size is that of the GL viewport, in device pixels, rather than the widget's logical
        // size.
        glGetIntegerv(GL_VIEWPORT, viewport);
        const int w = ViewportWidth(viewport[2]);
        const int h = viewport[3];
        // Three bytes a pixel: 1000 by 700 takes 2,100,000. Widening before the product keeps it
        // from overflowing an int.
        std::vector<uint8_t> buffer(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, 0);
        // Rows of a width that is a multiple of 4 pack without padding at any alignment.
        glReadPixels(0, 0, w, h, GL_BGR, GL_UNSIGNED_BYTE, buffer.data());
        doneCurrent();

        const std::string kind = LastThreeLower(path);
        int code = 0;
        if (kind == "bmp") {
            BITMAPINFOHEADER info{};
            info.biSize = 40;
            info.biWidth = w;
            // A positive height marks the rows as stored bottom first, as glReadPixels delivers
            // them; a negative one would turn the picture upside down.
            info.biHeight = h;
            info.biPlanes = 1;
            info.biBitCount = 24;
            info.biCompression = BI_RGB;
            info.biSizeImage = static_cast<uint32_t>(buffer.size());
            if (WriteBmp(path, buffer.data(), &info, nullptr, &code, 0, 0, 0)) return 1;
            error = FormatC("Failed to write current image into %s as color image:\n %s. ", path,
                            FailureReason(code));
            return 0;
        }
        if (kind == "jpg") {
            // The ending alone chooses the writer, and each writer reports its failure through
            // code, which FailureReason turns into text.
            if (WriteColorJpg(path, 100, buffer.data(), w, h, 1.0f, 1.0f, &code)) return 1;
            error = FormatC("Failed to write current image into %s as color image: %s. ", path,
                            FailureReason(code));
            return 0;
        }
        error = "Only bmp and jpg formats are supported.";
        return 0;
    } catch (...) {
        // A failed allocation of the pixel buffer also ends here.
        error = "SaveScene(): operation failed. Unknown run-time error.";
        return 0;
    }
}
