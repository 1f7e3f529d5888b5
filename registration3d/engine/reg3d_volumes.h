#pragma once
// The registration panel's volume records: the in-place crop of an image, the release of a
// record's blocks, and the display values a record starts with when its channel is pre-loaded.
#include <cstdint>
#include <memory>
#include <string>

#include "document/engine/registration_volume.h"

// Moves the crop rectangle (x0, y0, cropWidth x cropHeight) of an image of rows `stride` bytes
// apart to the start of the same buffer, its rows packed. False, with the buffer untouched, when
// the rectangle does not lie inside the image.
bool CropInPlace(uint8_t* buffer, int bytesPerPixel, int width, int height, int stride, int x0,
                 int y0, int cropWidth, int cropHeight);

// Frees the record's voxel block, page store and histogram. With `deleteRecord` the record goes
// and the slot is emptied; otherwise the record stays, zeroed.
void FreeImg3D(std::unique_ptr<Img3DRecord>& slot, bool deleteRecord);

// A channel's colour from its scan log's "Color Mark (RGB)" text ("%d %d %d": red, green, blue):
// the three low bytes of the colour in memory order become blue, green, red; the fourth stays the
// default's. The default itself when the text does not hold three numbers.
uint32_t ChannelColour(const std::string& colourMark, uint32_t defaultColour);

// The values a channel's record takes at pre-load (every other field zero): display window 0 to
// full scale of `bytesPerPixel`, markers 0 and 255, gamma 50, scheme 0, weight 100, the label cut
// to 31 characters, the colour.
void InitPreloadedRecord(Img3DRecord& record, int bytesPerPixel, const std::string& label,
                         uint32_t colour);

// The full scale of a record's samples: 65535 for 2 bytes per pixel, else 255.
inline int32_t FullScale(int bytesPerPixel) { return bytesPerPixel == 2 ? 65535 : 255; }
