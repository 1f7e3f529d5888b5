/*
 * Turns the panels' list of image extensions into a file dialog request, or asks for a folder
 * instead, and repeats the question until it gets a usable path or a cancel. `path` is input and
 * output: it gives the starting place and is overwritten only on success.
 */
#include "registration2d/RegistrationFileChooser.h"

#include <algorithm>
#include <cctype>

#include "formats/file_names.h"
#include "platform/qt/UserDialogs.h"

int ChooseRegistrationFile(QWidget* owner, std::string& path, const std::string& title,
                           const char* hint, int folder, int save, bool mustExist,
                           const std::vector<std::string>& types) {
    FileDialogRequest request;
    request.owner = owner;
    request.caption = QString::fromStdString(
        !title.empty() ? title : folder ? "Select a directory" : "Select a file");
    request.path = QString::fromStdString(path);
    request.overwritePrompt = true;
    if (!folder) {
        for (const std::string& type : types) {
            const QString ext = QString::fromStdString(type);
            request.filters.append(ext.toUpper() + QStringLiteral(" format (*.") + ext +
                                   QStringLiteral(")"));
        }
        request.filters.append(QStringLiteral("All Files (*.*)"));
        request.mustExist = mustExist;
        // Without a hint the key comes from the end of the path: "scan.BMP" gives "bmp". Only the
        // key is lowered, so `types` must be in lower case to match.
        std::string key = hint ? hint : (path.size() > 3 ? path.substr(path.size() - 3) : "");
        std::transform(key.begin(), key.end(), key.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // "All Files" was appended last, so its index equals types.size(); it stays selected when
        // no type matches the key.
        request.filterIndex = int(types.size());
        for (size_t k = 0; k < types.size(); ++k)
            if (key == types[k]) request.filterIndex = int(k);
    }
    for (;;) {
        // A folder is chosen as a folder, not as the folder of a made-up file name in it.
        const QString answer = folder ? ChooseFolder(owner, request.caption,
                                                     QString::fromStdString(GetFolder(path, false)))
                               : save ? ChooseSaveFile(request)
                                      : ChooseOpenFile(request);
        if (answer.isEmpty()) return 0;
        const std::string result = answer.toStdString();
        // Answers of three characters or fewer, such as a bare drive root "C:\", are not taken and
        // the chooser opens again.
        if (result.size() > 3) {
            path = result;
            return 1;
        }
    }
}
