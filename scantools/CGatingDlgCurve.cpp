// The curve step of the gating panel: the plotted curve and its view of rotation steps, the gate
// count and divisions (typed or dragged) and the per-gate statistics on the division lines.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "display/CPreciseSlider.h"
#include "platform/dialog_codes.h"
#include "platform/qt/CAskValueDlg.h"
#include "scantools/CGatingDlg.h"
#include "scantools/engine/gating_gates.h"
#include "scantools/engine/gating_panel_rules.h"

// Turns the chosen list entry into one or two plotted curves over a window of rotation steps, and
// ties the gate division lines to the numbers behind them. ApplyCurveSelection fills pPlotCurve1
// and pPlotCurve2 from the raw, flat and normalised curves; PlotShownSteps then cuts out the shown
// steps and draws them through ShowCurveSegment. The scroll bars and view commands work on
// iFirstShownStep and nShownSteps and plot again. Gate edits go into pGateDivision first and then
// through UpdateGateStatistics, which needs iCurveState 3.
void CGatingDlg::OnCurveSelChanged() {
    if (bBusy.load() != 0) return;
    ApplyCurveSelection();
}

// Also called directly by the long commands, because OnCurveSelChanged does nothing while bBusy is
// set. Entry 0 needs state 2 and the other entries state 3; below that, or with no entry chosen,
// the plot is cleared.
void CGatingDlg::ApplyCurveSelection() {
    const int entry = curveList_->currentIndex();
    if (iCurveState < 1 || iCurveState > 3) {
        if (pRoiTrack != nullptr) ClearPlot();
        return;
    }
    if (pRoiTrack == nullptr) return;
    // The marker mode is reset for each entry and set again only in the default case: the
    // divisions are levels of the normalised curve and mean nothing on the scale of the others.
    wndCurve->SetMarkerMode(0, 0, 0, 0);
    const int need = entry == 0 ? 2 : 3;
    if (entry < 0 || iCurveState < need || pRawCurve.empty()) {
        ClearPlot();
        return;
    }
    const size_t n = static_cast<size_t>(FramesTotal());
    switch (entry) {
    case 0:
        pPlotCurve1 = pRawCurve;
        break;
    case 1:
        pPlotCurve1 = pRawCurve;
        pPlotCurve2.resize(n);
        // The flat curve is the raw one less its base line, so raw less flat gives the base line
        // back: raw 120 and flat 45 plot 75. Both curves must hold at least FramesTotal() values.
        for (size_t k = 0; k < n; ++k) pPlotCurve2[k] = pRawCurve[k] - pFlatCurve[k];
        break;
    case 2:
        pPlotCurve1 = pFlatCurve;
        break;
    case 3:
        pPlotCurve1 = pRawCurve;
        pPlotCurve2 = pFlatCurve;
        break;
    default:
        pPlotCurve1 = pNormCurve;
        wndCurve->SetMarkerMode(1, 1, 1, 0);
        break;
    }
    PlotShownSteps(true, entry == 1 || entry == 3);
}

// Puts count values on the curve at index, the first of them at x0. Returns false for an index
// outside the set, a count below 1 or points that could not be set. It does not repaint, so that
// the caller can do so once for both curves.
bool CGatingDlg::ShowCurveSegment(int count, const float* values, const float* second, float x0,
                                  int index, int style) {
    const int entry = curveList_->currentIndex();
    CCurveSet& set = wndCurve->curveSet;
    if (index < 0 || index >= static_cast<int>(set.curves.size())) return false;
    CCurve& curve = set.curves[static_cast<size_t>(index)];
    curve.Free();
    bool ok = true;
    if (count < 1) {
        ok = false;
    } else if (second == nullptr) {
        // The last point lies at x0 + count - 1, while the axis set below runs to x0 + count: 40
        // frames from 30 have points at 30 to 69 on an axis from 30 to 70.
        ok = SetCurvePoints(curve, count, values, x0, x0 + static_cast<float>(count - 1),
                            "Pixel", "") == 0;
    }
    wndCurve->iPositionMarkStyle = style;
    // Other styles leave the position marks as they are. When the segment has no step line the
    // marks are freed, or those of the earlier view would stay.
    if (pRoiTrack != nullptr && style >= 1 && style <= 4) {
        const std::vector<float> lines =
            GatingStepLinePositions(count, pRoiTrack->nFramesPerStep, x0);
        const int32_t k = static_cast<int32_t>(lines.size());
        if (k > 0)
            ok = SetCurvePoints(wndCurve->positionMarks, k, lines.data(), 0,
                                static_cast<float>(k - 1), "", "") == 0 &&
                 ok;
        else
            wndCurve->positionMarks.Free();
    }
    const float x1 = x0 + static_cast<float>(count);
    if (entry == 4) {
        set.SetFixedRange(0, x0, x1, 0, 100);
    } else {
        // Entries 1 and 3 use the raw limits for both of their curves, so the base line or the
        // flat curve can be compared with the raw one on the same scale.
        const float low = entry == 2 ? fFlatMin : entry < 0 ? 0 : fRawMin;
        const float high = entry == 2 ? fFlatMax : entry < 0 ? 100 : fRawMax;
        set.SetFixedRange(1, x0, x1, low, high);
    }
    set.bDirty = 1;
    return ok;
}

