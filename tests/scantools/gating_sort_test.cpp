// "Sort " through the gating panel: the questions, the reports, the gate series read back with
// tifffile, and nothing written outside the output folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <filesystem>
#include <set>

#include "scantools/engine/sort_record.h"
#include "scantools/engine/sort_worker.h"
#include "tests/scantools/gating_panel_fixture.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"

namespace {

using tq::test::GatingPanelFixture;
namespace fs = std::filesystem;

// click() runs the connected slots before it returns, so a test has to queue its message box
// answers first and can look at user.shown() straight afterwards.
void Click(GatingPanelFixture& f, int id) { f.Control<QAbstractButton>(id)->click(); }

// The entry for n gates sits at index n - 1, so 2 gates select index 1.
void ChooseGates(GatingPanelFixture& f, int gates) {
    auto* list = f.Control<QComboBox>(1055);
    list->setCurrentIndex(gates - 1);
    // Qt sends activated() only when a user picks an entry, not from setCurrentIndex(), so a slot
    // on that signal would miss the change without this emit.
    emit list->activated(gates - 1);
}

// Lists names at the top level only: a new file beside the scan shows up, files inside a subfolder
// do not.
std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(GatingSort, FourGatesAreSortedIntoTheirSeries) {
    GatingPanelFixture f;
    ASSERT_EQ(f.loaded, 0);
    Click(f, 1229);
    ASSERT_EQ(f.panel->iCurveState, 3);
    const std::string scanFolder = f.scan.fixture.folder;
    std::set<std::string> before = Entries(scanFolder);
    // The output folder is put into the expected set beforehand, so the comparison after the sort
    // allows this one new name and fails on anything else added, or removed, in the scan folder.
    before.insert("sorted");
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    Click(f, 1236);
    const std::string out = scanFolder + "/sorted/Image-based-lung";
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].text.toStdString(),
              "Data have been sorted into 4 gates and are saved in folder: " + out + " ");
    EXPECT_EQ(Entries(scanFolder), before);
    EXPECT_TRUE(fs::exists(SortRecordPath(out + "/lung")));
    const std::string first = GateImageName(out + "/lung", 0, 4, 0, 4);
    // Gates and views count from 0, so gate 3 and view 4 name the last image of four gates and
    // five views. Checking the first and last images covers both ends of the series.
    const std::string last = GateImageName(out + "/lung", 3, 4, 4, 4);
    const std::string shapes = tq::test::RunPython(R"(
import sys, tifffile
print(' '.join(str(tifffile.imread(p).shape) + str(tifffile.imread(p).dtype) for p in sys.argv[1:]))
)",
                                                   {first, last});
    // Only the first output line is compared, which drops the line end that print adds.
    EXPECT_EQ(shapes.substr(0, shapes.find('\n')), "(64, 64)uint16 (64, 64)uint16");
    EXPECT_EQ(f.panel->bBusy.load(), 0);
}

TEST(GatingSort, TwoLungGatesAskAndNoKeepsTheRecordOnly) {
    GatingPanelFixture f;
    ASSERT_EQ(f.loaded, 0);
    Click(f, 1229);
    ChooseGates(f, 2);
    ScriptedUser user;
    // Three answers serve two clicks, in this order: Cancel ends the first sort at its question,
    // No answers the same question on the second click, and OK closes the report. That is why the
    // report is shown()[2].
    user.AnswerMessageBox(IDCANCEL).AnswerMessageBox(IDNO).AnswerMessageBox(IDOK);
    Click(f, 1236);
    const std::string out = f.scan.fixture.folder + "/sorted/Image-based-lung";
    // Must be checked before the second click, which does write the record.
    EXPECT_FALSE(fs::exists(SortRecordPath(out + "/lung")));
    Click(f, 1236);
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_TRUE(user.shown()[0].text.startsWith("Listmode data will be sorted into 2 bins. "));
    // The low four bits of a message box type hold the button set; the mask drops the icon and
    // default button flags.
    EXPECT_EQ(user.shown()[0].type & 0xF, MB_YESNOCANCEL);
    EXPECT_EQ(user.shown()[2].text.toStdString(),
              "Sorting info has been recorded in a LST file in folder: " + out + " ");
    EXPECT_TRUE(fs::exists(SortRecordPath(out + "/lung")));
    EXPECT_FALSE(fs::exists(GateImageName(out + "/lung", 0, 2, 0, 4)));
}

TEST(GatingSort, StopAndFailuresAreReported) {
    GatingPanelFixture f;
    ASSERT_EQ(f.loaded, 0);
    Click(f, 1229);
    const std::string out = f.scan.fixture.folder + "/sorted/Image-based-lung";
    ScriptedUser user;
    user.AnswerMessageBox(IDOK).AnswerMessageBox(IDOK).AnswerMessageBox(IDOK);
    // Arranged before the click, because the sort has already ended and reported by the time Click
    // returns.
    GatingPanelFixture::StopProgressSoon();
    Click(f, 1236);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].text.toStdString(),
              "User cancel. 0 views done. Partial output might have been left in: " + out + " ");

    // View 3 is cut to 100 bytes, so views 0, 1 and 2 still sort: the "3 views instead of 5"
    // expected below.
    fs::resize_file(f.scan.Frame(3, 0), 100);
    Click(f, 1236);
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_TRUE(user.shown()[1].text.startsWith(
        "Something went wrong during sorting: only 3 views instead of 5 are sorted and saved. "));

    // From the ROI step the sort gets the curve first; a curve it cannot get stops it.
    Click(f, 1234);
    // The steps share one panel and one scan folder, and the frame shortened above is still short
    // here, so their order matters.
    Click(f, 1236);
    ASSERT_EQ(user.shown().size(), 3u);
    EXPECT_TRUE(user.shown()[2].text.endsWith(
        "\nFailed with intensity curve retrieving/process. Cannot proceed with sorting."));
    // The busy flag has to be clear again after a stop, a failure and a refused start, not just
    // after a completed sort.
    EXPECT_EQ(f.panel->bBusy.load(), 0);
}

}  // namespace
