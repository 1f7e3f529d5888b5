// The check before a series is read for 3D viewing: every member has the opened file's size and
// bit depth. Long series show a window whose Stop ("Skip") lets the person trust the dataset.
#include <cmath>
#include <memory>

#include <QLineEdit>

#include "document/BusyMark.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/qt/CSimProgDlg.h"

namespace {

constexpr int kSilentCheckFiles = 20;

}  // namespace

// Needs imgHeader filled from the opened file, which ChooseAndOpenView does through
// ReadOpenedFileHeader before it calls here. The first mismatch ends the loop, and report is
// touched only on failure.
bool CTarvelDoc::CheckIntegrity(std::string& report) {
    const int n = dsInfo.iTotalSeq;
    // A step of zero would keep the loop below on the same number for ever.
    const int step = dsInfo.iSeqStep > 0 ? dsInfo.iSeqStep : 1;
    const int reference = ParseSequenceNumber(strFilePath, nullptr, nullptr, nullptr, 4);
    // Inclusive: first number 10, 5 files and step 2 give 18. With no files it falls below the
    // first number, so the loop is skipped and the check passes.
    const int last = dsInfo.iFirstSeq + (n - 1) * step;
    BusyMark busy(*this);  // the check's window pumps events
    std::unique_ptr<CSimProgDlg> window;
    if (n > kSilentCheckFiles) {
        window = std::make_unique<CSimProgDlg>();
        window->stopCaption = QStringLiteral("Skip");
        window->Create(CSimProgDlg::IDD, OwnerWindow());
        if (frame_ != nullptr) window->AttachTaskbar(frame_->Taskbar(), true);
        window->setWindowTitle(
            QStringLiteral("Check integrity: you may interrupt if dataset is intact ..."));
        window->show();
        window->textEdit->setText(
            QString::fromStdString(FormatC("Check dataset integrity: %d%% done", 0)));
        window->SetPos(0);
    }
    // Pumps more often in short series: 21 files give 1, 60 give 3, and 100 or more stay at 5.
    // Below 20 files it is 0, but then no window exists and the modulo is not reached.
    const int pumpEvery = std::min(n / kSilentCheckFiles, 5);
    const std::string base = GetAdjacentFileName(strFilePath, false, nIndexLength);
    const std::string ext = GetFileExt(strFilePath);
    std::string failure;
    int checked = 0;
    for (int number = dsInfo.iFirstSeq; number <= last && failure.empty();
         number += step, ++checked) {
        if (window && pumpEvery > 0 && checked % pumpEvery == 0) {
            // Skip leaves failure empty, so an interrupted check returns true like a completed
            // one.
            if (window->PumpMessages()) break;
            const int percent = static_cast<int>(std::lround(checked * 100.0 / n));
            window->SetPos(percent);
            window->textEdit->setText(
                QString::fromStdString(FormatC("Check dataset integrity: %d%% done", percent)));
        }
        const std::string file =
            MakeSeriesFileName(base, ext, number, kNoStamp, 0, 1, nIndexLength);
        BITMAPINFOHEADER header{};
        // The reader's own text is dropped; the failure message names the file instead.
        std::string ignored;
        if (!GetImageFileInfo(file, ignored, &header, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nIndexLength, 100)) {
            failure = FormatC("Failed to retrieve info in file %s. \n", GetFileName(file).c_str());
        } else if (header.biWidth != imgHeader.biWidth || header.biHeight != imgHeader.biHeight ||
                   header.biBitCount != imgHeader.biBitCount) {
            failure = FormatC(
                "\nImage dimension or bit-depth inconsistency: \n  %d bit %dx%d@slice%d, %d bit "
                "%dx%d@slice%d. \n",
                imgHeader.biBitCount, imgHeader.biWidth, imgHeader.biHeight, reference,
                header.biBitCount, header.biWidth, header.biHeight, number);
        }
    }
    // Set whether the loop passed, failed or was skipped; ChooseAndOpenView does not ask for the
    // check again while it stays set.
    dsInfo.iIntegrityChecked = 1;
    if (failure.empty()) return true;
    report += "Failed to read for 3D viewing. \n" + failure;
    return false;
}
