// Choosing, reading and preparing the two images on the common grid.
#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/c_locale.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "formats/file_names.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/UserDialogs.h"
#include "registration2d/C2DRegDlg.h"
#include "registration2d/RegistrationFileChooser.h"
#include "registration2d/engine/ResampleImage.h"

namespace {

// Compares the text of the paths without regard to case: scan.tif and SCAN.TIF match, but two
// different spellings of one location do not.
bool SameFile(const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Reads one image, target for which 0 and reference otherwise. The header is checked before the
// old image is cleared, so a missing or unreadable file leaves that image in place; a later
// failure or a cancelled prompt clears it. The pixel sizes passed in are in microns and override
// the file's own; null means none is given.
int C2DRegDlg::LoadImage(std::string& log, const std::string& path, int which,
                         const float* pixelX, const float* pixelY) {
    log.clear();
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        log = FormatC("File not found: %s\n", path.c_str());
        return 0;
    }
    BITMAPINFOHEADER header{};
    if (!doc_->GetImageFileInfo(path, log, &header, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 4, wColorToGray))
        return 0;
    ClearImage(which);
    RegImage2D& image = which == 0 ? target : reference;
    // Mirroring applies to the target only: 1 for X, 2 for Y, 3 for both.
    const int mirror = which == 0 ? (bFlipX ? 1 : 0) | (bFlipY ? 2 : 0) : 0;
    // The height may be negative in a bitmap header that stores its rows top-down. The shape is
    // set before reading because ReadImageData writes into the image's sample buffer.
    image.Shape(header.biWidth, std::abs(header.biHeight), header.biBitCount);

    image.pixelSizeX = PixelSizeFromDensity(header.biXPelsPerMeter);
    if (pixelX) {
        // Microns become millimetres: 0.5 is stored as 0.0005.
        image.pixelSizeX = *pixelX * 0.001f;
    } else if (header.biXPelsPerMeter < 1) {
        const char* side = which == 0 ? "Target" : "Reference";
        const std::string question =
            FormatC("%s image (%s) has invalid pixel size.", side, GetFileName(path).c_str()) +
            "\nBy default, 1-micron isotropical pixel size will be assigned. Do you want give a "
            "more meaningful pixel size?";
        if (MessageBox(this, QString::fromStdString(question), QStringLiteral("Attention!"),
                       MB_YESNO) == IDYES) {
            float value = 0;
            CAskValueDlg prompt(this);
            prompt.titleText = QStringLiteral("Assign correct pixel size");
            prompt.messageText = QStringLiteral(
                "The assigned pixel size will be used, but original dataset will not be modified");
            prompt.valueShown[0] = 1;
            prompt.labelText[0] = QStringLiteral("Isotropical pixel size in micron");
            prompt.valueText[0] = QString::asprintf("%.6f", 1.0);
            // Asks again until the value is above 1e-5. Text that is no number converts to 0, and
            // the negated test refuses NaN too.
            do {
                if (prompt.DoModal() != IDOK) {
                    ClearImage(which);
                    // OnLoad looks for this wording to tell a cancelled load from a failed one, so
                    // the two must stay in step.
                    log += "\nUser cancel. ";
                    return 0;
                }
                value = prompt.valueText[0].toFloat();
            } while (!(value > 1e-5f));
            image.pixelSizeX = image.pixelSizeY = value * 0.001f;
            // Keeps the header in line with the answer: 2 microns give 500000 pixels per metre.
            // The Y size just below is taken from this density.
            header.biXPelsPerMeter = header.biYPelsPerMeter = int32_t(1e6 / value + 0.5);
        }
    }
    // A file without a Y density gets the X size, which means square pixels.
    image.pixelSizeY = header.biYPelsPerMeter >= 1 ? PixelSizeFromDensity(header.biYPelsPerMeter)
                                                   : image.pixelSizeX;
    if (pixelY) image.pixelSizeY = *pixelY * 0.001f;

    std::string report;
    if (!doc_->ReadImageData(path, report, image.bytesPerPixel, image.samples.data(), &header,
                             image.palette.empty() ? nullptr : image.palette.data(), nullptr,
                             nullptr, image.rowBytes, mirror, wColorToGray, 0)) {
        log += report;
        ClearImage(which);
        return 0;
    }
    // Set only after the samples have been read.
    image.SetLoadedDefaults();
    (which == 0 ? bTargetLoaded : bReferenceLoaded) = 1;
    // The prepared pair no longer matches the image just read.
    bReady = 0;
    return 1;
}

// Reads both files, builds the common grid, fills the window's channels with target 0 and
// reference 1, and draws the result. Returns 0 with the reason in the log if an image cannot be
// read or the window is missing.
int C2DRegDlg::PrepareImages(std::string& log) {
    DocumentView* view = View();
    ImageWindowModel* window = view ? view->ImageWindow(ImageWindowId::TwoD) : nullptr;
    if (!frame_ || !doc_ || !window) {
        log = "Not ready: null pointer.\n";
        return 0;
    }
    std::string step;
    const float targetOverride = fTargetPixelSize, referenceOverride = fReferencePixelSize;
    // An override of 1e-6 or less counts as not given, and LoadImage then gets null.
    // OnListDoubleClick sets it to 0 when a new file is chosen, so that the file's own size
    // applies again.
    const bool targetGiven = targetOverride > 1e-6f, referenceGiven = referenceOverride > 1e-6f;
    const int targetRead = LoadImage(step, strTargetPath, 0, targetGiven ? &targetOverride : nullptr,
                                     targetGiven ? &targetOverride : nullptr);
    // LoadImage empties its log on entry, so each part has to be added before the next call.
    log += step;
    if (!targetRead) {
        log += strTargetPath.size() < 4 ? "Target image is not yet specified.\n"
                                        : "Target image is not yet loaded.\n";
        return 0;
    }
    const int referenceRead =
        LoadImage(step, strReferencePath, 1, referenceGiven ? &referenceOverride : nullptr,
                  referenceGiven ? &referenceOverride : nullptr);
    log += step;
    if (!referenceRead) {
        log += strReferencePath.size() < 4 ? "Reference image is not yet specified.\n"
                                           : "Reference image is not yet loaded.\n";
        return 0;
    }
    fShiftStep = doc_->fShiftStep;
    fRotationStep = doc_->fRotationStep;
    fScalingStep = doc_->fScalingStep;
    iBlendMode = doc_->iBlendMode;
    // Needs the sizes of both images, so it can only follow the two reads.
    grid = MakeRegGrid(target, reference, bUseTargetResolution != 0);

    // The document and window are cleared only now, so a failed read above returns without
    // touching what they hold.
    doc_->ClearDocument(1, 1, 0);
    doc_->iViewMode = kViewRegistration2D;
    window->Reset(false, false);
    window->SetAnnotation(&doc_->annotSettings);
    lastShown = RegDisplaySelection{};
    lastShown.shown = uint8_t(iShownImage);

    const bool resample = NeedsResampling(target, reference, grid);
    const int widest = std::max(target.bytesPerPixel, reference.bytesPerPixel);
    std::vector<uint8_t> scratch;
    int result = 1;
    for (int which = 0; which < 2 && result; ++which) {
        RegImage2D& image = which == 0 ? target : reference;
        const void* samples = image.samples.data();
        int w = image.width, h = image.height;
        if (resample) {
            // Sized for the wider pixel of the two images: an 8-bit and a 24-bit image on a 512 by
            // 512 grid both get 786432 bytes. Filling it with zeros each time keeps remains of the
            // target out of the reference.
            scratch.assign(size_t(grid.width) * size_t(grid.height) * size_t(widest), 0);
            const int spp = image.IsColour() ? 3 : 1;
            if (image.bytesPerPixel == 2)
                ResampleImage16(reinterpret_cast<const uint16_t*>(image.samples.data()),
                                reinterpret_cast<uint16_t*>(scratch.data()), image.Geometry(),
                                grid.Geometry(spp));
            else
                ResampleImage8(image.samples.data(), scratch.data(), image.Geometry(),
                               grid.Geometry(spp));
            // Only the window gets the resampled copy; the image itself keeps its samples as read.
            samples = scratch.data();
            w = grid.width;
            h = grid.height;
        }
        const void* buffers[1] = {samples};
        const RGBQUAD* palettes[1] = {image.palette.empty() ? nullptr : image.palette.data()};
        if (!window->LoadChannels(1, w, h, image.bytesPerPixel, buffers, palettes, which, 0)) {
            result = 0;
            break;
        }
        // The grid is in millimetres, and the channel takes microns.
        window->SetChannelPixelSize(grid.pixelSizeX * 1000.0f, grid.pixelSizeY * 1000.0f,
                                    grid.centreX, 0, which);
        window->SetChannelWindow(image.windowLow, image.windowHigh, image.lowerMarker,
                                 image.upperMarker, 1, image.gamma, which, nullptr);
        window->SetChannelScheme(image.colorScheme, palettes[0], 1, which);
        window->SetChannelWeight(image.weight, 1, which);
        image.channelColor = which == 0 ? targetColour : referenceColour;
    }
    if (result) {
        doc_->PrepareAnnotation(1, 1);
        auto round = [](double v) { return static_cast<int>(v + 0.5); };
        // The region starts with a margin of a tenth on each side: on a grid 1000 wide it runs
        // from 100 to 900.
        const int mx = round(0.1 * grid.width), my = round(0.1 * grid.height);
        const RECT rect{mx, my, grid.width - mx, grid.height - my};
        const SIZE size{grid.width, grid.height};
        window->roi.SetState(1, 1, &rect, &size);
        window->roi.nShape = 1;
        window->roi.bHollow = 1;
        // Applies the panel's region display setting to the new region without repainting yet,
        // since the images are drawn further down.
        UpdateViewRoi(0);
        if (strTargetPath.size() > 4 && doc_->iViewMode >= 1 && doc_->iViewMode <= 7)
            doc_->AddRecentFile(strTargetPath, 0);
        // The whole pair is shown, whatever zoom the dataset before it had.
        doc_->bFitToScreen = 1;
        view->LayoutWindows(1);
        // Has to be set before DisplayImage, which would otherwise take its not-ready branch and
        // empty the window just filled.
        bReady = 1;
        std::string ignored;
        DisplayImage(ignored, 4, 0, 1);
    }
    // If a channel could not be loaded, this leaves the pair marked as not ready.
    bReady = result;
    return result;
}

// Takes over the check boxes first, because reading uses the flips and the grid uses the
// resolution choice.
void C2DRegDlg::OnLoad() {
    bFlipX = flipX->isChecked() ? 1 : 0;
    bFlipY = flipY->isChecked() ? 1 : 0;
    bUseTargetResolution = useTargetResolution->isChecked() ? 1 : 0;
    if (doc_) wColorToGray = doc_->wRgbToGray;
    std::string log;
    if (PrepareImages(log)) {
        // The flips are applied while reading, so they stay locked once the pair is loaded.
        // Choosing another file unlocks them.
        loadButton->setEnabled(false);
        flipX->setEnabled(false);
        flipY->setEnabled(false);
        // One whole grid width or height is the limit OnEdit passes on when a shift is typed.
        nShiftLimitX = grid.width;
        nShiftLimitY = grid.height;
    } else if (log.find("interruption") == std::string::npos &&
               log.find("User cancel") == std::string::npos) {
        // A load the user broke off is not reported as a failure; its log holds one of the two
        // phrases tested above.
        MessageBox(this,
                   QString::fromStdString(FormatC("Failed load images to main display: \n%s",
                                                  log.c_str())),
                   QStringLiteral("Attention!"), MB_OK);
    }
    // The images read, or cleared by a failed read, show their windows in the list.
    ShowWindowRanges();
    saveButton->setEnabled(bReady != 0);
    SetFrameTitleFromState();
}

void C2DRegDlg::OnUseTargetResolution() {
    bUseTargetResolution = useTargetResolution->isChecked() ? 1 : 0;
    // With both images loaded the change takes effect at once by reading and preparing them again,
    // because the grid depends on it. Otherwise the pair is only marked as not ready.
    if (bTargetLoaded && bReferenceLoaded) {
        OnLoad();
        return;
    }
    bReady = 0;
    loadButton->setEnabled(true);
    flipX->setEnabled(true);
    flipY->setEnabled(true);
}

void C2DRegDlg::OnListDoubleClick(int row) {
    if (row == 0 || row == 1) {
        std::string& path = row == 0 ? strReferencePath : strTargetPath;
        // The chooser works on a copy, so cancelling or picking the same file again keeps the
        // image and its path.
        std::string chosen = path;
        bool changed = false;
        if (BrowseForFile(chosen,
                          row == 0 ? "Load a single image file as reference image"
                                   : "Load a single image file as target image",
                          "all", 0, 0) &&
            !SameFile(chosen, path)) {
            // The old image goes, and so does the pixel size entered for it, since neither belongs
            // to the new file.
            ClearImage(row == 0 ? 1 : 0);
            path = chosen;
            (row == 0 ? fReferencePixelSize : fTargetPixelSize) = 0;
            changed = true;
        }
        // The double-clicked side becomes the shown one even if no new file was picked.
        iShownImage = row == 0 ? 1 : 0;
        if (changed) {
            bTargetLoaded = 0;
            bReady = 0;
            flipX->setEnabled(true);
            flipY->setEnabled(true);
            // Both paths need at least five characters, the length of a name such as a.tif.
            // DisplayImage applies the same rule.
            loadButton->setEnabled(strTargetPath.size() >= 5 && strReferencePath.size() >= 5);
            // As the pair is not ready now, the redraw inside empties the window.
            UpdateList(iShownImage);
            ResetPose();
        }
    } else if (row == 2) {
        iBlendMode = iBlendMode ? 0 : 1;
        // Stored in the document too, because GetViewSettings and PrepareImages take the mode back
        // from there and would undo the change.
        if (doc_) doc_->iBlendMode = iBlendMode;
        UpdateList(4);
    }
}

// Opens the shared chooser with the panel as its parent and one fixed set of file types for both
// images. OnListDoubleClick takes a nonzero result as a file chosen.
int C2DRegDlg::BrowseForFile(std::string& path, const std::string& title, const char* hint,
                             int folder, int save) {
    return ChooseRegistrationFile(this, path, title, hint, folder, save, true,
                                  {"tif", "bmp", "jpg", "png", "iif"});
}
