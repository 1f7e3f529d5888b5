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
    auto quoted = [](const std::string& s) {
        std::string q = "'";
        for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    };
    std::string command = "/usr/bin/python3 " + quoted(path);
    for (const std::string& a : args) command += " " + quoted(a);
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
