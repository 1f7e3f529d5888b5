#pragma once
// The registered messages through which Tarvel's windows notify one another. One shared set of
// ids, registered during static initialisation: a window compares an incoming id with these.
// How each message encodes its two parameters is in core/message_params.h.
#include "platform/registered_messages.h"

// The name of the link message, also the token that the link record between running copies
// carries: one text fixed at build time for both roles (prefix, hyphen, braced GUID).
inline constexpr char linkToken[] = "TarvelLnk-{6E0B3C52-9A41-4D7F-B8E2-15C0F7A3D964}";
static_assert(sizeof(linkToken) - 1 == 48, "the link token is 48 characters");

// The link message: the main frame posts it to itself after it accepted a peer's link record.
inline const uint32_t msgLink = RegisterWindowMessageA(linkToken);

// Colour scale notifications.
inline const uint32_t msgUpdateColorscale = RegisterWindowMessageA("update_colorscale");
inline const uint32_t msgChangeColorscale = RegisterWindowMessageA("change_colorscale");

// Image window notifications.
inline const uint32_t msgUpdateCurveWindow = RegisterWindowMessageA("Update_Curve_Window");
inline const uint32_t msgUpdateImageView = RegisterWindowMessageA("Update_Image_View");
inline const uint32_t msgUpdateRoiView = RegisterWindowMessageA("Update_ROI_View");
inline const uint32_t msgModifyVoiAll = RegisterWindowMessageA("Modify_VOI_All");
inline const uint32_t msgRotateImageView = RegisterWindowMessageA("Rotate_Image_View");
inline const uint32_t msgShiftImageView = RegisterWindowMessageA("Shift_Image_View");
inline const uint32_t msgModifyZoomAll = RegisterWindowMessageA("Modify_Zoom_All");
inline const uint32_t msgUpdateHighlightStatus = RegisterWindowMessageA("Update_Highlight_Status");

// Curve window notifications.
inline const uint32_t msgCwUpdateMinmax = RegisterWindowMessageA("cw_update_minmax");
inline const uint32_t msgCwUpdateHorzrule = RegisterWindowMessageA("cw_update_horzrule");
inline const uint32_t msgCwAskHorzrule = RegisterWindowMessageA("cw_ask_horzrule");

// The OpenGL slice window's pick.
inline const uint32_t msgUpdateTQImageView = RegisterWindowMessageA("Update_TQImage_View");

// Clearing the windows after the source dataset was deleted.
inline const uint32_t msgTqClearWindows = RegisterWindowMessageA("tq_clear_windows");
