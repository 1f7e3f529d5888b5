#pragma once
// The frame's "Enable Link Function" and "Apply Thermal Shift Automatically" commands, over the
// document and its frame so that the frame's handlers only forward.
class CTarvelDoc;
class DocumentFrame;

// Links this viewing session with other running copies: offered in 3D viewing only; asks for
// the session to join, start or wait for, and applies it with SetLinkMode.
void OnEnableLink(CTarvelDoc* doc, DocumentFrame* frame);

// Toggles the automatic thermal shift; engineering mode only.
void OnApplyThermalShift(CTarvelDoc* doc);
