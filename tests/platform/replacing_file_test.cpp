#include "platform/ReplacingFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

#include "platform/InputFile.h"
#include "platform/close_later.h"
#include "platform/file_replace.h"
#include "platform/profile_file.h"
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

size_t FilesIn(const std::filesystem::path& folder) {
    return size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
}

// A new image goes under its own name from the start; one that replaces a file still goes
// through a temporary name, so that the old file stays whole until the new one is.
TEST(ReplacingFile, NewFileUnderItsNameIsGoneUnlessCommittedAndAReplacementStaysAside) {
    tq::test::TempDir dir;
    const std::string path = dir.file("scan0000.bmp");
    for (const bool commit : {false, true}) {
        ReplacingFile out;
        ASSERT_EQ(out.Create(path.c_str(), ReplacingFile::NewFile::kUnderItsName), 0);
        ASSERT_EQ(out.Write("new", 3), 0);
        EXPECT_TRUE(std::filesystem::exists(path));
        EXPECT_EQ(FilesIn(dir.path()), 1u);
        if (commit) {
            ASSERT_EQ(out.Commit(false), 0);
        }
    }
    EXPECT_EQ(Contents(path), "new");

    std::ofstream(path, std::ios::trunc) << "an older and longer file";
    for (const bool commit : {false, true}) {
        ReplacingFile out;
        ASSERT_EQ(out.Create(path.c_str(), ReplacingFile::NewFile::kUnderItsName), 0);
        ASSERT_EQ(out.Write("newer", 5), 0);
        EXPECT_EQ(Contents(path), "an older and longer file");
        EXPECT_EQ(FilesIn(dir.path()), 2u);
        if (commit) {
            ASSERT_EQ(out.Commit(false), 0);
        }
    }
    EXPECT_EQ(Contents(path), "newer");
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// A link under the name, even one that leads nowhere, is never written through when a new file
// is made under its name: the link is replaced, and nothing appears where it pointed.
TEST(ReplacingFile, NewFileUnderItsNameReplacesADanglingLinkInsteadOfFollowingIt) {
    tq::test::TempDir dir;
    const std::string path = dir.file("scan0000.bmp");
    const std::string target = dir.file("elsewhere.bmp");
    std::filesystem::create_symlink(target, path);
    ReplacingFile out;
    ASSERT_EQ(out.Create(path.c_str(), ReplacingFile::NewFile::kUnderItsName), 0);
    ASSERT_EQ(out.Write("new", 3), 0);
    ASSERT_EQ(out.Commit(false), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(path));
    EXPECT_EQ(Contents(path), "new");
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// A write that fails part way (here past the file size limit, as on a full disk) leaves nothing
// under the name: no half image is taken for a saved one.
TEST(ReplacingFile, FailedWriteOfANewFileLeavesNoFile) {
    tq::test::TempDir dir;
    const std::string path = dir.file("scan0001.bmp");
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string image(10000, 'x');
    int cause = 0;
    {
        ReplacingFile out;
        cause = out.Create(path.c_str(), ReplacingFile::NewFile::kUnderItsName);
        if (cause == 0) cause = out.Write(image.data(), image.size());
        if (cause == 0) cause = out.Commit(false);
    }
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldHandler);
    EXPECT_NE(cause, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(FilesIn(dir.path()), 0u);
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
    {"ReplacingFile, a new file under its name",
     [](const std::string& path, const std::string& contents) {
         ReplacingFile out;
         return out.Create(path.c_str(), ReplacingFile::NewFile::kUnderItsName) == 0 &&
                out.Write(contents.data(), contents.size()) == 0 && out.Commit(false) == 0;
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

// Descriptors this process holds of replaced (deleted) files whose paths begin with `prefix`.
int HeldReplaced(const std::string& prefix) {
    int held = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(prefix, 0) == 0 && target.find("(deleted)") != std::string::npos)
            ++held;
    }
    return held;
}

// Waits up to 10 s for the background closer to let go of every replaced file under `prefix`.
int HeldReplacedAfterClosing(const std::string& prefix) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (HeldReplaced(prefix) > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return HeldReplaced(prefix);
}

// An image series written over an earlier one hands the replaced files to the background closer
// without ever holding more than it lets wait (each held file keeps its blocks and a
// descriptor), and every one of them is let go in the end.
TEST(ReplacingFile, ReplacedFilesNeverPileUpAndAreAllLetGo) {
    tq::test::TempDir dir;
    const std::string prefix = dir.file("slice");
    for (int k = 0; k < 3 * kMostWaiting; ++k) {
        const std::string path = prefix + std::to_string(k) + ".tif";
        for (int round = 0; round < 2; ++round) {
            ReplacingFile out;
            const std::string contents(4096, char('a' + round));
            ASSERT_EQ(out.Create(path.c_str(), ReplacingFile::NewFile::kUnderItsName), 0);
            ASSERT_EQ(out.Write(contents.data(), contents.size()), 0);
            ASSERT_EQ(out.Commit(false), 0);
            EXPECT_EQ(Contents(path), contents);
        }
        // Those waiting and the one being closed.
        ASSERT_LE(HeldReplaced(prefix), kMostWaiting + 1);
    }
    EXPECT_EQ(HeldReplacedAfterClosing(prefix), 0);
    EXPECT_EQ(FilesIn(dir.path()), size_t(3 * kMostWaiting));
}

// Each locked edit replaces the file and leaves its old one to the background closer: every
// edit is seen at once, and no descriptor of a replaced file stays open (each would keep the old
// file's blocks on the disk).
TEST(EditFileLocked, ReplacedFilesAreAllReleased) {
    tq::test::TempDir dir;
    const std::string path = dir.file("curve.csv");
    for (int edit = 0; edit < 20; ++edit) {
        ASSERT_TRUE(EditFileLocked(path, [edit](std::string& text) {
            text = std::to_string(edit);
            return true;
        }));
        EXPECT_EQ(Contents(path), std::to_string(edit));
    }
    EXPECT_EQ(HeldReplacedAfterClosing(path), 0);
    EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// A scratch file held in memory takes every read, replacement and edit of its path while held;
// the disk and every other path are left alone, and afterwards the disk answers again.
TEST(HeldScratchFile, EditsGoToTheHeldTextAndLeaveTheDiskAsItWas) {
    tq::test::TempDir dir;
    const std::string scratch = dir.file("log123456"), other = dir.file("other.ini");
    std::ofstream(scratch) << "[A]\r\nk=1\r\n";
    {
        const HeldScratchFile held(scratch);
        EXPECT_EQ(GetPrivateProfileIntA("A", "k", -1, scratch.c_str()), 1);
        ASSERT_EQ(WritePrivateProfileStringA("A", "k", "2", scratch.c_str()), 1);
        ASSERT_EQ(WritePrivateProfileStringA("B", "j", "3", scratch.c_str()), 1);
        ASSERT_EQ(WritePrivateProfileStringA("A", "gone", nullptr, scratch.c_str()), 1);
        ASSERT_EQ(WritePrivateProfileStringA("C", "o", "4", other.c_str()), 1);
        std::string text;
        ASSERT_TRUE(ReadWholeFile(scratch, text));
        EXPECT_EQ(text, "[A]\r\nk=2\r\n[B]\r\nj=3\r\n");
        EXPECT_EQ(Contents(scratch), "[A]\r\nk=1\r\n");
        EXPECT_EQ(Contents(other), "[C]\r\no=4\r\n");
        ASSERT_TRUE(WriteWholeFile(scratch, "replaced"));
        ASSERT_TRUE(ReadWholeFile(scratch, text));
        EXPECT_EQ(text, "replaced");
        EXPECT_EQ(FilesIn(dir.path()), 2u);
    }
    EXPECT_EQ(GetPrivateProfileIntA("A", "k", -1, scratch.c_str()), 1);
    ASSERT_EQ(WritePrivateProfileStringA("A", "k", "5", scratch.c_str()), 1);
    EXPECT_EQ(Contents(scratch), "[A]\r\nk=5\r\n");
}

TEST(InputFile, OpenFailuresGiveTheirCause) {
    tq::test::TempDir dir;
    InputFile file;
    EXPECT_EQ(file.Open(dir.file("missing").c_str()), 2);  // file not found
    EXPECT_EQ(file.Open(dir.path().c_str()), 5);           // a folder: access denied
}

}  // namespace
