#pragma once
// The record a running copy sends to the copies linked with it (WM_COPYDATA payload): its view
// mode, the dataset's geometry, the position and the view rotation. A wire record: little-endian,
// packed, every byte not written is 0. Its operations come with the link session.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct LinkViewState {
    uint8_t lead;    // 0
    char token[48];  // the link message's registered name
    char tokenEnd;   // 0
    uint8_t unused50[15];
    uint8_t viewMode;  // 1 2D, 2 3D, 3 3D inside a VOI
    uint8_t unused66[30];
    uint16_t sourceWidth;
    uint16_t sourceHeight;
    uint16_t imageCount;
    uint16_t bins;
    uint16_t shownWidth;
    uint16_t shownHeight;
    uint16_t shownDepth;
    uint16_t binsAgain;
    uint16_t downX;
    uint16_t downY;
    uint16_t downZ;
    uint16_t one;  // 1
    uint16_t x;
    uint16_t y;
    uint16_t z;
    uint16_t bin;
    uint16_t voiX;
    uint16_t voiY;
    uint16_t voiZ;
    uint16_t unused134;
    float axis0[3];     // first axis of the view pose when rotated
    float axesPresent;  // 1.0 when both axes are given
    float axis1[3];
    uint8_t unused164[8];
    int32_t sessionCode;
};
#pragma pack(pop)
static_assert(sizeof(LinkViewState) == 176);
static_assert(offsetof(LinkViewState, viewMode) == 65);
static_assert(offsetof(LinkViewState, sourceWidth) == 96);
static_assert(offsetof(LinkViewState, x) == 120);
static_assert(offsetof(LinkViewState, voiX) == 128);
static_assert(offsetof(LinkViewState, axis0) == 136);
static_assert(offsetof(LinkViewState, axesPresent) == 148);
static_assert(offsetof(LinkViewState, axis1) == 152);
static_assert(offsetof(LinkViewState, sessionCode) == 172);
