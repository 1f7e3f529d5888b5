// The gating panel driven as a person would over a listmode scan opened by the document: the
// ROI step, "Get Curve", the curve view, the gates and the ROI type.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <algorithm>
#include <fstream>

#include "scantools/engine/curve_retrieval.h"
#include "scantools/engine/gating_panel_rules.h"
#include "scantools/engine/sort_record.h"
#include "tests/scantools/gating_panel_fixture.h"
#include "tests/support/ScriptedUser.h"
#include "tests/support/run_python.h"

namespace {

using tq::test::GatingPanelFixture;

// QAbstractButton::click() does nothing on a disabled button, so the control must be enabled for
// its handler to run.
void Click(GatingPanelFixture& f, int id) { f.Control<QAbstractButton>(id)->click(); }

// Keeps the first half of the file, so it can still be found but a reader runs out of data. A
// missing path throws.
void Truncate(const std::string& path) {
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
}

// A panel on a document with no scan comes first, to pin the empty state; the fixture's panel then
// has the track that fills the step text and enables "Get Curve".
TEST(GatingPanel, RoiStepBeforeAndAfterTheTrack) {
    CTarvelDoc doc;
    CGatingDlg bare(&doc);
    EXPECT_EQ(bare.findChild<QLineEdit*>("1185")->text(), "---");
    EXPECT_FALSE(bare.findChild<QWidget*>("1229")->isEnabled());
    EXPECT_TRUE(bare.findChild<QWidget*>("1012")->isHidden());

    GatingPanelFixture f;
    ASSERT_EQ(f.loaded, 0);
    const GatingRoiTrack& t = f.doc.gatingRoiTrack;
    // Entry 1 is read below, and with a single benchmark a wrap could not be told from standing
    // still.
    ASSERT_GE(t.nBenchmarks, 2);
    EXPECT_EQ(f.Control<QLineEdit>(1185)->text(),
              QString::asprintf("0*(1/%d)", t.nBenchmarks));
    EXPECT_TRUE(f.Control<QWidget>(1229)->isEnabled());
    EXPECT_FALSE(f.Control<QWidget>(1242)->isEnabled());
    Click(f, 1227);
    EXPECT_EQ(f.doc.iCurImage, t.pBenchmarkStep[1]);
    EXPECT_EQ(f.panel->iCurProjection, t.pBenchmarkStep[1]);
    Click(f, 1226);
    Click(f, 1226);  // wraps to the last benchmark
    EXPECT_EQ(f.doc.iCurImage, t.pBenchmarkStep[t.nBenchmarks - 1]);

    ScriptedUser user;
    // The answer is queued before the click, since the box opens and is answered within it.
    user.AnswerMessageBox(IDOK);
    Click(f, 1083);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_EQ(user.shown()[0].text, QString::fromLatin1(kGatingHelpText));
    EXPECT_EQ(user.shown()[0].caption, "Attention");
}

TEST(GatingPanel, GetCurveOpensTheCurveStepAndLeavesItsFilesBesideTheScan) {
    GatingPanelFixture f;
    ASSERT_EQ(f.loaded, 0);
    Click(f, 1229);
    CGatingDlg& p = *f.panel;
    ASSERT_EQ(p.iCurveState, 3);
    EXPECT_TRUE(p.CurveMode());
    EXPECT_EQ(p.iFirstShownStep, 0);
    EXPECT_EQ(p.nShownSteps, 5);
    EXPECT_EQ(f.Control<QLineEdit>(1250)->text(), "0 (0)");
    // The text gives a step and, in brackets, its first frame: with 4 frames per step, step 4
    // starts at frame 4 * 4 = 16.
    EXPECT_EQ(f.Control<QLineEdit>(1251)->text(), "4 (16)");
    EXPECT_EQ(f.Control<QLineEdit>(1253)->text(), "Image frame index (4 frames/step)");
    EXPECT_TRUE(f.Control<QWidget>(1242)->isEnabled());
    EXPECT_FALSE(f.Control<QWidget>(1229)->isEnabled());

    // The normalised curve is plotted over exactly the shown frames, 0 to 100 percent.
    EXPECT_EQ(f.Control<QComboBox>(1237)->currentIndex(), 4);
    // Held by reference, so the checks further down see the plot as it stands after each new state
    // and selection.
    const CCurveSet& set = p.wndCurve->curveSet;
    // 5 steps of 4 frames make 20 points, with x running from 0 to 19.
    ASSERT_EQ(set.curves[0].n, 20);
    EXPECT_FLOAT_EQ(set.curves[0].x[0], 0);
    EXPECT_FLOAT_EQ(set.curves[0].x[19], 19);
    EXPECT_EQ(set.bFixed, 1);
    EXPECT_FLOAT_EQ(set.fFixedRange[2], 0);
    EXPECT_FLOAT_EQ(set.fFixedRange[3], 100);
    EXPECT_EQ(p.wndCurve->positionMarks.n, 5);

    const std::string prefix = f.scan.fixture.folder + "/lung";
    const std::string out = tq::test::RunPython(R"(
import sys, numpy as np
raw = np.genfromtxt(sys.argv[1], delimiter=',', skip_header=4)
desc = np.genfromtxt(sys.argv[2], delimiter=',', skip_header=4)
print(raw.shape[0], desc.shape[0], int(desc[0, 3]))
)",
                                                {prefix + "LungROI_intensity.csv",
                                                 prefix + "LungROI_desc.csv"});
    const GatingRoiTrack& t = f.doc.gatingRoiTrack;
    // The script prints the row counts of both files and the step of the first benchmark. The
    // comparison stops at the first newline, so the line end does not matter.
    EXPECT_EQ(out.substr(0, out.find('\n')),
              "20 " + std::to_string(t.nBenchmarks) + " " + std::to_string(t.pBenchmarkStep[0]));

