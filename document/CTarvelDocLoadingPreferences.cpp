/*
 * Copies the document's loading preferences into a dialog and, once that is accepted, gathers the
 * fields into a new LoadingPreferences that is applied to the document and then saved.
 */
#include "document/CTQPrefDlg.h"
#include "document/CTarvelDoc.h"
#include "document/engine/loading_preferences.h"
#include "platform/qt/UserDialogs.h"

int CTarvelDoc::EditLoadingPreferences(QWidget* owner) {
    const LoadingPreferences now = LoadingPreferencesOf(*this);
    CTQPrefDlg dialog(owner);
    dialog.iRgbOption = now.rgbOption;
    dialog.bResizeLarge = now.resizeLarge;
    dialog.bKeepInRam = now.keepInRam;
    dialog.strTempFolder = QString::fromStdString(now.tempFolder);
    dialog.nVoxelLimitMln = now.voxelLimitMln;
    dialog.bAverage3D = now.average3D;
    dialog.bAnimate2D = now.animate2D;
    dialog.bAutoLoad3DView = now.autoLoad3D;
    dialog.bCheckConsistency = now.checkConsistency;
    dialog.strSysFolder = QString::fromStdString(now.systemFolder);
    // Any result but Accepted leaves the document untouched, because the edits exist only in the
    // dialog's own fields.
    if (RunModal(dialog) != QDialog::Accepted) return IDCANCEL;
    // This starts from a default-built struct, so a preference added later must be copied both
    // into and out of the dialog, or accepting would apply its default.
    LoadingPreferences chosen;
    chosen.rgbOption = dialog.iRgbOption;
    chosen.resizeLarge = dialog.bResizeLarge;
    chosen.keepInRam = dialog.bKeepInRam;
    chosen.tempFolder = dialog.strTempFolder.toStdString();
    chosen.voxelLimitMln = dialog.nVoxelLimitMln;
    chosen.average3D = dialog.bAverage3D;
    chosen.animate2D = dialog.bAnimate2D;
    chosen.autoLoad3D = dialog.bAutoLoad3DView;
    chosen.checkConsistency = dialog.bCheckConsistency;
    chosen.systemFolder = dialog.strSysFolder.toStdString();
    ApplyLoadingPreferences(*this, chosen);
    SavePreferences(1);
    return IDOK;
}
