#pragma once
// What every Save command reads from the document before it asks for a name: the smoothing
// arguments, the default stem and the kind of data offered.
#include <string>

class CTarvelDoc;

struct SmoothingArguments {
    int filter = -1;  // -1 when smoothing is off
    int size = -1;
    int passes = 0;
};
// The arguments after the save warning; false when the person refused it.
bool ConfirmSmoothing(CTarvelDoc& doc, SmoothingArguments& out);

// Folder and prefix of the proposed name (the current bin's series for several bins).
std::string DefaultSaveStem(const CTarvelDoc& doc);

// 1 8-bit, 2 16-bit, anything else colour.
int DocumentDataKind(const CTarvelDoc& doc);
