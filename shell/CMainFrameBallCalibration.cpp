// The 3-ball calibration command: the phantom's values, the expected ball size, a test of the
// ball search on the first projection (with help when it fails), the full run that writes the
// ball position file, and the scanner-model keys the calibration program needs besides.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/settings.h"
#include "document/CTarvelDoc.h"
#include "platform/c_locale.h"
#include "platform/file_finder.h"
#include "platform/qt/CAskValueDlg.h"
#include "platform/qt/UserDialogs.h"
#include "scantools/engine/ball_position_file.h"
#include "scantools/engine/ball_scanner_models.h"
#include "scantools/engine/ball_size.h"
#include "scantools/engine/ball_threshold.h"
#include "shell/CMainFrame.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Callers that need a projection or pixel count cast the result to int, which drops the fraction:
// 12.7 becomes 12.
float Number(const QString& text) {
    return static_cast<float>(StrToDoubleC(text.toStdString().c_str()));
}

// The "%d" of a model's prompt text, filled with the first projection.
QString WithProjection(const char* text, int first) {
    // The text is searched rather than used as a format string, so a text without "%d" passes
    // through unchanged. Only the first "%d" is replaced.
    std::string s = text;
    if (const size_t at = s.find("%d"); at != std::string::npos)
        s.replace(at, 2, std::to_string(first));
    return Q(s);
}

// The sign of the setting selects the mode: 0 is off, 5 renews the range every 5 views, and -5
// renews it after a failure.
const char* RangeText(int autoRange) {
    return autoRange == 0  ? "off"
           : autoRange > 0 ? "on (every 5 views)"
                           : "on (initial and then in case of failure)";
}

// One run of the command, with the state its steps share. Run collects the phantom values and
// tests one projection; Test leaves its centres in found_. If fewer than three balls turn up,
// FailureDialogue changes the limits or start_ and tests again. FullRun then takes found_ as its
// start and processes the whole range, and WriteModelKeys adds the scanner values to the same
// file. The document is held by reference and must outlive the object.
class BallCalibration {
public:
    BallCalibration(CTarvelDoc& doc, QWidget* owner) : doc_(doc), owner_(owner) {}
    void Run();

private:
    // The search on the first projection alone, writing nothing: the balls found.
    int Test(const BallCentres* start, bool newFile);
    // True as soon as a repeated test finds three balls; false when the user cancels here or in
    // one of the two input dialogs.
    bool FailureDialogue();
    bool AskPixelLimits();
    bool AskRoughPositions();
    void FullRun(bool manual);
    void WriteModelKeys();
    void WriteModel6310(const BallScannerModel& model, const std::string& file);
    int Box(const std::string& text, const char* caption, uint32_t type) {
        return MessageBox(owner_, Q(text), caption, type);
    }
    // Seeds the threshold search with the document's current display range, then makes lower_ and
    // upper_ the new display range. The casts drop the fraction and keep 16 bits, so the seeds lie
    // within 0 to 65535.
    void AutoRange(const BallSearchWindow* windows, int count, const char* histogramFile) {
        lower_ = static_cast<uint16_t>(static_cast<int>(doc_.fWindowMin));
        upper_ = static_cast<uint16_t>(static_cast<int>(doc_.fWindowMax));
        doc_.FindBallThreshold(lower_, upper_, size_.radius, doc_.pImageHistogram.get(), 256,
                               windows, count, histogramFile);
        doc_.SetDisplayRange(float(lower_), float(upper_), 1);
    }

    CTarvelDoc& doc_;
    QWidget* owner_;
    // Diameter and distances are in microns. The distances run bottom to middle, middle to top,
    // bottom to top; the prompt, the registry call and FullRun rely on that order.
    float diameter_ = 1000;
    float distances_[3] = {18651.2f, 19514.1f, 24186.2f};
    // first_ and count_ describe the range to process; spiralFirst_ and spiralLast_ are both
    // inclusive.
    int first_ = 0, count_ = 0, spiralFirst_ = 0, spiralLast_ = 0;
    int autoRange_ = -5;
    // Cleared when the user starts from the current projection, and set again by FailureDialogue.
    bool newFile_ = true;
    int lower_ = 0, upper_ = 0;
    BallSearchWindow window_{};
    BallSize size_{};
    // Three x, y pairs in the order bottom, middle, top. start_ is the hint given to a search,
    // found_ what the search returned.
    BallCentres start_{}, found_{};
    int shownView_ = 0;
    int lastBalls_ = 0;
    // Set at the end of FullRun, so a run cancelled earlier writes no scanner keys.
    bool modelKeysDue_ = false;
    std::string report_;
};

