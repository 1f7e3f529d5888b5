// The document's overlay state: secondary datasets laid over the primary one and composed into
// the "2D" window's colour bitmap.
#include <algorithm>
#include <memory>
#include <new>
#include <cstring>
#include <vector>

#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"

// Also clears strBinLabel, which captions outside the overlay use as well. File names and labels
// therefore have to be filled in after this call, never before it.
void CTarvelDoc::ResetOverlay() {
    bOverlayMode = 0;
    pOverlayBuffer.reset();
    pOverlaySetup.reset();
    pOverlayColors.reset();
    pOverlayDsInfo.reset();
    for (std::string& s : strOverlayFile) s.clear();
    for (std::string& s : strBinLabel) s.clear();
}

// Copies the setup into the document and returns 1, or returns 0 with no overlay state left. The
// argument must not be the document's own *pOverlaySetup, because the reset frees that before the
// copy is made.
int CTarvelDoc::InitOverlay(const OverlaySetup& setup) {
    ResetOverlay();
    pOverlaySetup.reset(new (std::nothrow) OverlaySetup(setup));
    // At least one element is allocated even with no secondaries, and the trailing parentheses
    // zero the colours.
    pOverlayColors.reset(new (std::nothrow) RGBQUAD[std::max<size_t>(1, setup.secondaryCount)]());
    pOverlayDsInfo.reset(new (std::nothrow) DatasetInfo());
    // One failed allocation undoes the others, so the mode is switched on here only with all three
    // objects present.
    if (!pOverlaySetup || !pOverlayColors || !pOverlayDsInfo) {
        ResetOverlay();
        return 0;
    }
    bOverlayMode = 1;
    return 1;
}

void CTarvelDoc::OverlayOptionsStub() {}

// Prepares the "2D" window for the overlay and composes one slice into its bitmap. A negative
// image number means the current one. Messages are appended to the report, and 0 is returned on
// failure.
int CTarvelDoc::SetupOverlayDisplay(int image, std::string& report) {
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    ImageWindowModel* window = view != nullptr ? view->ImageWindow(ImageWindowId::TwoD) : nullptr;
    if (window == nullptr) {
        report += "Display is not properly initialized.";
        return 0;
    }
    if (!bOverlayMode || !pOverlaySetup || !pOverlayColors) {
        report += "Image overlapping is not properly initialized.";
        return 0;
    }
    const OverlaySetup& setup = *pOverlaySetup;
    // Eight is also the limit that SaveOverlaidImages puts on the secondaries.
    const int n = std::min<int>(setup.secondaryCount, 8);
    window->Reset(false, false);
    window->bRgb = 1;
    if (window->SetCaptionCount(n))
        for (int k = 0; k < n; ++k) {
            // The caption's colour value: blue, green, red bytes from the lowest up.
            const RGBQUAD& c = pOverlayColors[k];
            window->SetCaptionLine(k, int32_t(c.rgbBlue) | int32_t(c.rgbGreen) << 8 |
                                          int32_t(c.rgbRed) << 16,
                                   strBinLabel[k]);
        }
    nCurImageWidth = setup.primaryWidth;
    nCurImageHeight = setup.primaryHeight;
    window->fPixelSize[0] = fImagePixelSizeX = setup.pixelSizeX;
    window->fPixelSize[1] = fImagePixelSizeY = setup.pixelSizeY;
    CDib& dib = window->dib;
    // The bitmap must exist at its final size before its stride and bits are asked for below.
    dib.Create(SIZE{setup.primaryWidth, setup.primaryHeight}, 24, 0, 0, 255, -1, -1, 50, false,
               nullptr);
    dib.SetResolution(setup.pixelSizeX / 1000, setup.pixelSizeY / 1000);
    if (image < 0) image = iCurImage;
    iCurImage = image;
    // The composer's reason goes after what the report already holds.
    std::string reason;
    int result;
    // The composer's rows are packed; the bitmap's are padded to 4 bytes.
    const size_t rowBytes = size_t(setup.primaryWidth) * 3;
    const size_t stride = dib.GetBytesPerLine();
    // The extra buffer is used only when the strides differ. A width of 101 gives 303 packed bytes
    // against 304 in the bitmap, while a width of 100 gives 300 in both and is composed in place.
    std::vector<uint8_t> packed(stride != rowBytes ? rowBytes * setup.primaryHeight : 0);
    try {
        // The range from image to image + 1 covers a single slice, and the null file name means
        // that nothing is written to disk. The separate string is needed because the composer
        // clears its report on entry.
        result = SaveOverlaidImages(reason, setup, image, image + 1, nullptr,
                                    packed.empty() ? dib.GetBits() : packed.data(), 0, 0);
    } catch (int code) {
        result = code;
    }
    for (int y = 0; result && !packed.empty() && y < setup.primaryHeight; ++y)
        std::memcpy(dib.GetBits() + size_t(y) * stride, packed.data() + size_t(y) * rowBytes,
                    rowBytes);
    report += reason;
    return result;
}
