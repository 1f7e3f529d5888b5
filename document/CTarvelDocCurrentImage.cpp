/*
 * Finds the file and bin for a requested image number, reads the image into the 2D window and maps
 * it to the 8-bit bitmap on show. LoadCurrentImage settles number, bin and name, stepping over
 * missing files; ShowCurrentImage compares the header with the dataset, chooses the storage,
 * reads, rotates and applies colours and display window. The document takes over the new image
 * number, tags and current bin after a successful read; a failure returns 0.
 */
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <strings.h>

#include "core/CImg.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "formats/failure_reasons.h"
#include "formats/file_names.h"
#include "formats/interfile_header.h"
#include "platform/c_locale.h"
#include "platform/dialog_codes.h"
#include "platform/file_finder.h"
#include "platform/qt/UserDialogs.h"

namespace {

// What the current file's name says of its place in the series.
struct NamePlace {
    int number = -1;  // W: the sequence number, below 0 without one
    uint16_t bin = 0;
    uint16_t binCount = 0;
    StampKind code = 0;
};

// A stamp's bin count as a count of images: 1 when it is no real count.
int BinCountOf(uint16_t count) { return count >= 10000 ? 1 : count; }

// The 16-bit image into the 8-bit bitmap through the window, counting the histogram by high
// byte; the full window takes the high bytes and reports the value range it found.
struct Window16Result {
    uint16_t smallest = 65535;
    uint16_t largest = 0;
};

// low must be below high, as the scale factor divides by their difference. The returned range is
// filled for the full window alone; otherwise it keeps its start values of 65535 and 0.
Window16Result MapToBitmap(const CImg<unsigned short, float>& image, CDib& dib, float low,
                           float high, uint32_t* histogram) {
    Window16Result range;
    const SIZE size = dib.GetDimensions(false);
    const size_t rowBytes = dib.GetBytesPerLine();
    uint8_t* bits = dib.GetBits();
    const bool full = low == 0.0f && high == 65535.0f;
    // For a window from 1000 to 3000 the factor is 0.1275, so a value of 2000 scales to 127.5 and
    // is stored as 127.
    const float factor = 255.0f / (high - low);
    const int32_t width = size.cx;
    // Mapping, range and histogram are separate passes over a row so that the first two run
    // without branches on the data: noisy images would mispredict a branch per pixel.
    for (int32_t y = 0; y < size.cy && y < image.height; ++y) {
        const uint16_t* in = image.rows[y];
        uint8_t* out = bits + size_t(y) * rowBytes;
        if (full) {
            uint16_t smallest = range.smallest, largest = range.largest;
            for (int32_t x = 0; x < width; ++x) {
                out[x] = static_cast<uint8_t>(in[x] >> 8);
                smallest = std::min(smallest, in[x]);
                largest = std::max(largest, in[x]);
            }
            range.smallest = smallest;
            range.largest = largest;
        } else {
            // Both sides of every choice are computed, which lets the compiler vectorise it.
            for (int32_t x = 0; x < width; ++x) {
                const auto value = static_cast<float>(in[x]);
                const float scaled = std::min(std::max((value - low) * factor, 0.0f), 255.0f);
                const auto level = static_cast<int32_t>(scaled);
                // Values from high upwards get 255 directly, since rounding in the factor could
                // leave the top value just under it and the cast would cut it to 254.
                out[x] = static_cast<uint8_t>(value >= high ? 255 : level);
            }
        }
        // Values 0, 1 and from 65529 upwards are left out of the histogram. The rest count by high
        // byte: 2 falls in entry 0, 65528 in entry 255.
        for (int32_t x = 0; x < width; ++x)
            if (in[x] > 1 && in[x] < 65529) ++histogram[in[x] >> 8];
    }
    return range;
}

// The window's image when the next one has its size, for the loader to read over: stepping
// through a series would otherwise map fresh pages for every image and fault on each of them.
template <typename Image>
std::unique_ptr<Image> TakeIfSized(std::unique_ptr<Image>& image, int32_t width, int32_t height) {
    // An image that does not own its pixels is not taken, as they belong to somebody else. A
    // refused image stays with the window.
    if (!image || image->notOwned || image->width != width || image->height != height)
        return nullptr;
    return std::move(image);
}

}  // namespace