// The order matters: stored values fill the prompts, the answers fix the ball size, and the size
// is needed by the threshold search and the test. Cancelling either prompt ends the command before
// any search.
void BallCalibration::Run() {
    const AcqInfo& acq = doc_.acqInfo;
    const int files = doc_.dsInfo.iTotalSeq;
    first_ = doc_.dsInfo.iFirstSeq;
    count_ = files;
    // A table that moves during the scan marks a spiral scan, where the balls may be visible in
    // just part of the projections.
    const bool spiral = acq.tableFeed > 0.0001f;
    lower_ = static_cast<uint16_t>(static_cast<int>(doc_.fWindowMin));
    upper_ = static_cast<uint16_t>(static_cast<int>(doc_.fWindowMax));
    const int startUpper = upper_;
    const int W = doc_.nCurImageWidth, H = doc_.nCurImageHeight;
    // The search area keeps a margin of 10 pixels on each side. Bottom is the smaller y: for a
    // height of 1000 it is 10, and top is 989.
    window_ = {10, H - 11, W - 11, 10};

    // The ball position file of the dataset comes first; the defaults in the registry are used
    // when it gives nothing. The last argument true reads the registry, and false, further down,
    // saves to it.
    if (!doc_.ReadBallPositions(distances_[0], distances_[1], distances_[2], diameter_,
                                spiralFirst_, spiralLast_))
        doc_.BallPositionsRegistry(distances_[0], distances_[1], distances_[2], diameter_, true);
    if (spiral) {
        // A stored range counts only if it spans at least two projections: 100 to 299 gives a
        // count of 200. Otherwise the prompt offers the whole series.
        if (spiralFirst_ < spiralLast_) {
            first_ = spiralFirst_;
            count_ = spiralLast_ - spiralFirst_ + 1;
        } else {
            spiralFirst_ = 0;
            spiralLast_ = files - 1;
        }
    }

    const std::string scanner = acq.scannerLabel;
    const std::filesystem::path dataset(doc_.strFilePath);
    const std::string folder = dataset.parent_path().string();
    if (const BallScannerModel* model = FindBallSystemIniModel(scanner)) {
        // A notice only; the run goes on whether or not the file is there. WriteModelKeys looks in
        // this folder again later, so a file copied while the box is open can still be used.
        if (FindCompanionFile(folder + "/" + model->systemIni).empty())
            Box(FormatC("If you intend to check/modify system setup with this 3-ball phantom "
                        "scan, \nextra info would be needed from system ini file."
                        "\nPlease copy %s into file folder: \n   %s"
                        "\nYou can skip it, or copy it now, then press OK."
                        "\nCaution: ini file should correspond to scan settings of this "
                        "ball-scan.\n         Otherwise it can introduce confusion.",
                        model->systemIni, folder.c_str()),
                "Attention", MB_OK);
    }
    const float scaled = acq.scaledImagePixelSize, header = doc_.fImagePixelSizeX;
    // Warns above a 2% difference: 10.0 in the header against 10.3 in the log is 3% and warns,
    // 10.1 is 1% and does not. The box does not change the choice, which falls on the log value
    // below.
    if (scaled > 0 && std::fabs(scaled - header) * 100 / header > 2)
        Box(FormatC("Pixel size found in file header (%.3fum) is different than that in the log "
                    "file (%.3fum).\nThe pixel size found in log file (%.3fum) will be used "
                    "effectively.\nIs this the intention?",
                    double(header), double(scaled), double(scaled)),
            "Attention!", MB_OK);

    if (spiral) {
        CAskValueDlg prompt(owner_);
        prompt.messageText = "Spiral scan. Specify proj range where all 3 balls are visible.";
        prompt.labelText[0] = Q(FormatC("First projection(%d): ", spiralFirst_));
        prompt.labelText[1] = Q(FormatC("Last projection (%d) ", spiralLast_));
        prompt.valueText[0] = QString::number(spiralFirst_);
        prompt.valueText[1] = QString::number(spiralLast_);
        prompt.valueShown[0] = prompt.valueShown[1] = 1;
        if (prompt.DoModal() != IDOK) return;
        first_ = static_cast<int>(Number(prompt.valueText[0]));
        // The last projection is limited to the end of the series: with 500 files, an entry of 100
        // to 600 gives last = 499 and a count of 400.
        const int last = std::min(static_cast<int>(Number(prompt.valueText[1])), files - 1);
        count_ = last - first_ + 1;
    }

    CAskValueDlg phantom(owner_);
    std::string title = "Automatic searching of the 3 balls";
    if (spiral) title += "(spiral scan)";
    if (acq.rotationDirection != 1) title += "(Clockwise rotation: reverse sequences)";
    phantom.titleText = Q(title);
    phantom.messageText = "Ball diameter, distances among the 3 balls are required.";
    const char* labels[4] = {"Ball diameter(%.1f microns): ",
                             "Distance between #1(bottom) and #2(mid)(%.1f microns): ",
                             "Distance between #2(mid) and #3(top) (%.1f microns): ",
                             "Distance between #1(bottom) and #3(top) (%.1f microns): "};
    // Same order as the labels. Entry 0 is the diameter, which is why distances_ is read back from
    // index i + 1.
    const float values[4] = {diameter_, distances_[0], distances_[1], distances_[2]};
    for (int i = 0; i < 4; ++i) {
        phantom.labelText[i] = Q(FormatC(labels[i], double(values[i])));
        phantom.valueText[i] = Q(FormatC("%.1f", double(values[i])));
        phantom.valueShown[i] = 1;
    }
    phantom.checkText[0] = "Keep 3-ball info as default";
    phantom.checkText[1] = "Disable automatic dynamic range";
    phantom.checkText[2] = Q(FormatC("Start from current projection (%d)", doc_.iCurImage));
    phantom.checkShown[0] = phantom.checkShown[1] = phantom.checkShown[2] = 1;
    if (phantom.DoModal() != IDOK) return;
    diameter_ = Number(phantom.valueText[0]);
    for (int i = 0; i < 3; ++i) distances_[i] = Number(phantom.valueText[i + 1]);
    // The states are numbered from 1 and the texts from 0: checkState2 belongs to checkText[1],
    // checkState3 to checkText[2].
    autoRange_ = phantom.checkState2 ? 0 : -5;
    // Continues from the projection on screen to the end: in a plain scan of 900 files, starting
    // at 300 leaves a count of 600. newFile_ goes false here and reaches FullRun unless the
    // failure dialogue intervenes.
    if (phantom.checkState3) {
        first_ = doc_.iCurImage;
        count_ = spiral ? spiralLast_ - first_ + 1 : files - first_;
        newFile_ = false;
    }
    // Saved before the search, so the phantom values are kept even if no ball is found.
    if (phantom.checkState1)
        Box(doc_.BallPositionsRegistry(distances_[0], distances_[1], distances_[2], diameter_,
                                       false)
                ? "Phantom info is saved as default."
                : "Failed to save phantom info in registry. ",
            "Attention", MB_OK);

    // The log's pixel size wins when it is present. The resulting pixel limits and radius are used
    // by each search that follows.
    const float pixel = scaled > 0 ? scaled : header;
    size_ = ComputeBallSize(diameter_, pixel, W, acq.objectToSource);
    // The projection must be on screen before the range is adjusted and the test is made.
    // shownView_ records what the document really shows, for the report.
    doc_.UpdateImageAndTitle(1, first_, 0, 0, -1, 1);
    shownView_ = doc_.iCurImage;
    // An upper limit near the top of the 16-bit scale, 65521 or more, gets an automatic range
    // before the first test; a lower one is left as the user set it.
    if (startUpper > 65520) AutoRange(&window_, 1, nullptr);

    int balls = Test(nullptr, false);
    const std::string file = BallPositionFilePath(doc_.strFilePath, doc_.nIndexLength);
    // A file from an earlier run may supply a starting hint. With projection 40 on screen, the
    // entries for 40, 39 and 41 are tried in turn until one leads to three balls. An entry that
    // cannot be parsed is skipped. The last one read stays in start_ and prefills the rough
    // position prompt.
    if (balls < 3 && doc_.strFilePath.size() > 8 && FileExists(file)) {
        for (int offset : {0, -1, 1}) {
            BallCentres read;
            if (!ParseBallEntry(ReadBallEntry(file, doc_.iCurImage + offset,
                                              acq.rotationDirection, files),
                                read))
                continue;
            start_ = read;
            if ((balls = Test(&start_, false)) == 3) break;
        }
    }
    if (balls == 3)
        FullRun(false);
    else if (FailureDialogue())
        FullRun(true);
    // Called on each path that gets this far; modelKeysDue_ decides whether it does anything.
    WriteModelKeys();
}

