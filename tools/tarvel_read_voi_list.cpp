// tarvel-read-voi-list: prints the VOIs of a VOI list file as the program reads them, so that
// scripts can check what a run wrote.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/RegPose.h"
#include "document/engine/voi_list.h"
#include "document/engine/voi_list_file.h"
#include "document/engine/voi_list_ops.h"

namespace {

constexpr const char* kUsage =
    "usage: tarvel-read-voi-list FILE PIXEL_UM\n"
    "  one line for the list: 'list N WxHxD at PXxPYxPZ um'\n"
    "  one line for each VOI: 'voi LABEL size W H D start X Y Z' (full-resolution voxels)\n"
    "  then the first VOI in voxels of PIXEL_UM: 'first size W H D start X Y Z of W H D'\n";

}  // namespace

// The file is read twice: once as a whole list, then by path for its first VOI at the pixel size
// given. Exit code 2 means bad arguments, 1 that the second read failed or the list held no VOI.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string path = argv[1];
    char* end = nullptr;
    const float um = std::strtof(argv[2], &end);
    // The whole argument must be a number above zero; the negated comparison refuses NaN as well.
    if (end == argv[2] || *end != '\0' || !(um > 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    VoiList list{};
    std::string prefix;
    RegPose pose;
    const int n = ReadVoiListFile(path, list, prefix, &pose);
    std::printf("list %d %dx%dx%d at %gx%gx%g um\n", n, list.nGlobalWidth, list.nGlobalHeight,
                list.nGlobalSlices, double(list.fPixelX), double(list.fPixelY),
                double(list.fPixelZ));
    // A count of zero or less prints no VOI lines, but the list line above still appears.
    for (int i = 0; i < n; ++i) {
        const VoiRecord& v = list.pVoi[i];
        // The precision stops the label after 16 characters even if no terminating null comes
        // before.
        std::printf("voi %.16s size %d %d %d start %d %d %d\n", v.szLabel, v.nWidth, v.nHeight,
                    v.nSlices, v.xStart, v.yStart, v.zStart);
    }
    // The records are not used past this point; only the count n is still needed for the exit
    // code.
    ReleaseVoiList(list);
    // The same size is used on all three axes.
    const float pixel[3] = {um, um, um};
    int start[3], size[3], extent[3];
    std::string error;
    if (!ReadVoiFromListFile(error, path, pixel, start, size, extent, nullptr, 0)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::printf("first size %d %d %d start %d %d %d of %d %d %d\n", size[0], size[1], size[2],
                start[0], start[1], start[2], extent[0], extent[1], extent[2]);
    return n > 0 ? 0 : 1;
}
