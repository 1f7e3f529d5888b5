/*
 * Checks how recently viewed files are listed in the settings store, and how a stored entry is
 * taken apart for display and reopening. An entry is a path with one digit appended, the number of
 * slice digits that end the file name. The list tests share one stored section, so they seed it
 * before adding a file and then compare what is read back.
 */
#include <gtest/gtest.h>

#include "core/settings.h"
#include "document/engine/recent_files.h"

namespace {

// Positions count from 1. The section is emptied first, or a shorter list would leave later
// entries of the case before it in place.
void Store(const std::vector<std::string>& entries) {
    WriteRegString("Tarvel", "RecentFiles", nullptr, nullptr);
    for (size_t i = 0; i < entries.size(); ++i)
        WriteRegString("Tarvel", "RecentFiles",
                       ("Last viewed file Nr " + std::to_string(i + 1)).c_str(),
                       entries[i].c_str());
}

TEST(RecentFiles, AddRecentFile) {
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::string path;
        int digits;
        std::vector<std::string> after;
    };
    const std::vector<std::string> eight = {"/d/a.bmp0", "/d/b.bmp0", "/d/c.bmp0", "/d/d.bmp0",
                                            "/d/e.bmp0", "/d/f.bmp0", "/d/g.bmp0", "/d/h.bmp0"};
    std::vector<std::string> pushed = {"/d/i.bmp0"};
    pushed.insert(pushed.end(), eight.begin(), eight.end() - 1);
    // A match leaves the list as it stands and does not move the entry to the front. Letter case
    // and slice number are ignored, the extension is not. The name i.bmp has no digits, so 0 is
    // stored although 2 is passed.
    const Case cases[] = {
        {"first", {}, "/d/a.bmp", 0, {"/d/a.bmp0"}},
        {"same image, other case",
         {"/d/x.bmp0", "/d/A.BMP0"},
         "/d/a.bmp",
         0,
         {"/d/x.bmp0", "/d/A.BMP0"}},
        {"another slice of a listed series",
         {"/d/s_0001.tif4"},
         "/d/s_0042.tif",
         4,
         {"/d/s_0001.tif4"}},
        {"same series, another extension",
         {"/d/s_0001.tif4"},
         "/d/s_0042.bmp",
         4,
         {"/d/s_0042.bmp4", "/d/s_0001.tif4"}},
        {"ninth", eight, "/d/i.bmp", 2, pushed},
    };
    for (const Case& c : cases) {
        Store(c.before);
        AddRecentFile(c.path, c.digits);
        EXPECT_EQ(LoadRecentFiles(kRecentFileCount), c.after) << c.what;
    }
    // Positions beyond the new count are deleted.
    Store({"/d/a.bmp0", "", "/d/stale.bmp0"});
    // The empty second entry ends the old list, so the new one is n.bmp and a.bmp, and position 3
    // has to go.
    AddRecentFile("/d/n.bmp", 0);
    char buffer[64] = {};
    ReadRegString("Tarvel", "RecentFiles", "Last viewed file Nr 3", "missing", buffer, 60);
    EXPECT_STREQ(buffer, "missing");
}

TEST(RecentFiles, RowsAndChoices) {
    EXPECT_EQ(RecentFileRowOf("/d/e/s_0001.tif4").name, "s_0001.tif");
    EXPECT_EQ(RecentFileRowOf("/d/e/s_0001.tif4").location, "/d/e");
    EXPECT_EQ(RecentFileRowOf("abcd").name, "Invalid");
    EXPECT_EQ(RecentFileRowOf("abcd").location, "---");
    std::string path;
    int digits = -1;
    SplitRecentEntry("/d/s_0001.tif4", path, digits);
    EXPECT_EQ(path, "/d/s_0001.tif");
    EXPECT_EQ(digits, 4);
    // The name does not end in the two digits the entry claims, so 0 comes back.
    SplitRecentEntry("/d/a.bmp2", path, digits);
    EXPECT_EQ(digits, 0);
    SplitRecentEntry("abcd", path, digits);
    EXPECT_EQ(path, "");
}

}  // namespace
