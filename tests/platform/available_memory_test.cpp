// The memory the process can still take, over a tree of its own that stands for /proc and the
// control-group folders: MemAvailable, lowered by the room under each memory limit above the
// process, in cgroup v1 and v2, and on the running system.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/available_memory.h"
#include "tests/support/temp_dir.h"

namespace {

using tq::test::TempDir;
using tq::test::WriteFileBytes;

// Writes `text` to root/relative, making its folders.
void Put(const TempDir& root, const std::string& relative, const std::string& text) {
    // The relative path must not begin with a slash: joining an absolute path would discard the
    // root and write to the real system folders.
    const std::filesystem::path path = root.path() / relative;
    std::filesystem::create_directories(path.parent_path());
    WriteFileBytes(path.string(), text);
}

constexpr uint64_t kGiB = uint64_t{1} << 30;

// The figure is written in whole kB, so only multiples of 1024 come back exactly. MemFree is much
// smaller than the 20 GiB used in the tests, so reading the wrong line would show.
void PutMemAvailable(const TempDir& root, uint64_t bytes) {
    Put(root, "proc/meminfo",
        "MemTotal:       33554432 kB\nMemFree:         1000000 kB\nMemAvailable:   " +
            std::to_string(bytes / 1024) + " kB\n");
}

// Both versions are mounted side by side, each with its own folder. The cpu mount is also of type
// cgroup but has no memory option, so the type alone does not identify the memory mount.
const char kMountInfo[] =
    "30 25 0:26 / /sys/fs/cgroup/unified rw,nosuid shared:9 - cgroup2 cgroup2 rw\n"
    "31 25 0:27 / /sys/fs/cgroup/cpu rw,nosuid shared:10 - cgroup cgroup rw,cpu\n"
    "32 25 0:28 / /sys/fs/cgroup/memory rw,nosuid shared:11 - cgroup cgroup rw,memory\n";

TEST(AvailableMemory, MemAvailableAloneWithoutLimits) {
    TempDir root;
    PutMemAvailable(root, 20 * kGiB);
    // Neither mountinfo nor cgroup exists yet; their absence must not spoil the figure from
    // meminfo.
    EXPECT_EQ(AvailableProcessMemory(root.path().string()), 20 * kGiB);
    // v1 writes "no limit" as 2^63 less a page; v2 as "max".
    Put(root, "proc/self/mountinfo", kMountInfo);
    Put(root, "proc/self/cgroup", "4:memory:/jobs/a\n0::/jobs/a\n");
    Put(root, "sys/fs/cgroup/memory/jobs/a/memory.limit_in_bytes", "9223372036854771712\n");
    Put(root, "sys/fs/cgroup/memory/jobs/a/memory.usage_in_bytes", "1000\n");
    Put(root, "sys/fs/cgroup/unified/jobs/a/memory.max", "max\n");
    Put(root, "sys/fs/cgroup/unified/jobs/a/memory.current", "1000\n");
    EXPECT_EQ(AvailableProcessMemory(root.path().string()), 20 * kGiB);
}

// The room under a limit is limit less usage, and the smallest room among the process's group, its
// parent and MemAvailable counts. For the parent case that is 1.5 - 0.5 = 1 GiB, below the group's
// own 4 GiB. Usage above the limit must give 0, as an unsigned difference would wrap to a huge
// number.
TEST(AvailableMemory, TheLeastRoomUnderAnyLimitAboveTheProcess) {
    struct Case {
        const char* what;
        const char* cgroup;
        // Names the mount folder, which also decides between the v1 and v2 file names below.
        const char* file;  // limit files written below each folder
        uint64_t groupLimit, groupUsage, parentLimit, parentUsage;
        uint64_t expected;
    };
    const Case cases[] = {
        {"v1, the group's own limit", "4:memory:/jobs/a\n", "memory", kGiB + kGiB / 10, kGiB / 10,
         0, 0, kGiB},
        {"v1, the parent's tighter limit", "4:memory:/jobs/a\n", "memory", 4 * kGiB, 0,
         kGiB * 3 / 2, kGiB / 2, kGiB},
        {"v2, the group's own limit", "0::/jobs/a\n", "unified", kGiB + kGiB / 10, kGiB / 10, 0, 0,
         kGiB},
        {"v2, usage above the limit leaves nothing", "0::/jobs/a\n", "unified", kGiB, 2 * kGiB, 0,
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        PutMemAvailable(root, 20 * kGiB);
        Put(root, "proc/self/mountinfo", kMountInfo);
        Put(root, "proc/self/cgroup", c.cgroup);
        const bool v2 = std::string(c.file) == "unified";
        const std::string limit = v2 ? "memory.max" : "memory.limit_in_bytes";
        const std::string usage = v2 ? "memory.current" : "memory.usage_in_bytes";
        const std::string group = std::string("sys/fs/cgroup/") + c.file + "/jobs/a/";
        const std::string parent = std::string("sys/fs/cgroup/") + c.file + "/jobs/";
        Put(root, group + limit, std::to_string(c.groupLimit) + "\n");
        Put(root, group + usage, std::to_string(c.groupUsage) + "\n");
        // A parent limit of 0 means that no parent files are written, not a limit of zero bytes.
        if (c.parentLimit != 0) {
            Put(root, parent + limit, std::to_string(c.parentLimit) + "\n");
            Put(root, parent + usage, std::to_string(c.parentUsage) + "\n");
        }
        EXPECT_EQ(AvailableProcessMemory(root.path().string()), c.expected);
    }
    // A limit looser than MemAvailable leaves MemAvailable.
    TempDir root;
    PutMemAvailable(root, kGiB);
    Put(root, "proc/self/mountinfo", kMountInfo);
    Put(root, "proc/self/cgroup", "0::/a\n");
    // The room here is 8 GiB against 1 GiB available. These two files end without a line break, so
    // the numbers must be read without one too.
    Put(root, "sys/fs/cgroup/unified/a/memory.max", std::to_string(8 * kGiB));
    Put(root, "sys/fs/cgroup/unified/a/memory.current", "0");
    EXPECT_EQ(AvailableProcessMemory(root.path().string()), kGiB);
}

// Unknown is reported as the largest value, so a caller comparing a need against it is not stopped
// by a missing figure.
TEST(AvailableMemory, NothingReadableIsUnknownAndTheSystemGivesAFigure) {
    TempDir root;
    EXPECT_EQ(AvailableProcessMemory(root.path().string()), UINT64_MAX);
    // Without a root the running system is read. Only a figure above zero can be expected, and the
    // value for unknown would pass as well.
    EXPECT_GT(AvailableProcessMemory(), 0u);
}

}  // namespace
