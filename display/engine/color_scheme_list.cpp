/*
 * Translates between scheme codes and list positions through one table, so code 3 gives index 3,
 * and index 3 inverted gives code 3 back.
 */
#include "display/engine/color_scheme_list.h"

namespace {

struct ListEntry {
    ColorScheme plain;
    ColorScheme inverted;
};

// Row position is the list index; inverted codes must satisfy IsInvertedScheme.
constexpr ListEntry kList[kSchemeListSize] = {{-2, -1}, {0, 1},  {2, 5},  {4, 3},
                                              {12, 13}, {6, 11}, {20, 21}};

}  // namespace

int32_t SchemeListIndex(ColorScheme code) {
    for (int32_t i = 0; i < kSchemeListSize; ++i)
        if (kList[i].plain == code || kList[i].inverted == code) return i;
    return -1;
}

ColorScheme SchemeFromListIndex(int32_t index, bool inverted) {
    if (index < 0 || index >= kSchemeListSize) return kSchemeKeep;
    return inverted ? kList[index].inverted : kList[index].plain;
}

bool IsInvertedScheme(ColorScheme code) { return code == -1 || (code > 0 && code % 2 == 1); }