// Searches with the current size limits, window and range mode, so changing those members is
// enough to affect the next try. The count, the report and the centres stay in members for the
// failure text and FullRun.
int BallCalibration::Test(const BallCentres* start, bool newFile) {
    lastBalls_ = doc_.FindBallPositions(report_, true, first_, 1, size_.minPixels,
                                        size_.maxPixels, true, nullptr, false, size_.radius, start,
                                        &window_, nullptr, autoRange_, newFile, diameter_, &found_);
    return lastBalls_;
}

bool BallCalibration::FailureDialogue() {
    for (;;) {
        // Built anew in each round, so it shows the limits, range and ball count of the latest
        // try.
        const std::string text =
            FormatC("\nThe searching procedure has found %d balls instead of 3. %s", lastBalls_,
                    report_.c_str()) +
            FormatC("\nThe image dynamic range is set at [%d, %d]. The automatic range is set %s.",
                    lower_, upper_, RangeText(autoRange_)) +
            FormatC("\nThe valid number of pixels per ball is set at [%d, %d]. This is based on "
                    "the ball diameter (%.2f microns), the scanning geometry and extra margins.",
                    size_.minPixels, size_.maxPixels, double(diameter_)) +
            "\nPlease check if the ball diameter and image pixel size are more or less correct."
            "\nChanging dynamic range, automatic range option may help too."
            "\n\nYou can specify a different pixel range." +
            FormatC("\nOr specify the rough positions of the 3 balls in proj %d.", first_) +
            "\n\nAnswer YES to  change the valid number of pixels per ball."
            "\nAnswer NO to give the rough positions of the 3 balls in the first projection."
            "\nAnswer CANCEL to quit (so that you can try again with different dynamic range, "
            "ball diameter, etc...).";
        const int answer = Box(text, "Attention!", MB_YESNOCANCEL);
        if (answer == IDCANCEL) return false;
        // Cancelling the input dialog ends the whole dialogue instead of asking again.
        if (!(answer == IDYES ? AskPixelLimits() : AskRoughPositions())) return false;
        newFile_ = true;
        // start_ is passed after a change of pixel limits as well, and then still holds what
        // earlier steps left in it.
        if (Test(&start_, newFile_) == 3) return true;
    }
}

