#include "platform/ReplacingFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/InputFile.h"
#include "tests/support/temp_dir.h"

namespace {

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReplacingFile, ManyPiecesGoOutAndComeBackInOrder)
{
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

TEST(ReplacingFile, UncommittedWriteLeavesTheOldFileAndNoTemporary)
{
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

TEST(InputFile, OpenFailuresGiveTheirCause)
{
    tq::test::TempDir dir;
    InputFile file;
    EXPECT_EQ(file.Open(dir.file("missing").c_str()), 2);  // file not found
    EXPECT_EQ(file.Open(dir.path().c_str()), 5);            // a folder: access denied
}

}  // namespace
