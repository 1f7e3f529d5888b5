#pragma once
#include "platform/registered_messages.h"

// The id of "Update_Image_View" as another source file registered it during static start-up.
uint32_t OtherFileImageViewId();
