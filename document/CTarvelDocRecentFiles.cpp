/*
 * Connects the document to the shared recent-files list, for reading it and for recording the
 * dataset just opened.
 */
#include "document/CTarvelDoc.h"
#include "document/engine/recent_files.h"

int CTarvelDoc::LoadRecentFiles(std::string* list, int count) const {
    if (list == nullptr || count <= 0) return 0;
    // Slots past the returned count are left empty, not stale.
    for (int i = 0; i < count; ++i) list[i].clear();
    const std::vector<std::string> entries = ::LoadRecentFiles(count);
    for (size_t i = 0; i < entries.size(); ++i) list[i] = entries[i];
    return static_cast<int>(entries.size());
}

void CTarvelDoc::AddRecentFile(const std::string& path, int digits) const {
    ::AddRecentFile(path, digits);
}

void CTarvelDoc::AddOpenedToRecentFiles() const {
    if (strFilePath.size() <= 4 || iViewMode < kView2D || iViewMode > kViewOverlay3D) return;
    // A lone 2D image is recorded with 0 digits, a series with its index length.
    const bool single2D = iViewMode == kView2D && dsInfo.iTotalSeq < 2;
    AddRecentFile(strFilePath, single2D ? 0 : nIndexLength);
}
