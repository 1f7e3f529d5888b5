// Copying or renaming the dataset's files to a new prefix under the progress window; the plan
// and the file work are the export engine's (export/engine/dataset_renaming.h).
#include <QLineEdit>
#include <QString>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/ProgressWindowRelay.h"
#include "export/engine/dataset_renaming.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/qt/CSimProgDlg.h"
#include "platform/qt/UserDialogs.h"

// Packs the arguments into one request, which serves the window title, the run, the result text
// and the returned count alike, so all four describe the same job. The int switches count as on
// for any non-zero value.
int CTarvelDoc::RenameCopyDataset(const std::string& sourceFile,
                                  const std::string& destinationPrefix, int count, int first,
                                  int step, int sourceDigits, int outputDigits, int rename,
                                  int shift, int invert, int zeroPadded, int showMessage) {
    RenameCopyRequest request;
    request.sourceFile = sourceFile;
    request.destinationPrefix = destinationPrefix;
    request.count = count;
    request.first = first;
    request.step = step;
    request.sourceDigits = sourceDigits;
    request.outputDigits = outputDigits;
    request.rename = rename != 0;
    request.shift = shift;
    request.invert = invert != 0;
    request.zeroPadded = zeroPadded != 0;

    // Kept outside the block below, because the message and the return value need it after the
    // progress window is gone.
    RenameCopyOutcome outcome;
    {
        // The block ends the window's life before the result message appears. Within it the relay
        // is declared last and so is destroyed first, while its window still exists.
        CSimProgDlg window;
        window.Create(CSimProgDlg::IDD, OwnerWindow());
        if (frame_ != nullptr) window.AttachTaskbar(frame_->Taskbar(), true);
        window.PlaceWindow(0);
        const std::string name = GetFileName(RenameSourcePrefix(request));
        window.setWindowTitle(QString::fromStdString(
            FormatC(request.rename ? "Rename to: %s" : "Copy to: %s", name.c_str())));
        window.textEdit->setText(QStringLiteral("Please wait:    "));
        window.SetPos(0);
        window.show();
        ProgressWindowRelay relay(window);
        outcome = RunRenameCopy(request, &relay);
    }
    if (showMessage)
        MessageBox(nullptr, QString::fromStdString(RenameCopyResultText(request, outcome)),
                   QStringLiteral("Attention!"), MB_OK);
    // The count is returned whether or not the message was shown.
    return RenameCopyDoneCount(request, outcome);
}
