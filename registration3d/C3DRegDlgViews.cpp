// The registration views: the plane images of every channel, their extraction through the
// cross-hair with the current transform, their composition in the three windows, the fused
// display's key and the VOI box per view.
#include <cmath>
#include <cstring>
#include <string>

#include "core/vec3.h"
#include "display/engine/ChannelSet.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "platform/c_locale.h"
#include "registration3d/C3DRegDlg.h"
#include "registration3d/CColorScale2D.h"
#include "registration3d/engine/reg3d_panel_rules.h"
#include "registration3d/engine/reg3d_volumes.h"
#include "registration3d/engine/registration_views.h"
#include "shell/engine/voi_box.h"

namespace {

// These number the first index of pTargetPlane and pReferencePlane. AllocatePlaneBuffers sizes the
// buffers by them and RetrieveViews fills and loads them by the same numbers, so the two must
// agree on which plane each one means.
constexpr int kXZ = 0, kZY = 1, kXY = 2;

// A null view gives a null window, so callers need only the one test on the result.
ImageWindowModel* Window(DocumentView* view, ImageWindowId id) {
    return view != nullptr ? view->ImageWindow(id) : nullptr;
}

// Takes a record's outputKind as bytes per pixel: 2 gives the 16-bit type, 3 the colour type, and
// whatever else is passed, 1 included, the 8-bit type.
int ChannelType(int bytesPerPixel) {
    return bytesPerPixel == 2 ? kChannel16Bit : bytesPerPixel == 3 ? kChannelColour : kChannel8Bit;
}

}  // namespace

// Sizes all planes of a side from its first volume (slot 0 or 8), so the side's other channels
// must have the same dimensions and bytes per pixel. For 256 x 256 x 100 voxels of 2 bytes, XY
// takes 131072 bytes and XZ and ZY 51200 each. A side without a first volume, or a slot without a
// volume, keeps empty buffers, which RetrieveViews skips. Returns 1, or 0 when memory ran out.
int C3DRegDlg::AllocatePlaneBuffers(int) {
    FreePlaneBuffers();
    try {
        for (int side = 0; side < 2; ++side) {
            const Img3DRecord* first = pImg3D[side * 8].get();
            if (first == nullptr) continue;
            const size_t x = size_t(first->width), y = size_t(first->height), z = size_t(first->depth);
            const size_t b = size_t(first->outputKind);
            auto& planes = side == 0 ? pTargetPlane : pReferencePlane;
            for (int k = 0; k < 8; ++k) {
                if (!pImg3D[side * 8 + k]) continue;
                planes[kXY][k].assign(x * y * b, 0);
                planes[kXZ][k].assign(x * z * b, 0);
                planes[kZY][k].assign(y * z * b, 0);
            }
        }
    } catch (const std::bad_alloc&) {
        // Some planes may have been allocated before the failure; they are released so that no
        // side is left half prepared.
        FreePlaneBuffers();
        return 0;
    }
    return 1;
}

// The position is taken as given, while the two flags choose whether the panel's own regPose and
// pose are passed on or null. The int result of the other overload is dropped, so a caller of this
// one learns of a failure only through the message.
void C3DRegDlg::RetrieveViews(std::string& message, int x, int y, int z, int rotation,
                              int transform, int redraw) {
    const int position[3] = {x, y, z};
    RetrieveViews(message, position, rotation ? &regPose : nullptr, transform ? &pose : nullptr,
                  redraw);
}

// The pose keeps its shift in pixels of the common matrix, while the extraction works in voxels of
// the reference preview. Each axis is multiplied by the common pixel size and divided by the
// preview's: a shift of 3 with sizes 1 and 2 becomes 1.5. This is the inverse of
// PreviewToCommonRatio, which StepShift uses. Angles stay as they are, and without a common pixel
// record or with a preview size of zero the shift is returned unconverted.
RigidTransParams C3DRegDlg::PoseInPreviewVoxels() const {
    RigidTransParams t = pose;
    const Img3DRecord* ref = pImg3D[8].get();
    if (pCommonPixel && ref != nullptr && ref->pixelSizeX > 0 && ref->pixelSizeY > 0 &&
        ref->pixelSizeZ > 0) {
        t.shift[0] = pose.shift[0] * pCommonPixel->pixelSizeX / ref->pixelSizeX;
        t.shift[1] = pose.shift[1] * pCommonPixel->pixelSizeY / ref->pixelSizeY;
        t.shift[2] = pose.shift[2] * pCommonPixel->pixelSizeZ / ref->pixelSizeZ;
    }
    return t;
}

