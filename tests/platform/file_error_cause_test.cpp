/*
 * Checks how FileErrorCause groups errno values into small cause numbers, first from a fixed table
 * and then from calls that really fail. Several values may share one cause, and both 0 and EPROTO
 * give 1. In the second test errno is read straight after the failing call, before another call
 * can overwrite it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/file_error_cause.h"
#include "tests/support/temp_dir.h"

TEST(FileErrorCause, MapsErrnoToTheCausesOfTheFileFunctions) {
    struct Case {
        int err, cause;
    };
    for (auto c : {Case{ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4},   {ENFILE, 4},
                   {EACCES, 5},     {EROFS, 5},   {EISDIR, 5},       {EBADF, 6},    {EBUSY, 7},
                   {EMLINK, 8},     {ESPIPE, 9},  {EIO, 10},         {ETXTBSY, 11}, {ENOLCK, 12},
                   {ENOSPC, 13},    {EDQUOT, 13}, {EFBIG, 13},       {0, 1},        {EPROTO, 1}}) {
        EXPECT_EQ(FileErrorCause(c.err), c.cause) << "errno " << c.err;
    }
}

TEST(FileErrorCause, RealFailuresOfTheFileLayer) {
    tq::test::TempDir dir;
    EXPECT_EQ(open(dir.file("missing").c_str(), O_RDONLY), -1);
    EXPECT_EQ(FileErrorCause(errno), 2);
    EXPECT_EQ(open((dir.file("missing") + "/below").c_str(), O_RDONLY), -1);
    EXPECT_EQ(FileErrorCause(errno), 2);
    const std::string file = dir.file("plain");
    std::fclose(std::fopen(file.c_str(), "w"));
    EXPECT_EQ(open((file + "/below").c_str(), O_RDONLY), -1);
    EXPECT_EQ(FileErrorCause(errno), 3);
    // Opening a folder for writing gives EISDIR even to a privileged user, whom a permission check
    // would not stop.
    EXPECT_EQ(open(dir.path().c_str(), O_WRONLY), -1);
    EXPECT_EQ(FileErrorCause(errno), 5);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // A pipe has no file position, so lseek fails with ESPIPE.
    EXPECT_EQ(lseek(fds[0], 10, SEEK_SET), -1);
    EXPECT_EQ(FileErrorCause(errno), 9);
    close(fds[0]);
    close(fds[1]);
}
