#pragma once
#include <filesystem>
#include <string>

namespace tq::test {

// A fresh folder under the test's own temporary root, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A file's bytes, empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Writes bytes as the whole file.
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Makes the process hermetic: settings, runtime and temporary folders point into one private
// folder that is removed at exit, and every test starts with empty settings of its own, as it
// would when run alone. Called once by the test mains before any test runs.
void MakeHermetic();

}  // namespace tq::test