    // Each curve entry needs its state: the raw curve alone at state 2.
    p.SetState(2);
    auto* list = f.Control<QComboBox>(1237);
    // In Qt, setCurrentIndex does not emit activated(), which is kept for a choice by the user, so
    // the handler is called by hand after it.
    list->setCurrentIndex(0);
    p.OnCurveSelChanged();
    EXPECT_EQ(set.curves[0].n, 20);
    // Entry 1 needs state 3: at state 2 it empties the plot, and after SetState(3) the same entry
    // draws two curves of 20 points without a fixed range.
    list->setCurrentIndex(1);
    p.OnCurveSelChanged();
    EXPECT_EQ(set.curves[0].n, 0);
    p.SetState(3);
    p.OnCurveSelChanged();
    EXPECT_EQ(set.curves[0].n, 20);
    EXPECT_EQ(set.curves[1].n, 20);
    EXPECT_EQ(set.bFixed, 0);
}

TEST(GatingPanel, FailedGetCurveStaysInTheRoiStep) {
    GatingPanelFixture f;
    ASSERT_EQ(f.loaded, 0);
    // The frame is cut after the fixture has opened the scan, so the loading succeeds and the
    // failure falls in the curve retrieval.
    Truncate(f.scan.Frame(2, 1));
    ScriptedUser user;
    user.AnswerMessageBox(IDOK);
    Click(f, 1229);
    ASSERT_EQ(user.shown().size(), 1u);
    EXPECT_TRUE(user.shown()[0].text.endsWith("\nFailed with intensity curve retrieving."));
    EXPECT_TRUE(user.shown()[0].text.contains("Failed reading file"));
    EXPECT_EQ(user.shown()[0].caption, "Attention!");
    EXPECT_FALSE(f.panel->CurveMode());
    // A failed run must hand the panel back usable: state 1, the busy flag cleared and the button
    // enabled for another try.
    EXPECT_EQ(f.panel->iCurveState, 1);
    EXPECT_EQ(f.panel->bBusy.load(), 0);
    EXPECT_TRUE(f.Control<QWidget>(1229)->isEnabled());
}

