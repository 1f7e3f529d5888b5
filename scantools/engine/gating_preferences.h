#pragma once
// The nine gating preferences of the document, kept in the settings store's "Preferences"
// section and copied on request into a gating settings file (an ini file of the same section).
#include <cstdint>

struct DocumentState;
struct GatingSettingsFile;

// Reads the values into the document's gating fields; missing values keep the display flags,
// shape and level as they are, and a count or division text that fails the reader's check gives
// four equal gates.
void ReadGatingPreferences(DocumentState& state);

// Writes the values to the store and, when `iniFile` is given, to its "Preferences" section
// (deleted first), each group right after the store's. Sizes only when both exceed 0.001 mm;
// the gate count as 0 and an empty division text when the divisions fail the writer's check.
void WriteGatingPreferences(const DocumentState& state, const char* iniFile);

// The readers' check: `parsed` numbers read for `count` gates, the first 0, then non-decreasing
// and below 100.
bool StoredGateDivisionsReadable(int32_t count, const float* divisions, int32_t parsed);

// The writer's check: the first from 0 to below 100, each next above the one before and at most
// 100.
bool GateDivisionsStorable(int32_t count, const float* divisions);

// Up to 16 numbers from the front of a division text, as a "%f %f ..." scan reads them; the
// count read.
int32_t ParseGateDivisionText(const char* text, float* divisions);

// The nine values of a gating settings file's "Preferences" section, each missing one as its
// default says (gating_settings.h).
GatingSettingsFile ReadGatingSettingsFile(const char* iniFile);
