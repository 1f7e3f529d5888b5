#pragma once
// The six options with which registered volumes are saved; a copy of the document's
// iRegSaveOption, taken whenever a dataset is chosen for registration.
#include <cstdint>

struct RegSaveOptions {
    int32_t option[6] = {0, 0, 0, 0, 0, 0};
};
