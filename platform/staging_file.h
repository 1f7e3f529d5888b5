#pragma once
// A scratch file in Tarvel's private temporary folder, removed with the object: where a text
// file is built step by step by writers that take a path, before it replaces the real one whole
// (platform/file_replace.h), so that a failure part way leaves the old file as it was.
#include <string>

class StagingFile {
public:
    // `stem` begins the file's name; the path stays empty when no file could be made.
    explicit StagingFile(const char* stem);
    ~StagingFile();
    StagingFile(const StagingFile&) = delete;
    StagingFile& operator=(const StagingFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};
