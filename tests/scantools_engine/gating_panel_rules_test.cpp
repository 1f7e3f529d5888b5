/*
 * Tests the rules behind the gating panel without opening a window: the state of its controls, the
 * step labels and benchmark jumps, the moving and zooming of the visible range, and the labels and
 * limits of the gates. The functions work on plain values and change the range through references,
 * so several tests chain calls on the same variables and one result is the next call's input.
 * Inserting a call in such a chain changes the expected numbers after it.
 */
#include "scantools/engine/gating_panel_rules.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "display/engine/CCurve.h"

namespace {

// A track of 8 benchmarks every 10 steps over 80 steps.
struct EightBenchmarks {
    // The arrays stand before the track because members are initialised in the order of
    // declaration and the track takes their addresses.
    std::vector<int32_t> x = std::vector<int32_t>(8, 10), y = std::vector<int32_t>(8, 10);
    std::vector<int32_t> steps{0, 10, 20, 30, 40, 50, 60, 70};
    // Filled by position, so the values must follow the field order of GatingRoiTrack. The track
    // does not own the arrays, and a copy of this struct would have a track that still points into
    // the original.
    GatingRoiTrack track{8, 2, 0, 1.0f, 0.1f, 80, 5, 100, 80, 20, 16,
                         x.data(), y.data(), steps.data()};
};

// Keyed by control id, so two rules for one id would leave just the later one and the count of 29
// would fail. Looking up an absent id with [] adds an empty rule instead of failing.
std::map<int32_t, GatingControlRule> RulesById(const GatingPanelFacts& facts) {
    std::map<int32_t, GatingControlRule> byId;
    for (const GatingControlRule& rule : GatingControlRules(facts)) byId[rule.id] = rule;
    return byId;
}

}  // namespace

// The facts build up from block to block: no track, a track with a curve, the extra switches,
// curve mode, and finally a busy command on top of it all. The rules are computed anew after each
// change. enabled can also be -1, as control 1255 shows, so the loops test for "not 1" instead of
// 0.
TEST(GatingPanelRules, EnableAndShowTable) {
    EightBenchmarks b;
    GatingPanelFacts facts;
    auto rules = RulesById(facts);
    EXPECT_EQ(rules.size(), 29u);
    for (const auto& [id, rule] : rules) {
        if (id == 1258) continue;  // the ROI type list only waits for a busy command
        EXPECT_NE(rule.enabled, 1) << id;
    }
    int32_t note = -1;
    EXPECT_EQ(GatingStepLabel(nullptr, 3, note), "---");
    EXPECT_EQ(note, 0);

    facts.track = &b.track;
    facts.curveState = 1;
    facts.roiType = 1;
    rules = RulesById(facts);
    EXPECT_EQ(rules[1229].enabled, 1);
    EXPECT_EQ(rules[1242].enabled, 0);
    EXPECT_EQ(rules[1256].shown, 1);
    EXPECT_EQ(rules[1256].checked, 0);
    EXPECT_EQ(rules[1259].shown, 0);
    EXPECT_EQ(rules[1013].shown, 0);
    EXPECT_EQ(rules[1054].shown, 0);
    EXPECT_EQ(rules[1255].enabled, -1);

    facts.constraint = true;
    facts.engineering = true;
    rules = RulesById(facts);
    EXPECT_EQ(rules[1256].checked, 1);
    EXPECT_EQ(rules[1259].shown, 1);
    EXPECT_EQ(rules[1013].shown, 1);
    for (int32_t id : {1054, 1254, 1255, 1257}) EXPECT_EQ(rules[id].shown, 1) << id;

    facts.curveMode = true;
    facts.curveState = 3;
    rules = RulesById(facts);
    for (int32_t id : {1055, 1242, 1237, 1245, 1248, 1249, 1230, 1234, 1236})
        EXPECT_EQ(rules[id].enabled, 1) << id;
    EXPECT_EQ(rules[1229].enabled, 0);
    EXPECT_EQ(rules[1234].shown, 1);

    facts.busy = true;
    rules = RulesById(facts);
    // No exception for 1258 here: while a command runs, the ROI type list must not be enabled
    // either.
    for (const auto& [id, rule] : rules) EXPECT_NE(rule.enabled, 1) << id;
    EXPECT_EQ(rules[1234].shown, 0);
}

