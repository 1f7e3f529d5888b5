#pragma once
// The registration panels' chooser of an image file, or of a folder (`folder`: the folder of
// `path` is where the chooser starts, and the chosen folder replaces `path`).
#include <string>
#include <vector>

class QWidget;

// `types` are the image extensions offered, in order, before "All Files (*.*)"; the filter shown
// first is the one `hint` (else the path's last three letters) names. `mustExist` refuses names
// of files that are not there. 1 with `path` set, 0 when the person cancels.
int ChooseRegistrationFile(QWidget* owner, std::string& path, const std::string& title,
                           const char* hint, int folder, int save, bool mustExist,
                           const std::vector<std::string>& types);
