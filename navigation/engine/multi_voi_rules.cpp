/*
 * Works on the VOI list's records: labelling, placing a new box, removing a row and formatting the
 * row texts. Labels pass through CutVoiLabel before they reach a record, and automatic ones are
 * the prefix plus the row number counted from 1. PlaceAddedVoi only fills in the new record's box
 * and type; adding it to the list is left to the caller.
 */
#include "navigation/engine/multi_voi_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::string CutVoiLabel(const std::string& label) { return label.substr(0, kVoiLabelLetters); }

std::string AutoVoiLabel(const std::string& prefix, int number) {
    // The number comes last and is cut first: a prefix that already fills the limit gives every
    // row the same label.
    return CutVoiLabel(prefix + std::to_string(number));
}

void SetVoiLabel(VoiRecord& voi, const std::string& label) {
    // Clearing the whole field keeps the tail of a longer earlier label from showing behind a
    // shorter one.
    std::memset(voi.szLabel, 0, sizeof voi.szLabel);
    const std::string cut = CutVoiLabel(label);
    std::memcpy(voi.szLabel, cut.data(), cut.size());
}

std::string VoiLabel(const VoiRecord& voi) {
    // The length is bounded by the field, so a label filling it without a terminator is still read
    // correctly.
    return std::string(voi.szLabel, strnlen(voi.szLabel, sizeof voi.szLabel));
}

void RelabelVois(VoiList& list, const std::string& prefix) {
    for (int32_t i = 0; i < list.nVoi && list.pVoi != nullptr; ++i)
        SetVoiLabel(list.pVoi[i], AutoVoiLabel(prefix, i + 1));
}

void PlaceAddedVoi(const VoiList& list, const VoiRecord* reference, const int32_t cross[3],
                   VoiRecord& added) {
    int32_t centre[3] = {cross[0], cross[1], cross[2]};
    if (reference == nullptr) {
        added.nWidth = list.nCurWidth / 2;
        added.nHeight = list.nCurHeight / 2;
        added.nSlices = list.nCurSlices / 2;
        added.iType = 0;
    } else {
        const VoiRecord& r = *reference;
        added.nWidth = r.nWidth;
        added.nHeight = r.nHeight;
        added.nSlices = r.nSlices;
        added.iType = r.iType;
        // The comparisons are strict, so a cross on the reference's face counts as outside and
        // becomes the new centre unchanged.
        const bool inside = cross[0] > r.xStart && cross[0] < r.xStart + r.nWidth &&
                            cross[1] > r.yStart && cross[1] < r.yStart + r.nHeight &&
                            cross[2] > r.zStart && cross[2] < r.zStart + r.nSlices;
        if (inside) {
            const int32_t w = r.nWidth, h = r.nHeight, d = r.nSlices;
            // Looks for room beside the reference along x, then y, then z. With xStart 10, width
            // 20 and a volume 100 wide, 50 < 100 holds; the centre becomes 40 and the new box
            // starts at 30, where the reference ends.
            if (r.xStart + w + w / 2 + w / 2 < list.nCurWidth) {
                centre[0] = r.xStart + w + w / 2;
            } else if (r.yStart + h + h / 2 + h / 2 < list.nCurHeight) {
                centre[1] = r.yStart + h + h / 2;
            } else if (r.zStart + d + d / 2 + d / 2 < list.nCurSlices) {
                centre[2] = r.zStart + d + d / 2;
            } else {
                // With no room on any axis the new box overlaps, shifted by about a quarter: width
                // 20 puts the centre at +15 and the start at +5.
                centre[0] = r.xStart + 3 * w / 4;
                centre[1] = r.yStart + 3 * h / 4;
                centre[2] = r.zStart + 3 * d / 4;
            }
        }
    }
    added.xStart = centre[0] - added.nWidth / 2;
    added.yStart = centre[1] - added.nHeight / 2;
    added.zStart = centre[2] - added.nSlices / 2;
}

int RemoveVoi(VoiList& list, int row, bool autoLabel, const std::string& prefix) {
    const int rows = list.nVoi;
    if (row < 0 || row >= rows || list.pVoi == nullptr) return -1;
    for (int i = row; i + 1 < rows; ++i) {
        list.pVoi[i] = list.pVoi[i + 1];
        // Rows after the removed one move up by one and are renumbered to match; earlier rows keep
        // their labels.
        if (autoLabel) SetVoiLabel(list.pVoi[i], AutoVoiLabel(prefix, i + 1));
    }
    list.nVoi = rows - 1;
    list.pVoi[rows - 1] = VoiRecord{};
    // Gives the row to select next: the one that moved up, or the new last row. Removing the sole
    // row gives -1, the same value as a refused call.
    return row < list.nVoi ? row : row - 1;
}

std::string VoiRowIndex(int row, bool current) {
    char text[24];
    std::snprintf(text, sizeof text, current ? " %d* " : " %d ", row + 1);
    return text;
}

std::string VoiRowDescription(const VoiList& list, const VoiRecord& voi) {
    char text[96];
    // The down factors scale sizes and positions alike: a 10x10x10 box at (5,0,0) with factors of
    // 2 reads "20x20x20@(10,0,0)".
    std::snprintf(text, sizeof text, "%dx%dx%d@(%d,%d,%d)", voi.nWidth * list.iDownX,
                  voi.nHeight * list.iDownY, voi.nSlices * list.iDownZ, voi.xStart * list.iDownX,
                  voi.yStart * list.iDownY, voi.zStart * list.iDownZ);
    return text;
}