TEST(GatingPanelRules, StepLabelsAndBenchmarkWraps) {
    EightBenchmarks b;
    int32_t note = 0;
    // Step 25 lies between the benchmarks at 20 and 30, the third and fourth counted from 1, so it
    // reads "past 3 of 8". The note is 2 between benchmarks, 1 on one and 0 where there is no
    // label.
    EXPECT_EQ(GatingStepLabel(&b.track, 25, note), "25^(>3/8)");
    EXPECT_EQ(note, 2);
    EXPECT_EQ(GatingStepLabel(&b.track, 15, note), "15^(>2/8)");
    EXPECT_EQ(GatingStepLabel(&b.track, 20, note), "20*(3/8)");
    EXPECT_EQ(note, 1);
    EXPECT_EQ(GatingStepLabel(&b.track, 75, note), "75^(>8/8)");
    EXPECT_EQ(GatingStepLabel(&b.track, -1, note), "---");

    struct Case {
        int32_t current, next, previous;
    };
    for (const Case& c : {Case{0, 10, 70}, Case{15, 20, 10}, Case{60, 70, 50}, Case{65, 70, 60},
                          Case{70, 0, 60}, Case{79, 0, 70}, Case{10, 20, 0}, Case{5, 10, 0}}) {
        // Both directions wrap: after the last benchmark at 70 comes 0, and before 0 comes 70.
        // From between two benchmarks each call goes to the nearer end on its side, so 15 gives 20
        // and 10.
        EXPECT_EQ(NextBenchmarkStep(b.track, c.current), c.next) << c.current;
        EXPECT_EQ(PreviousBenchmarkStep(b.track, c.current), c.previous) << c.current;
    }
}

TEST(GatingPanelRules, ViewRangeAndTrackbars) {
    int32_t first = 3, shown = 8;
    FitGatingView(5, first, shown);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(shown, 5);
    first = 95, shown = 8;
    FitGatingView(100, first, shown);
    EXPECT_EQ(first, 92);
    EXPECT_EQ(shown, 8);

    struct Case {
        bool locked, firstMoved;
        int32_t a, b, wantA, wantB;
    };
    // Width 8 (locked) within 0 .. 99.
    for (const Case& c : {Case{true, true, 10, 17, 10, 17}, Case{true, true, 95, 0, 92, 99},
                          Case{true, false, 0, 3, 0, 7}, Case{true, false, 0, 50, 43, 50},
                          Case{false, true, 30, 20, 19, 20}, Case{false, false, 20, 20, 20, 21},
                          Case{false, true, 0, 0, 0, 1}, Case{false, false, 99, 99, 98, 99},
                          Case{false, true, 5, 40, 5, 40}}) {
        // Locked, the moved bar leads and the pair is pushed back inside: first at 95 would need
        // 102 as its end, so it becomes 92 to 99. Unlocked, the moved bar stops one short of the
        // other, 30 against 20 giving 19; at an end of the range the other bar gives way, so 0 and
        // 0 become 0 and 1.
        int32_t a = c.a, b = c.b;
        MoveGatingTrackbars(c.locked, c.firstMoved, 8, 99, a, b);
        EXPECT_EQ(a, c.wantA) << c.a << " " << c.b;
        EXPECT_EQ(b, c.wantB) << c.a << " " << c.b;
    }
}

TEST(GatingPanelRules, HiddenViewButtons) {
    int32_t first = 0, shown = 8;
    EXPECT_TRUE(GatingViewNext(20, first, shown));
    EXPECT_EQ(first, 8);
    EXPECT_TRUE(GatingViewNext(20, first, shown));
    EXPECT_EQ(first, 12);  // the last full page
    EXPECT_FALSE(GatingViewNext(20, first, shown));
    first = 19, shown = 1;
    // With a single step shown the view wraps from the last step to the first, whereas a wider
    // view at the end stays and returns false.
    EXPECT_TRUE(GatingViewNext(20, first, shown));
    EXPECT_EQ(first, 0);
    EXPECT_FALSE(GatingViewPrevious(first, 8));
    first = 5;
    EXPECT_TRUE(GatingViewPrevious(first, 8));
    EXPECT_EQ(first, 0);

    first = 4, shown = 8;
    // An amount of 1 takes one step off each side: 4 to 11 becomes 5 to 10.
    EXPECT_TRUE(GatingViewZoomIn(20, 1, first, shown));
    EXPECT_EQ(shown, 6);
    EXPECT_EQ(first, 5);
    shown = 1;
    EXPECT_FALSE(GatingViewZoomIn(20, 1, first, shown));
    first = 16, shown = 4;
    // One step more on each side would be 15 to 20, past the last step 19, so the view moves back
    // to start at 14.
    EXPECT_TRUE(GatingViewZoomOut(20, 1, first, shown));
    EXPECT_EQ(shown, 6);
    EXPECT_EQ(first, 14);
    first = 1, shown = 19;
    EXPECT_TRUE(GatingViewZoomOut(20, 1, first, shown));
    EXPECT_EQ(shown, 20);
    EXPECT_EQ(first, 0);
    EXPECT_FALSE(GatingViewZoomOut(20, 1, first, shown));
}