// The flags say which of the two plot curves to draw; the other is emptied. With 10 frames per
// step, first step 3 and 4 steps shown, the segment starts at frame 30 and holds 40 values.
void CGatingDlg::PlotShownSteps(bool first, bool second) {
    if (pRoiTrack == nullptr) return;
    const int32_t f = pRoiTrack->nFramesPerStep;
    const int32_t count = nShownSteps * f;
    const size_t from = static_cast<size_t>(iFirstShownStep) * static_cast<size_t>(f);
    const float x0 = static_cast<float>(from);
    const auto show = [&](bool wanted, const std::vector<float>& curve, int index) {
        // A curve that ends before the view does is emptied instead of being read past its end:
        // the example above needs at least 70 values.
        if (wanted && curve.size() >= from + static_cast<size_t>(count))
            ShowCurveSegment(count, curve.data() + from, nullptr, x0, index, iStepLineStyle);
        else
            wndCurve->curveSet.curves[static_cast<size_t>(index)].Free();
    };
    show(first, pPlotCurve1, 0);
    show(second, pPlotCurve2, 1);
    wndCurve->repaint();
}

void CGatingDlg::OnHScroll(int code, CPreciseSlider* slider) {
    const bool locked = lockCheck_->isChecked();
    if (code == 8 || pRoiTrack == nullptr) return;
    int32_t a = firstBar_->value(), b = lastBar_->value();
    const int32_t m = lastBar_->maximum();
    // Works out both ends together, since a locked range ties the bar that was not moved to the
    // one that was. The width handed over is at least 1.
    MoveGatingTrackbars(locked, slider == firstBar_, std::max(nShownSteps, 1), m, a, b);
    {
        // Setting the values would otherwise send the sliders' own change signals and could bring
        // control back here halfway through the update.
        const QSignalBlocker blockFirst(firstBar_), blockLast(lastBar_);
        firstBar_->setValue(a);
        lastBar_->setValue(b);
    }
    // Both ends belong to the view, so first 3 and last 6 make 4 steps. Nothing is drawn again
    // when the view is unchanged.
    if (a == iFirstShownStep && b - a + 1 == nShownSteps) return;
    iFirstShownStep = a;
    nShownSteps = std::clamp(b - a + 1, 1, m + 1);
    const int32_t f = pRoiTrack->nFramesPerStep;
    const auto label = [f](int32_t step) {
        // With two or more frames per step the label also gives the step's first frame: step 3 of
        // 10 frames reads "3 (30)".
        return f >= 2 ? QString::asprintf("%d (%d)", step, step * f) : QString::number(step);
    };
    firstEdit_->setText(label(a));
    lastEdit_->setText(label(b));
    // The point counts tell which curves are on the plot now, so a move of the view does not bring
    // back one that the entry leaves out.
    PlotShownSteps(wndCurve->curveSet.curves[0].n > 0, wndCurve->curveSet.curves[1].n > 0);
}

namespace {

// Plots again what is plotted after the view moved.
template <typename Move>
void MoveView(CGatingDlg& panel, Move move) {
    if (panel.pRoiTrack == nullptr) return;
    // The move gets the number of steps in the track and returns false when the view stays as it
    // is, which saves a repaint.
    if (!move(panel.pRoiTrack->nSteps)) return;
    panel.PlotShownSteps(panel.wndCurve->curveSet.curves[0].n > 0,
                         panel.wndCurve->curveSet.curves[1].n > 0);
}

}  // namespace

