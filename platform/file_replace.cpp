#include "platform/file_replace.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ReplacingFile.h"
#include "platform/close_later.h"

namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

bool ReadAll(int fd, std::string& contents) {
    contents.clear();
    char block[65536];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        contents.append(block, static_cast<size_t>(n));
    }
}

// The scratch files held in memory, by the path they were held under.
class HeldFiles {
public:
    static HeldFiles& Get() {
        static HeldFiles files;
        return files;
    }
    void Hold(const std::string& path, std::string contents) {
        const std::lock_guard lock(mutex_);
        held_[path] = std::move(contents);
        count_.store(held_.size());
    }
    void Release(const std::string& path) {
        const std::lock_guard lock(mutex_);
        held_.erase(path);
        count_.store(held_.size());
    }
    // Runs `use` on the held text of `path` under the lock; false when it is not held.
    template <class Use>
    bool With(const std::string& path, Use&& use) {
        if (count_.load() == 0) return false;
        const std::lock_guard lock(mutex_);
        const auto found = held_.find(path);
        if (found == held_.end()) return false;
        use(found->second);
        return true;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> held_;
    std::atomic<size_t> count_{0};
};

}  // namespace

HeldScratchFile::HeldScratchFile(std::string path) : path_(std::move(path)) {
    std::string contents;
    if (!ReadWholeFile(path_, contents)) contents.clear();
    HeldFiles::Get().Hold(path_, std::move(contents));
}

HeldScratchFile::~HeldScratchFile() { HeldFiles::Get().Release(path_); }

bool ReadWholeFile(const std::string& path, std::string& contents) {
    if (HeldFiles::Get().With(path, [&](const std::string& held) { contents = held; })) return true;
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd.get() >= 0 && ReadAll(fd.get(), contents);
}

bool WriteWholeFile(const std::string& path, const std::string& contents) {
    if (HeldFiles::Get().With(path, [&](std::string& held) { held = contents; })) return true;
    ReplacingFile file;
    return file.Create(path.c_str()) == 0 && file.Write(contents.data(), contents.size()) == 0 &&
           file.Commit(false) == 0;
}

bool EditFileLocked(const std::string& path, const std::function<bool(std::string&)>& edit) {
    if (HeldFiles::Get().With(path, [&](std::string& held) {
            std::string contents = held;
            if (edit(contents)) held = std::move(contents);
        }))
        return true;
    const std::string target = ReplacedFilePath(path);
    for (;;) {
        Fd fd(open(target.c_str(), O_RDONLY | O_CLOEXEC));
        std::string contents;
        if (fd.get() < 0) {
            if (errno != ENOENT) return false;
            // A missing file is created through the lock of an empty one, so that two
            // writers creating it at once still take turns.
            if (!edit(contents)) return true;
            Fd created(open(target.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (created.get() < 0 && errno != EEXIST) return false;
            continue;
        }
        if (flock(fd.get(), LOCK_EX) != 0) return false;
        // Another writer may have renamed a new file over the one we opened while we waited.
        struct stat opened, current;
        if (fstat(fd.get(), &opened) != 0) return false;
        if (stat(target.c_str(), &current) != 0 || current.st_ino != opened.st_ino ||
            current.st_dev != opened.st_dev)
            continue;
        if (!ReadAll(fd.get(), contents)) return false;
        if (!edit(contents)) return true;
        const bool written = WriteWholeFile(target, contents);
        // Once replaced, the old file goes with our descriptor, the last one that holds it.
        if (written) CloseLater(fd.release());
        return written;
    }
}
