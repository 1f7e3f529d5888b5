#pragma once
// Which image file a name stands for, and the header of an image file without its pixels.
#include "platform/win_types.h"

// Image file types of the display bitmap's loaders.
enum ImageFileType : int {
    kImageByName = 0,
    kImageBmp = 1,
    kImageJpg = 2,
    kImagePng = 3,
    kImageTif = 4,
    kImageRawStack = 5,
    kImageDicom = 6,
    kImageByNameToo = 7,
};

// By the last three characters of the path, in any case: "bmp", "TIF" or "IFF" (so "tiff"
// counts), "jpg", "png", "f4f", "dcm"; 0 for anything else (a name ending in "jpeg" too).
int ImageFileTypeFromName(const char* path);

// The header of an image file of type 1 (BMP), 2 (JPG or PNG; 8 bits when the file carries the
// program's calibration), 4 (TIFF), 5 (raw image stack) or 6 (DICOM): the reader's result, 0 for
// another type.
int ReadImageFileInfo(const char* path, BITMAPINFOHEADER* info, int type);
