/*
 * Moves preference values between storage and the document; loading also settles the folder for
 * temporary files.
 */
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/engine/preferences.h"
#include "platform/qt/UserDialogs.h"
#include "platform/temp_folder.h"

void CTarvelDoc::LoadPreferences() {
    ReadPreferenceValues(*this);
    const std::string fallback = TarvelTempFolder();
    // The folder dialog is handed over as a callback, so it opens only if SettleTempFolder calls
    // it.
    const std::string folder = SettleTempFolder(fallback, [this, &fallback] {
        QWidget* owner = frame_ != nullptr ? frame_->OwnerWindow() : nullptr;
        return ChooseFolder(owner, "Please select a directory for holding temp files",
                            QString::fromStdString(fallback))
            .toStdString();
    });
    LoadGatingPreferences();
    // An empty result keeps the strTempDir already in place.
    if (!folder.empty()) strTempDir = WithProductFolder(folder);
}

void CTarvelDoc::SavePreferences(int keepInMemory) { WritePreferenceValues(*this, keepInMemory); }