// A negative n asks for the dataset's own starting image, a negative bin for the current one. step
// gives the direction in which to look when image n does not exist, and binSearch makes that
// search run through the bins instead of the numbers.
int CTarvelDoc::LoadCurrentImage(int n, std::string& report, int step, int binSearch, int bin,
                                 uint8_t takePixelSize) {
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    ImageWindowModel* window = view != nullptr ? view->ImageWindow(ImageWindowId::TwoD) : nullptr;
    if (window == nullptr) {
        report = " Null pointer pView.";
        return 0;
    }
    report.clear();
    if (bin < 0) bin = iCurBin;
    int binTotal = nImageBins;
    const bool multiBin = nBins > 1 && binPartNumber[1] > 0 && nImageBins > 1;
    float turn = 0;
    // An angle that cannot be obtained counts as no rotation.
    if (GetRotationAngleZ(poseView, &turn) != 0) turn = 0;

    const bool interfile = pInterfileHeader != nullptr;
    // A stack keeps its images in one data file, so the number selects a place in the file and the
    // name stays as it is.
    const bool interfileStack = interfile && pInterfileHeader->multipleDataFiles != 1;
    std::string name = strFilePath;
    if (interfile) name = InterfileDataPath(strFilePath, *pInterfileHeader);
    NamePlace place;
    if (interfile) {
        place.number = 0;
    } else {
        place.number = ParseSequenceNumber(name, &place.bin, &place.binCount, &place.code,
                                           static_cast<int8_t>(nIndexLength));
        // Unless the document works with several bins, whatever looks like a stamp in the name is
        // ignored and just the number is kept.
        if (!multiBin)
            place = NamePlace{place.number, 0, 0, 0};
        else
            iStampCode = place.code;
    }
    const int8_t digits = static_cast<int8_t>(nIndexLength);

    // Several frames: n must lie on the grid of first plus multiples of the stride. With first 0
    // and stride 5, n 7 goes to 10 when stepping forward and to 5 when stepping back.
    if (dsInfo.nFrames >= 2) {
        const int first = dsInfo.iFirstSeq, stride = std::max(1, dsInfo.iSeqStep);
        if (n < 0) {
            n = first;
        } else {
            const int k = (n - first) / stride;
            const bool onGrid = k >= 0 && k < dsInfo.iTotalSeq && first + k * stride == n;
            // Backward goes to the frame below n: frame k, whose index is below n when n is off the grid.
            if (!onGrid && step > 0)
                n = first + (k + 1) * stride;
            else if (!onGrid && step < 0)
                n = first + k * stride;
        }
        // The inner maximum keeps the upper limit from falling below first when the count is 0,
        // which clamp does not allow.
        n = std::clamp(n, first, std::max(first, first + (dsInfo.iTotalSeq - 1) * stride));
    } else if (n < 0) {
        n = place.number;
        if (multiBin) {
            // A name without a number has no place in a series, so its bins are not used either. A
            // bin count of 10000 or more is no real count: it becomes 1, with bin 0.
            if (place.number < 0) {
                nImageBins = 1;
                bin = 0;
            } else {
                nImageBins = static_cast<uint16_t>(BinCountOf(place.binCount));
                bin = place.bin < 10000 && place.binCount < 10000 ? place.bin : 0;
            }
        }
    } else if (interfile) {
        if (!interfileStack)
            name = MakeSeriesFileName(GetAdjacentFileName(name, false, digits), GetFileExt(name), n,
                                      kStampNotAsked, 0, 0, digits);
    } else {
        if (multiBin) binTotal = BinCountOf(place.binCount);
        if (place.number >= 0) {
            std::string prefix = GetAdjacentFileName(name, false, digits);
            const std::string ext = GetFileExt(name);
            // The bin is worked into the prefix here, because the name built after this is asked
            // for without a stamp.
            if (nImageBins > 1 && place.bin < 65535 && place.binCount < 65535 &&
                iCurBin < place.binCount) {
                if (bin < 0) bin = place.bin;
                prefix =
                    GetAdjacentFileName(MakeSeriesFileName(prefix, ext, n, place.code,
                                                           uint16_t(bin), place.binCount, digits),
                                        false, digits);
            }
            name = MakeSeriesFileName(prefix, ext, n, kStampNotAsked, 0, 0, digits);
            const bool searchBins = binSearch && nImageBins > 1;
            // Searching needs a direction and somewhere to go: more than one number found in the
            // series, or several bins to run through.
            if (step != 0 && (dsInfo.iLastFound - dsInfo.iFirstFound >= 1 || searchBins)) {
                int wraps = 0;
                while (!FileExists(name) && wraps < 2) {
                    if (searchBins) {
                        // The number stays and the bin moves, wrapping at either end: with 4 bins,
                        // going up from bin 3 leads to bin 0 and counts as one wrap.
                        bin += step;
                        if (bin >= place.binCount) {
                            bin = 0;
                            ++wraps;
                        } else if (bin < 0) {
                            bin = place.binCount - 1;
                            ++wraps;
                        }
                    } else {
                        const int first = dsInfo.iFirstSeq, stride = dsInfo.iSeqStep;
                        n += step > 0 ? stride : -stride;
                        // A number off the grid is brought back to it by rounding: with first 1
                        // and stride 5, 9 becomes 14 after the step and then 16.
                        if (stride > 1)
                            n = first + stride * static_cast<int>(std::trunc(
                                                     float(n - first) / float(stride) + 0.5f));
                        // Beyond the last number found the search goes on from the first, and the
                        // other way round, so both sides of the gap are tried.
                        if (n > dsInfo.iLastFound) {
                            n = dsInfo.iFirstFound;
                            ++wraps;
                        } else if (n < dsInfo.iFirstFound) {
                            n = dsInfo.iLastFound;
                            ++wraps;
                        }
                    }
                    // The second wrap ends the search with the last name built, which then fails.
                    if (wraps < 2)
                        name =
                            MakeSeriesFileName(prefix, ext, n, place.code,
                                               uint16_t(std::max(bin, 0)), place.binCount, digits);
                }
            }
        }
    }
    return ShowCurrentImage(n, name, report, bin, binTotal, turn, takePixelSize, *view, *window);
}

