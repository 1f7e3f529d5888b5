#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

#include "core/MemManager.h"
#include "core/MemPageView.h"
#include "tests/support/temp_dir.h"

namespace {

// A 4 MiB file system of its own, so that a full disk can be had without filling a real one.
class SmallDisk {
public:
    SmallDisk() {
        if (mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=4m") == 0)
            mounted_ = true;
        else
            reason_ = std::string("cannot mount a 4 MiB tmpfs here (needs root): ") +
                      std::strerror(errno);
    }
    ~SmallDisk() {
        if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& reason() const { return reason_; }
    const char* path() const { return dir_.path().c_str(); }

private:
    tq::test::TempDir dir_;
    bool mounted_ = false;
    std::string reason_;
};

}  // namespace

TEST(MemManager, AStoreLargerThanItsDiskFailsAtCreate) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.reason();
    MemManager store;
    // 16 pages of 1 MiB on 4 MiB: refused whole rather than losing the pages that do not fit.
    EXPECT_EQ(store.Create(16, SIZE{1024, 1024}, 1, 1, disk.path()), 0);
    EXPECT_EQ(store.hMapping, -1);
    EXPECT_EQ(store.pageCount, 0);

    ASSERT_EQ(store.Create(3, SIZE{1024, 1024}, 1, 1, disk.path()), 1);
    MemPageView view;
    for (int page = 0; page < 3; ++page) {
        ASSERT_TRUE(view.AttachPage(&store, page, 0, 0, 0, nullptr));
        view.plane8.rows[1023][1023] = static_cast<unsigned char>(page + 1);
    }
    ASSERT_EQ(view.Detach(), 1);
    for (int page = 0; page < 3; ++page) {
        ASSERT_TRUE(view.AttachPage(&store, page, 1, 0, 0, nullptr));
        EXPECT_EQ(view.plane8.rows[1023][1023], page + 1);
    }
}

TEST(MemPageView, AFailedWriteBackIsReportedByDetachAndTheNextAttach) {
    MemManager store;
    // Two pages in two files, as a large store deals its pages.
    ASSERT_TRUE(store.Create(2, SIZE{64, 64}, 1, 1, nullptr, 2));
    ASSERT_EQ(store.PageFileCount(), 2);
    int files[2], readOnly[2], writable[2];
    for (int page = 0; page < 2; ++page) {
        files[page] = store.PageFile(page, nullptr);
        readOnly[page] = open(("/proc/self/fd/" + std::to_string(files[page])).c_str(),
                              O_RDONLY | O_CLOEXEC);
        ASSERT_GE(readOnly[page], 0);
        writable[page] = dup(files[page]);
        ASSERT_GE(writable[page], 0);
    }
    ASSERT_NE(files[0], files[1]);

    MemPageView view;
    char text[512];
    // The page files turn read-only under the view: every write to them fails.
    ASSERT_TRUE(view.AttachPage(&store, 0, 0, 0, 0, nullptr));
    for (int page = 0; page < 2; ++page)
        ASSERT_EQ(dup2(readOnly[page], files[page]), files[page]);
    EXPECT_EQ(view.Detach(text), 0);
    EXPECT_STREQ(text, "Failed writing page 0 back, code 9.");

    ASSERT_TRUE(view.AttachPage(&store, 1, 0, 0, 0, nullptr));
    EXPECT_EQ(view.AttachPage(&store, 0, 1, 0, 0, text), 0);
    EXPECT_STREQ(text, "Failed writing page 1 back, code 9.");
    // A read-only view has nothing to write: it detaches cleanly all the same.
    ASSERT_TRUE(view.AttachPage(&store, 1, 1, 0, 0, nullptr));
    EXPECT_EQ(view.Detach(text), 1);

    for (int page = 0; page < 2; ++page) {
        ASSERT_EQ(dup2(writable[page], files[page]), files[page]);
        close(readOnly[page]);
        close(writable[page]);
    }
}
