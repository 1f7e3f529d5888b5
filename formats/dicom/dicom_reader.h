#pragma once
// The DICOM reader's two entry points: the size and format of a file's frames as a bitmap header,
// and one frame read into the caller's bottom-up bitmap buffer at 8, 16 or 24 bits. Both return 0
// on failure with an error code in `error`:
//
//  code  ReadDicomHeader                        ReadDicom
//  -1    no file name or header                 no buffer or header; a crop or buffer that
//                                               does not fit the file's frame
//  -2    transfer syntax not supported          transfer syntax not supported; out of memory
//  -3    photometric interpretation             photometric interpretation; another exception
//  -4    bits allocated not supported (colour   bits allocated not supported; a file cut short
//        above 8 bits a sample); a file cut     (truncated or not DICOM); a frame that cannot be
//        short (truncated or not DICOM, pixel   read; any other exception
//        data short of one frame)
//  -5    the file could not be loaded           the file could not be loaded
//  -6    out of memory                          -
//  -7    another exception                      -
#include "platform/win_types.h"

// The number of frames (at least 1, at most what the pixel data holds), or 0. `ratio` receives the slice distance over the pixel
// size, `bitsStored` Bits Stored.
int ReadDicomHeader(const char* fileName, BITMAPINFOHEADER* header, float* ratio, int* bitsStored,
                    int* error);

// Reads frame `frame` into `buffer`, laid out as `header` says (biWidth x biHeight at biBitCount
// bits; rows padded to 4 bytes with `padded`). `greyMode` 1 to 5 turns colour into grey.
// `windowLow`/`windowHigh` receive the grey window the output spans; `origin` picks the corner
// of a crop (x, y counted from the frame's last row, as in a bottom-up bitmap).
int ReadDicom(const char* fileName, void* buffer, const BITMAPINFOHEADER* header, int frame,
              RGBQUAD* palette, int padded, int greyMode, int* error, float* windowLow,
              float* windowHigh, const POINT* origin);