// Extracts the planes of one or both sides, then moves the cross-hairs and loads the planes into
// the windows. A null position, rotation or transform stands for the panel's present one. Returns
// 1 when every load succeeded and 0 when the panel is not ready, there was nothing to extract, no
// channel could be extracted or a window refused its channels. The message is emptied first, so it
// describes this call alone.
int C3DRegDlg::RetrieveViews(std::string& message, const int* position, const RegPose* rotation,
                             const RigidTransParams* transform, int redraw) {
    message.clear();
    DocumentView* view = View();
    if (frame_ == nullptr || doc_ == nullptr || view == nullptr) {
        message = "Not ready: null pointer.\n";
        return 0;
    }
    // With iViewOption at 1 or more a side is extracted again only when its stale flag is set, so
    // moving the cross-hair alone costs nothing: with both flags clear the call ends here, before
    // the position is stored or a window redrawn.
    const bool mip = iViewOption >= 1;
    if (mip && !bTargetViewsStale && !bReferenceViewsStale) return 0;
    const int* pos = position != nullptr ? position : viewPos;
    RigidTransParams t = transform != nullptr ? *transform : PoseInPreviewVoxels();
    // A full turn is the same as none, so an angle within 0.0001 of 360 is taken as 0. Only the
    // local copy changes; the pose keeps its value.
    for (float& a : t.angle)
        if (std::fabs(a - 360.0f) < 0.0001f) a = 0;
    const RegPose& turn = rotation != nullptr ? *rotation : regPose;
    // A position equal to the present one does not count as a move, which spares the reference's
    // extraction when only the target has changed, as after a shift step.
    const bool moved = position != nullptr &&
                       (pos[0] != viewPos[0] || pos[1] != viewPos[1] || pos[2] != viewPos[2]);
    // The reference's views depend on the position alone; a stale reference is taken too.
    const bool sides[2] = {true, moved || bReferenceViewsStale != 0};
    bool retrieved[2] = {false, false}, anyOk = false;
    const vec3 point{float(pos[0]), float(pos[1]), float(pos[2])};
    const vec3 shift(t.shift[0], t.shift[1], t.shift[2]);
    RegPose turned = turn;
    // The Euler angles of the transform decide the target's turn when a transform is given.
    if (transform != nullptr) turned.SetEulerAngles(t.angle[0], t.angle[1], t.angle[2]);
    // The target (side 0, slots 0 to 7) comes first, then the reference (side 1, slots 8 to 15).
    // In the default view option the target is extracted on every call.
    for (int side = 0; side < 2; ++side) {
        int& stale = side == 0 ? bTargetViewsStale : bReferenceViewsStale;
        if (!sides[side] || (mip && !stale)) continue;
        const int count = side == 0 ? TargetCount() : ReferenceCount();
        auto& planes = side == 0 ? pTargetPlane : pReferencePlane;
        // Pointers left null mark what is not wanted: a slot without volume or buffers gets no
        // planes at all, and a hidden coronal or sagittal view gets none for its own plane.
        const Img3DRecord* volumes[8] = {};
        void* xy[8] = {};
        void* xz[8] = {};
        void* zy[8] = {};
        for (int k = 0; k < 8; ++k) {
            volumes[k] = pImg3D[side * 8 + k].get();
            if (planes[kXY][k].empty() || volumes[k] == nullptr) continue;
            xy[k] = planes[kXY][k].data();
            xz[k] = doc_->bShowCoronal ? planes[kXZ][k].data() : nullptr;
            zy[k] = doc_->bShowSagittal ? planes[kZY][k].data() : nullptr;
        }
        // Only the target is turned and shifted. The reference is cut with null for both, since it
        // is the fixed frame against which the target is aligned.
        const int got = ExtractRegistrationViews(point, volumes, side == 0 ? &turned : nullptr, xy,
                                                 xz, zy, side == 0 ? &shift : nullptr, nullptr,
                                                 mip ? 1 : 0);
        // The stale flag is cleared only when every expected channel came through. After a partial
        // result it stays set, so the next call tries the side again, while the channels that did
        // succeed are still loaded below.
        if (got < count) {
            message += FormatC("\n Failed retrieving views for %s dataset for %s!",
                               side == 0 ? "target" : "reference", "previewing");
        } else {
            stale = 0;
        }
        retrieved[side] = true;
        anyOk = anyOk || got > 0;
    }
    // The new position, turn and transform are stored only from here on. If neither side gave a
    // channel, the panel keeps its old state, which still matches what the windows show.
    if (!anyOk) return 0;
    if (position != nullptr) std::memcpy(viewPos, position, sizeof viewPos);
    if (rotation != nullptr) regPose = *rotation;
    if (transform != nullptr) pose = *transform;

    // Each window shows two axes and is cut along the third. With viewPos {10, 20, 30} the
    // transaxial cross is at (10, 20) on slice 30, the coronal one at (10, 30) on slice 20 and the
    // sagittal one at (30, 20) on slice 10: the sagittal view has Z across and Y down.
    ImageWindowModel* tra = Window(view, ImageWindowId::Transaxial);
    ImageWindowModel* cor = Window(view, ImageWindowId::Coronal);
    ImageWindowModel* sag = Window(view, ImageWindowId::Sagittal);
    if (tra) {
        tra->ptCross[0] = viewPos[0];
        tra->ptCross[1] = viewPos[1];
        tra->iSlice = viewPos[2];
    }
    if (cor) {
        cor->ptCross[0] = viewPos[0];
        cor->ptCross[1] = viewPos[2];
        cor->iSlice = viewPos[1];
    }
    if (sag) {
        sag->ptCross[0] = viewPos[2];
        sag->ptCross[1] = viewPos[1];
        sag->iSlice = viewPos[0];
    }
    doc_->iCurX = viewPos[0];
    doc_->iCurY = viewPos[1];
    doc_->iCurZ = viewPos[2];

    // Counts refused loads over both sides; a missing or hidden window is no failure. One refusal
    // does not stop the rest, it only turns the result to 0.
    int failures = 0;
    // A side that was not extracted this time is passed over, and its windows keep the channels
    // loaded earlier.
    for (int side = 0; side < 2; ++side) {
        if (!retrieved[side]) continue;
        const Img3DRecord* first = pImg3D[side * 8].get();
        if (first == nullptr) continue;
        auto& planes = side == 0 ? pTargetPlane : pReferencePlane;
        const int count = side == 0 ? TargetCount() : ReferenceCount();
        const int X = first->width, Y = first->height, Z = first->depth;
        const int type = ChannelType(first->outputKind);
        // The first `count` slots are loaded as one block, so a side's channels must fill its
        // slots from the start without gaps.
        const void* bxy[8] = {}, *bxz[8] = {}, *bzy[8] = {};
        for (int k = 0; k < count; ++k) {
            bxy[k] = planes[kXY][k].data();
            bxz[k] = planes[kXZ][k].data();
            bzy[k] = planes[kZY][k].data();
        }
        if (tra && !tra->LoadChannels(count, X, Y, type, bxy, nullptr, side, 0)) ++failures;
        if (cor && doc_->bShowCoronal && !cor->LoadChannels(count, X, Z, type, bxz, nullptr, side, 0))
            ++failures;
        if (sag && doc_->bShowSagittal && !sag->LoadChannels(count, Y, Z, type, bzy, nullptr, side, 0))
            ++failures;
        const float px = first->pixelSizeX * 1000, py = first->pixelSizeY * 1000,
                    pz = first->pixelSizeZ * 1000;
        // Pixel sizes (micrometres) and the window's centre: its third and fourth values.
        const float zc = PreviewZCentre(*first), cx = first->startX, cy = first->startY;
        if (tra) tra->SetChannelPixelSize(px, px, cx, int(cy), side);
        if (cor) cor->SetChannelPixelSize(px, pz, cx, int(zc), side);
        if (sag) sag->SetChannelPixelSize(pz, py, zc, int(cy), side);
        // The windows number channels from 1 while the slots start at 0, hence k + 1: slot 10 is
        // channel 3 of side 1.
        for (int k = 0; k < count; ++k) {
            const Img3DRecord* r = pImg3D[side * 8 + k].get();
            if (r == nullptr) continue;
            const int32_t colour = int32_t(r->colour);
            for (ImageWindowModel* w : {tra, cor, sag}) {
                if (w == nullptr) continue;
                w->SetChannelWindow(r->displayLow, r->displayHigh, r->scaleLower, r->scaleUpper,
                                    k + 1, r->gamma, side, &colour);
                w->SetChannelScheme(r->scheme, nullptr, k + 1, side);
                w->SetChannelWeight(r->weight, k + 1, side);
            }
        }
    }
    // The VOI boxes are brought to the new slice first, without a redraw of their own. The call to
    // UpdateViews then paints image and boxes together; its kind 4 and channel -1 mean that the
    // image and channel on show stay the same.
    RedrawMainView(0);
    if (redraw) UpdateViews(4, -1, 0, 0, 1);
    return failures == 0 ? 1 : 0;
}

