#pragma once
// What the program's command line asks for. Start-up fills one record, argument by argument in
// command-line order, and then acts on the fields.
#include <string>
#include <vector>

class CTarvelCommandLine {
public:
    virtual ~CTarvelCommandLine() = default;

    std::string strFileName;     // the last argument that is not a flag wins
    int bHelp = 0;               // "/?"
    int iMultiVoiMode = 0;       // 0 none, 1 "/m0" (no saving), 2 "/m1" (saving)
    std::string strVoiListFile;  // the VOI list given after "/m0" or "/m1", as written
    int bIdle = 0;               // "/Idle": nothing acts on it
    int bIcon = 0;               // "/Icon": start minimised
    int bExitAfterTask = 0;      // "/C": end after a successful task with saving
    int nIndexLength = 0;        // "/n": digits of the sequence numbers; 0 from the file name

    // One argument: `param` without its leading "/" or "-" when `isFlag`. An argument that is not
    // accepted is written to the standard output as "Invalid parameter %s\n".
    virtual void ParseParam(const std::string& param, bool isFlag, bool isLast);
};

// True when an argument is a flag. "-" always starts one; "/" also starts absolute paths here,
// so an argument beginning with "/" is a file name when it holds a further "/" (a file of a
// folder that may not exist yet, such as an unmounted medium: start-up reports it), unless it
// begins with "/m0" or "/m1", whose path follows the flag; without a further "/" it is a file
// name when the folder it names exists.
bool IsCommandLineFlag(const std::string& argument);

// Parses the arguments after the program's own name into `line`.
void ParseCommandLine(const std::vector<std::string>& arguments, CTarvelCommandLine& line);
