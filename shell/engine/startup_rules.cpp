/*
 * Helps a start from the command line: it supplies the usage text, checks the file's extension,
 * settles the index length and words the status line of the automatic task. The index length also
 * decides which VOI list file name is derived from a dataset path, so AutomaticTaskStatusText
 * needs it in its request to look for an earlier list.
 */
#include "shell/engine/startup_rules.h"

#include <cctype>
#include <cstdio>

#include "formats/file_names.h"
#include "platform/file_finder.h"

const std::string& UsageText() {
    static const std::string text =
        std::string("Tarvel [FILENAME] [/Idle] [/m0[vlfFile]]  [/?]") + "\n\nWhere\n" +
        "     FILENAME full path name. It may contain ???? or ???????? to indicate unspecified "
        "file sequence.\n" +
        "     /Idle Just start up. Unless other actions are specified. \n" +
        "     /Icon Start up in minimized (icon) form.\n" +
        "     /n Number of digit in file sequences\n" +
        "     /m0 Start up multi-VOI procedure, but do not save VOI's yet\n" +
        "     /m1 Start up multi-VOI procedure; load default VOI list; if successful, save VOI's "
        "\n" +
        "     /m0[vlfFile] or /m1[vlfFile] start up multi-VOI procedure; load given VOI "
        "list(vlf file); if successful, save VOI's in case of /m1 \n" +
        "     /C  Exit. This will only be executed if an automatic procedure has been specified. "
        "E.g., save multi-VOI's. \n" +
        "     /? Request for help info as shown here. Ignore all other arguments. \n" +
        "\nAttention: \n" +
        "     When specify filename or folder, please put it within \"\" sign, otherwise error "
        "will occur if white space(s) is part of the path.   " +
        "     E.g., /m0\"\\\\C\\Korvane\\My folder\\My VOI List.vlf\"\n";
    return text;
}

std::string CommandLineExtensionWarning(const std::string& fileName) {
    std::string ext = GetFileExt(fileName);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a non-ASCII char may be.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* known : {"bmp", "tif", "img", "prj", "jpg", "f4f", "hdr", "png", "dcm"}) {
        if (ext == known) return {};
    }
    return "Invalid data file " + fileName + " (wrong format: invalid ext " + ext + ")!";
}

int CommandLineIndexLength(int givenLength, const std::string& fileName) {
    // Only the low byte counts, so 256 reads as 0 and leads to detection from the file name.
    const int given = givenLength & 0xFF;
    if (given != 0) return given;
    uint8_t detected = 0;
    GetDatasetPrefix(fileName, 4, &detected);
    return detected > 8 ? 4 : detected;
}

std::string PreviousVoiListFile(const std::string& datasetPath, int indexLength) {
    // Cuts the index and four more characters: "scan0001.tif" with length 4 loses 8 and gives
    // "scan_VOIList.vlf". A path no longer than the cut is kept whole.
    const size_t cut = static_cast<size_t>(indexLength + 4);
    const std::string stem =
        datasetPath.size() > cut ? datasetPath.substr(0, datasetPath.size() - cut) : datasetPath;
    return stem + "_VOIList.vlf";
}

std::string AutomaticTaskStatusText(const AutomaticTaskRequest& request) {
    std::string text = "Automatic task: multi-VOI procedure. ";
    // The first source that applies wins: given list, previous list, default list. A given name
    // must exceed four characters but is not looked up on disk, unlike the other two; if none
    // applies, no source is mentioned.
    if (request.voiListFile.size() > 4) {
        text += "Use " + GetFileName(request.voiListFile) + ". ";
    } else if (FileExists(PreviousVoiListFile(request.datasetPath, request.indexLength))) {
        text += "Use previously-used VLF. ";
    } else if (request.defaultListFile.size() > 4 && FileExists(request.defaultListFile)) {
        text += "Use default VLF. ";
    }
    // Removal and exit are announced only together with saving, so in other modes both flags leave
    // the text unchanged.
    if (request.multiVoiMode == 2) {
        text += "Save VOI's. ";
        if (request.removeOriginal) text += "Remove original data! ";
        if (request.exitAfterTask) text += "Exit. ";
    }
    return text;
}
