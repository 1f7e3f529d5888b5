/*
 * Tests the gating curve from the frames on disk to the gates and files made from it. A generated
 * scan and an ROI track go through RetrieveGatingCurve, which gives one raw sum per frame, and
 * these through ProcessGatingCurve, which gives the flattened values, the reference and the
 * levels. Sums, levels and written CSV files are checked with numpy in a Python process; the
 * smaller rules are checked against values worked out by hand. Curves hold all frames of step 0,
 * then those of step 1, so frame k of step s is at s * frames + k.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/engine/slice_block_reader.h"
#include "scantools/engine/curve_files.h"
#include "scantools/engine/curve_processing.h"
#include "scantools/engine/curve_retrieval.h"
#include "scantools/engine/gating_gates.h"
#include "tests/scantools_engine/listmode_scan.h"
#include "tests/support/run_python.h"

namespace {

using tq::test::ListmodeScan;
using tq::test::RunPython;
using tq::test::ScanTrack;

// The curve by the formulas, with tifffile and numpy in single precision: ROI rows summed
// exactly and added in turn, the baseline, flattening, the 21st largest as reference, the
// neighbour rule for low steps and the levels.
constexpr const char* kCurveScript = R"(
import sys, tifffile, numpy as np
f32 = np.float32
pattern, steps, frames, w, h, shape, roi_type = sys.argv[1], *map(int, sys.argv[2:8])
places = [tuple(map(int, p.split(','))) for p in sys.argv[8].split(';')]
mask = np.ones((h, w), bool)
if shape == 1:
    jj, ii = np.meshgrid(np.arange(w, dtype=f32), np.arange(h, dtype=f32))
    cw, ch = f32(w // 2), f32(h // 2)
    u, v = (jj - cw) / cw, (ii - ch) / ch
    mask = (u * u + v * v) <= f32(1)
raw = np.zeros(steps * frames, f32)
for s in range(steps):
    x, y = places[s]
    for k in range(frames):
        img = tifffile.imread(pattern.format(k, s)).astype(np.int64)
        H, W = img.shape
        total = f32(0)
        for i in range(h):
            r = y + i
            if r < 0 or r >= H: continue
            cols = [j for j in range(w) if 0 <= x + j < W and mask[i, j]]
            total = f32(total + f32(sum(int(img[r, x + j]) for j in cols)))
        raw[s * frames + k] = total
raw = (raw - raw.min()).astype(f32)
flat = np.empty_like(raw)
for s in range(steps):
    seg = raw[s*frames:(s+1)*frames]
    flat[s*frames:(s+1)*frames] = seg - seg.min()
C = np.sort(flat)[::-1][20] if flat.size > 20 else flat[0]
scaled = flat.copy()
for s in range(steps):
    G = max(f32(0), flat[s*frames:(s+1)*frames].max())
    if roi_type != 1 and C * f32(0.5) > G:
        span = min(steps, 10)
        first = max(0, s - 5)
        if first + span > steps: first = steps - span
        a, b, c = f32(2), f32(1), f32(0)
        for v in flat[first*frames:(first+span)*frames]:
            if v > C: continue
            if v > a: a = v
            elif v > b: b = v
            elif v > c: c = v
        G = max(G, f32((a + b + c) / f32(3)))
    if G > 0:
        scaled[s*frames:(s+1)*frames] = f32(C / G) * flat[s*frames:(s+1)*frames]
levels = np.minimum(f32(100), scaled * f32(100) / C) if C > 0 else np.zeros_like(scaled)
print(' '.join(repr(float(v)) for v in raw))
print(' '.join(repr(float(v)) for v in levels))
)";

// Reading stops at the first token that is not a number, so unexpected output gives a short list,
// which the callers' size checks catch. The scripts print single-precision values with the digits
// of a double; narrowing them here gives the same float back.
std::vector<float> Numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<float> values;
    for (double v; in >> v;) values.push_back(static_cast<float>(v));
    return values;
}

// frameDigits and indexLength are the zero-padded widths of the two numbers in a file name. In the
// script, shape 1 masks the ROI to an ellipse while other values sum the whole rectangle, and
// roiType 1 switches the neighbour rule for weak steps off.
struct CurveCase {
    int frameDigits, indexLength, shape, roiType;
};

class GatingCurve : public testing::TestWithParam<CurveCase> {};

// Engine and script read the same 36 x 12 TIFF frames and are compared frame by frame, first the
// sums and then the levels, so a failure in the levels alone points to the processing and not to
// the retrieval.
TEST_P(GatingCurve, RawSumsAndLevelsEqualTheFormulasInNumpy) {
    const CurveCase c = GetParam();
    const ListmodeScan scan(36, 12, c.frameDigits, c.indexLength);
    // The last benchmark's ROI reaches past the picture's right and bottom edges: clipped.
    ScanTrack track(scan, {0, 17, 35}, {8, 30, 50}, {6, 20, 52}, 20, 16, c.shape);
    ListmodeNames names;
    // A frame from inside the scan must give the prefix that all files share, the path up to the
    // first "~", with nothing of its own two numbers in it.
    ASSERT_TRUE(ListmodeNamesOf(scan.Frame(3, 5), c.indexLength, names));
    EXPECT_EQ(names.scanPrefix, scan.fixture.folder + "/lung");
    TifFrameReader reader;
    std::vector<float> raw;
    std::string errors;
    ASSERT_EQ(RetrieveGatingCurve(track.t, names, reader, nullptr, raw, errors), 0) << errors;
    EXPECT_EQ(errors, "");
    const ProcessedCurve curve = ProcessGatingCurve(raw.data(), 36, 12, c.roiType, nullptr);

    // The ROI corners come from the engine's own interpolation, so this test does not show that
    // they are right; it makes both sides sum the same pixels. The script splits the text at ";"
    // into steps and at "," into x and y.
    std::string places;
    for (int s = 0; s < 36; ++s) {
        int32_t x = 0, y = 0;
        InterpolateGatingRoi(track.t, s, x, y);
        places += (s ? ";" : "") + std::to_string(x) + "," + std::to_string(y);
    }
    // A Python format string, filled by the script with the frame first and the step second. With
    // 4 digits each, frame 2 of step 7 becomes lung~0002~0007.tif.
    std::string pattern = scan.fixture.folder + "/lung~{0:0" + std::to_string(c.frameDigits) +
                          "d}~{1:0" + std::to_string(c.indexLength) + "d}.tif";
    int status = -1;
    const std::string out = RunPython(kCurveScript,
                                      {pattern, "36", "12", "20", "16", std::to_string(c.shape),
                                       std::to_string(c.roiType), places},
                                      &status);
    // Fatal, because the lines below would otherwise cut up an error text as if it were the two
    // lines of numbers.
    ASSERT_EQ(status, 0) << out;
    const auto newline = out.find('\n');
    const std::vector<float> expectedRaw = Numbers(out.substr(0, newline));
    const std::vector<float> expectedLevels = Numbers(out.substr(newline + 1));
    // Fatal as well: the loop indexes the script's lists by the engine's count.
    ASSERT_EQ(expectedRaw.size(), raw.size());
    ASSERT_EQ(expectedLevels.size(), raw.size());
    for (size_t k = 0; k < raw.size(); ++k) {
        // A sum over up to 20 x 16 = 320 pixels can be large, so its limit is relative; the max
        // keeps it at 1e-4 for the frame that the baseline turns into 0. Levels lie between 0 and
        // 100, where a fixed limit does.
        EXPECT_NEAR(raw[k], expectedRaw[k], 1e-4 * std::max(1.0f, expectedRaw[k])) << k;
        EXPECT_NEAR(curve.levels[k], expectedLevels[k], 1e-4) << k;
    }
    // With a reference of 0 both sides would give levels of 0 throughout and agree whatever the
    // scaling does, so the comparison above counts only if this holds.
    EXPECT_GT(curve.reference, 0);
}

// The cases cover both mask shapes, ROI types 0, 1 and 2, and stamps of 4 and 8 digits. GoogleTest
// wants unique names of letters, digits and underscores, hence Digits8Shape1Type2 without
// separators.
INSTANTIATE_TEST_SUITE_P(Stamps, GatingCurve,
                         testing::Values(CurveCase{4, 4, 0, 0}, CurveCase{8, 8, 1, 2},
                                         CurveCase{4, 4, 1, 1}),
                         [](const testing::TestParamInfo<CurveCase>& info) {
                             const CurveCase& c = info.param;
                             return "Digits" + std::to_string(c.frameDigits) + "Shape" +
                                    std::to_string(c.shape) + "Type" + std::to_string(c.roiType);
                         });

// The script skips four lines and takes the second column of each file. A change in the header's
// length or in the order of the columns therefore shows up here as a wrong count or as wrong
// values.
TEST(GatingCurveFiles, WrittenCurvesReadBackWithNumpy) {
    const ListmodeScan scan(12, 4);
    ScanTrack track(scan, {0, 11}, {10, 10}, {10, 10}, 12, 12, 0);
    ListmodeNames names;
    ASSERT_TRUE(ListmodeNamesOf(scan.Frame(0, 0), 4, names));
    TifFrameReader reader;
    std::vector<float> raw;
    std::string errors;
    ASSERT_EQ(RetrieveGatingCurve(track.t, names, reader, nullptr, raw, errors), 0);
    const ProcessedCurve curve = ProcessGatingCurve(raw.data(), 12, 4, 0, nullptr);
    const std::string rawFile = RawCurveFileName(names.scanPrefix, 0);
    const std::string normFile = NormalizedCurveFileName(names.scanPrefix);
    // The type's name follows the prefix without a separator, so prefix "lung" and type 0 give
    // "lungLungROI". Type 2 adds no name of its own.
    EXPECT_EQ(rawFile, scan.fixture.folder + "/lungLungROI_intensity.csv");
    EXPECT_EQ(RawCurveFileName("P", 1), "PHeartROI_intensity.csv");
    EXPECT_EQ(RawCurveFileName("P", 2), "PROI_intensity.csv");
    ASSERT_TRUE(WriteGatingCurveFile(rawFile, raw.data(), 48));
    ASSERT_TRUE(WriteGatingCurveFile(normFile, curve.levels.data(), 48));
    const std::string out = RunPython(R"(
import sys, numpy as np
for name in sys.argv[1:]:
    data = np.genfromtxt(name, delimiter=',', skip_header=4)
    print(' '.join(repr(float(v)) for v in data[:, 1]))
)",
                                      {rawFile, normFile});
    const auto newline = out.find('\n');
    const std::vector<float> readRaw = Numbers(out.substr(0, newline));
    const std::vector<float> readLevels = Numbers(out.substr(newline + 1));
    ASSERT_EQ(readRaw.size(), 48u) << out;
    ASSERT_EQ(readLevels.size(), 48u) << out;
    for (size_t k = 0; k < 48; ++k) {
        EXPECT_NEAR(readRaw[k], raw[k], 1e-6 * std::max(1.0f, raw[k]));
        EXPECT_NEAR(readLevels[k], curve.levels[k], 1e-5);
    }
}

// The parts share one scan and damage it step by step, so their order matters: frames made equal,
// a stopped call, a truncated frame, and last the first file removed. The reader is kept
// throughout and must notice that a file it has read before is now cut short.
TEST(GatingCurveRetrieval, FailuresAndIdenticalFrames) {
    const ListmodeScan scan(6, 3);
    ScanTrack track(scan, {0, 5}, {4, 4}, {4, 4}, 8, 8, 0);
    ListmodeNames names;
    ASSERT_TRUE(ListmodeNamesOf(scan.Frame(0, 0), 4, names));
    TifFrameReader reader;
    std::vector<float> raw;
    std::string errors;

    // Every frame identical: a flat curve whose levels are 0, not undefined.
    for (const std::string& path : scan.paths)
        if (path != scan.Frame(0, 0))
            std::filesystem::copy_file(scan.Frame(0, 0), path,
                                       std::filesystem::copy_options::overwrite_existing);
    // The ROI stays at (4, 4), so equal pictures give equal sums and the baseline turns them all
    // into 0. The reference is then 0 as well, and value * 100 / reference would be 0 / 0.
    ASSERT_EQ(RetrieveGatingCurve(track.t, names, reader, nullptr, raw, errors), 0);
    const ProcessedCurve flat = ProcessGatingCurve(raw.data(), 6, 3, 0, nullptr);
    for (const float level : flat.levels) EXPECT_EQ(level, 0.0f);

    // Stop ends the call as cancelled; the progress shows every 20th step.
    struct StopAtStep : BlockReadProgress {
        // Counts the calls of Stopped, which turns true at the fourth, so the retrieval is under
        // way before it is told to end.
        int looks = 0;
        std::vector<std::string> texts;
        bool Stopped() override { return ++looks > 3; }
        void SetPos(int) override {}
        void SetText(const std::string& text) override { texts.push_back(text); }
    } stop;
    EXPECT_EQ(RetrieveGatingCurve(track.t, names, reader, &stop, raw, errors), kCurveCancelled);
    // Of the 6 steps only step 0 is due for a text, hence the single entry.
    EXPECT_EQ(stop.texts,
              (std::vector<std::string>{"Retrieve intensity curve: 0 of 6 views (0%) done ..."}));

    // A truncated frame ends the call with its name and the reader's reason.
    const std::string cut = scan.Frame(2, 1);
    std::filesystem::resize_file(cut, 200);
    EXPECT_EQ(RetrieveGatingCurve(track.t, names, reader, nullptr, raw, errors), 1);
    // rfind with position 0 can match at the start of the text and nowhere else. The reader's
    // reason in the middle is left open; what stands before it and the ending are fixed.
    EXPECT_EQ(errors.rfind(" Failed reading file: " + cut + ". \nPossible reason: ", 0), 0u)
        << errors;
    EXPECT_EQ(errors.substr(errors.size() - 2), ".\n");

    // Without the first file's header: its name without the folder.
    std::filesystem::remove(scan.Frame(0, 0));
    // Emptied so that the text compared below comes from this call alone. The truncated frame is
    // still there but is not reported, as the call already ends at the first file.
    errors.clear();
    EXPECT_EQ(RetrieveGatingCurve(track.t, names, reader, nullptr, raw, errors), 1);
    EXPECT_EQ(errors, " Failed reading file info: lung~0000~0000.tif.  \n");
}

TEST(GatingCurveProcessing, NeighbourRuleHeartTypeAndConstraint) {
    // 12 steps of 2 frames; step 6 is weak (max 10) beside strong neighbours.
    std::vector<float> raw;
    for (int s = 0; s < 12; ++s) {
        raw.push_back(1000);
        raw.push_back(s == 6 ? 1010 : 1000 + 100 + static_cast<float>(s));
    }
    const ProcessedCurve lung = ProcessGatingCurve(raw.data(), 12, 2, 0, nullptr);
    // C: the 21st largest of 24 flattened values (12 zeros, 11 peaks and 10).
    EXPECT_FLOAT_EQ(lung.reference, 0);
    // Index 13 is frame 1 of step 6: 1010 less that step's smallest value, 1000. It ranks twelfth
    // behind the eleven peaks, so rank 21 falls among the zeros.
    EXPECT_FLOAT_EQ(lung.flat[13], 10);

    // More peaks than the reference's rank: the weak step is scaled by its neighbours' peaks.
    std::vector<float> many;
    for (int s = 0; s < 12; ++s)
        for (int k = 0; k < 3; ++k)
            many.push_back(k == 0 ? 0.0f : s == 6 ? 10.0f : 100.0f + static_cast<float>(k));
    const ProcessedCurve scaled = ProcessGatingCurve(many.data(), 12, 3, 0, nullptr);
    // The 36 values begin, in falling order, with eleven of 102 and eleven of 101, so the 21st is
    // 101.
    EXPECT_FLOAT_EQ(scaled.reference, 101);
    // Window of steps 1..10: the three slots end at 101 each (102 is above C).
    const float g = 101.0f;
    // Step 6 peaks at 10, below half the reference (50.5), so its divisor comes from the
    // neighbours. The level is 10 * 100 / 101, about 9.9, where its own maximum would have made it
    // 100.
    EXPECT_FLOAT_EQ(scaled.levels[6 * 3 + 2], std::min(100.0f, 101.0f / g * 10.0f * 100 / 101));
    EXPECT_FLOAT_EQ(scaled.levels[0 * 3 + 2], 100.0f);  // capped
    const ProcessedCurve heart = ProcessGatingCurve(many.data(), 12, 3, 1, nullptr);
    EXPECT_FLOAT_EQ(heart.levels[6 * 3 + 2], 100.0f);  // its own maximum scales it up to C

    // A constraint: excluded frames read -0.1 and do not count for C.
    std::vector<uint8_t> excluded(36, 0);
    excluded[5] = 1;  // step 1's peak 102
    for (int s = 0; s < 12; ++s) excluded[static_cast<size_t>(s * 3 + 2)] = s != 6;
    // Frame 2 stays in for step 6 alone. That leaves 25 frames: eleven of 101, two of 10 and
    // twelve zeros, so 101 is the largest value still counted.
    const ProcessedCurve constrained = ProcessGatingCurve(many.data(), 12, 3, 0, excluded.data());
    EXPECT_FLOAT_EQ(constrained.reference, 101);
    EXPECT_FLOAT_EQ(constrained.levels[5], kExcludedLevel);
    EXPECT_FLOAT_EQ(constrained.levels[6 * 3 + 2], 100.0f);  // no neighbour rule: G is 10
    EXPECT_FLOAT_EQ(constrained.levels[1 * 3 + 1], 100.0f);
}

TEST(GatingGates, NthLargestValueAndGateCheckTables) {
    std::vector<float> values;
    // 7 and 25 share no factor, so this gives 0 to 24 in mixed order, starting with 0. With 24 in
    // place of the 21 at index 3 the falling order is 24, 24, 23, 22, 20 and so on, and rank 20,
    // counted from 0, holds 4.
    for (int i = 0; i < 25; ++i) values.push_back(static_cast<float>((i * 7) % 25));
    values[3] = 24;  // 24 twice: counted separately
    EXPECT_EQ(NthLargestValue(values.data(), 25, 0), 24);
    EXPECT_EQ(NthLargestValue(values.data(), 25, 1), 24);
    EXPECT_EQ(NthLargestValue(values.data(), 25, 20), 4);
    // A rank outside 0 to count - 1 gives the first array element. Rank 20 of 20 values is already
    // one too far.
    EXPECT_EQ(NthLargestValue(values.data(), 19, 20), values[0]);
    EXPECT_EQ(NthLargestValue(values.data(), 20, 20), values[0]);
    EXPECT_EQ(NthLargestValue(values.data(), 25, -1), values[0]);

    const float rising[3] = {0, 40, 50}, falling[3] = {0, 50, 40}, high[2] = {0, 100},
                negative[2] = {-1, 50}, single[1] = {70};
    // Divisions must not fall, and each must be at least 0 and below 100. A single gate passes
    // with 70, and a null list passes for 16 gates, so the null calls test the count alone: 1 to
    // 16 is allowed.
    EXPECT_TRUE(GateDivisionsValid(3, rising));
    EXPECT_FALSE(GateDivisionsValid(3, falling));
    EXPECT_FALSE(GateDivisionsValid(2, high));
    EXPECT_FALSE(GateDivisionsValid(2, negative));
    EXPECT_TRUE(GateDivisionsValid(1, single));
    EXPECT_TRUE(GateDivisionsValid(16, nullptr));
    EXPECT_FALSE(GateDivisionsValid(0, nullptr));
    EXPECT_FALSE(GateDivisionsValid(17, nullptr));
    float equal[3];
    EqualGateDivisions(3, equal);
    EXPECT_FLOAT_EQ(equal[1], 100.0f / 3);
}

}  // namespace

TEST(GatingCurveFiles, RoiDescriptionReadBackWithNumpyAndOutputFolders) {
    const ListmodeScan scan(12, 4);
    ScanTrack track(scan, {0, 6, 11}, {10, 12, 14}, {20, 22, 24}, 12, 8, 1);
    track.t.iIntervalLevel = 2;
    const float divisions[3] = {0, 33.3f, 66.6f};
    // 33.3f and 66.6f have no exact binary form, hence 33.299999 and 66.599998 in the text. Six
    // decimals are enough here for the parser to get the same floats back. Interval level 2 is
    // written as 45 degrees.
    EXPECT_EQ(RoiDescComment(track.t, 3, divisions),
              "GatingROI 12x8 IN 64x64 EVERY 45 DEG SHAPE 1 NrGate 3  0.000000  33.299999 "
              " 66.599998 ");
    RoiDescHeader header;
    ASSERT_TRUE(ParseRoiDescComment(RoiDescComment(track.t, 3, divisions), header));
    EXPECT_EQ(header.roiWidth, 12);
    EXPECT_EQ(header.imageHeight, 64);
    EXPECT_FLOAT_EQ(header.spacingDeg, 45);
    EXPECT_EQ(header.shape, 1);
    EXPECT_EQ(header.divisions, (std::vector<float>{0, 33.3f, 66.6f}));
    ASSERT_TRUE(ParseRoiDescComment("GatingROI 8x6 IN 64x64 EVERY 1 OVER 4 PI SHAPE 0 NrGate 3 ",
                                    header));
    // 1 over 4 pi is 180 / 4 = 45 degrees. The header still held three divisions from the parse
    // before, so the empty list below also shows that parsing clears old ones.
    EXPECT_FLOAT_EQ(header.spacingDeg, 45);
    EXPECT_TRUE(header.overPi);
    EXPECT_EQ(header.gates, 3);
    EXPECT_TRUE(header.divisions.empty());
    EXPECT_FALSE(ParseRoiDescComment("GatingROI 8x6 IN 64x64 EVERY 0 DEG SHAPE 0", header));
    EXPECT_EQ(RoiDescFileName("P", 0), "PLungROI_desc.csv");
    EXPECT_EQ(RoiDescFileName("P", 2), "PROI_desc.csv");
    const std::string file = RoiDescFileName(scan.fixture.folder + "/lung", 1);
    ASSERT_TRUE(WriteRoiDescFile(file, track.t, 3, divisions));
    const std::string out = RunPython(R"(
import sys, numpy as np
data = np.genfromtxt(sys.argv[1], delimiter=',', skip_header=4)
print(' '.join(str(int(v)) for v in data[:, 1:].flatten()))
)",
                                      {file});
    // One row per benchmark, with x, y and step after a first column that the script drops: 10, 20
    // at step 0, then 12, 22 at step 6.
    EXPECT_EQ(out.substr(0, out.find('\n')), "10 20 0 12 22 6 14 24 11");

    std::string chosen, folder, parent, reason;
    bool isDefault = false;
    const std::string data = scan.fixture.folder;
    // With both flags false the folder is only named: "sorted" must still be missing afterwards,
    // and the parent is the data folder. With both true, as in the next call, the folder is
    // created and the parent becomes "sorted".
    ASSERT_TRUE(
        GatingOutputFolder(data, chosen, 0, false, false, folder, parent, reason, &isDefault));
    EXPECT_EQ(folder, data + "/sorted/Image-based-lung");
    EXPECT_EQ(parent, data);
    EXPECT_FALSE(std::filesystem::exists(data + "/sorted"));
    ASSERT_TRUE(GatingOutputFolder(data, chosen, 1, true, true, folder, parent, reason, nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(data + "/sorted/Image-based-heart"));
    EXPECT_EQ(parent, data + "/sorted");
    // A chosen folder that exists is taken as it is, without a "sorted" level below it, and is
    // reported as not the default.
    chosen = data;
    ASSERT_TRUE(
        GatingOutputFolder(data, chosen, 2, true, true, folder, parent, reason, &isDefault));
    EXPECT_EQ(folder, data);
    EXPECT_FALSE(isDefault);
    // A chosen folder that no longer exists is cleared in the caller's string, and the default is
    // used instead of failing.
    chosen = data + "/gone";
    ASSERT_TRUE(GatingOutputFolder(data, chosen, 2, false, false, folder, parent, reason, nullptr));
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(folder, data + "/sorted/Image-based");
    // An ordinary file stands where the data folder should be, so no sub-folder can be created
    // under it. The call before left chosen empty, which makes the engine go for the default.
    std::string blocked = data + "/file";
    { std::ofstream(blocked) << "x"; }
    EXPECT_FALSE(
        GatingOutputFolder(blocked, chosen, 0, true, true, folder, parent, reason, nullptr));
    EXPECT_EQ(reason, "Failed to create output sub-folder: \n    " + blocked + "/sorted  ");
}
