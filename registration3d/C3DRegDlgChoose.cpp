// Choosing the two datasets in the image list, pre-loading each, excluding a channel, the list's
// labels, and clearing and resetting the sides.
#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdlib>
#include <strings.h>

#include "core/settings.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/engine/count_bins.h"
#include "formats/dataset_stamps.h"
#include "formats/file_names.h"
#include "platform/c_locale.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/UserDialogs.h"
#include "registration3d/C3DRegDlg.h"
#include "registration3d/engine/reg3d_panel_rules.h"
#include "registration3d/engine/reg3d_volumes.h"

namespace {

bool SamePath(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

bool FileExists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void C3DRegDlg::FreePlaneBuffers() {
    for (int v = 0; v < 3; ++v)
        for (int c = 0; c < 8; ++c) {
            std::vector<uint8_t>().swap(pTargetPlane[v][c]);
            std::vector<uint8_t>().swap(pReferencePlane[v][c]);
        }
}

void C3DRegDlg::ClearSides(bool target, bool reference) {
    for (int side = 0; side < 2; ++side) {
        if (!(side == 0 ? target : reference)) continue;
        Count(side) = 0;
        (side == 0 ? pTargetDscp : pReferenceDscp).reset();
        for (int k = 0; k < 8; ++k) {
            FreeImg3D(pImg3D[side * 8 + k], true);
            FreeImg3D(pImg3D[side * 8 + k + 16], true);
        }
        (side == 0 ? dsInfoTarget : dsInfoReference) = DatasetInfo{};
        (side == 0 ? acqTarget : acqReference) = AcqInfo{};
        (side == 0 ? recTarget : recReference) = RecInfo{};
        channelMask[side] = 0;
    }
    pCommonPixel.reset();
    bLoaded = 0;
}

void C3DRegDlg::ResetState() {
    iStopFlag.exchange(0);
    bBusy.exchange(0);
    bVoiHidden = 0;
    iShownImage = 1;
    for (int k = 0; k < 8; ++k) {
        strTargetName[k].clear();
        strReferenceName[k].clear();
    }
    nTargetDigits = nReferenceDigits = 4;
    iBlendPercent = 50;
    bColorScale2D = 0;
    bFlipX = bFlipY = 0;
    ClearSides(true, true);
    ResetPose();
    FreePlaneBuffers();
    viewPos[0] = viewPos[1] = viewPos[2] = -1;
    lastShown = RegDisplaySelection{};
}

void C3DRegDlg::ExcludeChannel(int side, int c) {
    if (side < 0 || side > 1 || c < 0 || c > 7) return;
    const int count = side == 0 ? TargetCount() : ReferenceCount();
    if (count < 2 || c >= count) return;
    std::string* names = Names(side);
    const int base = side * 8;
    names[c].clear();
    FreeImg3D(pImg3D[base + c], false);
    FreeImg3D(pImg3D[base + c + 16], false);
    // The channels above move down one place, their records (blocks included) with them.
    for (int k = c; k < 7; ++k) {
        names[k] = names[k + 1];
        pImg3D[base + k] = std::move(pImg3D[base + k + 1]);
        pImg3D[base + k + 16] = std::move(pImg3D[base + k + 17]);
    }
    names[7].clear();
    Count(side) -= 1;
    (side == 0 ? bTargetViewsStale : bReferenceViewsStale) = 1;
}

int C3DRegDlg::PreloadDataset(std::string& message, const std::string& path, int side) {
    message.clear();
    if (frame_ == nullptr || doc_ == nullptr || View() == nullptr) {
        message = "Not ready: null pointer.\n";
        return 0;
    }
    const char* sideName = side == 0 ? "target" : "reference";
    ClearSides(side == 0, side == 1);
    AcqInfo& acq = side == 0 ? acqTarget : acqReference;
    RecInfo& rec = side == 0 ? recTarget : recReference;
    DatasetInfo& ds = side == 0 ? dsInfoTarget : dsInfoReference;
    BITMAPINFOHEADER& header = side == 0 ? hdrTarget : hdrReference;
    acq = AcqInfo{};
    rec = RecInfo{};
    auto fail = [&](const std::string& detail) {
        message += FormatC("\n Failed when pre-loading %s dataset: \n   %s", sideName, detail.c_str());
        SetStatus(side == 0 ? "! Failed to pre-load target volume." : "! Failed to pre-load reference volume.");
        return 0;
    };

    uint8_t detected = 0;
    GetDatasetPrefix(path, 4, &detected);
    const int digits = detected > 0 ? detected : 4;
    std::string report;
    int images = 0, first = 0, step = 0;
    if (!doc_->GetImageFileInfo(path, report, &header, &images, &first, &step, nullptr, nullptr,
                                nullptr, nullptr, uint8_t(digits), wColorToGray))
        return fail(FormatC("Failed to retrieve file info for %s", path.c_str()));
    if (!AnalyseDataset(path, &ds, report, 1, &acq, &rec, nullptr, int8_t(digits), 1))
        return fail(FormatC("Failed to retrieve dataset info for %s", path.c_str()));

    std::unique_ptr<ImgDscpGlobal>& dscp = side == 0 ? pTargetDscp : pReferenceDscp;
    if (!dscp) dscp = std::make_unique<ImgDscpGlobal>();
    ImgDscpGlobal& d = *dscp;
    d = ImgDscpGlobal{};
    d.width = header.biWidth;
    d.height = std::abs(header.biHeight);
    d.NrSlice = ds.iTotalSeq;
    d.bytesPerPixel = header.biBitCount / 8;
    d.rowBytes = d.width * d.bytesPerPixel;
    (side == 0 ? nTargetDigits : nReferenceDigits) = digits;

    if (header.biXPelsPerMeter >= 1 && header.biYPelsPerMeter >= 1) {
        d.pixelSizeX = 1000.0f / float(header.biXPelsPerMeter);
        d.pixelSizeY = 1000.0f / float(header.biYPelsPerMeter);
    } else {
        const std::string question =
            FormatC("%s dataset (%s) has invalid pixel size: %d, %d pixels per meter. ",
                    side == 0 ? "Target" : "Reference", GetFileName(path).c_str(),
                    int(header.biXPelsPerMeter), int(header.biYPelsPerMeter)) +
            "By default, 1-micron isotropical pixel size will be assigned. Do you want give a more "
            "meaningful pixel size?";
        if (MessageBox(this, Q(question), QStringLiteral("Attention!"), MB_YESNO) != IDYES) {
            d.pixelSizeX = d.pixelSizeY = 0.001f;
            header.biXPelsPerMeter = header.biYPelsPerMeter = 1000000;
        } else {
            CAskValueDlg prompt(this);
            prompt.titleText = QStringLiteral("Assign correct pixel size");
            prompt.messageText = QStringLiteral(
                "The assigned pixel size will be used, but original dataset will not be modified");
            prompt.valueShown[0] = 1;
            prompt.labelText[0] = QStringLiteral("Isotropical pixel size in micron");
            const double preset =
                header.biXPelsPerMeter > 0 ? 1000000.0 / header.biXPelsPerMeter : 1.0;
            prompt.valueText[0] = Q(FormatC("%.6f", preset));
            double micron = 0;
            do {
                if (prompt.DoModal() != IDOK) {
                    message += "\nUser cancel. ";
                    ClearSides(side == 0, side == 1);
                    SetStatus(side == 0 ? "! Failed to pre-load target volume."
                                        : "! Failed to pre-load reference volume.");
                    return 0;
                }
                micron = StrToDoubleC(prompt.valueText[0].toStdString().c_str());
            } while (!(micron > 0.00001));
            d.pixelSizeX = d.pixelSizeY = float(micron * 0.001);
            header.biXPelsPerMeter = header.biYPelsPerMeter = int32_t(1000000 / micron + 0.5);
        }
    }
    d.pixelSizeZ = float(ds.iSeqStep) * d.pixelSizeX;
    d.centreX = d.width * 0.5f;
    d.centreY = d.height * 0.5f;
    d.zOrigin = float(ds.iFirstSeq) * d.pixelSizeX;
    if (rec.conversionMaximum > rec.conversionMinimum) {
        d.rangeMax = rec.conversionMaximum;
        d.rangeMin = rec.conversionMinimum;
    }
    if (rec.huSlope > 0.1f) {
        d.huSlope = rec.huSlope;
        d.huIntercept = rec.huIntercept;
    }

    channelMask[side] = 0;
    std::vector<std::string> channels;
    if (ds.nParts < 2) {
        channels.push_back(path);
    } else {
        std::vector<uint16_t> bins(kMaxBins + 1, 0);
        std::string reason;
        if (!CountBins(path, ds, reason, bins.data(), int8_t(digits))) {
            int found = 0;
            for (uint16_t n : bins) found += n != 0;
            std::string warning = FormatC(
                "This multi-channel dataset maybe inconsistent: %d channels found instead of %d.",
                found, int(ds.nParts));
            if (!reason.empty()) warning += FormatC("   %s ", reason.c_str());
            MessageBox(this, Q(warning), QStringLiteral("Attention!"), MB_OK);
        }
        for (int k = 0; k < 8; ++k)
            if (bins[k] != 0) channels.push_back(MakeStampName(path, bins[k] - 1, int8_t(digits)));
    }
    std::string* names = Names(side);
    const bool singleReference = side == 1 && channels.size() == 1;
    for (size_t k = 0; k < channels.size(); ++k) {
        const std::string& channel = channels[k];
        const std::string log = SeriesLogPath(channel, digits);
        const uint32_t fallback = singleReference ? 0xFFFFFFu : channelColor[side * 8 + k];
        const uint32_t colour =
            ChannelColour(ReadIniText(log.c_str(), "Acquisition", "Color Mark (RGB)", 255), fallback);
        std::string label = ReadIniText(log.c_str(), "Acquisition", "Characteristic Lines", 255);
        if (label.empty()) label = ReadIniText(log.c_str(), "Acquisition", "Scan description", 255);
        names[k] = channel;
        for (int slot : {side * 8 + int(k), side * 8 + int(k) + 16}) {
            pImg3D[slot] = std::make_unique<Img3DRecord>();
            InitPreloadedRecord(*pImg3D[slot], d.bytesPerPixel, label, colour);
        }
        Count(side) += 1;
        channelMask[side] |= uint16_t(1u << k);
    }
    viewPos[0] = viewPos[1] = viewPos[2] = -1;
    bLoaded = 0;
    SetStatus(side == 0 ? "Target volume pre-loaded." : "Reference volume pre-loaded.");
    return Count(side);
}

void C3DRegDlg::NewDatasetChosen() {
    bLoaded = 0;
    UpdateViews(4, -1, 0, 0, 1);
    const bool both = TargetCount() > 0 && ReferenceCount() > 0;
    loadButton->setEnabled(both);
    flipX->setEnabled(both);
    flipY->setEnabled(both);
    ResetPose();
    strSaveFolder.clear();
    saveOptions = doc_ != nullptr ? RegSaveOptions::FromArray(doc_->iRegSaveOption) : RegSaveOptions{};
    if (frame_ != nullptr) frame_->SetFrameTitle("Tarvel - 3D registration");
}

void C3DRegDlg::OnListDblClk(int row) {
    ReadControls();
    const int r = ReferenceCount() > 0 ? ReferenceCount() : 1;
    const int t = TargetCount() > 0 ? TargetCount() : 1;
    bool chosen = false;
    auto finalRefresh = [this] {
        ReadControls();
        UpdateListLabels(iShownImage, iShownChannel, 1, 1, 1);
    };
    if (row < 0) {
        finalRefresh();
        return;
    }
    if (row < r + t) {
        const int side = row < r ? 1 : 0;
        const int c = side == 1 ? row : row - r;
        const int count = side == 1 ? ReferenceCount() : TargetCount();
        const char* sideText = side == 1 ? "Reference" : "Target";
        if (count >= 2) {
            const std::string question =
                FormatC("%s dataset is loaded with %d channels.", sideText, count) +
                FormatC("\nYou can either exclude this channel or load a new dataset. \nLoad a new "
                        "%s dataset? ",
                        side == 1 ? "reference" : "target");
            const int answer = MessageBox(this, Q(question), QStringLiteral("Attention"), MB_YESNOCANCEL);
            if (answer == IDCANCEL) {
                if (side == 1) {
                    iShownImage = 1;
                    iShownChannel = c;
                    finalRefresh();
                } else if (c != iShownChannel && UpdateViews(0, c, 0, 1, 1)) {
                    UpdateControls(0, c, nullptr);
                }
                return;
            }
            if (answer == IDNO) {
                ExcludeChannel(side, c);
                iShownImage = side == 1 ? 1 : 0;
                finalRefresh();
                return;
            }
        }
        std::string path = Names(side)[0];
        if (BrowseForFile(path, side == 1 ? "Load a dataset as reference image" : "Load a dataset as target image",
                          "all", 0, 0) &&
            !SamePath(path, Names(side)[0])) {
            chosen = true;
            if (doc_ != nullptr && doc_->wRgbToGray != 0 && doc_->wRgbToGray != wColorToGray) {
                const std::string& other = Names(1 - side)[0];
                if (Count(1 - side) % 100 > 0 && other.size() > 4 && FileExists(other)) {
                    const std::string warning =
                        std::string("Option to convert color (RGB) images to gray-value images has "
                                    "been modified in the preferences. ") +
                        (side == 1 ? "\nPlease reload the target dataset as well if relevant."
                                   : "\nPlease reload the reference dataset as well.");
                    MessageBox(this, Q(warning), QStringLiteral("Warning!"), MB_OK);
                }
                wColorToGray = doc_->wRgbToGray;
            }
            std::string message;
            if (!PreloadDataset(message, path, side)) {
                message += side == 1 ? "\nFailed to pre-load the given reference dataset"
                                     : "\nFailed to pre-load the given target dataset.";
                message += "\nPlease load again. ";
                MessageBox(this, Q(message), QStringLiteral("Warning!"), MB_OK);
            }
            iShownChannel = 0;
        }
        iShownImage = side == 1 ? 1 : 0;
    } else if (row == r + t) {
        iFusionScheme = NextFusionScheme(iFusionScheme, bColorScale2D != 0);
        if (doc_ != nullptr) doc_->iBlendMode = iFusionScheme;
        if (bLoaded) UpdateViews(2, 0, 0, 1, 1);
        UpdateListLabels(iShownImage, iShownChannel, 0, 0, 1);
    }
    if (chosen) NewDatasetChosen();
    finalRefresh();
}

void C3DRegDlg::OnListItemChanged(int row) {
    const auto [kind, channel] = RegListRowImage(row, nTargetChannels, nReferenceChannels);
    if (kind == iShownImage && channel == iShownChannel) return;
    UpdateControls(kind, channel, nullptr);
    UpdateViews(kind, channel, 0, 1, 1);
}

void C3DRegDlg::UpdateListLabels(int kind, int channel, int updateControls, int retrieve, int redraw) {
    const QSignalBlocker quiet(list);
    list->clear();
    auto addRow = [this](const std::string& name, const std::string& range, const std::string& weight,
                         const std::string& file) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(0, Q(name));
        item->setText(1, Q(range));
        item->setText(2, Q(weight));
        item->setText(3, Q(file));
    };
    for (int side : {1, 0}) {
        const int count = side == 1 ? ReferenceCount() : TargetCount();
        const char* title = side == 1 ? "Reference" : "Target";
        if (count == 0) {
            addRow(title, "---", "---",
                   side == 1 ? "Double-click here to browse for reference image"
                             : "Double-click here to browse for target image");
            continue;
        }
        for (int k = 0; k < count; ++k) {
            const Img3DRecord* rec = pImg3D[side * 8 + k].get();
            const std::string name = count == 1 ? title : FormatC("%s (%d)", title, k + 1);
            addRow(name, rec ? FormatC("%d...%d", rec->displayLow, rec->displayHigh) : "---",
                   rec ? FormatC("%d", rec->weight) : "---", GetFileName(Names(side)[k]));
        }
    }
    static const char* const fusion[3][2] = {
        {"Fusion(a)", "(a): Alpha blending with selected or contrast colors "},
        {"Fusion(i)", "(i): Inverted colors to show differences"},
        {"Fusion(f)", "(f): RGB-HSV fusion "}};
    const int scheme = iFusionScheme >= 0 && iFusionScheme <= 2 ? iFusionScheme : 0;
    addRow(fusion[scheme][0], "---", "---", fusion[scheme][1]);

    const int a = kind < 4 ? kind : iShownImage;
    int b = channel >= 0 ? channel : iShownChannel;
    if (a == 0 && (b < 0 || b >= TargetCount())) b = 0;
    if (a == 1 && (b < 0 || b >= ReferenceCount())) b = 0;
    iShownImage = a;
    iShownChannel = b;
    if (QTreeWidgetItem* item = list->topLevelItem(GetListRow(a, b))) list->setCurrentItem(item);
    if (updateControls) UpdateControls(a, b, nullptr);
    if (nTargetChannels > 100 && nReferenceChannels > 100) {
        std::string message;
        if (retrieve)
            RetrieveViews(message, nullptr, nullptr, nullptr, 1);
        else if (redraw)
            UpdateViews(4, -1, 0, 1, 1);
    }
}
