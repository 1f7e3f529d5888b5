// The check of the registration options on OK.
#include <gtest/gtest.h>

#include <clocale>

#include "registration2d/engine/RegOptions.h"

namespace {

// Texts that pass each check, so that a test needs to spoil only the fields it is about. The
// values are matched to the fields by position, so they must follow the order in which
// RegOptionTexts declares them.
RegOptionTexts Valid() {
    return RegOptionTexts{"256", "3", "1.0", "0.5", "10.0", "50", "45", "10"};
}

}  // namespace

TEST(RegOptions, ValidationTable) {
    struct Case {
        const char* what;
        // A pointer to member lets each row name the one field it replaces in an otherwise valid
        // set of texts.
        std::string RegOptionTexts::*field;
        const char* text;
        const char* failure;  // "" passes
    } cases[] = {
        {"preview 32", &RegOptionTexts::previewDim, "32", "\npreview-dimension "},
        {"preview 33", &RegOptionTexts::previewDim, "33", ""},
        {"iteration 0", &RegOptionTexts::maxIteration, "0", "\nmax-iteration "},
        {"shift range 0.005", &RegOptionTexts::shiftRange, "0.005", ""},
        {"shift range -0.005", &RegOptionTexts::shiftRange, "-0.005", ""},
        {"shift range -0.02", &RegOptionTexts::shiftRange, "-0.02", "\nshift-range "},
        {"scaling step 0.1 %", &RegOptionTexts::scalingStep, "0.1", "\nscaling-step "},
        {"scaling step 0.2 %", &RegOptionTexts::scalingStep, "0.2", ""},
        {"scaling range 1", &RegOptionTexts::scalingRange, "1", ""},
        {"scaling range 0.9", &RegOptionTexts::scalingRange, "0.9", "\nscaling-range "},
        {"rotation range empty", &RegOptionTexts::rotationRange, "", "\nrotation-range "},
    };
    for (const Case& c : cases) {
        // Options and texts are made afresh for each row, because a passing check writes into the
        // options.
        RegOptions o;
        RegOptionTexts t = Valid();
        t.*c.field = c.text;
        const std::string failed = ValidateRegOptions(o, t);
        EXPECT_EQ(failed, *c.failure ? std::string("Empty or invalid for: ") + c.failure : "")
            << c.what;
    }
    RegOptions o;
    RegOptionTexts t = Valid();
    t.shiftRange = "0.005";
    t.scalingStep = "0.2";
    t.previewDim = "33";
    EXPECT_EQ(ValidateRegOptions(o, t), "");
    // The small range passes the check but is stored as 0, not as the typed 0.005.
    EXPECT_EQ(o.fShiftRange, 0.0f);
    EXPECT_EQ(o.fScalingStep, 0.002f);
    EXPECT_EQ(o.iPreviewDim, 33);
}

TEST(RegOptions, ScalingStepIsStoredAsTheTypedPercent) {
    // Stored exactly as the single-precision fraction of the typed per cent, so that the dialog's
    // own text reads back unchanged.
    const struct {
        const char* percent;
        float stored;
    } cases[] = {{"0.2", 0.002f}, {"0.5", 0.005f}, {"10.0", 0.1f}};
    for (const auto& c : cases) {
        RegOptions o;
        RegOptionTexts t = Valid();
        t.scalingStep = c.percent;
        EXPECT_EQ(ValidateRegOptions(o, t), "") << c.percent;
        // Compared with EXPECT_EQ because the stored value must have the same bits:
        // EXPECT_FLOAT_EQ would let a neighbouring float through.
        EXPECT_EQ(o.fScalingStep, c.stored) << c.percent;
    }
}

// A failed check still stores the fields that passed: the shift range becomes 20 while the empty
// shift step keeps its earlier 1.0. After a failure the options may therefore be partly changed.
// The names are listed in a fixed order, one to a line.
TEST(RegOptions, FailuresListInOrderAndPassesAreStored) {
    RegOptions o;
    RegOptionTexts t = Valid();
    t.shiftStep = "";
    t.rotationStep = "";
    t.shiftRange = "20";
    EXPECT_EQ(ValidateRegOptions(o, t), "Empty or invalid for: \nshift-step \nrotation-step ");
    EXPECT_EQ(o.fShiftRange, 20.0f);
    EXPECT_EQ(o.fShiftStep, 1.0f);
}

// With b3DControls at 0 the preview dimension and the iteration limit are neither checked nor
// stored, so empty texts pass and the preview keeps its default of 256.
TEST(RegOptions, TwoDimensionalOpenerSkipsThe3DValues) {
    RegOptions o;
    o.b3DControls = 0;
    RegOptionTexts t = Valid();
    t.previewDim = "";
    t.maxIteration = "";
    EXPECT_EQ(ValidateRegOptions(o, t), "");
    EXPECT_EQ(o.iPreviewDim, 256);
}

TEST(RegOptions, TypedNumbersReadTheSameUnderADecimalCommaLocale) {
    // This must stop the test: without the locale the numbers would be read under the old one, and
    // the test would pass without proving anything. Under a decimal comma strtod would stop at the
    // point and read "2.5" as 2.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr)
        << "the de_DE.UTF-8 locale is missing: run tools/install-deps.sh";
    RegOptions o;
    RegOptionTexts t = Valid();
    t.shiftStep = "2.5";
    t.scalingStep = "0.2";
    const std::string failed = ValidateRegOptions(o, t);
    // The locale belongs to the whole process, so it is put back straight after the call, before
    // later tests can inherit it.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(failed, "");
    EXPECT_FLOAT_EQ(o.fShiftStep, 2.5f);
    EXPECT_FLOAT_EQ(o.fScalingStep, 0.002f);
}