// Works on local copies of the header, tags and private block, and reads with the size the header
// gives. A nonzero result is that of the read.
int CTarvelDoc::ShowCurrentImage(int n, const std::string& name, std::string& report, int bin,
                                 int binTotal, float turn, uint8_t takePixelSize,
                                 DocumentView& view, ImageWindowModel& window) {
    const bool interfileStack =
        pInterfileHeader != nullptr && pInterfileHeader->multipleDataFiles != 1;
    // A name of 3 characters or fewer is not taken for a path. A stack is read through its header
    // file, with n naming the image.
    const std::string file = name.size() <= 3 || interfileStack ? strFilePath : name;
    // Numbered Interfile data files have no header of their own: the header file describes each.
    const std::string& described = pInterfileHeader != nullptr ? strFilePath : file;
    BITMAPINFOHEADER header{};
    PrivateImageBlock block{};
    TifShiftRecord tags{};
    uint16_t tagFlag = 0;
    if (!GetImageFileInfo(described, report, &header, nullptr, nullptr, nullptr, nullptr, &block,
                          &tags, &tagFlag, nIndexLength, 100)) {
        report += FormatC("Failed to obtain info from: \n %s. ", described.c_str());
        return 0;
    }
    // A file other than the opened one is compared with the dataset's header. The first mismatch
    // is told to the user and rules out the 3D view; i3DRefused then keeps the message from coming
    // up for later images.
    if (dsInfo.i3DRefused == 0 && strcasecmp(name.c_str(), strFilePath.c_str()) != 0) {
        std::string text;
        if (header.biWidth != imgHeader.biWidth || header.biHeight != imgHeader.biHeight)
            text = "Variable dimension";
        if (header.biBitCount != imgHeader.biBitCount)
            text += FormatC("%sDifferent image nature(bits)", text.empty() ? "" : "; ");
        if (!text.empty()) {
            MessageBox(nullptr,
                       QString::fromStdString(FormatC(
                           "Inconsistency detected: \n%s.\n 3D view option will be disabled.  ",
                           text.c_str())),
                       "Attention!", MB_OK);
            dsInfo.i3DRefused = 1;
            dsInfo.iType = DatasetKind::Inconsistent;
        }
    }
    // In an inconsistent dataset the size may change from image to image, so the windows are laid
    // out again whenever it does.
    if (dsInfo.i3DRefused != 0 && dsInfo.iType == DatasetKind::Inconsistent) {
        if (header.biWidth != nCurImageWidth || header.biHeight != nCurImageHeight) {
            nCurImageWidth = header.biWidth;
            nCurImageHeight = header.biHeight;
            imgHeader = header;
            view.LayoutWindows(0);
        }
    } else {
        nCurImageWidth = header.biWidth;
        nCurImageHeight = header.biHeight;
    }

    int bytes = 1, channels = 1;
    bool rawFloat = false;
    switch (header.biBitCount) {
    case 8:
        break;
    case 16:
        bytes = 2;
        break;
    case 24:
        bytes = 3;
        channels = 3;
        break;
    case 32:
        // 32 bits can mean colour or floating point. The dataset kind or a file type of 0 to 3
        // decides for colour, read as three bytes; otherwise the values are read into 16 bits.
        if (dsInfo.iType == DatasetKind::ColourRgb || (iFileType[1] >= 0 && iFileType[1] <= 3)) {
            bytes = 3;
            channels = 3;
        } else {
            bytes = 2;
            rawFloat = true;
        }
        break;
    default:
        return 0;
    }
    // Colour shown as grey needs one channel, so it takes the path of the 8-bit images from here
    // on.
    if (channels == 3 && wRgbToGrayCur != 0) {
        bytes = 1;
        channels = 1;
    }

    // Taken out of the window before Reset, so that the pixel memory can be used again for the new
    // image.
    std::unique_ptr<ImageWindowModel::Image16> kept16 =
        bytes == 2 ? TakeIfSized(window.pImg16, nCurImageWidth, nCurImageHeight) : nullptr;
    std::unique_ptr<ImageWindowModel::Image8> kept8 =
        bytes == 1 ? TakeIfSized(window.pImg8, nCurImageWidth * channels, nCurImageHeight)
                   : nullptr;
    window.Reset(true, true);
    window.bExtended = 1;
    window.bRgb = channels == 3 ? 1 : 0;
    if (acqInfo.characteristicLines[0] != '\0' && window.SetCaptionCount(1)) {
        // Bins from 8 on have no label of their own: no caption.
        if (bin >= 0 && bin < 8) {
            const uint8_t* mark = acqInfo.colourMark;
            // The colour is packed with the first byte highest: 1, 2, 3 gives 0x010203.
            window.SetCaptionLine(0, int32_t(mark[0]) << 16 | int32_t(mark[1]) << 8 | mark[2],
                                  strBinLabel[bin]);
        }
    }
    if (takePixelSize) {
        // Pixels per metre become micrometres: 200000 gives 5. A header without a resolution gives
        // 1.
        const float x = header.biXPelsPerMeter > 0 ? 1e6f / float(header.biXPelsPerMeter) : 1.0f;
        const float y = header.biYPelsPerMeter > 0 ? 1e6f / float(header.biYPelsPerMeter) : 1.0f;
        window.fPixelSize[0] = fImagePixelSizeX = x;
        window.fPixelSize[1] = fImagePixelSizeY = y;
    }
    CDib& dib = window.dib;
    // The bitmap has 8 bits per channel even for a 16-bit image, whose full values stay in pImg16
    // and are mapped into it further down.
    dib.Create(SIZE{nCurImageWidth, nCurImageHeight}, 8 * channels, 0, 0, 255, -1, -1, 50,
               bytes == 2, nullptr);
    // The sizes are held in micrometres and handed over in millimetres: 5 becomes 0.005.
    dib.SetResolution(fImagePixelSizeX / 1000, fImagePixelSizeY / 1000);
    pImageHistogram.reset();
    std::unique_ptr<RGBQUAD[]> palette;
    // A palette is read for single-channel images that bring a full table of 256 colours.
    if (channels == 1 && !rawFloat && header.biClrUsed == 256) palette.reset(new RGBQUAD[256]());

    int error = 0, read = 0;
    if (bytes == 2) {
        if (kept16)
            window.pImg16 = std::move(kept16);
        else
            window.CreateDisplayImage(2);
        auto& image = *window.pImg16;
        read = ReadImageFile(file, 2, image.rows[0], nCurImageWidth, nCurImageHeight, nullptr,
                             nullptr, nullptr, &error, image.stride, n, nullptr, 1, 0, 0);
        // Angles up to 0.001 count as none, which spares the image a pass of resampling.
        if (read && std::fabs(turn) > 0.001f)
            image.Rotate(-turn, 1, 1, 1.0f, false, nullptr, false);
    } else {
        read =
            ReadImageFile(file, channels == 3 ? 3 : 1, dib.GetBits(),
                          channels == 3 ? header.biWidth : nCurImageWidth,
                          channels == 3 ? header.biHeight : nCurImageHeight, palette.get(), nullptr,
                          nullptr, &error, int(dib.GetBytesPerLine()), n, nullptr, 1, 0, 100);
        if (read && std::fabs(turn) > 0.001f) {
            CImg<unsigned char, float> bits;
            // Wraps the bitmap's own bytes, so the rotation changes the bitmap in place. It is
            // attached with the full line length as width, then narrowed to the pixel bytes to
            // keep the padding out of the picture.
            if (bits.Attach(dib.GetBits(), SIZE{int32_t(dib.GetBytesPerLine()), nCurImageHeight}, 1,
                            nullptr, 0)) {
                bits.width = nCurImageWidth * channels;
                bits.Rotate(-turn, 1, static_cast<unsigned char>(channels), 1.0f, false, nullptr,
                            false);
            }
        }
        if (kept8)
            window.pImg8 = std::move(kept8);
        else
            window.CreateDisplayImage(1);
        if (channels == 1) {
            window.wWindowLow = 0;
            window.wWindowHigh = 255;
            window.bGammaPercent = static_cast<uint8_t>(iGammaPercent);
        }
        // Copied row by row because the lines of the two images may differ in length. This comes
        // after the rotation, so the copy matches the bitmap.
        if (window.pImg8)
            for (int32_t y = 0; y < nCurImageHeight; ++y)
                std::memcpy(window.pImg8->rows[y],
                            dib.GetBits() + size_t(y) * dib.GetBytesPerLine(),
                            size_t(nCurImageWidth) * channels);
        if (read && channels == 3) SetSlicePositions(-10, -1, -1, -1);
    }
    if (!read) {
        // A kept image still holds the picture before under whatever the read left: show none
        // of it, as a new image would.
        if (bytes == 2)
            for (int32_t y = 0; y < window.pImg16->height; ++y)
                std::memset(window.pImg16->rows[y], 0, size_t(window.pImg16->width) * 2);
        report += FormatC("\nFailed reading data from %s. ", file.c_str());
        report += FormatC("\nPossible reason: %s ", FailureReason(error));
        return 0;
    }

    window.iSlice = n;
    if (palette) dib.SetPalette(int32_t(header.biClrUsed), palette.get());
    const bool gammaScheme = iColorScheme == 20 || iColorScheme == 21;
    dib.SetScheme(iColorScheme);
    // The gamma setting counts for schemes 20 and 21; the others get 50.
    dib.SetColorTable(iSchemeLow, iSchemeHigh, iColorScheme, gammaScheme ? iGammaPercent : 50,
                      nullptr);
    // An empty or reversed window is replaced by the full range of the data. This also ensures the
    // low value below the high one that MapToBitmap divides by.
    if (!(fWindowMin < fWindowMax)) {
        fWindowMin = 0;
        fWindowMax = bytes == 2 ? 65535 : 255;
    }
    if (bytes == 2) {
        pImageHistogram.reset(new uint32_t[256]());
        window.wWindowLow = fWindowMin > 0 ? static_cast<uint16_t>(fWindowMin) : 0;
        window.wWindowHigh = static_cast<uint16_t>(fWindowMax);
        window.bGammaPercent = static_cast<uint8_t>(gammaScheme ? iGammaPercent : 50);
        // The gamma schemes leave the mapping to SetDisplayRange; the rest are mapped linearly
        // here.
        if (gammaScheme) {
            SetDisplayRange(fWindowMin, fWindowMax, 1);
        } else {
            const Window16Result range =
                MapToBitmap(*window.pImg16, dib, fWindowMin, fWindowMax, pImageHistogram.get());
            // Under the full window values below 512 fall on levels 0 and 1 and would show as
            // almost black, so the range is narrowed to the values found.
            if (fWindowMin == 0.0f && fWindowMax == 65535.0f && range.largest < 512)
                SetDisplayRange(range.smallest, range.largest, 0);
        }
    }
    // Comes after the mapping, since the filter needs the finished image.
    if (bDisplayFilter) window.ApplyDisplayFilter();

    // From here nothing can fail any more, so the document takes over what belongs to the new
    // image.
    imageBlock = block;
    tiffTags = tags;
    wTiffTagFlag = tagFlag;
    iCurImage = n;
    // A bin outside the count leaves the current bin and the count as they are. The shadow image
    // is renewed just when the bin has really changed.
    if (bin >= 0 && bin < binTotal) {
        const int before = iCurBin;
        nImageBins = static_cast<uint16_t>(binTotal);
        iCurBin = bin;
        if (bShowShadowImage && before != bin) ShowSprImage(0);
    }
    return read;
}