TEST(GatingPanelRules, StepLinesAndCurvePoints) {
    EXPECT_EQ(GatingStepLinePositions(12, 4, 8.0f), (std::vector<float>{8, 12, 16}));
    EXPECT_TRUE(GatingStepLinePositions(3, 4, 0.0f).empty());

    CCurve curve;
    const float y[3] = {1, 2, 3};
    ASSERT_EQ(SetCurvePoints(curve, 3, y, 10, 12, "Pixel", ""), 0);
    EXPECT_EQ(curve.n, 3);
    EXPECT_FLOAT_EQ(curve.x[2], 12);
    EXPECT_FLOAT_EQ(curve.y[1], 2);
    EXPECT_STREQ(curve.szXName, "Pixel");
    // A null array is refused and also empties the curve, so the three points set before do not
    // stay behind.
    EXPECT_EQ(SetCurvePoints(curve, 3, nullptr, 0, 2, "", ""), 1);
    EXPECT_EQ(curve.n, 0);
}

TEST(GatingPanelRules, GateStatisticsAndLabels) {
    // Two steps of four frames; gates from 0, 50.
    const float levels[8] = {10, 50, 100, -0.1f, 20, 30, 49.9f, -0.1f};
    // A value on a division belongs to the gate above it, and 100 to the last gate. Gate 0 gets 1
    // and 3 frames, a mean of 2; gate 1 gets 2 and 0, a mean of 1 with one step missing. The
    // result 2 counts the two frames of -0.1.
    const float divisions[2] = {0, 50};
    int32_t missing[2];
    float mean[2];
    EXPECT_EQ(GatingGateStatistics(levels, 2, 4, 2, divisions, missing, mean), 2);
    EXPECT_EQ(missing[0], 0);
    EXPECT_EQ(missing[1], 1);
    EXPECT_FLOAT_EQ(mean[0], 2.0f);
    EXPECT_FLOAT_EQ(mean[1], 1.0f);
    EXPECT_EQ(GatingGateLabel(0, 2, divisions, true, missing[0], mean[0], 2, 2),
              "0.0-50.0. Mean: 2.00frm, missing: 0.00%");
    EXPECT_EQ(GatingGateLabel(1, 2, divisions, true, missing[1], mean[1], 2, 2),
              "50.0-100.0. Mean: 1.00frm, missing: 50.00%. Excluded: 2");
    EXPECT_EQ(GatingGateLabel(1, 2, divisions, true, missing[1], mean[1], 2, 0),
              "50.0-100.0. Mean: 1.00frm, missing: 50.00%");
    EXPECT_EQ(GatingGateLabel(1, 2, divisions, false, 0, 0, 2, 0), "100.0");
}

TEST(GatingPanelRules, TypedGateDivisions) {
    std::vector<float> values;
    EXPECT_TRUE(ParseGateDivisions("anything at all", 1, values));
    EXPECT_TRUE(values.empty());
    // For 4 gates three numbers are typed, as the first division is 0 and is not asked for. Spaces
    // around the text are accepted, but a double space between numbers is not.
    EXPECT_TRUE(ParseGateDivisions("  25 50.5 75  ", 4, values));
    EXPECT_EQ(values, (std::vector<float>{25, 50.5f, 75}));
    EXPECT_TRUE(ParseGateDivisions("25 50 75 90", 4, values));  // extra tokens are ignored
    EXPECT_FALSE(ParseGateDivisions("25  50 75", 4, values));
    EXPECT_FALSE(ParseGateDivisions("25 20 75", 4, values));
    EXPECT_FALSE(ParseGateDivisions("0 20 75", 4, values));
    EXPECT_FALSE(ParseGateDivisions("25 50 100", 4, values));
    EXPECT_FALSE(ParseGateDivisions("25 50", 4, values));

    const float divisions[4] = {0, 25, 50, 75};
    EXPECT_TRUE(GateLineValueFits(divisions, 4, 2, 30));
    EXPECT_FALSE(GateLineValueFits(divisions, 4, 2, 80));
    EXPECT_FALSE(GateLineValueFits(divisions, 4, 3, 100));
    EXPECT_TRUE(GateLineValueFits(divisions, 4, 3, 99));
    EXPECT_FALSE(GateLineValueFits(divisions, 4, 0, 10));
}