// Composes and redraws the three windows. Kind 0 shows the target, 1 the reference and 2 the
// fusion of both; a kind above 3 repeats the last one, and a negative channel does the same for
// the channel. Returns false when the panel is not ready or a side is not loaded, otherwise true.
bool C3DRegDlg::UpdateViews(int kind, int channel, int allChannels, int colourScale, int annotation) {
    DocumentView* view = View();
    if (frame_ == nullptr || doc_ == nullptr || view == nullptr) return false;
    WriteControls();
    if (channel < 0) channel = iShownChannel;
    if (kind <= 3) iShownImage = kind;
    kind = iShownImage;
    ImageWindowModel* windows[3] = {Window(view, ImageWindowId::Transaxial),
                                    doc_->bShowCoronal ? Window(view, ImageWindowId::Coronal) : nullptr,
                                    doc_->bShowSagittal ? Window(view, ImageWindowId::Sagittal) : nullptr};
    // Channel counts above 100 carry the loaded mark. Until both sides have it, all four windows
    // are emptied rather than left with an old image. The code below also relies on this test when
    // it uses slot 8 without checking for null.
    if (nTargetChannels <= 100 || nReferenceChannels <= 100) {
        for (ImageWindowId id : {ImageWindowId::Transaxial, ImageWindowId::Coronal,
                                 ImageWindowId::Sagittal, ImageWindowId::TwoD})
            if (ImageWindowModel* w = Window(view, id)) {
                w->Reset(false, false);
                view->RedrawWindow(id);
            }
        return false;
    }
    const Img3DRecord* ref = pImg3D[8].get();
    const bool fused = kind == 2;
    // Bytes per pixel of the display. A fusion is in colour whatever its sources are, so it takes
    // 3 and a 24-bit image; otherwise the reference's own kind decides.
    const int g = fused ? 3 : ref->outputKind;
    // Kind 1 with channel 2 gives slot 10, kind 0 with channel 2 gives slot 2. An empty slot falls
    // back to the reference's first volume, so `shown` is never null below.
    const Img3DRecord* shown = pImg3D[(kind == 0 ? 0 : 8) + std::clamp(channel, 0, 7)].get();
    if (shown == nullptr) shown = ref;
    // The display has the reference's dimensions even when the target is shown.
    const SIZE sizes[3] = {{ref->width, ref->height}, {ref->width, ref->depth}, {ref->depth, ref->height}};
    for (int w = 0; w < 3; ++w) {
        ImageWindowModel* win = windows[w];
        if (win == nullptr) continue;
        win->bRgb = g == 3 ? 1 : 0;
        win->dib.Create(sizes[w], g == 3 ? 24 : 8, ColorScheme(shown->scheme), shown->scaleLower,
                        shown->scaleUpper, -1, -1, shown->gamma, g == 2 ? 1 : 0, nullptr);
        if (!fused) {
            const int32_t colour = int32_t(shown->colour);
            const int side = kind == 1 ? 1 : 0;
            win->SetChannelWindow(shown->displayLow, shown->displayHigh, shown->scaleLower,
                                  shown->scaleUpper, channel + 1, shown->gamma, side, &colour);
            win->SetChannelScheme(shown->scheme, nullptr, channel + 1, side);
        } else if (allChannels) {
            // Slot 11 becomes channel 4 of side 1: the remainder by 8 gives the channel, the
            // quotient the side.
            for (int slot = 0; slot < 16; ++slot) {
                const Img3DRecord* r = pImg3D[slot].get();
                if (r == nullptr) continue;
                const int32_t colour = int32_t(r->colour);
                win->SetChannelWindow(r->displayLow, r->displayHigh, r->scaleLower, r->scaleUpper,
                                      slot % 8 + 1, r->gamma, slot / 8, &colour);
                win->SetChannelScheme(r->scheme, nullptr, slot % 8 + 1, slot / 8);
            }
        }
        // The weights depend on iBlendPercent, so they are set for every loaded slot on each fused
        // display, even when `allChannels` is 0 and the display ranges are left alone.
        if (fused) {
            win->SetCaptionCount(0);
            for (int slot = 0; slot < 16; ++slot)
                if (const Img3DRecord* r = pImg3D[slot].get())
                    win->SetChannelWeight(BlendedWeight(r->weight, iBlendPercent, slot < 8),
                                          slot % 8 + 1, slot / 8);
        } else {
            win->SetCaptionCount(1);
            const uint32_t c = shown->colour;
            // The caption colour is 0x00RRGGBB; the record's bytes are blue, green, red.
            win->SetCaptionLine(0, int32_t(c & 0xFFFFFF), shown->label);
        }
        // The target's planes were cut with the pose's shift already: the windows add none.
        const float overlay[kOverlayTerms] = {0, 0, 0, 1, 1};
        float factor = 1.0f;
        win->ComposeDisplay(kind, fused ? 0 : channel, &factor, iFusionScheme, 0, 0, 50, overlay,
                            nullptr);
    }
    iShownImage = kind;
    iShownChannel = channel;
    lastShown.shown = uint8_t(kind);
    lastShown.channelView = uint8_t(channel);
    if (colourScale && bColorScale2D) {
        const Img3DRecord* tar = pImg3D[0].get();
        int lo = 0, hi = 0;
        if (KeyRange(ref->displayLow, ref->displayHigh, ref->outputKind, lo, hi)) {
            colorScale2D->caption[0] = std::to_string(lo);
            colorScale2D->caption[1] = std::to_string(hi);
        }
        if (tar != nullptr && KeyRange(tar->displayLow, tar->displayHigh, tar->outputKind, lo, hi)) {
            colorScale2D->caption[2] = std::to_string(lo);
            colorScale2D->caption[3] = std::to_string(hi);
        }
        // The percentage becomes a share, 40 giving 0.4. The call does not repaint the key, so
        // update() follows it.
        SetFusionColorScale(iFusionScheme, iBlendPercent * 0.01f, iFusionScheme != 0 ? 1.0f : 2.0f);
        colorScale2D->update();
    }
    if (annotation) doc_->PrepareAnnotation(0, 1);
    for (ImageWindowId id : {ImageWindowId::Transaxial, ImageWindowId::Coronal, ImageWindowId::Sagittal})
        view->RedrawWindow(id);
    if (annotation) view->RedrawWindow(ImageWindowId::Annotation);
    return true;
}