bool BallCalibration::AskPixelLimits() {
    CAskValueDlg prompt(owner_);
    prompt.titleText = "User input";
    prompt.messageText = Q(FormatC("Current criteria, valid number pixels per ball: [%d, %d]",
                                   size_.minPixels, size_.maxPixels));
    prompt.labelText[0] = Q(FormatC("Minimum number pixels per ball(%d): ", size_.minPixels));
    prompt.labelText[1] = Q(FormatC("Maximum number pixels per ball(%d): ", size_.maxPixels));
    prompt.valueText[0] = QString::number(size_.minPixels);
    prompt.valueText[1] = QString::number(size_.maxPixels);
    prompt.valueShown[0] = prompt.valueShown[1] = 1;
    if (prompt.DoModal() != IDOK) return false;
    // Keeps the limits usable: the minimum is at least 1, and a maximum below the minimum is
    // replaced by five times the minimum. Entries of 200 and 50 give 200 and 1000; equal values
    // are kept.
    size_.minPixels = std::max(1, static_cast<int>(Number(prompt.valueText[0])));
    size_.maxPixels = static_cast<int>(Number(prompt.valueText[1]));
    if (size_.maxPixels < size_.minPixels) size_.maxPixels = 5 * size_.minPixels;
    return true;
}

bool BallCalibration::AskRoughPositions() {
    CAskValueDlg prompt(owner_);
    prompt.titleText = Q(FormatC("User input: rough ball positions in projection %d", first_));
    prompt.messageText = Q(FormatC("Tip: start another copy of Tarvel, scroll to proj %d, move "
                                   "cursor into balls and read its coordinates.",
                                   first_));
    const char* labels[3] = {"Bottom ball position(x,y): %d %d ",
                             "Central ball position(x,y): %d %d ",
                             "Top ball position(x,y): %d %d "};
    // The prompt starts from the coordinates already in start_, cut to whole pixels.
    for (int i = 0; i < 3; ++i) {
        const int x = static_cast<int>(start_.v[2 * i]), y = static_cast<int>(start_.v[2 * i + 1]);
        prompt.labelText[i] = Q(FormatC(labels[i], x, y));
        prompt.valueText[i] = Q(FormatC("%d %d", x, y));
        prompt.valueShown[i] = 1;
    }
    prompt.checkText[0] = "Disable automatic dynamic range";
    prompt.checkShown[0] = 1;
    prompt.checkState1 = autoRange_ == 0 ? 1 : 0;
    if (prompt.DoModal() != IDOK) return false;
    autoRange_ = prompt.checkState1 ? 0 : -5;
    // Points into start_, so the entries and the swap below change the hint directly. Index 2 * i
    // is x and 2 * i + 1 is y.
    float* c = start_.v;
    for (int i = 0; i < 3; ++i) {
        const std::string text = prompt.valueText[i].toStdString();
        // An entry that does not yield exactly two numbers resets that ball to 0, 0.
        if (ReadBallNumbers(text.c_str(), c + 2 * i, 2, false) != 2) c[2 * i] = c[2 * i + 1] = 0;
    }
    // The bottom ball must have the smaller y, because the window below is built from c[1] up to
    // c[5]. Positions typed in reverse, such as 800 for the bottom and 200 for the top, are
    // exchanged; the middle ball stays.
    if (c[1] > c[5]) {
        std::swap(c[0], c[4]);
        std::swap(c[1], c[5]);
    }
    const int r = size_.radius, H = doc_.nCurImageHeight, W = doc_.nCurImageWidth;
    // Narrows the search to 8 radii beyond the outer balls, within the 10 pixel margin. With r =
    // 20, a bottom y of 300 gives 140, while 100 would give -60 and is raised to 10. Left and
    // right stay as Run set them, and FullRun uses the narrowed window too.
    window_.bottom = static_cast<int>(std::max(10.0f, c[1] - float(8 * r)));
    window_.top = static_cast<int>(std::min(float(H - 11), c[5] + float(8 * r)));
    // With the range mode on, the threshold is taken from a small window around each ball instead
    // of the whole search area. The histogram file name carries the view and the three x
    // positions, so tries with other positions get other names.
    if (autoRange_ != 0) {
        BallSearchWindow windows[3];
        for (int i = 0; i < 3; ++i) windows[i] = BallCentreWindow(c[2 * i], c[2 * i + 1], r, W, H);
        const std::string histogram = FormatC(
            "%s_view%d_%d_%d_%d_Hist.csv",
            BallDatasetPrefix(doc_.strFilePath, doc_.nIndexLength).c_str(), doc_.iCurImage,
            static_cast<int>(c[0]), static_cast<int>(c[2]), static_cast<int>(c[4]));
        AutoRange(windows, 3, histogram.c_str());
    }
    return true;
}

