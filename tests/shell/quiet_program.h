#pragma once
// The program in-process, as `tarvel` runs it, without its welcome page; and a reconstructed
// series it opens in 3D at once, with no bar layout kept from an earlier test.
#include <string>
#include <vector>

#include "core/settings.h"
#include "document/engine/preferences.h"
#include "shell/BarState.h"
#include "shell/CTarvelApp.h"
#include "tools/dataset_fixture.h"

class QuietApp : public CTarvelApp {
protected:
    void ShowWelcomePage() override {}
};

inline std::vector<std::string> WriteSeriesOpenedIn3D(const std::string& folder, int width,
                                                      int height, int count) {
    WriteRegInt(kAppName, kPreferencesSection, "Load 3D data automatically", 1);
    WriteRegString(kAppName, kBarStateSection, "State", nullptr);
    DatasetFixture fixture;
    fixture.folder = folder;
    fixture.prefix = "scan_rec";
    fixture.width = width;
    fixture.height = height;
    fixture.count = count;
    fixture.scanLog = true;
    fixture.reconstruction = true;
    return WriteDataset(fixture);
}
