// "Save ...": the transformed target, and on request the reference and the difference, written
// beside the target as the window shows them.
#include <QString>
#include <vector>

#include "display/engine/ImageWindowModel.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "formats/bmp_file.h"
#include "formats/file_names.h"
#include "formats/jpg_png_file.h"
#include "platform/c_locale.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/UserDialogs.h"
#include "registration2d/C2DRegDlg.h"
#include "registration2d/engine/RegResultNames.h"

namespace {

// The display bitmap's rows, packed, in the bitmap's order (bottom row first).
void CopyRows(const CDib& dib, std::vector<uint8_t>& out, int width, int height, int samples) {
    // Bitmap rows are padded to a multiple of four bytes, and the writers get rows without
    // padding. With a width of 5 and 3 samples a row holds 15 bytes in a stride of 16, so one byte
    // is dropped per row.
    const size_t rowBytes = size_t(width) * size_t(samples), stride = dib.GetBytesPerLine();
    out.assign(rowBytes * size_t(height), 0);
    const uint8_t* bits = dib.GetBits();
    // Without pixels the caller still gets a buffer of full size, filled with zeros.
    if (!bits) return;
    // A bitmap lower than the requested height fills the first rows, and the rest stay zero. The
    // samples are copied as they are, so the bitmap must already hold that many bytes per pixel.
    const int rows = std::min<int>(height, dib.GetDimensions(false).cy);
    for (int r = 0; r < rows; ++r)
        std::copy_n(bits + size_t(r) * stride, std::min(rowBytes, stride),
                    out.data() + size_t(r) * rowBytes);
}

// Picks the writer by extension and returns true on success. Only the BMP writer is told the
// number of samples, and a colour target is always given the bmp extension by OnSave.
bool Write(const std::string& path, const std::string& extension, const std::vector<uint8_t>& rows,
           int width, int height, int samples, float pixelUm) {
    int error = 0;
    if (IsBmpExtension(extension))
        return SaveBmp(path.c_str(), rows.data(), width, height, pixelUm, pixelUm, 256, nullptr,
                       nullptr, &error, 0, 0, uint8_t(samples), 1, 0) != 0;
    return WriteJpgPng(path.c_str(), 100, 1, rows.data(), width, height, pixelUm, pixelUm, &error,
                       nullptr, 0, 0) != 0;
}

}  // namespace

void C2DRegDlg::OnSave() {
    DocumentView* view = View();
    ImageWindowModel* window = view ? view->ImageWindow(ImageWindowId::TwoD) : nullptr;
    if (!bReady || !window) {
        MessageBox(this, QStringLiteral("Not ready for saving. Data loaded??"),
                   QStringLiteral("Attention!"), MB_OK);
        return;
    }
    const int targetSamples = target.IsColour() ? 3 : 1;
    const int referenceSamples = reference.IsColour() ? 3 : 1;
    const std::string offered = OfferedResultExtension(strTargetPath, target.bytesPerPixel);
    // A difference is offered only when both pictures have one sample per pixel, because it is
    // computed byte by byte over two buffers of equal size.
    const bool anyColour = target.IsColour() || reference.IsColour();

    CAskValueDlg prompt(this);
    prompt.titleText = QStringLiteral("Save transformed target, reference and/or difference image");
    prompt.messageText = QString::fromStdString(FormatC("Size: %d x %d -> %d x %d.  ", target.width,
                                                        target.height, grid.width, grid.height));
    if (!target.IsColour()) {
        prompt.valueShown[0] = 1;
        prompt.labelText[0] = QStringLiteral("Save target image in a 8-bit format (PNG, JPG, BMP)");
        prompt.valueText[0] = QString::fromStdString(offered);
    }
    prompt.checkShown[0] = 1;
    prompt.checkText[0] = QStringLiteral("Save also reference image");
    if (!anyColour) {
        prompt.checkShown[1] = 1;
        prompt.checkText[1] = QStringLiteral("Save also difference image");
    }
    if (prompt.DoModal() != IDOK) return;
    // A colour target has no format field in the prompt, so its extension is fixed here instead of
    // being read from an empty answer.
    const std::string extension =
        target.IsColour() ? "bmp" : ChosenResultExtension(prompt.valueText[0].toStdString());
    const bool saveReference = prompt.checkState1 != 0;
    const bool saveDifference = !anyColour && prompt.checkState2 != 0;

    std::string folder = GetFolder(strTargetPath, true);
    // Each newly chosen folder is tested again, so the loop ends with paths that fit or with the
    // user giving up. Nothing has been written at that point.
    while (ResultPathTooLong(folder, strTargetPath, strReferencePath)) {
        if (MessageBox(this,
                       QStringLiteral("The output file path would be too long (>260). \nYou can "
                                      "select a shorter file path for results.\nContinue?"),
                       QStringLiteral("Attention!"), MB_OKCANCEL) != IDOK)
            return;
        // The file dialog needs some file name to start from; this one is a placeholder and is not
        // written.
        std::string chosen = folder + "AnyFile";
        if (!BrowseForFile(chosen, "Select a folder with shorter path to save results", nullptr, 1,
                           0))
            return;
        folder = chosen + "/";
    }

    const RegResultNames names =
        MakeRegResultNames(folder, strTargetPath, strReferencePath, extension,
                           ReferenceResultExtension(reference.bytesPerPixel, offered));
    // Scaled by a thousand for the writers: a grid pixel size of 0.25 is passed on as 250, for
    // both directions.
    const float pixelUm = grid.pixelSizeX * 1000.0f;
    std::vector<std::string> failed;
    std::string ignored;
    std::vector<uint8_t> targetRows, referenceRows;
    if (iShownImage != 0) DisplayImage(ignored, 0, 1, 1);
    // Target and reference share one window bitmap, so the target's rows must be copied before the
    // reference is drawn below.
    CopyRows(window->dib, targetRows, grid.width, grid.height, targetSamples);
    if (!Write(names.target, extension, targetRows, grid.width, grid.height, targetSamples, pixelUm))
        failed.push_back(names.target);
    // The difference needs the reference rows too, so they are fetched even if the reference
    // itself is not to be saved.
    if (saveReference || saveDifference) {
        DisplayImage(ignored, 1, 1, 1);
        CopyRows(window->dib, referenceRows, grid.width, grid.height, referenceSamples);
        // The extension comes from the same call that went into MakeRegResultNames, so the name
        // and the format written agree.
        if (saveReference &&
            !Write(names.reference, ReferenceResultExtension(reference.bytesPerPixel, offered),
                   referenceRows, grid.width, grid.height, referenceSamples, pixelUm))
            failed.push_back(names.reference);
        if (saveDifference) {
            // The result replaces the target's rows in place, so this has to come after the target
            // file has been written. Both pictures have one sample here, which makes the two
            // buffers equally long.
            MakeDifferenceImage(targetRows.data(), referenceRows.data(), targetRows.size());
            if (!Write(names.difference, extension, targetRows, grid.width, grid.height, 1,
                       pixelUm))
                failed.push_back(names.difference);
        }
    }
    // A failed file does not stop the others; the person learns which ones are missing.
    if (!failed.empty()) {
        std::string text = "These files could not be written:";
        for (const std::string& f : failed) text += "\n" + f;
        MessageBox(this, QString::fromStdString(text), QStringLiteral("Attention!"), MB_OK);
    }
}