// Expects a test that has just found three balls: found_ becomes the start, and the report states
// 3 as a fixed number. manual tells that the user's help was needed, which changes the question,
// some search arguments and the final text.
void BallCalibration::FullRun(bool manual) {
    start_ = found_;
    const float* c = start_.v;
    report_ = FormatC("%d balls are found at at view %d: \n       (%.3f, %.3f), (%.3f, %.3f),(%.3f, "
                      "%.3f) ",
                      3, shownView_, double(c[0]), double(c[1]), double(c[2]), double(c[3]),
                      double(c[4]), double(c[5]));
    if (autoRange_ != 0) {
        report_ += manual ? "\n\nAuto range is ON. Do you want to optimize the range every 5 "
                            "projections? (Otherwise it will be optimized only after a failure.) "
                          : "\n\nAuto range is ON. Do you want to renew range only after a "
                            "failure? (Otherwise it will be optimized every 5 projections.) ";
        const int answer = Box(report_, "Attention!", MB_YESNOCANCEL);
        // Leaving here, or with NO below, skips modelKeysDue_, so the scanner keys are not written
        // either.
        if (answer == IDCANCEL) return;
        const bool yes = answer == IDYES;
        // The two questions are worded the opposite way round, so YES has opposite meanings. After
        // manual help YES gives 5 and NO gives -5; otherwise YES gives -5 and NO gives 5.
        autoRange_ = (yes != manual) ? -5 : 5;
    } else {
        report_ += FormatC("\nContinue to retrieve for all %d projections starting from prj %d?",
                           count_, first_);
        if (Box(report_, "Tarvel", MB_YESNO) == IDNO) return;
    }
    int done = 0;
    doc_.FindBallPositions(report_, false, first_, count_, size_.minPixels, size_.maxPixels,
                           manual, distances_, true, size_.radius, &start_, &window_, &done,
                           autoRange_, manual ? true : newFile_, diameter_,
                           manual ? nullptr : &found_);
    // done is the number of projections processed correctly; anything other than count_ is
    // reported as a partial result.
    if (done == count_) {
        report_ += "The ball positions have been found for all projections. \nCoordinates are "
                   "saved in *_BallPos.txt";
    } else if (manual) {
        report_ += FormatC("Warning: Only %d of %d projections are processed correctly. "
                           "\nCoordinates are saved in *_BallPos.txt",
                           done, count_);
    } else {
        report_ += FormatC("Warning: Only %d of %d projections are processed correctly. "
                           "\nCoordinates (partial) are saved in *_BallPos.txt",
                           done, count_);
        report_ += "\n\nIf this interruption is not due to user cancel, you can try the "
                   "following: ";
        // The advice depends on the range mode just used and suggests the other one. It is given
        // only when no manual help was needed.
        if (autoRange_ != 0) {
            report_ += FormatC("\n\n--- Automatic ranging was ON (%s). ",
                               autoRange_ > 0 ? "Every 5 views" : "Only after failure");
            report_ += autoRange_ < 0
                           ? "\n     You may try again, but allow to adjust every 5 views. "
                           : "\n     You may try again, but allow to adjust only after fauilure. ";
            report_ += "\n     Or, you may quit, stay at this projection, adjust the dynamic range "
                       "so that the 3 balls are clearly isolated;"
                       "then launch the retrival process again, disable the automatic range, "
                       "require to start from current projection.  This procedure can be "
                       "repeated untill all projections are done.";
        } else {
            report_ += "\n\n--- Automatic ranging was OFF. "
                       "\n     You may go to the first projection, adjust the dynamic range so "
                       "that the 3 balls are clearly isolated; then launch the retrival process "
                       "with auto range ON. "
                       "\n     As soon as the 3 balls can be found in the first projection, "
                       "subsequent auto-range can be performed locally and it works more robust. "
                       "\n     Or, you may quit, stay at this projection, adjust the dynamic range "
                       "so that the 3 balls are clearly isolated;"
                       "then launch the retrival process again, but require to start from "
                       "current projection.  This procedure can be repeated untill all "
                       "projections are done.";
        }
    }
    Box(report_, "Attention!", MB_OK);
    // Also set after a partial result, so the scanner keys are added in that case as well.
    modelKeysDue_ = true;
}

