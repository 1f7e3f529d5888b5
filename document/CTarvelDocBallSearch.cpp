// The 3-ball calibration's ball search: the document shows each projection as the 2D image,
// keeps its display range adapted to the balls, and hands the display bitmap to the Qt-free
// search of scantools/engine, writing the ball position file as each projection is finished.
#include <algorithm>
#include <memory>
#include <numeric>
#include <vector>

#include "core/settings.h"
#include "display/engine/ImageWindowModel.h"
#include "document/CTarvelDoc.h"
#include "document/DocumentFrame.h"
#include "document/DocumentView.h"
#include "document/ProgressWindowRelay.h"
#include "document/engine/preferences.h"
#include "formats/curve_file.h"
#include "platform/c_locale.h"
#include "platform/qt/CSimProgDlg.h"
#include "platform/qt/UserDialogs.h"
#include "scantools/engine/ball_blobs.h"
#include "scantools/engine/ball_position_file.h"
#include "scantools/engine/ball_scan.h"
#include "scantools/engine/ball_threshold.h"

namespace {

constexpr char kRegistrySection[] = "Ball positions";
constexpr char kRegistryValue[] = "Ball parameters";

}  // namespace

int CTarvelDoc::FindBallBlobs(BallImage& image, float& x, float& y, POINT seed, int minimum,
                              int maximum, const POINT* origin, const SIZE* size,
                              int minAspectPercent, int* rejected, bool checkCount,
                              bool weighted) {
    // Forwards the arguments unchanged; no member of the document is read here.
    return FindBallBlob(image, x, y, seed, minimum, maximum, origin, size, minAspectPercent,
                        rejected, checkCount, weighted);
}

// Takes the histogram from one of two sources: counted afresh over the windows when these are
// given and the 2D window holds a 16-bit image, otherwise the caller's. With neither the result is
// false and lower and upper stay as they came.
bool CTarvelDoc::FindBallThreshold(int& lower, int& upper, int radius, const uint32_t* histogram,
                                   int bins, const BallSearchWindow* windows, int windowCount,
                                   const char* histogramFile) {
    if (bins < 1) return false;
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    ImageWindowModel* window = view != nullptr ? view->ImageWindow(ImageWindowId::TwoD) : nullptr;
    std::vector<uint32_t> fresh;
    if (windows != nullptr && windowCount > 0 && window != nullptr && window->pImg16 != nullptr &&
        window->pImg16->rows != nullptr) {
        fresh.resize(static_cast<size_t>(bins));
        BallWindowHistogram(*window->pImg16, windows, windowCount, fresh.data(), bins);
        // Just the fresh histogram is written out, with the bin index as x: 256 bins give x from 0
        // to 255.
        if (histogramFile != nullptr) {
            std::vector<int32_t> x(fresh.size()), y(fresh.begin(), fresh.end());
            std::iota(x.begin(), x.end(), 0);
            WriteCurveFile(histogramFile, 1, bins, x.data(), y.data(), nullptr, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr, 1);
        }
        // The vector lives until the function returns, so the pointer holds for the threshold call
        // below.
        histogram = fresh.data();
    }
    if (histogram == nullptr) return false;
    return BallThresholdFromHistogram(histogram, bins, radius, lower, upper);
}

