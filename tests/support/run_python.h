#pragma once
// Runs Debian's python3 on a script, for tests that cross-check Tarvel's files with Python's
// own readers (configparser, csv). The arguments reach the script as sys.argv[1:].
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tq::test {

// Returns what the script printed; the exit status goes to `status` when given.
inline std::string RunPython(const std::string& script, const std::vector<std::string>& args,
                             int* status = nullptr) {
    TempDir dir;
    const std::string path = dir.file("check.py");
    std::ofstream(path) << script;
    // Each argument in single quotes, its own quotes closed, escaped and reopened.
    std::string command = "/usr/bin/python3";
    auto append = [&command](const std::string& s) {
        command += " '";
        for (char c : s) {
            if (c == '\'')
                command += "'\\''";
            else
                command += c;
        }
        command += '\'';
    };
    append(path);
    for (const std::string& a : args) append(a);
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, pipe)) > 0) out.append(block, n);
        const int rc = pclose(pipe);
        if (status) *status = rc;
    } else if (status) {
        *status = -1;
    }
    return out;
}

}  // namespace tq::test
