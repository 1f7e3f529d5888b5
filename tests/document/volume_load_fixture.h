#pragma once
// Series written to a temporary folder and a document prepared as the opening road leaves it
// (dataset recognised, header read, factors set), for the tests of the volume load.
#include <cstdint>
#include <string>
#include <vector>

#include "document/CTarvelDoc.h"
#include "tests/support/temp_dir.h"
#include "tools/dataset_fixture.h"

namespace tq::test {

// `count` pictures "<prefix>0000.<ext>" ... of pseudo-random 16-bit values (`seed` varies them);
// returns the paths.
std::vector<std::string> WriteLoadSeries(const TempDir& dir, FixtureFormat format, int width,
                                         int height, int count,
                                         const std::string& prefix = "scan_rec", uint32_t seed = 0);

// Recognises the dataset of `path` and reads its header into the document.
void PrepareLoad(CTarvelDoc& doc, const std::string& path);

// A picture as the document's reader delivers it: `bytes` a pixel (3 for colour), packed rows.
std::vector<uint8_t> ReadPicture(const CTarvelDoc& doc, const std::string& path, int bytes,
                                 int width, int height);

// Slice k of the loaded volume, `rowBytes` of each of `rows` rows, from memory or the page store.
std::vector<uint8_t> VolumeSlice(CTarvelDoc& doc, int k, int rowBytes, int rows);
// Page k of a page store, the same way.
std::vector<uint8_t> StorePage(MemManager& store, int k, int rowBytes, int rows);

}  // namespace tq::test