// Shows the projections one after another and looks for three balls in each. While no centres are
// known the whole image is scanned; once found, the centres are carried to the next projection and
// tracked from there. A projection gets at most two attempts, the second usually in an adapted
// display range. The return value is the number of balls seen in the last attempt; the number of
// finished projections goes to doneCount.
int CTarvelDoc::FindBallPositions(std::string& report, bool singleView, int first, int count,
                                  int minPixels, int maxPixels, bool quiet,
                                  const float* distances, bool writeFile, int radius,
                                  const BallCentres* startCentres,
                                  const BallSearchWindow* startWindow, int* doneCount,
                                  int autoRange, bool newFile, float ballDiameter,
                                  BallCentres* foundCentres) {
    // The outputs are reset before anything can fail, so a caller finds zero projections and
    // unknown centres after an early end.
    report.clear();
    if (doneCount != nullptr) *doneCount = 0;
    if (foundCentres != nullptr) *foundCentres = BallCentres{};
    const int runCount = singleView ? 1 : count;
    const std::string prefix = BallDatasetPrefix(strFilePath, nIndexLength);
    const std::string file = prefix + "_BallPos.txt";
    const int W = nCurImageWidth, H = nCurImageHeight, r = radius;
    const int direction = acqInfo.rotationDirection, total = dsInfo.iTotalSeq;

    // The default window keeps 10 pixels clear of the border; top is the larger row. A height of
    // 1000 gives rows 10 to 989.
    BallSearchWindow window{10, H - 11, W - 11, 10};
    // Known centres narrow the rows to 8 radii beyond the first and third ball. With H 1000, r 20,
    // c[1] 300 and c[5] 700, bottom is 140 and top is 860.
    if (startCentres != nullptr && startCentres->Known()) {
        const float* c = startCentres->v;
        window.top = static_cast<int>(std::min(float(H - 11), c[5] + float(8 * r)));
        window.bottom = static_cast<int>(std::max(10.0f, c[1] - float(8 * r)));
    } else if (startWindow != nullptr) {
        window = *startWindow;
    }

    int balls = 0;
    std::string details;
    DocumentView* view = frame_ != nullptr ? frame_->ActiveView() : nullptr;
    ImageWindowModel* twoD = view != nullptr ? view->ImageWindow(ImageWindowId::TwoD) : nullptr;
    // Without a 2D bitmap on show nothing is searched or written, and balls stays 0 for the
    // message and the result.
    if (twoD != nullptr && iViewMode == kView2D && twoD->dib.GetBits() != nullptr) {
        CSimProgDlg progress;
        progress.Create(CSimProgDlg::IDD, OwnerWindow());
        progress.AttachTaskbar(frame_->Taskbar(), true);
        progress.PlaceWindow(0);
        progress.setWindowTitle(QStringLiteral("Find ball positions from a 3-ball calibration scan"));
        progress.show();
        ProgressWindowRelay relay(progress);
        relay.SetText("Busy at projection 0 ..... 0% done");
        relay.SetPos(0);

        // The working image is as wide as a whole bitmap line, padding included, and the size is
        // fixed here for the run. That is why a projection of another size ends the run below.
        const int stride = static_cast<int>(twoD->dib.GetBytesPerLine());
        const int rows = twoD->dib.GetDimensions(false).cy;
        BallImage work(stride, rows, 1);
        BallSearchLimits limits;
        limits.radius = r;
        limits.minPixels = minPixels;
        limits.maxPixels = maxPixels;
        limits.sem = std::string(acqInfo.scannerLabel).find("SEM_Orbelle") != std::string::npos;
        limits.xrf = acqInfo.microXrf != 0;
        const int halfWidth = BallRecentringHalfWidth(stride, total);

        int start = first, done = 0;
        // The header is written before the search with the planned number of views. Its result is
        // kept for the correction at the end, when fewer views were finished.
        if (writeFile) {
            BallRunHeader run;
            run.first = first;
            run.count = runCount;
            run.newFile = newFile;
            run.distances = distances;
            run.ballDiameter = ballDiameter;
            run.projectionCount = total;
            start = WriteBallRunHeader(file, acqInfo, run);
        }
        // Start centres let the very first projection be tracked instead of scanned.
        BallCentres carried = startCentres != nullptr && startCentres->Known() ? *startCentres
                                                                              : BallCentres{};
        // A step of 0 counts as 1, as the loop would otherwise show the same projection again and
        // again.
        const int step = std::max(1, dsInfo.iSeqStep);
        bool stop = false;
        for (int k = 0; k < runCount && !stop; ++k) {
            const int p = first + k * step;
            // The projection is made the document's current image because the search reads its
            // pixels from the 2D window's bitmap.
            if (!UpdateImageAndTitle(1, p, 0, 0, -1, 1)) {
                relay.SetText(FormatC(" Failed to read image at %d...", p));
                break;
            }
            // A projection of another size than the first cannot be searched in its bitmap.
            if (static_cast<int>(twoD->dib.GetBytesPerLine()) != stride ||
                twoD->dib.GetDimensions(false).cy != rows || work.rows == nullptr) {
                relay.SetText(FormatC(" Failed to read image at %d...", p));
                break;
            }
            bool counted = false;
            // The second attempt takes place if the first sets again; any other outcome leaves
            // this loop.
            for (int attempt = 0; attempt < 2; ++attempt) {
                // Asked before both attempts, so a stop takes effect within a projection. It ends
                // the outer loop as well.
                if (relay.Stopped()) {
                    stop = true;
                    break;
                }
                // Counts the projections before this one: k 5 of 20 shows 25, and the last one
                // does not reach 100.
                const int percent = k * 100 / runCount;
                relay.SetText(FormatC(" Busy at projection %d ..... %d%% done", p, percent));
                relay.SetPos(percent);

                // With autoRange 0 the range is never adapted. A positive value also adapts it
                // ahead of the first attempt at regular distances: 10 does so at k 10, 20 and so
                // on. A negative value leaves it to the second attempts.
                if (autoRange != 0 &&
                    (attempt == 1 || (autoRange > 0 && k > 0 && k % autoRange == 0))) {
                    // The present display range is the starting value, so it is set again
                    // unchanged when there is no histogram to take a threshold from.
                    int lower = static_cast<uint16_t>(static_cast<int>(fWindowMin));
                    int upper = static_cast<uint16_t>(static_cast<int>(fWindowMax));
                    // Without centres in memory the position file may still have some: the first
                    // projection looks for its own entry, a later one for that of the projection
                    // before. With step 2, projection 16 reads the entry of 14.
                    if (!carried.Known() && writeFile && runCount > 1) {
                        BallCentres before;
                        if (ParseBallEntry(ReadBallEntry(file, k == 0 ? p : p - step, direction,
                                                         total),
                                           before))
                            carried = before;
                    }
                    if (carried.Known()) {
                        const float* c = carried.v;
                        // One window around each ball, so that the threshold is taken from the
                        // balls and their surroundings and not from the whole image.
                        const BallSearchWindow windows[3] = {
                            BallCentreWindow(c[0], c[1], r, W, H),
                            BallCentreWindow(c[2], c[3], r, W, H),
                            BallCentreWindow(c[4], c[5], r, W, H)};
                        const std::string histogramFile = FormatC(
                            "%s_view%d_%d_%d_%d_%d_%d_%dHist.csv", prefix.c_str(), p, int(c[0]),
                            int(c[1]), int(c[2]), int(c[3]), int(c[4]), int(c[5]));
                        // The document's own 256-bin histogram is the substitute for when the 2D
                        // window has no 16-bit image to count.
                        FindBallThreshold(lower, upper, r, pImageHistogram.get(), 256, windows, 3,
                                          histogramFile.c_str());
                        SetDisplayRange(float(lower), float(upper), 1);
                    } else if (attempt == 1) {
                        // With no centres the wide window is counted, and this waits for the
                        // second attempt. No substitute histogram is given here, so an image
                        // without 16-bit data keeps its range.
                        FindBallThreshold(lower, upper, r, nullptr, 256, &window, 1, nullptr);
                        SetDisplayRange(float(lower), float(upper), 1);
                    }
                }
                const std::string key = BallViewKey(BallViewNumber(p, direction, total));
                // Filled anew in both attempts, as a changed display range changes the bitmap the
                // search works on.
                FillBallWorkingImage(work, twoD->dib.GetBits(), limits.xrf);

                std::string entry;
                details.clear();
                bool again = false;
                // Common end of a successful search: the centres become the start for the next
                // projection and go to the caller's foundCentres.
                auto succeed = [&](const std::string& centres) {
                    ParseBallEntry(centres, carried);
                    if (foundCentres != nullptr) *foundCentres = carried;
                    // When no file is written, a first success is searched once more in the range
                    // adapted to the balls just found, and centres from a successful second pass
                    // replace the first ones. With a file the first success stands.
                    again = autoRange != 0 && !writeFile && attempt == 0;
                };
                // Tracking needs centres from the projection before, from the caller or from the
                // file; the branch after this one scans for them.
                if (carried.Known()) {
                    balls = TrackBalls(work, carried, limits, halfWidth, entry);
                    details = entry;
                    if (balls == 3) {
                        if (writeFile) {
                            DeleteIniKey(file.c_str(), kBallPositionsSection, key.c_str());
                            WriteIniString(file.c_str(), kBallPositionsSection, key.c_str(),
                                           entry.c_str());
                        }
                        counted = true;
                        succeed(entry);
                    } else if (attempt == 1 && writeFile) {
                        // Balls lost for the second time in a run with a file: the message takes
                        // the place of the position under this view's key, the centres are
                        // forgotten and the run ends.
                        report = FormatC("Failed at view %d: %d balls found at %s", p, balls,
                                         entry.c_str());
                        DeleteIniKey(file.c_str(), kBallPositionsSection, key.c_str());
                        WriteIniString(file.c_str(), kBallPositionsSection, key.c_str(),
                                       report.c_str());
                        carried = BallCentres{};
                        stop = true;
                    } else {
                        // Without a file a second failure does not end the run: the projection
                        // stays uncounted and the next one is shown.
                        again = attempt == 0;
                    }
                } else {
                    std::string found;
                    balls = ScanForBalls(work, limits, runCount == 1, found, details);
                    // A single projection is not tried again when its scan fails; the caller gets
                    // what was found in the report.
                    if (runCount == 1) {
                        if (balls == 3) {
                            details += FormatC("\nNumber of balls found: %d. ", 3);
                            succeed(found);
                        } else {
                            report += FormatC("\nBalls found at:    %s.", found.c_str());
                            report += FormatC("\nMore detailed info:    %s.\n", details.c_str());
                        }
                    } else if (balls == 3) {
                        if (writeFile)
                            WriteIniString(file.c_str(), kBallPositionsSection, key.c_str(),
                                           details.c_str());
                        counted = true;
                        succeed(details);
                    } else if (attempt == 0) {
                        // The first failed scan of a run is repeated, with the range adapted to
                        // the wide window if autoRange is on.
                        again = true;
                    } else {
                        if (writeFile)
                            WriteIniString(file.c_str(), kBallPositionsSection, key.c_str(),
                                           (details + " Wrong position! ").c_str());
                        // The run ends here because later projections would have no centres to be
                        // tracked from.
                        stop = true;
                    }
                }
                if (!again) break;
            }
            // A projection counts once, whichever attempt found its balls.
            if (counted) ++done;
        }
        if (doneCount != nullptr) *doneCount = done;
        // The header still names the planned number of views, so a run that ended early or skipped
        // projections has it corrected.
        if (writeFile && done != runCount)
            CorrectBallNumberOfViews(file, first, runCount, done, start, direction, total);
    }
    // The box is for a single projection searched on the user's behalf; longer runs show their
    // state in the progress window.
    if (runCount == 1 && !quiet) {
        const std::string text =
            balls == 3 ? FormatC("Three balls are found in projection %d. \n %s ", first,
                                 details.c_str())
                       : FormatC("Failed. %d balls are found in projection %d. \n%s", balls,
                                 first, details.c_str());
        MessageBox(OwnerWindow(), QString::fromStdString(text), "Tarvel", MB_OK);
    }
    return balls;
}