TEST(GatingPanel, RoiTypeChangeAsksAndClearsTheCurves) {
    GatingPanelFixture f;
    ASSERT_EQ(f.loaded, 0);
    Click(f, 1229);
    ASSERT_EQ(f.panel->iCurveState, 3);
    auto* list = f.Control<QComboBox>(1258);
    ScriptedUser user;
    // Two answers for two changes, taken in order: Cancel must keep the type and the curves, OK
    // must take the new type and drop them.
    user.AnswerMessageBox(IDCANCEL).AnswerMessageBox(IDOK);
    // This pair copies a user's pick: the list already shows the new entry when the handler asks,
    // which is why Cancel has to set it back to entry 0.
    list->setCurrentIndex(1);
    emit list->activated(1);
    EXPECT_EQ(f.panel->iRoiType, 0);
    EXPECT_EQ(list->currentIndex(), 0);
    EXPECT_EQ(f.panel->iCurveState, 3);
    list->setCurrentIndex(1);
    emit list->activated(1);
    EXPECT_EQ(f.panel->iRoiType, 1);
    EXPECT_EQ(f.panel->iCurveState, 1);
    EXPECT_TRUE(f.panel->pRawCurve.empty());
    EXPECT_FALSE(f.panel->CurveMode());
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_TRUE(user.shown()[0].text.startsWith("Type of ROI will be modified."));
    // A heart ROI without a constraint shows "Constrain" unchecked and hides "Modify...".
    EXPECT_FALSE(f.Control<QWidget>(1256)->isHidden());
    EXPECT_TRUE(f.Control<QWidget>(1259)->isHidden());
}

TEST(GatingPanel, GatesDraggedTypedAndCounted) {
    GatingPanelFixture f;
    ASSERT_EQ(f.loaded, 0);
    Click(f, 1229);
    CGatingDlg& p = *f.panel;
    ASSERT_EQ(p.nGates, 4);
    // A line dragged past its neighbour goes back; one dragged between them stays.
    p.wndCurve->fMarker[2] = 80;
    p.OnUpdateHorzRule(2, 0);
    EXPECT_FLOAT_EQ(p.pGateDivision[2], 50);
    EXPECT_FLOAT_EQ(p.wndCurve->fMarker[2], 50);
    p.wndCurve->fMarker[2] = 60;
    p.OnUpdateHorzRule(2, 0);
    EXPECT_FLOAT_EQ(p.pGateDivision[2], 60);
    // Divisions are lower bounds; the last gate has no line above it and runs up to 100.
    EXPECT_TRUE(QString::fromStdString(p.wndCurve->strMarkerLabel[3]).startsWith("75.0-100.0"));

    ScriptedUser user;
    ScriptedUser::PromptAnswer refused, accepted;
    // The refused text must bring the prompt up again within the same click. Three numbers are
    // enough for four gates, because the first lower bound stays at 0.
    refused.values[0] = "30  40 50";
    accepted.values[0] = "10 20 30";
    user.AnswerPrompt(refused).AnswerPrompt(accepted);
    Click(f, 1242);
    EXPECT_EQ(p.pGateDivision, (std::vector<float>{0, 10, 20, 30}));
    ASSERT_EQ(user.shown().size(), 2u);
    EXPECT_EQ(user.shown()[0].caption, "Gating criteria based on intensity curve ([0, 100])");

    auto* gates = f.Control<QComboBox>(1055);
    // Entry 1 means two gates, and the typed divisions give way to equal parts: 100 / 2 puts the
    // second gate at 50.
    gates->setCurrentIndex(1);
    emit gates->activated(1);
    EXPECT_EQ(p.nGates, 2);
    EXPECT_EQ(p.pGateDivision, (std::vector<float>{0, 50}));
    EXPECT_EQ(p.wndCurve->nMarkers, 2);

    // While busy the handlers the panel guards do nothing.
    p.bBusy = 1;
    gates->setCurrentIndex(3);
    emit gates->activated(3);
    EXPECT_EQ(p.nGates, 2);
    Click(f, 1242);
    Click(f, 1234);
    EXPECT_TRUE(p.CurveMode());
    p.bBusy = 0;
    Click(f, 1234);
    EXPECT_FALSE(p.CurveMode());
}

// The record of an earlier sort of the fixture's scan into 4 bins, frame k at level 5 k: by
// default frames 10 to 19 (bins 2 and 3) are left out.
std::string WriteEarlierSortRecord(const GatingPanelFixture& f) {
    // Levels run 0, 5, ... 95 over the 20 frames (5 steps of 4). Lower bounds 25 apart give five
    // frames per bin: frame 5 at level 25 opens bin 1, frame 10 at 50 opens bin 2. The masks
    // checked in the tests rest on these numbers.
    std::vector<float> levels(20);
    for (size_t k = 0; k < levels.size(); ++k) levels[k] = static_cast<float>(k) * 5;
    SortRecordLayout layout;
    layout.scanName = "lung";
    layout.bins = 4;
    layout.frames = 4;
    layout.steps = 5;
    const float lower[4] = {0, 25, 50, 75};
    const std::string record = f.scan.fixture.folder + "/earlier_ImageBased_SortRecord.lst";
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(WriteSortRecordFile(record, layout, lower, levels.data()));
    return record;
}

