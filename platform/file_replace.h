#pragma once
// Read-modify-write of a whole text file that other processes may read or edit at the same
// time: the edit runs under an exclusive lock on the file, and the new contents go to a
// temporary file in the same folder that is renamed over the old one, so a reader sees either
// the old or the new file, never a half-written one.
#include <functional>
#include <string>

// Reads `path` whole into a string; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& contents);

// Replaces `path` (or the file its links name) with `contents`, keeping its permissions; false
// when it cannot be written.
bool WriteWholeFile(const std::string& path, const std::string& contents);

// `edit` receives the current contents (empty for a missing file) and changes them in place;
// it returns false when nothing needs writing. A missing file is created only when `edit`
// changes something. Returns false when the file cannot be locked, read or replaced.
bool EditFileLocked(const std::string& path, const std::function<bool(std::string&)>& edit);

// Holds one of the program's own scratch files in memory while the object lives: ReadWholeFile,
// WriteWholeFile and EditFileLocked given exactly `path` read and change the held text instead
// of the disk, which is left as it was. A text built by many small edits through writers that
// take a path (a log written key by key) then costs no disk work per edit; on ext4 each
// replacement of a file costs a flush and, on a disk mounted with discard, a synchronous discard.
// Other processes do not see the held text, so it is only for files no one else reads.
class HeldScratchFile {
public:
    // Starts from the file's contents, empty when it cannot be read.
    explicit HeldScratchFile(std::string path);
    ~HeldScratchFile();
    HeldScratchFile(const HeldScratchFile&) = delete;
    HeldScratchFile& operator=(const HeldScratchFile&) = delete;

private:
    std::string path_;
};