void CGatingDlg::OnViewNext() {
    MoveView(*this, [this](int32_t n) { return GatingViewNext(n, iFirstShownStep, nShownSteps); });
}

void CGatingDlg::OnViewPrevious() {
    if (bBusy.load() != 0) return;
    MoveView(*this, [this](int32_t) { return GatingViewPrevious(iFirstShownStep, nShownSteps); });
}

void CGatingDlg::OnViewZoomIn() {
    MoveView(*this, [this](int32_t n) {
        return GatingViewZoomIn(n, nZoomStep, iFirstShownStep, nShownSteps);
    });
}

void CGatingDlg::OnViewZoomOut() {
    MoveView(*this, [this](int32_t n) {
        return GatingViewZoomOut(n, nZoomStep, iFirstShownStep, nShownSteps);
    });
}

void CGatingDlg::OnLockRange() {
    if (bBusy.load() != 0) return;
    bLockRange = lockCheck_->isChecked() ? 1 : 0;
}

void CGatingDlg::OnShowRotationSteps() {
    if (bBusy.load() != 0) return;
    bShowRotationSteps = stepsCheck_->isChecked() ? 1 : 0;
    // The curve window's own flag is what the settings summary and the document copy read later,
    // so both flags must change together.
    wndCurve->bPositionMarks = bShowRotationSteps;
    wndCurve->update();
}

void CGatingDlg::OnShowGateStatistics() {
    bShowGateStatistics = statisticsCheck_->isChecked() ? 1 : 0;
    UpdateGateStatistics(true);
}

// Sets the gate count, the divisions and the arrays sized by them as one, so that the statistics
// can write nGates entries into each. A refused count or list changes nothing. A null divisions
// asks for equal gates. The pointer must not lead into pGateDivision, which is zeroed before the
// copy.
bool CGatingDlg::SetGateDivisions(int count, const float* divisions) {
    if (count < 1 || count > kMaxGates || !GateDivisionsValid(count, divisions)) return false;
    const size_t n = static_cast<size_t>(count);
    pGateMissingSteps.assign(n, 0);
    pGateMeanFrames.assign(n, 0.0f);
    pGateDivision.assign(n, 0.0f);
    nGates = count;
    // The shown state is kept over SetMarkerCount, so a new gate count does not by itself show or
    // hide the lines.
    const uint8_t shown = wndCurve->bMarkers;
    wndCurve->SetMarkerCount(1, count, 1, 1, 1);
    wndCurve->bMarkers = shown;
    if (divisions != nullptr)
        std::copy(divisions, divisions + count, pGateDivision.begin());
    else
        EqualGateDivisions(count, pGateDivision.data());
    for (int32_t k = 0; k < count; ++k)
        wndCurve->SetMarker(pGateDivision[static_cast<size_t>(k)], 0, k, "");
    // List entry k stands for k + 1 gates, so 4 gates select entry 3; OnSort reads its number of
    // bins back from this index.
    gateList_->setCurrentIndex(count - 1);
    return true;
}

void CGatingDlg::OnGateCountChanged() {
    if (bBusy.load() != 0 || gateList_->currentIndex() < 0) return;
    SetGateDivisions(gateList_->currentIndex() + 1, nullptr);
    UpdateGateStatistics(true);
}

