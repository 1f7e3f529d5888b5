#pragma once
// What the open dialog concludes from the name and header of the selected file, without a
// window: its loader type, the navigation-file warning, the pixel sizes for down-sampling and
// the texts it shows.
#include <cstdint>
#include <string>

#include "platform/win_types.h"

struct DatasetInfo;

// 1 BMP, 2 JPG and PNG, 4 TIFF and IIF, 5 f4f, 6 DICOM, by the extension in any case; 0 for
// anything else.
int OpenTypeCode(const std::string& path);

// "_spr", "_sp2", "_pp1" or "_pp2" when the name (any case) is one of the program's intermediate
// or navigation files of that suffix; empty otherwise.
std::string NavigationFileSuffix(const std::string& path);

// Pixel sizes for the factor computations: from the resolutions (1.0 and the x size without
// them), z the finer in-plane size times the dataset's index step.
void DownsamplePixelSizes(const BITMAPINFOHEADER& info, int indexStep, float& px, float& py,
                          float& pz);

// "Image size: NxWxH" for a series, "Image size: WxH" for one image, else empty.
std::string ImageSizeText(const DatasetInfo& info, const BITMAPINFOHEADER& header);

// "New size:  ..." for the per-axis factors.
std::string NewSizeText(int imageCount, const BITMAPINFOHEADER& header, int fx, int fy, int fz);

// The images the dialog counts: the numbered block, else the files found.
int SelectedImageCount(const DatasetInfo& info);
