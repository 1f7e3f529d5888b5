// The document's one-VOI loads and saves through the program's VOI store.
#include <gtest/gtest.h>

#include <fstream>

#include "document/CTarvelDoc.h"
#include "document/VoiFileStore.h"
#include "tests/support/temp_dir.h"

namespace {

// A box in voxels of 2.5 with three different sizes and a turned orientation, so that swapped axes
// or a lost rotation would show after reading.
VoiDefinition Definition() {
    VoiDefinition voi;
    const int32_t start[3] = {10, 20, 30}, size[3] = {4, 5, 6}, image[3] = {100, 100, 50};
    std::copy(start, start + 3, voi.start);
    std::copy(size, size + 3, voi.size);
    std::copy(image, image + 3, voi.imageSize);
    std::fill(voi.voxelSize, voi.voxelSize + 3, 2.5f);
    voi.orientation.SetEulerAngles(30, 20, 10);
    return voi;
}

// Start, size and image size in one list, so a single comparison covers all nine numbers.
std::vector<int> Numbers(const VoiDefinition& v) {
    return {v.start[0], v.start[1], v.start[2], v.size[0],      v.size[1],
            v.size[2],  v.imageSize[0], v.imageSize[1], v.imageSize[2]};
}

TEST(VoiFileStoreTest, LogAndListFileRoundTripsThroughTheDocument) {
    tq::test::TempDir dir;
    VoiFileStore store;
    CTarvelDoc doc;
    doc.SetVoiStore(&store);
    const std::string log = dir.file("scan.log");
    // The log exists with a section of its own before the save; the list file is not made
    // beforehand.
    std::ofstream(log) << "[System]\r\n";
    const VoiDefinition saved = Definition();
    for (const std::string& path : {log, dir.file("scan_VOIList.vlf")}) {
        std::string reason;
        const bool isLog = path == log;
        ASSERT_EQ(isLog ? doc.SaveVoiToLog(path, saved, reason)
                        : doc.SaveVoiToVlf(path, saved, reason),
                  1)
            << reason;
        VoiDefinition read;
        // Voxels twice as large: the VOI comes back in half the numbers.
        std::fill(read.voxelSize, read.voxelSize + 3, 5.0f);
        ASSERT_EQ(isLog ? doc.ParseVoiFromLog(path, read, reason, kGeneralVoiEntry)
                        : doc.ParseVoiFromFile(path, read, reason),
                  1)
            << reason;
        // Positions and sizes are scaled by 2.5 / 5: start 10 becomes 5, and size 5 becomes 2.5,
        // which is rounded up to 3. The image size follows, 100 to 50.
        EXPECT_EQ(Numbers(read), (std::vector<int>{5, 10, 15, 2, 3, 3, 50, 50, 25})) << path;
        EXPECT_NEAR(read.orientation.rotation.w, saved.orientation.rotation.w, 1e-5) << path;
    }
    std::string reason;
    VoiDefinition read;
    // The log does hold a general VOI by now, so this shows that the two entries are kept apart.
    EXPECT_EQ(doc.ParseVoiFromLog(log, read, reason, kRegistrationVoiEntry), 0);
    EXPECT_EQ(reason, "No VOI information found in " + log + ".");
    doc.SetVoiStore(nullptr);
}

}  // namespace