// Adds what the calibration needs to know about the scanner to the ball position file. Values
// already there are kept, then the system ini file is tried, and the user is asked last. An
// unknown scanner adds nothing.
void BallCalibration::WriteModelKeys() {
    if (!modelKeysDue_) return;
    const AcqInfo& acq = doc_.acqInfo;
    const BallScannerModel* model = FindBallScannerModel(acq.scannerLabel);
    if (model == nullptr) return;
    const std::string file = BallPositionFilePath(doc_.strFilePath, doc_.nIndexLength);
    const char* section = kCalibrationSection;
    WriteIniString(file.c_str(), section, "Scanner", model->name);
    WriteIniFloat(file.c_str(), section, "Object to Source (mm)", acq.objectToSource, 6);
    WriteIniFloat(file.c_str(), section, "Camera to Source (mm)", acq.cameraToSource, 6);
    // A model without a prompt title has no prompt to show and takes its values by the separate
    // route.
    if (model->promptTitle == nullptr) {
        WriteModel6310(*model, file);
        return;
    }
    // This array and the two below hold three values, so a model's keyCount must not exceed 3. A
    // key absent from the file reads as 0.
    float values[3] = {};
    for (int i = 0; i < model->keyCount; ++i)
        values[i] = ReadIniFloat(file.c_str(), section, model->keys[i], 0);
    if (!BallModelValuesMissing(*model, values)) return;
    const std::string folder = std::filesystem::path(doc_.strFilePath).parent_path().string();
    auto write = [&](const float* v) {
        for (int i = 0; i < model->keyCount; ++i)
            WriteIniFloat(file.c_str(), section, model->keys[i], v[i], 6);
    };
    if (model->systemIni != nullptr) {
        const std::string ini = FindCompanionFile(folder + "/" + model->systemIni);
        if (!ini.empty()) {
            float read[3] = {};
            for (int i = 0; i < model->keyCount; ++i)
                read[i] = ReadIniFloat(ini.c_str(), "System", model->iniKeys[i], 0);
            // Values from the ini file are written only if they pass the model's check; otherwise
            // the prompt follows.
            if (BallIniValuesPass(*model, read)) {
                write(read);
                return;
            }
        }
    }
    // Repeats until the values pass or the user cancels. Each round starts again from the model's
    // own texts, so rejected entries are not kept.
    for (;;) {
        CAskValueDlg prompt(owner_);
        prompt.titleText = WithProjection(model->promptTitle, first_);
        prompt.messageText = WithProjection(model->promptMessage, first_);
        for (int i = 0; i < model->keyCount; ++i) {
            prompt.labelText[i] = model->promptLabels[i];
            prompt.valueText[i] = model->promptTexts[i];
            prompt.valueShown[i] = 1;
        }
        if (prompt.DoModal() != IDOK) return;
        float typed[3] = {};
        for (int i = 0; i < model->keyCount; ++i) typed[i] = Number(prompt.valueText[i]);
        if (BallPromptValuesPass(*model, typed)) {
            write(typed);
            return;
        }
        if (Box("The given values seem to be far from the expected values.\nPlease check again.",
                "Attention!", MB_OKCANCEL) != IDOK)
            return;
    }
}