// An index from 1 to nGates - 1 edits that one line; any other index, such as the -1 from
// OnEditGates, edits all lines together. Division 0 is the lower end of the first gate and is not
// offered.
void CGatingDlg::EditGateDivision(int index) {
    const bool all = index < 1 || index >= nGates;
    CAskValueDlg prompt(this);
    prompt.titleText = QStringLiteral("Gating criteria based on intensity curve ([0, 100])");
    prompt.valueShown[0] = 1;
    prompt.checkShown[0] = 1;
    prompt.checkText[0] = QStringLiteral("Divide equally");
    float lo = 0, hi = 100;
    if (all) {
        prompt.messageText = QString::asprintf("Consecutive gates. Give %d values in (0, 100)",
                                               nGates - 1);
        prompt.labelText[0] = QStringLiteral("Gate division lines/values (increasing order)");
        for (int32_t i = 1; i < nGates; ++i)
            prompt.valueText[0] +=
                QString::asprintf("%.1f ", static_cast<double>(pGateDivision[static_cast<size_t>(i)]));
    } else {
        const size_t i = static_cast<size_t>(index);
        lo = pGateDivision[i - 1];
        hi = index + 1 < nGates ? pGateDivision[i + 1] : 100.0f;
        prompt.messageText = QString::asprintf("Give the lower curve value for gate %d  (%.1f)",
                                               index + 1, static_cast<double>(pGateDivision[i]));
        prompt.labelText[0] =
            QString::asprintf("Gate division line between gate %d and %d in (%.1f, %.1f)", index,
                              index + 1, static_cast<double>(lo), static_cast<double>(hi));
        prompt.valueText[0] = QString::asprintf("%.1f", static_cast<double>(pGateDivision[i]));
    }
    // Asks again until the input is accepted, with the typed text still in the field. Cancel
    // leaves the divisions as they were, since they are written only just before the loop ends.
    for (;;) {
        prompt.checkState1 = 0;
        if (prompt.DoModal() != IDOK) return;
        if (prompt.checkState1 != 0) {
            // Equal division wins over whatever was typed: 4 gates give a step of 25 and lines at
            // 25, 50 and 75.
            const float step = static_cast<float>(100.0 / nGates);
            for (int32_t i = 1; i < nGates; ++i)
                pGateDivision[static_cast<size_t>(i)] = static_cast<float>(i) * step;
            break;
        }
        const std::string text = prompt.valueText[0].toStdString();
        if (all) {
            std::vector<float> values;
            if (!ParseGateDivisions(text, nGates, values)) continue;
            std::copy(values.begin(), values.end(), pGateDivision.begin() + 1);
            break;
        }
        // Text that is not a number reads as 0 here and then has to pass the same test as a typed
        // 0.
        const float value = static_cast<float>(std::atof(text.c_str()));
        if (GateLineValueFits(pGateDivision.data(), nGates, index, value)) {
            pGateDivision[static_cast<size_t>(index)] = value;
            break;
        }
    }
    UpdateGateStatistics(true);
}

void CGatingDlg::OnEditGates() {
    if (bBusy.load() != 0) return;
    EditGateDivision(-1);
}

LRESULT CGatingDlg::OnAskHorzRule(WPARAM index, LPARAM) {
    // The message parameter is unsigned, so it goes through a signed type to let a negative index
    // show up as negative in the test below.
    const int line = static_cast<int>(static_cast<int64_t>(index));
    if (line > 0 && line < nGates) EditGateDivision(line);
    return 0;
}

LRESULT CGatingDlg::OnUpdateHorzRule(WPARAM index, LPARAM) {
    const int line = static_cast<int>(static_cast<int64_t>(index));
    if (line < 0 || line >= wndCurve->nMarkers || line >= nGates) return 0;
    const float x = wndCurve->fMarker[line];
    // A line dragged past a neighbour would make a gate that can hold no frame: it goes back.
    if (GateLineValueFits(pGateDivision.data(), nGates, line, x))
        pGateDivision[static_cast<size_t>(line)] = x;
    UpdateGateStatistics(true);
    // UpdateGateStatistics returns before it sets the markers when there is no normalised curve,
    // so a refused line may still stand where it was dropped.
    if (wndCurve->fMarker[line] != pGateDivision[static_cast<size_t>(line)])
        wndCurve->SetMarker(pGateDivision[static_cast<size_t>(line)], 1, line,
                            wndCurve->strMarkerLabel[line].c_str());
    return 0;
}

// Counts again from the normalised curve and, with labels set, puts every line at its division
// with a new text. Returns false, with nothing changed, until the curve is processed.
bool CGatingDlg::UpdateGateStatistics(bool labels) {
    if (pRoiTrack == nullptr || iCurveState != 3 || pNormCurve.empty() || nGates < 1)
        return false;
    const int32_t steps = pRoiTrack->nSteps;
    const int32_t excluded = GatingGateStatistics(
        pNormCurve.data(), steps, pRoiTrack->nFramesPerStep, nGates, pGateDivision.data(),
        pGateMissingSteps.data(), pGateMeanFrames.data());
    if (!labels) return true;
    for (int32_t g = 0; g < nGates; ++g) {
        const size_t i = static_cast<size_t>(g);
        const std::string label =
            GatingGateLabel(g, nGates, pGateDivision.data(), bShowGateStatistics != 0,
                            pGateMissingSteps[i], pGateMeanFrames[i], steps, excluded);
        wndCurve->SetMarker(pGateDivision[i], g == nGates - 1 ? 1 : 0, g, label.c_str());
    }
    return true;
}
