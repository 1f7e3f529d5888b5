/*
 * Hands a caller the 256 colours of the navigation panel's colour scale, spread over the full
 * range. The scale is changed for the reading and then set back to the document's limits; without
 * a scale the result is false.
 */
#include <cstring>

#include "display/CColorScale.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentPanels.h"

bool CTarvelDoc::ColourScalePalette(RGBQUAD (&palette)[256], bool gammaRamp) {
    NavigationPanel* panel = frame_ != nullptr ? frame_->Navigation() : nullptr;
    CColorScale* scale = panel != nullptr ? panel->ColorScale() : nullptr;
    if (scale == nullptr) return false;
    CDib& dib = scale->dibBar;
    dib.SetColorTable(0, 255, kSchemeKeep, -1, nullptr);
    const RGBQUAD* table = dib.GetColorTable();
    const bool full = table != nullptr && dib.GetPaletteSize() == 256;
    // Copied before the table is set again below, which changes the colours.
    if (full) std::memcpy(palette, table, sizeof palette);
    dib.SetColorTable(iSchemeLow, iSchemeHigh, kSchemeKeep, -1, nullptr);
    if (full && gammaRamp)
        for (int i = 0; i < 256; ++i) {
            // Scheme 21 runs the other way: entry 10 becomes grey 245.
            const auto g = static_cast<uint8_t>(iColorScheme == 21 ? 255 - i : i);
            palette[i] = RGBQUAD{g, g, g, 0};
        }
    return full;
}
