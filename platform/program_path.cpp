/*
 * Resolves the Linux link /proc/self/exe, turning any read error into an empty string.
 */
#include "platform/program_path.h"

#include <filesystem>

std::string ProgramFilePath() {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}