// Needs the system ini file and the camera type; without the file it ends without asking. Both
// distances are written together or not at all.
void BallCalibration::WriteModel6310(const BallScannerModel& model, const std::string& file) {
    const char* section = kCalibrationSection;
    const float a = ReadIniFloat(file.c_str(), section, model.keys[0], 0);
    const float b = ReadIniFloat(file.c_str(), section, model.keys[1], 0);
    const float present[2] = {a, b};
    if (!BallModelValuesMissing(model, present)) return;
    const std::string folder = std::filesystem::path(doc_.strFilePath).parent_path().string();
    const std::string ini = FindCompanionFile(folder + "/" + model.systemIni);
    if (ini.empty()) return;
    const std::string prefix = BallDatasetPrefix(doc_.strFilePath, doc_.nIndexLength);
    // 1 stands for flat-panel and 2 for CCD; 0 means the log did not settle it, and the user is
    // asked.
    int type = BallCameraTypeFromLog(prefix + ".log");
    if (type == 0) {
        const int answer = Box(
            "Could not figure out if the ball-scan is done with CCD or flat-panel. \nPlease "
            "confirm: is with CCD? \n(If you answer cancel: no further information will be "
            "retrieved from system ini file.) \n",
            "Attention!", MB_YESNOCANCEL);
        if (answer == IDCANCEL) return;
        type = answer == IDYES ? 2 : 1;
    }
    const float object = ReadIniFloat(ini.c_str(), "System", "Object to source distance(mm)", 0);
    // The camera type selects the section to read, so it has to be known first.
    const float camera = ReadIniFloat(ini.c_str(), type == 1 ? "Flat-Panel" : "CCD",
                                      "max.distance from source", 0);
    // A missing key reads as 0 and fails the 0.1 limit, which keeps a half-filled pair out of the
    // file.
    if (camera > 0.1f && object > 0.1f && (type == 1 || type == 2)) {
        WriteIniFloat(file.c_str(), section, kMaxSourceToCamera, camera, 6);
        WriteIniFloat(file.c_str(), section, kMaxSourceToObject, object, 6);
        WriteIniInt(file.c_str(), section, kCameraTypeKey, type);
    }
}

}  // namespace

void CMainFrame::OnBallCalibration() {
    if (document_ == nullptr) return;
    // A running animation would change the 2D image between a projection being shown and its
    // bitmap being searched.
    SettleAnimation();
    // A new object for each command, so hints, limits and range mode from an earlier run do not
    // carry over.
    BallCalibration(*document_, this).Run();
}
