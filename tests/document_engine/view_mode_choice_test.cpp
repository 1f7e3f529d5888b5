/*
 * Checks ChooseViewMode from a table: a row holds the inputs of one dataset and the view it must
 * give, and the loop copies the row into a ViewChoiceInput and compares. The kinds and the time
 * bins change the answer as much as the flags do. A mismatch prints the inputs, since the rows
 * carry no names.
 */
#include <gtest/gtest.h>

#include "document/engine/view_mode_choice.h"

namespace {

using K = DatasetKind;
using V = ViewChoice;

struct Case {
    int files, openMode, autoLoad, shadow;
    uint16_t bins;
    // With 3 bins, 3D wanted and listmode shadow images, true gives ListmodeRefused and false
    // gives AskProjectionBins.
    bool partStamp;
    K kind;
    V expected;
};

TEST(ViewModeChoice, RulesInOrder) {
    const Case cases[] = {
        {1, 1, 1, 1, 1, false, K::ColourRgb, V::TwoD},    // a single file, even colour
        {2, 1, 0, 0, 1, false, K::ColourRgb, V::ThreeD},  // colour series in 3D
        {8, -1, 1, 1, 1, false, K::CrossSections, V::TwoD},
        {8, 0, 0, 1, 1, false, K::CrossSections, V::TwoD},  // 3D only when asked for
        {8, 0, 1, 0, 1, false, K::CrossSections, V::ThreeD},
        {8, 0, 1, 0, 1, false, K::ShadowImages, V::TwoD},  // projections need the shadow flag
        {8, 0, 1, 1, 1, false, K::ShadowImages, V::ThreeD},
        {8, 1, 0, 0, 1, false, K::ShadowImages, V::ThreeD},  // 3D wanted ignores the flags
        {8, 1, 0, 0, 3, false, K::ShadowImagesPhaseStep, V::PhaseStepRefused},
        {8, 1, 0, 0, 3, true, K::ShadowImagesListmode, V::ListmodeRefused},
        {8, 1, 0, 0, 3, true, K::CrossSectionsTimeBins, V::ListmodeRefused},
        {8, 1, 0, 0, 3, false, K::ShadowImagesListmode, V::AskProjectionBins},
        {8, 1, 0, 0, 3, false, K::CrossSectionsTimeBins, V::BinsFor3D},
        {8, 0, 1, 1, 3, false, K::ShadowImages, V::AskProjectionBins},
    };
    for (const Case& c : cases) {
        const ViewChoiceInput in{c.files, c.openMode,  c.autoLoad, c.shadow,
                                 c.bins,  c.partStamp, c.kind};
        EXPECT_EQ(ChooseViewMode(in), c.expected)
            << "files " << c.files << " mode " << c.openMode << " auto " << c.autoLoad << " shadow "
            << c.shadow << " bins " << c.bins << " kind " << static_cast<int>(c.kind);
    }
}

}  // namespace
