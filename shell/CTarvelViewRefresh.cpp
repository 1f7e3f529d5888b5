// The full refresh after a dataset was loaded or replaced: fresh bitmaps and read-out settings
// for the windows of the view mode, then the layout.
#include <algorithm>
#include <cmath>

#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "shell/CTarvelView.h"

namespace {

// Resolution in pixels per metre of a pixel size in micrometres, for each positive size.
void SetResolution(CImageWinEx& w, float sx, float sy) {
    w.fPixelSize[0] = sx;
    w.fPixelSize[1] = sy;
    w.dib.SetResolution(sx / 1000.0f, sy / 1000.0f);
}

}  // namespace

void CTarvelView::RefreshAll() {
    if (!Ready()) return;
    const int32_t mode = doc_->iViewMode;
    doc_->FreePlaneBuffers(1, 1, 1);
    for (ViewWindow w : {kWinTransaxial, kWinCoronal, kWinSagittal, kWin2D}) {
        if (w != kWin2D || mode != 1) windows_[w]->ClearImages();
        windows_[w]->bExtended = 1;
    }
    if (mode != 3) ApplyDisplayOptions();
    if (mode == 1) windows_[kWin2D]->SetAnnotation(&doc_->annotSettings);
    if (mode != 1 && (doc_->bVolumeLoaded || doc_->bBusy.load())) {
        const int depth = doc_->bImg3DInRam ? 1 : static_cast<int>(doc_->memMgr.bytesPerPixel);
        const bool colour = doc_->bRgbVolume != 0;
        const float px =
            mode == 3 ? doc_->fPixelSizeX : doc_->fPixelSizeX * static_cast<float>(doc_->iResizeX);
        const float py =
            mode == 3 ? doc_->fPixelSizeY : doc_->fPixelSizeY * static_cast<float>(doc_->iResizeY);
        const float pz =
            mode == 3 ? doc_->fPixelSizeZ : doc_->fPixelSizeZ * static_cast<float>(doc_->iResizeZ);
        // The document's histogram holds counts, not colours: the windows keep their grey
        // scheme-0 tables instead of taking it as a palette.
        auto prepare = [&](CImageWinEx& w, SIZE size) {
            w.bRgb = colour;
            w.dib.Create(size, colour ? 24 : 8, 0, 0, 255, -1, -1, 50, depth == 2, nullptr);
            w.CreateDisplayImage(depth == 2 ? 2 : 1);
            if (mode == 3) {
                w.bCoordOffsets = 1;
                for (int i = 0; i < 3; ++i) {
                    w.iCoordOffset[i] = doc_->voiOrigin[i];
                    w.iCoordFactor[i] = 1;
                }
            } else {
                w.bCoordOffsets = 0;
                w.iCoordFactor[0] = doc_->iResizeX;
                w.iCoordFactor[1] = doc_->iResizeY;
                w.iCoordFactor[2] = doc_->iResizeZ;
            }
            if (doc_->iSeqFirst >= 0) w.iZBase = doc_->iSeqFirst;
            w.iZScale = doc_->iSeqStep;
            w.CancelTracking();
        };
        CImageWinEx& t = *windows_[kWinTransaxial];
        prepare(t, SIZE{doc_->nVolWidth, doc_->nVolHeight});
        if (!doc_->pOverlaySetup && doc_->strBinLabel[0].size() > 1) {
            const int bin = doc_->nBins > 1 ? std::clamp(doc_->iCurBin, 0, 7) : 0;
            t.SetCaptionCount(1);
            t.SetCaptionLine(0, 0xB4B4B4, doc_->strBinLabel[bin]);
        }
        SetResolution(t, px, py);
        if (doc_->bOrthoViews) {
            doc_->AllocPlaneBuffers(1, 1, 1);
            CImageWinEx& c = *windows_[kWinCoronal];
            CImageWinEx& s = *windows_[kWinSagittal];
            c.iViewType = 1;
            s.iViewType = 2;
            windows_[kWinAnnotation]->iViewType = 4;
            for (ViewWindow w : {kWinAnnotation, kWinTransaxial, kWinCoronal, kWinSagittal})
                windows_[w]->SetAnnotation(&doc_->annotSettings);
            prepare(c, SIZE{doc_->nVolWidth, doc_->nVolSlicesTotal});
            prepare(s, SIZE{doc_->nVolSlicesTotal, doc_->nVolHeight});
            SetResolution(c, px, pz);
            if (mode == 3 && doc_->iAlt3DLayout != 0)
                SetResolution(s, py, pz);
            else
                SetResolution(s, pz, py);
        }
    }
    // The fresh bitmaps take the document's colour scheme, sub-range and gamma.
    doc_->SetSlicePositions(doc_->iColorScheme, doc_->iSchemeLow, doc_->iSchemeHigh,
                            doc_->iGammaPercent);
    UpdateColorScales(0);
    LayoutWindows(0);
    ShowRoiStatus(-1);
}
