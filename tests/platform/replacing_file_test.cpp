#include "platform/ReplacingFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "platform/InputFile.h"
#include "platform/file_replace.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReplacingFile, ManyPiecesGoOutAndComeBackInOrder) {
    tq::test::TempDir dir;
    const std::string path = dir.file("rows.bin");
    // More pieces than one system call takes.
    std::vector<std::vector<char>> rows(3000);
    std::vector<iovec> pieces;
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].assign(1 + i % 7, static_cast<char>(i));
        pieces.push_back({rows[i].data(), rows[i].size()});
    }
    ReplacingFile out;
    ASSERT_EQ(out.Create(path.c_str()), 0);
    ASSERT_EQ(out.Write(pieces.data(), pieces.size()), 0);
    ASSERT_EQ(out.Commit(true), 0);

    InputFile in;
    ASSERT_EQ(in.Open(path.c_str()), 0);
    std::vector<std::vector<char>> back(rows.size());
    std::vector<iovec> targets;
    size_t total = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        back[i].assign(rows[i].size(), 0);
        targets.push_back({back[i].data(), back[i].size()});
        total += rows[i].size();
    }
    size_t got = 0;
    ASSERT_EQ(in.ReadAt(0, targets.data(), targets.size(), got), 0);
    EXPECT_EQ(got, total);
    EXPECT_EQ(back, rows);
    // Past the end a read is short, not a failure.
    char extra[4];
    ASSERT_EQ(in.ReadAt(total - 2, extra, sizeof extra, got), 0);
    EXPECT_EQ(got, 2u);
}

TEST(ReplacingFile, UncommittedWriteLeavesTheOldFileAndNoTemporary) {
    tq::test::TempDir dir;
    const std::string path = dir.file("keep.txt");
    std::ofstream(path) << "old";
    {
        ReplacingFile out;
        ASSERT_EQ(out.Create(path.c_str()), 0);
        ASSERT_EQ(out.Write("new contents", 12), 0);
    }
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    ReplacingFile out;
    ASSERT_EQ(out.Create(path.c_str()), 0);
    ASSERT_EQ(out.Write("new", 3), 0);
    ASSERT_EQ(out.Commit(false), 0);
    EXPECT_EQ(Contents(path), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Every writer of a file that replaces another goes through one helper, directly or under the
// lock of a read-modify-write.
using Writer = bool (*)(const std::string& path, const std::string& contents);
const std::pair<const char*, Writer> kWriters[] = {
    {"ReplacingFile",
     [](const std::string& path, const std::string& contents) {
         ReplacingFile out;
         return out.Create(path.c_str()) == 0 && out.Write(contents.data(), contents.size()) == 0 &&
                out.Commit(false) == 0;
     }},
    {"EditFileLocked",
     [](const std::string& path, const std::string& contents) {
         return EditFileLocked(path, [&](std::string& text) {
             text = contents;
             return true;
         });
     }},
};

mode_t Permissions(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST(ReplacingFile, ReplacedFileKeepsItsPermissionsAndANewOneFollowsTheUmask) {
    const mode_t umaskNow = umask(022);
    umask(umaskNow);
    for (const auto& [name, write] : kWriters) {
        SCOPED_TRACE(name);
        tq::test::TempDir dir;
        for (const mode_t mode : {0600, 0640, 0664, 0755}) {
            const std::string path = dir.file("kept" + std::to_string(mode));
            std::ofstream(path) << "old";
            ASSERT_EQ(chmod(path.c_str(), mode), 0);
            ASSERT_TRUE(write(path, "new"));
            EXPECT_EQ(Contents(path), "new");
            EXPECT_EQ(Permissions(path), mode) << std::oct << mode;
        }
        const std::string fresh = dir.file("fresh");
        ASSERT_TRUE(write(fresh, "new"));
        EXPECT_EQ(Permissions(fresh), 0666 & ~umaskNow);
    }
}

TEST(ReplacingFile, SymbolicLinkIsFollowedAndStays) {
    for (const auto& [name, write] : kWriters) {
        SCOPED_TRACE(name);
        tq::test::TempDir dir;
        std::filesystem::create_directory(dir.path() / "real");
        const std::string target = dir.file("real/settings.ini");
        std::ofstream(target) << "old";
        ASSERT_EQ(chmod(target.c_str(), 0600), 0);
        const std::string link = dir.file("settings.ini");
        std::filesystem::create_symlink("real/settings.ini", link);
        ASSERT_TRUE(write(link, "new"));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(Contents(target), "new");
        EXPECT_EQ(Permissions(target), 0600u);
        // No temporary file is left beside the link or the file.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "real"), {}), 1);
    }
}

TEST(InputFile, OpenFailuresGiveTheirCause) {
    tq::test::TempDir dir;
    InputFile file;
    EXPECT_EQ(file.Open(dir.file("missing").c_str()), 2);  // file not found
    EXPECT_EQ(file.Open(dir.path().c_str()), 5);           // a folder: access denied
}

}  // namespace
