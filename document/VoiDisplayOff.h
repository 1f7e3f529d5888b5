#pragma once
// What a docking bar that shows the document's VOIs does after it was hidden (the image-based
// sorting bar and the multiple-VOI bar share it): the VOI display goes off and the view shows so.
class CTarvelDoc;

void TurnVoiDisplayOff(CTarvelDoc& doc);
