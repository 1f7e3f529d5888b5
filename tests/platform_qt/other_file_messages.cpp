#include "tests/platform_qt/other_file_messages.h"

// This file registers the name for itself, as a window's own source file may.
static const uint32_t fileOwnImageViewId = RegisterWindowMessageA("Update_Image_View");

uint32_t OtherFileImageViewId() { return fileOwnImageViewId; }
