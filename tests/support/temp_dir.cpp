/*
 * Creates uniquely named folders and steers the process into them through environment variables.
 * MakeHermetic has to run before the tests: it records the private root under which the per-test
 * listener makes new settings folders, and it moves TMPDIR inside that root so that TempDir
 * objects made later land there too. An exit handler removes the whole tree.
 */
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace tq::test {
namespace {

std::filesystem::path MakeUniqueDir(const std::filesystem::path& parent, const char* stem) {
    std::string pattern = (parent / (std::string(stem) + "XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so pattern holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create " + pattern);
    return pattern;
}

std::filesystem::path& HermeticRoot() {
    static std::filesystem::path root;
    return root;
}

// Settings a test writes would otherwise reach the tests after it in the same process.
void UseFreshSettingsFolder() {
    const auto folder = MakeUniqueDir(HermeticRoot(), "config-");
    setenv("TARVEL_CONFIG_HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
}

class FreshSettingsPerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { UseFreshSettingsFolder(); }
};

void RemoveHermeticRoot() {
    std::error_code ec;
    if (!HermeticRoot().empty()) std::filesystem::remove_all(HermeticRoot(), ec);
}

}  // namespace

void MakeHermetic() {
    const char* tmp = std::getenv("TMPDIR");
    auto root = MakeUniqueDir(tmp && *tmp ? tmp : "/tmp", "tarvel-test-");
    HermeticRoot() = root;
    // HermeticRoot() was called above, so its static path is constructed before this registration
    // and destroyed after the handler has run.
    std::atexit(RemoveHermeticRoot);
    for (const char* sub : {"runtime", "tmp"}) std::filesystem::create_directory(root / sub);
    // XDG_RUNTIME_DIR is expected to have mode 0700, which create_directory does not set by
    // itself.
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    UseFreshSettingsFolder();
    // The listener list takes ownership of the object.
    testing::UnitTest::GetInstance()->listeners().Append(new FreshSettingsPerTest);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TempDir::TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    path_ = MakeUniqueDir(tmp && *tmp ? tmp : "/tmp", "dir-");
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace tq::test
