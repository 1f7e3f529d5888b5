#pragma once
// What start-up decides about the dataset and the automatic task the command line names.
#include <string>

// The usage text that "/?" shows, exactly.
const std::string& UsageText();

// Empty when the name's extension (lower-cased) is one Tarvel opens from the command line; else
// the warning "Invalid data file %s (wrong format: invalid ext %s)!".
std::string CommandLineExtensionWarning(const std::string& fileName);

// The index length of the command-line file: the low byte of the "/n" value when not 0, else the
// digit count found at the end of the name, 4 when that exceeds 8.
int CommandLineIndexLength(int givenLength, const std::string& fileName);

// What the status text of the automatic multi-VOI task needs to know.
struct AutomaticTaskRequest {
    int multiVoiMode = 0;         // 1 "/m0", 2 "/m1"
    std::string voiListFile;      // from the command line
    std::string datasetPath;      // the document's file path
    int indexLength = 4;          // the document's
    std::string defaultListFile;  // the panel's default list when it uses one, else empty
    bool removeOriginal = false;  // the panel's remove-original-files setting
    bool exitAfterTask = false;
};

// The list the dataset used before: its path without the sequence number and extension,
// followed by "_VOIList.vlf".
std::string PreviousVoiListFile(const std::string& datasetPath, int indexLength);

// "Automatic task: multi-VOI procedure. " and what the task will use and do.
std::string AutomaticTaskStatusText(const AutomaticTaskRequest& request);
