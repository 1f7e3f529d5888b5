#pragma once
// Asks for a file, or in folder mode for a folder, starting from `path`; 0 with `path` set to the
// choice, 1 when the person cancelled. Without a title: "Select a directory" in folder mode,
// "Select a file" otherwise; `defaultName` (else "AnyFile") is the proposed file name.
#include <string>

class QWidget;

int BrowseForFileOrFolder(std::string& path, const char* defaultName, bool folderMode,
                          const char* title, QWidget* owner = nullptr);
