/*
 * Checks the deletion of a numbered image series in two steps: ListDatasetDeletion turns a request
 * into a list of files, and RemoveListedFiles deletes that list. Folder fills a temporary
 * directory with a series and with names that nearly match it, and builds requests on it. The disk
 * can change between the two steps, so the second has to report the file that stopped it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "export/engine/dataset_deletion.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::TempDir;

std::vector<std::string> Names(const std::vector<std::string>& files) {
    std::vector<std::string> names;
    for (const std::string& f : files) names.push_back(std::filesystem::path(f).filename());
    return names;
}

struct Folder {
    TempDir dir;
    Folder() {
        for (const char* name :
             {"scan0003.png", "scan0007.png", "scan0012.png", "scan00000004.png", "scan0005.bmp",
              "scan.log", "scan_spr.bmp", "scan_VOIList.vlf", "scanner0001.png", "scan0001.txt"})
            std::ofstream(dir.file(name)) << "x";
        std::filesystem::create_directory(dir.file("scan0009.png"));  // a folder, never removed
    }
    // The prefix holds the whole path and the extension has no dot. The digit count selects the
    // series, so scan00000004.png belongs to 8 digits and not to 4.
    DatasetDeletionRequest Request(int first, int last, bool log, bool companions, int digits = 4) {
        DatasetDeletionRequest r;
        r.prefix = dir.file("scan");
        r.extension = "png";
        r.first = first;
        r.last = last;
        r.log = log;
        r.companions = companions;
        r.digits = digits;
        return r;
    }
};

TEST(DatasetDeletion, ListsWhatARequestRemoves) {
    Folder f;
    struct Case {
        int first, last;
        bool log, companions;
        int digits;
        bool listed;
        std::vector<std::string> names;
    };
    // A first number of -1 switches the range off, so the last number 5 does not hold back 0007 or
    // 0012. Otherwise both ends belong to the range, as 3 and 12 show, and a range of 10 to 5 is
    // refused. The order of the names counts as well.
    const Case cases[] = {
        {-1, 5, false, false, 4, true, {"scan0003.png", "scan0007.png", "scan0012.png"}},
        {10, 5, false, false, 4, false, {}},
        {5, 10, false, false, 4, true, {"scan0007.png"}},
        {3,
         12,
         true,
         true,
         4,
         true,
         {"scan0003.png", "scan0007.png", "scan0012.png", "scan.log", "scan_spr.bmp",
          "scan_VOIList.vlf"}},
        {-1, -1, false, false, 8, true, {"scan00000004.png"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> files;
        EXPECT_EQ(
            ListDatasetDeletion(f.Request(c.first, c.last, c.log, c.companions, c.digits), files),
            c.listed)
            << c.first << ".." << c.last;
        EXPECT_EQ(Names(files), c.names) << c.first << ".." << c.last;
    }
    // A prefix holding wildcard letters names only files that hold those letters.
    std::ofstream(f.dir.file("s*0002.png")) << "x";
    for (const char* prefix : {"sc?n", "s*", "*"}) {
        DatasetDeletionRequest wild = f.Request(-1, -1, false, false);
        wild.prefix = f.dir.file(prefix);
        std::vector<std::string> files;
        // A prefix that matches nothing is still a valid request: the result is true and the list
        // is empty.
        EXPECT_TRUE(ListDatasetDeletion(wild, files));
        EXPECT_EQ(Names(files), std::string(prefix) == "s*" ? std::vector<std::string>{"s*0002.png"}
                                                            : std::vector<std::string>{})
            << prefix;
    }
    // Without an extension the request is refused, even though the log and the companions could be
    // listed without one.
    DatasetDeletionRequest empty = f.Request(-1, -1, true, true);
    empty.extension.clear();
    std::vector<std::string> files;
    EXPECT_FALSE(ListDatasetDeletion(empty, files));
}

TEST(DatasetDeletion, StopsAtTheFirstFileThatCannotBeRemoved) {
    Folder f;
    std::vector<std::string> files;
    ASSERT_TRUE(ListDatasetDeletion(f.Request(-1, -1, true, false), files));
    // Between the listing and the removal the first file became a folder with something in it
    // (tests run as root, where a read-only folder stops nothing).
    std::filesystem::remove(files.front());
    std::filesystem::create_directory(files.front());
    std::ofstream(files.front() + "/inside") << "x";
    std::string failed;
    int cause = 0;
    EXPECT_FALSE(RemoveListedFiles(files, failed, cause));
    EXPECT_EQ(failed, files.front());
    EXPECT_GE(cause, 1);
    // The failure comes at the first entry, so the files after it must all be untouched.
    for (const std::string& file : files) EXPECT_TRUE(std::filesystem::exists(file)) << file;
    std::filesystem::remove_all(files.front());
    // With the blocked entry taken out, the same list can be used again and removes the rest.
    files.erase(files.begin());
    EXPECT_TRUE(RemoveListedFiles(files, failed, cause));
    for (const std::string& file : files) EXPECT_FALSE(std::filesystem::exists(file)) << file;
}

}  // namespace
