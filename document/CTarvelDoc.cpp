/*
 * Sets up and tears down the document and routes its own menu commands. The constructor fills in
 * folders and layout from the running system before it loads the preferences. OnCommand and
 * OnUpdateCommand cover the same six ids, so a new command needs a case in both; either returns
 * false for other ids.
 */
#include "document/CTarvelDoc.h"

#include <filesystem>
#include <new>

#include "platform/program_path.h"
#include "platform/qt/ScreenSize.h"
#include "platform/registry_store.h"
#include "platform/temp_folder.h"

CTarvelDoc::CTarvelDoc() {
    pPalette.reset(new (std::nothrow) RGBQUAD[256]());
    // If the table cannot be allocated, the count of 0 says so.
    nPaletteEntries = pPalette ? 256 : 0;
    strTempDir = TarvelTempFolder();
    const SIZE screen = PrimaryScreenSize();
    // 80% of the screen's width and 60% of its height, fractions dropped: 1920 x 1080 gives 1536 x
    // 648.
    szLayout = SIZE{static_cast<int32_t>(screen.cx * 0.8), static_cast<int32_t>(screen.cy * 0.6)};
    strProgramPath = ProgramFilePath();
    // Settings files live beside the settings store: an installed program's folder is read-only.
    strSystemFolder = std::filesystem::path(RegistryFilePath()).parent_path().string();
    strAnnotationFile = strSystemFolder + "/TQ_Annotation.ini";
    ResetOverlay();
    LoadPreferences();
    gatingRoiTrack.iRoiShape = iGatingRoiShape;
}

CTarvelDoc::~CTarvelDoc() {
    // The loader's worker has to end before ClearDocument frees the volume it fills.
    StopLoader();
    ClearDocument(1, 1, 0);
    ResetOverlay();
    pPalette.reset();
    nPaletteEntries = 0;
    SavePreferences(0);
}

bool CTarvelDoc::OnCommand(int id) {
    switch (id) {
    case ID_UNIT_GREY:
        OnUnitGrey();
        return true;
    case ID_UNIT_ATTENUATION:
        OnUnitAttenuation();
        return true;
    case ID_UNIT_HOUNSFIELD:
        OnUnitHounsfield();
        return true;
    case ID_ADD_DIST_POINT:
        OnAddDistPoint();
        return true;
    case ID_VIEW_DIST_POINTS:
        OnViewDistPoints();
        return true;
    case ID_VOI_VIEWING_MODE:
        OnVoiViewingMode();
        return true;
    default:
        return false;
    }
}

bool CTarvelDoc::OnUpdateCommand(int id, CommandState& state) const {
    switch (id) {
    case ID_UNIT_GREY:
        OnUpdateUnitGrey(state);
        return true;
    case ID_UNIT_ATTENUATION:
        OnUpdateUnitAttenuation(state);
        return true;
    case ID_UNIT_HOUNSFIELD:
        OnUpdateUnitHounsfield(state);
        return true;
    case ID_ADD_DIST_POINT:
    case ID_VIEW_DIST_POINTS:
        OnUpdateDistPoints(state);
        return true;
    case ID_VOI_VIEWING_MODE:
        OnUpdateVoiViewingMode(state);
        return true;
    default:
        return false;
    }
}


