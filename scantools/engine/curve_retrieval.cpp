/*
 * Builds the raw gating curve, one pixel sum per frame. The picture's size comes from the first
 * frame's header and serves for the whole scan. For each rotation step the ROI position is
 * interpolated from the track and clipped to the picture; each frame's clipped rectangle is then
 * read into one reused buffer and summed, through the ellipse mask for shape 1. The lowest sum is
 * subtracted only after every frame has been handled, so a call that is stopped or fails midway
 * leaves unshifted partial values in the curve.
 */
#include "scantools/engine/curve_retrieval.h"

#include <algorithm>

#include "document/engine/slice_block_reader.h"
#include "formats/file_names.h"
#include "formats/tif_file.h"
#include "platform/c_locale.h"
#include "scantools/engine/gating_layout.h"

namespace {

// The ROI rectangle clipped to the picture, rows counted from the picture's top.
struct ClippedRoi {
    int32_t left, top, width, height;  // in the picture
    int32_t maskColumn, maskRow;       // where the clipped rectangle starts in the ROI
};

// With x = -3, a ROI 10 wide and a picture 100 wide, left becomes 0, right 7, the width 7 and
// maskColumn 3, so mask column 3 lies over picture column 0.
ClippedRoi Clip(int32_t x, int32_t y, int32_t roiWidth, int32_t roiHeight, int32_t width,
                int32_t height) {
    const int32_t left = std::max(x, 0), top = std::max(y, 0);
    const int32_t right = std::min(x + roiWidth, width), bottom = std::min(y + roiHeight, height);
    // A ROI wholly outside the picture would give a negative extent; it becomes 0, which the
    // caller tests before reading.
    return ClippedRoi{left,     top,    std::max(right - left, 0), std::max(bottom - top, 0),
                      left - x, top - y};
}

// The sum of one frame's ROI in single precision, each row's exact integer sum added to it in
// turn; `rows` holds the clipped ROI bottom-up as the reader delivers it.
float RoiSum(const uint16_t* rows, const ClippedRoi& roi, const uint8_t* mask, int32_t maskWidth) {
    float sum = 0;
    for (int32_t r = 0; r < roi.height; ++r) {
        // The buffer is packed at the clipped width, not the ROI's, and its last row is the top
        // one. Reading from the end keeps r counting downwards from the top, in step with the
        // mask's rows.
        const uint16_t* row = rows + static_cast<size_t>(roi.height - 1 - r) * roi.width;
        uint64_t rowSum = 0;
        if (mask == nullptr) {
            for (int32_t c = 0; c < roi.width; ++c) rowSum += row[c];
        } else {
            // The mask keeps the full ROI's stride, so the clipped part is found by skipping
            // maskRow rows and maskColumn bytes.
            const uint8_t* in =
                mask + static_cast<size_t>(roi.maskRow + r) * maskWidth + roi.maskColumn;
            for (int32_t c = 0; c < roi.width; ++c) rowSum += in[c] ? row[c] : 0u;
        }
        sum += static_cast<float>(rowSum);
    }
    return sum;
}

}  // namespace

std::vector<uint8_t> EllipseMask(int32_t width, int32_t height) {
    std::vector<uint8_t> mask(static_cast<size_t>(std::max(width, 0)) * std::max(height, 0));
    // The centre is the integer half of each side. For a width of 8, w is 4: column 0 has u = -1
    // and column 7 has u = 0.75, so the ellipse touches the left edge but not the right.
    const auto w = static_cast<float>(width / 2), h = static_cast<float>(height / 2);
    for (int32_t i = 0; i < height; ++i)
        for (int32_t j = 0; j < width; ++j) {
            const float u = (static_cast<float>(j) - w) / w, v = (static_cast<float>(i) - h) / h;
            mask[static_cast<size_t>(i) * width + j] = u * u + v * v <= 1 ? 1 : 0;
        }
    return mask;
}

int32_t RetrieveGatingCurve(const GatingRoiTrack& track, const ListmodeNames& names,
                            GatingFrameReader& reader, BlockReadProgress* progress,
                            std::vector<float>& curve, std::string& errors) {
    const int32_t steps = track.nSteps, frames = track.nFramesPerStep;
    if (steps < 1 || frames < 1 || track.nRoiWidth < 1 || track.nRoiHeight < 1) {
        errors += "Not loaded properly.\n";
        return 1;
    }
    // Every entry starts at 0, which is what frames skipped further down keep.
    curve.assign(static_cast<size_t>(steps) * frames, 0.0f);

    const std::string first = ListmodeFrameName(names, 0, 0);
    int width = 0, height = 0;
    if (!ReadTifHeader(first.c_str(), 0, &width, &height, nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, nullptr)) {
        errors += FormatC(" Failed reading file info: %s.  \n", GetFileName(first).c_str());
        return 1;
    }
    const std::vector<uint8_t> mask = track.iRoiShape == 1
                                          ? EllipseMask(track.nRoiWidth, track.nRoiHeight)
                                          : std::vector<uint8_t>();
    // Sized for the unclipped ROI, so any clipped rectangle fits and one buffer serves all frames.
    std::vector<uint16_t> pixels(static_cast<size_t>(track.nRoiWidth) * track.nRoiHeight);

    for (int32_t s = 0; s < steps; ++s) {
        if (progress != nullptr) {
            if (progress->Stopped()) return kCurveCancelled;
            if (s % 20 == 0) {
                // The product is taken in 64 bits so that a large step number times 100 cannot
                // overflow.
                const int percent = static_cast<int>(int64_t{s} * 100 / steps);
                progress->SetPos(percent);
                progress->SetText(FormatC(
                    "Retrieve intensity curve: %d of %d views (%d%%) done ...", s, steps, percent));
            }
        }
        int32_t x = 0, y = 0;
        if (!InterpolateGatingRoi(track, s, x, y))
            errors += FormatC("Failed to obtain ROI for projection %d.\n", s);
        // The rows are flipped for the reader's origin: in a picture 100 high, a clipped top of 10
        // with 20 rows gives 100 - 10 - 20 = 70 from the bottom.
        const ClippedRoi roi = Clip(x, y, track.nRoiWidth, track.nRoiHeight, width, height);
        // The clipped rectangle from the picture's bottom-left, as the readers count.
        const POINT origin{roi.left, height - roi.top - roi.height};
        const SIZE size{roi.width, roi.height};
        for (int32_t f = 0; f < frames; ++f) {
            const std::string name = ListmodeFrameName(names, s, f);
            // With nothing of the ROI in the picture no file is read; the frame's value stays 0
            // and still takes part in the minimum.
            if (roi.width == 0 || roi.height == 0) continue;
            std::string reason;
            if (!reader.Read(name, width, height, &origin, &size, pixels.data(), reason)) {
                errors += FormatC(" Failed reading file: %s. \nPossible reason: %s.\n",
                                  name.c_str(), reason.c_str());
                return 1;
            }
            curve[static_cast<size_t>(s) * frames + f] =
                RoiSum(pixels.data(), roi, mask.empty() ? nullptr : mask.data(), track.nRoiWidth);
        }
    }
    // The curve is not empty here, because steps and frames were both checked to be at least 1, so
    // the iterator can be dereferenced.
    const float minimum = *std::min_element(curve.begin(), curve.end());
    for (float& value : curve) value -= minimum;
    return 0;
}
