/*
 * Reads a block of slices into buffers named by the caller, and returns only when the read is
 * over. The arguments are first gathered into one request, which the engine's block reader then
 * carries out with the document's read context. Progress is optional: without a window the reader
 * gets a null relay, and errors come back as text in the caller's message.
 */
#include <optional>

#include "document/CTarvelDoc.h"
#include "document/ProgressWindowRelay.h"
#include "document/engine/slice_block_reader.h"

SliceBlockRequest CTarvelDoc::SliceBlockRequestOf(
    const std::string& fileName, int maxSlices, int startSequence, int firstSlice,
    VolumeBuffer* volume8, VolumeBuffer* volume16, uint16_t windowLow, uint16_t windowHigh,
    int averageSlices, int passOn, const int32_t* extraOffset, const BITMAPINFOHEADER* resolution,
    int rgbToGrey) const {
    SliceBlockRequest request;
    request.fileName = fileName;
    request.maxSlices = maxSlices;
    request.startSequence = startSequence;
    request.firstSlice = firstSlice;
    request.volume8 = volume8;
    request.volume16 = volume16;
    request.windowLow = windowLow;
    request.windowHigh = windowHigh;
    request.averageSlices = averageSlices;
    request.passOn = passOn;
    request.extraOffset = extraOffset;
    request.resolution = resolution;
    request.rgbToGrey = rgbToGrey;
    // Not an argument like the rest: the digit count is the document's own, so it must be right
    // for fileName as well.
    request.digits = nIndexLength;
    return request;
}

int CTarvelDoc::ReadSlicesInto3D(std::string& message, const std::string& fileName, int maxSlices,
                                 int startSequence, int firstSlice, VolumeBuffer* volume8,
                                 VolumeBuffer* volume16, uint16_t windowLow, uint16_t windowHigh,
                                 int averageSlices, CSimProgDlg* progress, int passOn,
                                 const int32_t* extraOffset, const BITMAPINFOHEADER* resolution,
                                 int rgbToGrey) {
    const SliceBlockRequest request = SliceBlockRequestOf(
        fileName, maxSlices, startSequence, firstSlice, volume8, volume16, windowLow, windowHigh,
        averageSlices, passOn, extraOffset, resolution, rgbToGrey);
    // Slices are read faster than the window can be repainted for each.
    std::optional<ProgressWindowRelay> relay;
    if (progress != nullptr) relay.emplace(*progress, ProgressWindowRelay::kPaintEvery);
    const int result = ReadSliceBlock(request, ReadContext(), relay ? &*relay : nullptr, message);
    // Runs whatever the result was, so a failed read also puts the idle status back.
    ShowIdleStatus();
    return result;
}
