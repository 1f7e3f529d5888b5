#pragma once
// Reads source slices first ... last of time bin `bin` into the VOI's page store of that bin
// with the threaded loader, its progress window shown; returns the slices read.
class CTarvelDoc;

int ReadVoiBinSlices(CTarvelDoc& doc, int first, int last, int bin);