// The caller's distances go in as starting values and are copied back whatever the result. Paths
// of fewer than 8 characters are refused before the file is looked for.
bool CTarvelDoc::ReadBallPositions(float& distance12, float& distance23, float& distance13,
                                   float& ballDiameter, int& spiralFirst, int& spiralLast) {
    if (strFilePath.size() < 8) return false;
    float distances[3] = {distance12, distance23, distance13};
    const bool read = ReadBallPositionFile(BallPositionFilePath(strFilePath, nIndexLength),
                                           distances, ballDiameter, spiralFirst, spiralLast);
    distance12 = distances[0];
    distance23 = distances[1];
    distance13 = distances[2];
    return read;
}

// Serves both directions: with read false the four values are stored as one line of text, with
// read true they are parsed back from it.
bool CTarvelDoc::BallPositionsRegistry(float& distance12, float& distance23, float& distance13,
                                       float& ballDiameter, bool read) {
    if (!read)
        return WriteRegString(kAppName, kRegistrySection, kRegistryValue,
                              FormatC("%.6f, %.6f, %.6f, %.6f", double(distance12),
                                      double(distance23), double(distance13),
                                      double(ballDiameter))
                                  .c_str()) != 0;
    // One byte less than the array is offered, which leaves room for the closing zero.
    char text[255] = {};
    ReadRegString(kAppName, kRegistrySection, kRegistryValue, "", text, 254);
    float values[4];
    // The caller's values are replaced all together or not at all: four numbers must be present
    // and above 0.0001. The negated comparison also refuses a NaN.
    if (ReadBallNumbers(text, values, 4, true) != 4) return false;
    for (float value : values)
        if (!(value > 0.0001f)) return false;
    distance12 = values[0];
    distance23 = values[1];
    distance13 = values[2];
    ballDiameter = values[3];
    return true;
}
