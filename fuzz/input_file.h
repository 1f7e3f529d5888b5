#pragma once
// The readers take file names, so each input is written to a file of a fixed name in a private
// folder that lives as long as the process.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

class FuzzFolder {
public:
    FuzzFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/tarvel-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        folder_ = pattern;
    }
    ~FuzzFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    std::string Path(const std::string& name) const { return folder_ + '/' + name; }

    // Replaces the file `name` with the bytes; returns its path.
    std::string Write(const std::string& name, const uint8_t* data, size_t size) const {
        const std::string path = Path(name);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) std::abort();
        for (size_t done = 0; done < size;) {
            const ssize_t n = write(fd, data + done, size - done);
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
        close(fd);
        return path;
    }

    void Remove(const std::string& name) const { unlink(Path(name).c_str()); }

private:
    std::string folder_;
};

// Picture buffers are allocated from the header the reader gave; a fuzzed header may ask for
// gigabytes, which is no fault of the reader, so such pictures are not read.
inline bool SmallPicture(int64_t width, int64_t height, int64_t bytesPerPixel) {
    constexpr int64_t kLimit = int64_t{4} << 20;
    return width > 0 && height > 0 && bytesPerPixel > 0 && width <= kLimit && height <= kLimit &&
           bytesPerPixel <= kLimit && width * height <= kLimit &&
           width * height * bytesPerPixel <= kLimit;
}