void C3DRegDlg::SetFusionColorScale(int mode, float share, float parameter) {
    if (!bColorScale2D) {
        iFusionScheme = mode;
        if (share > 0 && share < 1) iBlendPercent = int(share * 100 + 0.5f);
        return;
    }
    if (mode > 2) return;
    const Img3DRecord* ref = pImg3D[8].get();
    const Img3DRecord* tar = pImg3D[0].get();
    if (ref != nullptr && tar != nullptr) {
        const SIZE strip{4, 4};
        if (mode == 0) {
            // When both sides use the same scheme the reference is given scheme 18, as the two
            // axes of the key would otherwise have the same colours.
            const int refScheme = ref->scheme == tar->scheme ? 18 : ref->scheme;
            uint8_t refColour[4], tarColour[4];
            std::memcpy(refColour, &ref->colour, 4);
            std::memcpy(tarColour, &tar->colour, 4);
            colorScale2D->referenceTable.Create(strip, 8, ColorScheme(refScheme), ref->scaleLower,
                                                ref->scaleUpper, -1, -1, ref->gamma, 0, refColour);
            colorScale2D->targetTable.Create(strip, 8, ColorScheme(tar->scheme), tar->scaleLower,
                                             tar->scaleUpper, -1, -1, tar->gamma, 0, tarColour);
        } else if (mode == 1) {
            // Mode 1 uses fixed schemes, 0 for the reference and 1 for the target, over the range
            // 0 to 255; only the gamma comes from the records. Mode 2 leaves both tables as they
            // were.
            colorScale2D->referenceTable.Create(strip, 8, ColorScheme(0), 0, 255, -1, -1, ref->gamma, 0, nullptr);
            colorScale2D->targetTable.Create(strip, 8, ColorScheme(1), 0, 255, -1, -1, tar->gamma, 0, nullptr);
        }
    }
    iFusionScheme = mode;
    colorScale2D->SetMode(mode, share, parameter, true, false);
    // The ends of the reference's axis, then of the target's.
    const int32_t ends[4] = {0, FullScale(ref != nullptr ? ref->outputKind : 1), 0,
                             FullScale(tar != nullptr ? tar->outputKind : 1)};
    // The first two captions belong to the reference and the next two to the target. A side
    // without a volume is labelled as one-byte data.
    for (int k = 0; k < 4; ++k) colorScale2D->caption[k] = std::to_string(ends[k]);
    colorScale2D->caption[4].clear();
    colorScale2D->caption[5].clear();
}