TEST(GatingPanel, SortRecordLoadedAsConstraint) {
    GatingPanelFixture f;
    ASSERT_EQ(f.loaded, 0);
    const std::string record = WriteEarlierSortRecord(f);
    CGatingDlg& p = *f.panel;
    p.SetRoiType(1, false, true);
    auto* constrain = f.Control<QAbstractButton>(1256);
    ASSERT_FALSE(constrain->isHidden());
    ScriptedUser user;
    const QString file = QString::fromStdString(record);
    // Cancel at the default question: no constraint, the box cleared.
    user.AnswerOpenFile(file).AnswerMessageBox(IDCANCEL).AnswerMessageBox(IDOK);
    constrain->click();
    EXPECT_TRUE(p.pConstraintMask.empty());
    EXPECT_FALSE(constrain->isChecked());
    // No: the last two bins stay excluded.
    user.AnswerOpenFile(file).AnswerMessageBox(IDNO).AnswerMessageBox(IDOK);
    constrain->click();
    ASSERT_EQ(p.pConstraintMask.size(), 20u);
    // A 1 marks an excluded frame. Frame 9 at level 45 is in bin 1 and stays; frame 10 at level 50
    // is the first of bin 2.
    EXPECT_EQ(p.pConstraintMask[9], 0);
    EXPECT_EQ(p.pConstraintMask[10], 1);
    EXPECT_EQ(p.strConstraintText,
              "Excluded bin(s): 3, [75.0%, 100.0%] 2, [50.0%, 75.0%] ");
    EXPECT_FALSE(f.Control<QWidget>(1259)->isHidden());
    EXPECT_EQ(f.Control<QLabel>(1013)->text().toStdString(), p.strConstraintText);
    // Yes: a repeated bin is refused, then bin 1 alone is taken.
    ScriptedUser::PromptAnswer repeated, single;
    repeated.values[0] = "1 1";
    single.values[0] = "1";
    // "Modify..." asks one question before the chooser, hence the leading Yes. The OK between the
    // two prompts answers the refusal of "1 1".
    user.AnswerMessageBox(IDYES)
        .AnswerOpenFile(file)
        .AnswerMessageBox(IDYES)
        .AnswerPrompt(repeated)
        .AnswerMessageBox(IDOK)
        .AnswerPrompt(single)
        .AnswerMessageBox(IDOK);
    f.Control<QAbstractButton>(1259)->click();
    EXPECT_EQ(p.strConstraintText, "Excluded bin(s): 1, [25.0%, 50.0%] ");
    // Bin 1 holds frames 5 to 9. Frame 10, masked before, is free again, so the new choice
    // replaces the old mask instead of adding to it.
    EXPECT_EQ(p.pConstraintMask[5], 1);
    EXPECT_EQ(p.pConstraintMask[10], 0);
    bool refusedShown = false;
    // The whole log is searched, because it also holds the dialogs of the two earlier loads.
    for (const ScriptedUser::Shown& shown : user.shown())
        refusedShown |= shown.text.startsWith("Invalid bin numbers.");
    EXPECT_TRUE(refusedShown);
    // A constrained curve leaves the excluded frames out of every gate.
    Click(f, 1229);
    ASSERT_EQ(p.iCurveState, 3);
    // The lowest gate starts at 0, so a value of -0.1 lies below each lower bound.
    EXPECT_FLOAT_EQ(p.pNormCurve[5], -0.1f);
}

