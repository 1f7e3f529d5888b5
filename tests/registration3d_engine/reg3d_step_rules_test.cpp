// Typed angles and shifts, the keep/load options and the contrast prompt of the 3D panel.
#include <gtest/gtest.h>

#include "registration2d/engine/RegManualAlign.h"
#include "registration3d/engine/reg3d_step_rules.h"

// Whatever is typed must end up from 0 up to but not including 360, for both kinds of angle field.
TEST(Reg3DStepRules, TypedAnglesComeIntoOneTurn) {
    struct Case {
        float typed;
        bool alpha;
        float stored;
    };
    // -90 gains one turn to 270, and -720.5 gains three to 359.5. 359.9995 must become 0, as it is
    // a full turn at three decimals. The huge value is compared with itself, so it tests the range
    // alone.
    const Case cases[] = {
        {-90, true, 270},
        {-90, false, 270},
        {360, true, 0},
        {360, false, 0},
        {720, true, 0},
        {720, false, 0},
        {0, true, 0},
        {45.5f, false, 45.5f},
        {359.9995f, false, 0},
        {-720.5f, true, 359.5f},
        {1e12f, false, NormaliseTypedAngle(1e12f, false)},
    };
    for (const Case& c : cases) {
        const float v = NormaliseTypedAngle(c.typed, c.alpha);
        EXPECT_NEAR(v, c.stored, 1e-3) << c.typed << " " << c.alpha;
        EXPECT_GE(v, 0.0f);
        EXPECT_LT(v, 360.0f);
    }
}

TEST(Reg3DStepRules, TypedShiftsStayInsideThePreview) {
    // Common pixels twice the preview's: 32 preview voxels reach 64 common pixels.
    const float limit = ShiftEditLimit(0.02f, 0.01f, 32);
    EXPECT_FLOAT_EQ(limit, 64);
    EXPECT_TRUE(TypedShiftAccepted(63.9f, 0, limit));
    // The limit itself is already refused, and the sign does not matter.
    EXPECT_FALSE(TypedShiftAccepted(64, 0, limit));
    EXPECT_FALSE(TypedShiftAccepted(-64.5f, 0, limit));
    EXPECT_FALSE(TypedShiftAccepted(2.0005f, 2, limit));  // the box's own "%.3f" echo
    // A difference of 0.002 is a real edit, while 0.0005 can come from printing the old value with
    // three decimals.
    EXPECT_TRUE(TypedShiftAccepted(2.002f, 2, limit));
    // A common pixel size of zero gives a limit of 0 instead of a division by zero.
    EXPECT_FLOAT_EQ(ShiftEditLimit(0.02f, 0, 32), 0);
}

TEST(Reg3DStepRules, KeepAndLoadOptions) {
    struct Case {
        int option, transform, voi;
        bool ask;
    };
    // Option 2 sets neither flag and asks the user instead. Numbers outside the list, 5 and -1,
    // keep nothing and do not ask.
    const Case cases[] = {
        {0, 1, 0, false}, {1, 1, 1, false}, {2, 0, 0, true}, {5, 0, 0, false}, {-1, 0, 0, false}};
    for (const Case& c : cases) {
        const KeepLoadChoice k = KeepLoadOptions(c.option);
        EXPECT_EQ(k.transform, c.transform) << c.option;
        EXPECT_EQ(k.voi, c.voi) << c.option;
        EXPECT_EQ(k.ask, c.ask) << c.option;
    }
    // The two arguments mark transform and VOI separately; the marked one becomes 2 and the other
    // stays 1.
    EXPECT_EQ(FlexibleChoice(true, false).transform, 2);
    EXPECT_EQ(FlexibleChoice(true, false).voi, 1);
    EXPECT_EQ(FlexibleChoice(false, true).transform, 1);
    EXPECT_EQ(FlexibleChoice(false, true).voi, 2);
}

TEST(Reg3DStepRules, TheContrastPromptTakesOnlyAnOrderedPairInsideTheScale) {
    // Accepted pairs satisfy 0 <= low < high <= 255, so a window one grey value wide is the
    // narrowest.
    EXPECT_TRUE(ValidContrast(0, 255));
    EXPECT_TRUE(ValidContrast(254, 255));
    EXPECT_FALSE(ValidContrast(10, 10));
    EXPECT_FALSE(ValidContrast(0, 256));
    EXPECT_FALSE(ValidContrast(-1, 20));
}
