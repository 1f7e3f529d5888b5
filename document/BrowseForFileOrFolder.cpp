/*
 * Turns one request into either a folder or a file chooser; `path` is written only after a choice,
 * so cancelling keeps it.
 */
#include "document/BrowseForFileOrFolder.h"

#include <strings.h>

#include "platform/qt/UserDialogs.h"

int BrowseForFileOrFolder(std::string& path, const char* defaultName, bool folderMode,
                          const char* title, QWidget* owner) {
    const QString caption = title ? title : (folderMode ? "Select a directory" : "Select a file");
    // A folder is chosen as a folder here, not as the folder of a made-up file name.
    if (folderMode) {
        const QString folder = ChooseFolder(owner, caption, QString::fromStdString(path));
        if (folder.isEmpty()) return 1;
        path = folder.toStdString();
        return 0;
    }
    const std::string name = defaultName ? defaultName : "AnyFile";
    FileDialogRequest request;
    request.owner = owner;
    request.caption = caption;
    // A path "/data" without a default name proposes "/data/AnyFile"; an empty path gets the bare
    // name, since a leading slash would mean the root.
    request.path = QString::fromStdString(path.empty() ? name : path + "/" + name);
    request.filters = {"TIFF-Shadow Images (*.tif)", "BMP-Shadow Images (*.bmp)"};
    // The ending of the incoming path picks the filter, ignoring case; the size test comes first
    // so that the pointer stays inside the string.
    request.filterIndex =
        path.size() >= 3 && strcasecmp(path.c_str() + path.size() - 3, "tif") == 0 ? 0 : 1;
    request.mustExist = true;
    const QString chosen = ChooseOpenFile(request);
    if (chosen.isEmpty()) return 1;
    path = chosen.toStdString();
    return 0;
}