// The curve asked for with "Constrain" checked but no constraint (the panel's own buttons
// refresh the box to the constraint first; a caller of RetrieveIntensityCurve may not): Cancel
// ends the curve, No goes on without, Yes loads one or, when none comes, asks whether to go on.
TEST(GatingPanel, MissingConstraintIsAskedForBeforeTheCurve) {
    GatingPanelFixture f;
    ASSERT_EQ(f.loaded, 0);
    const QString record = QString::fromStdString(WriteEarlierSortRecord(f));
    CGatingDlg& p = *f.panel;
    p.SetRoiType(1, false, true);
    auto* constrain = f.Control<QAbstractButton>(1256);
    ASSERT_FALSE(constrain->isHidden());
    std::string message;
    const auto curveWithTheBoxChecked = [&] {
        // The reset comes first and has to drop the constraint as well: the cases after "Yes,
        // loaded" expect the question again, which is not asked while a constraint is in place.
        p.ResetCurves(true, false, true);
        // setChecked, unlike click(), emits no clicked signal, so the box is ticked without a
        // user's click behind it.
        constrain->setChecked(true);
        return p.RetrieveIntensityCurve(message, true, true, true);
    };
    const auto excludedFrames = [&] {
        // The exact float comparison works because excluded frames carry this very value as a
        // mark, not a computed one. A cancelled case must count 0.
        return std::count(p.pNormCurve.begin(), p.pNormCurve.end(), -0.1f);
    };
    const QString question =
        "Constraint is required, but not defined.\nDo you want to load an LST file as "
        "constraints? \nOtherwise no constraint will be applied. \n";
    const QString goOn = "Failed to define constraints. Continue anyway? ";
    struct Case {
        const char* name;
        std::vector<int> boxes;  // the answers to the message boxes, in order
        QString chosen;          // the chooser's answer after Yes; empty: Cancel
        bool cancelled;
        long excluded;
        std::vector<QString> asked;  // the two questions shown, in order
    };
    const std::vector<Case> cases = {
        {"Cancel", {IDCANCEL}, {}, true, 0, {question}},
        {"No", {IDNO}, {}, false, 0, {question}},
        {"Yes, loaded", {IDYES, IDNO, IDOK}, record, false, 10, {question}},
        {"Yes, none, go on", {IDYES, IDOK}, QString(), false, 0, {question, goOn}},
        {"Yes, none, cancel", {IDYES, IDCANCEL}, QString(), true, 0, {question, goOn}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUser user;
        // Answers are queued in the order of the dialogs: the question, the chooser after a Yes,
        // then the remaining boxes. In "Yes, loaded" the later No keeps the default exclusion of
        // bins 2 and 3, which makes 10 frames.
        user.AnswerMessageBox(c.boxes[0]);
        if (c.boxes[0] == IDYES) user.AnswerOpenFile(c.chosen);
        for (size_t i = 1; i < c.boxes.size(); ++i) user.AnswerMessageBox(c.boxes[i]);
        const int32_t result = curveWithTheBoxChecked();
        // A cancelled run is told by a result of kCurveCancelled or above; success is 0, as the
        // calls after the loop check.
        EXPECT_EQ(result >= kCurveCancelled, c.cancelled) << result;
        EXPECT_EQ(p.iCurveState, c.cancelled ? 1 : 3);
        EXPECT_EQ(excludedFrames(), c.excluded);
        if (c.boxes[0] == IDCANCEL) {
            EXPECT_EQ(message, "\nUser cancel. ");
        }
        std::vector<QString> asked;
        // The log also holds the boxes that belong to loading the record, so only the two
        // questions under test are picked out.
        for (const ScriptedUser::Shown& shown : user.shown())
            if (shown.text == question || shown.text == goOn) {
                asked.push_back(shown.text);
                EXPECT_EQ(shown.caption, "Attention");
                EXPECT_EQ(
                    shown.type & 0xF,
                    static_cast<uint32_t>(shown.text == question ? MB_YESNOCANCEL : MB_OKCANCEL));
            }
        EXPECT_EQ(asked, c.asked);
    }

    // With the constraint in place the question is not asked again.
    ScriptedUser user;
    user.AnswerMessageBox(IDYES).AnswerOpenFile(record).AnswerMessageBox(IDNO).AnswerMessageBox(
        IDOK);
    ASSERT_EQ(curveWithTheBoxChecked(), 0);
    ASSERT_TRUE(constrain->isChecked());
    // Called directly, not through the lambda, whose reset would take the constraint away and
    // bring the question back.
    EXPECT_EQ(p.RetrieveIntensityCurve(message, true, true, true), 0);
    // Four dialogs in all: the question, the chooser, the default bins and the closing message,
    // all from the first run. A fifth would mean that the second run asked something.
    EXPECT_EQ(user.shown().size(), 4u);
    EXPECT_EQ(excludedFrames(), 10);
}

}  // namespace