// Gives each VOI box the state that fits the cross-hair's position. All three windows must exist,
// because the state in each view is worked out from the three boxes together. A hidden VOI also
// cannot be edited. With `redraw` at 0 the windows are not redrawn here, which leaves that to the
// caller.
void C3DRegDlg::RedrawMainView(int redraw) {
    DocumentView* view = View();
    if (view == nullptr) return;
    view->Invalidate(false);
    ImageWindowModel* tra = view->ImageWindow(ImageWindowId::Transaxial);
    ImageWindowModel* cor = view->ImageWindow(ImageWindowId::Coronal);
    ImageWindowModel* sag = view->ImageWindow(ImageWindowId::Sagittal);
    if (tra == nullptr || cor == nullptr || sag == nullptr) return;
    SIZE size{0, 0};
    tra->GetImageSize(&size);
    VoiRects boxes{tra->roi.rcBound, cor->roi.rcBound, sag->roi.rcBound};
    const VoiSigns signs = SignsAround(!bVoiHidden, viewPos[0], viewPos[1], viewPos[2], size.cy, boxes);
    const int editable = bVoiHidden ? 0 : 1;
    tra->roi.SetState(signs.t, editable, nullptr, nullptr);
    cor->roi.SetState(signs.c, editable, nullptr, nullptr);
    sag->roi.SetState(signs.s, editable, nullptr, nullptr);
    if (redraw)
        for (ImageWindowId id : {ImageWindowId::Transaxial, ImageWindowId::Coronal, ImageWindowId::Sagittal})
            view->RedrawWindow(id);
}
