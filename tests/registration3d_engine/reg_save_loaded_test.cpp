// The loaded-resolution save over previews in memory, its series read back by Python's readers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "registration3d/engine/reg_save_loaded.h"
#include "registration3d/engine/reg_save_names.h"
#include "registration3d/engine/registration_views.h"
#include "tests/support/run_python.h"
#include "tests/support/stop_after.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using tq::test::RunPython;

namespace {

// The Python checks repeat these sizes as 6, 20, 24, so both have to change together.
constexpr int X = 24, Y = 20, Z = 6;

// A preview of X x Y x Z voxels (unless sized otherwise) of `bytes` each: value
// (x + 7y + 31z) * scale + base.
struct Preview {
    // The record points into this vector, so a Preview must live as long as any job that uses its
    // record.
    std::vector<uint8_t> voxels;
    Img3DRecord record;
    // The parameters hide the file's constants of the same names, and the defaults reach those
    // through "::".
    Preview(int bytes, int base, int scale, int X = ::X, int Y = ::Y, int Z = ::Z)
        : voxels(size_t(X) * Y * Z * size_t(bytes)) {
        for (int z = 0; z < Z; ++z)
            for (int y = 0; y < Y; ++y)
                for (int x = 0; x < X; ++x) {
                    // x runs fastest, then y, then z, the order in which the scripts reshape the
                    // raw dump.
                    const size_t i = (size_t(z) * Y + size_t(y)) * X + size_t(x);
                    const int v = (x + 7 * y + 31 * z) * scale + base;
                    if (bytes == 2) {
                        const uint16_t w = uint16_t(v);
                        std::memcpy(&voxels[2 * i], &w, 2);
                    } else {
                        // One-byte values wrap at 256: the last voxel with base 10 is 23 + 133 +
                        // 155 + 10 = 321 and is stored as 65.
                        voxels[i] = uint8_t(v);
                    }
                }
        record.width = X;
        record.height = Y;
        record.depth = Z;
        record.outputKind = bytes;
        // Rows follow each other without padding, which the raw dump relies on.
        record.stride = X * bytes;
        record.pixelSizeX = record.pixelSizeY = record.pixelSizeZ = 0.02f;
        record.memoryOutput = voxels.data();
        record.displayLow = 0;
        record.displayHigh = bytes == 2 ? 65535 : 255;
    }
    // The stream is a temporary that closes at the end of the statement, so the data is on disk
    // before Python opens it.
    void Save(const std::string& path) const {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(voxels.data()), std::streamsize(voxels.size()));
    }
};

class RegSaveLoaded : public ::testing::Test {
protected:
    // A pair saved whole at the original range: target, reference and difference.
    RegLoadedSaveJob Job(const Preview& target, const Preview& reference,
                         const std::string& extension) {
        // Tests take this job and change just the fields they are about. It stores the addresses
        // of both records, so the two previews have to outlive it.
        RegLoadedSaveJob job;
        const std::string data = dir.file("data/");
        fs::create_directories(data);
        fs::create_directories(dir.file("out"));
        for (int side = 0; side < 2; ++side) {
            RegLoadedSide& s = side == 0 ? job.target : job.reference;
            const std::string prefix = side == 0 ? "tar_rec" : "ref_rec";
            s.volumes[0] = side == 0 ? &target.record : &reference.record;
            s.count = 1;
            // This name serves for the series name and the log beside it; the picture itself is
            // not created, since the voxels come from memory.
            s.datasetFiles[0] = data + prefix + "0000.tif";
            // The log states the same 20 um as the previews' pixel size of 0.02.
            std::ofstream(data + prefix + ".log") << "[Reconstruction]\nPixel Size (um)=20\n";
            // The four digits and the extension are dropped and the suffix is added, so
            // tar_rec0000.tif leads to files that start with tar_rec_Tar.
            s.series[0] = RegSeriesName(dir.file("out/"), s.datasetFiles[0], 4,
                                        side == 0 ? kRegTargetSuffix : kRegReferenceSuffix);
            s.extension = extension;
            s.save = true;
            s.description = side == 0 ? "t" : "r";
        }
        job.referencePass = true;
        job.originalRange = true;
        job.difference = true;
        // The difference series is named after the target, not the reference.
        job.differenceSeries =
            RegSeriesName(dir.file("out/"), job.target.datasetFiles[0], 4, kRegDifferenceSuffix);
        job.differenceExtension = extension;
        job.differenceDescription = "d";
        job.grid = WholeVolumeGrid(X, Y, Z);
        job.pixelUm[0] = job.pixelUm[1] = 20.0f;
        job.stamp = {"Tarvel (test)", "now"};
        return job;
    }
    std::string Out(const std::string& name) const { return dir.file("out/" + name); }

    // Each test gets its own fixture object and with it its own folder, so files of one test
    // cannot satisfy the checks of another.
    tq::test::TempDir dir;
};

}  // namespace

// Both sides hold equal voxels and the pose is the identity, so the files must repeat the preview
// exactly and the difference must be 32768 throughout, the 16-bit value for no difference.
TEST_F(RegSaveLoaded, IdentityWholeVolumeWritesThePreviewsAndTheirDifference) {
    const Preview target(2, 1000, 3), reference(2, 1000, 3);
    RegLoadedSaveJob job = Job(target, reference, "tif");
    job.numbering = PlanRegNumbering(-0.05f, 0.02f, false, 0);  // F0 = -2: numbered from 0
    // 1000 is far above the six slices, so the stop does not occur in this run.
    tq::test::StopAfter progress(1000);
    const RegLoadedSaveResult result = SaveRegisteredLoaded(job, progress);
    EXPECT_EQ(result.errors, 0) << result.errorText;
    EXPECT_FALSE(result.aborted);
    // The last names belong to the sixth slice, numbered 5 because counting starts at 0.
    EXPECT_EQ(result.lastTarget, Out("tar_rec_Tar0005.tif"));
    EXPECT_EQ(result.lastDifference, Out("tar_rec_Diff0005.tif"));
    EXPECT_EQ(progress.texts.front(), "Save target reference difference images:  0% done. ");
    // Progress is reported with the index of the slice at hand, so it ends at 83 and not at 100.
    EXPECT_EQ(progress.positions.back(), 83);  // 5 x 100 / 6, rounded
    target.Save(dir.file("target.raw"));
    // Besides the voxels, the script turns the resolution tag back into micrometres per pixel, for
    // inch or centimetre units, and expects the 20 of the job.
    const std::string checked = RunPython(R"(
import sys, glob, numpy as np, tifffile
out, raw = sys.argv[1], sys.argv[2]
vol = np.fromfile(raw, dtype='<u2').reshape(6, 20, 24)
for kind in ('Tar', 'Ref', 'Diff'):
    names = sorted(glob.glob(out + '/tar_rec_%s*.tif' % kind) + glob.glob(out + '/ref_rec_%s*.tif' % kind))
    assert len(names) == 6, (kind, names)
    assert names[0].endswith('0000.tif'), names[0]
    for z, name in enumerate(names):
        with tifffile.TiffFile(name) as f:
            page = f.pages[0]
            img = page.asarray()
            # rows are written bottom-up, so the file's first row is the preview's last
            got = img[::-1]
            want = vol[z] if kind != 'Diff' else np.full((20, 24), 32768, np.uint16)
            assert img.dtype == np.uint16 and np.array_equal(got, want), (kind, z)
            xr = page.tags['XResolution'].value
            per_um = {2: 25400.0, 3: 10000.0}[int(page.tags['ResolutionUnit'].value)]
            assert abs(per_um / (xr[0] / xr[1]) - 20.0) < 0.001, xr
print('ok')
)",
                                          {dir.file("out"), dir.file("target.raw")});
    EXPECT_EQ(checked, "ok\n");
    for (const char* log : {"tar_rec_Tar.log", "ref_rec_Ref.log", "tar_rec_Diff.log"})
        EXPECT_TRUE(fs::exists(Out(log))) << log;
}

// The shift is made of whole voxels, so interpolation adds no rounding and the comparison can be
// exact.
TEST_F(RegSaveLoaded, ShiftedTargetEqualsScipysShiftInTheInterior) {
    const Preview target(2, 500, 5), reference(2, 0, 0);
    RegLoadedSaveJob job = Job(target, reference, "tif");
    job.difference = false;
    // An output voxel takes the target value from x - 2, y + 1, z - 1, which is 2 - 7 + 31 = 26
    // steps of 5, or 130, lower. Scipy lists axes as z, y, x, hence (1, -1, 2) in the script. The
    // border is left out because the shift brings in voxels from outside the volume there.
    job.shift = vec3(2, -1, 1);
    tq::test::StopAfter progress(1000);
    ASSERT_EQ(SaveRegisteredLoaded(job, progress).errors, 0);
    target.Save(dir.file("target.raw"));
    const std::string checked = RunPython(R"(
import sys, numpy as np, tifffile
from scipy import ndimage
out, raw = sys.argv[1], sys.argv[2]
vol = np.fromfile(raw, dtype='<u2').reshape(6, 20, 24).astype(np.float64)
got = np.stack([tifffile.imread(out + '/tar_rec_Tar%04d.tif' % z)[::-1] for z in range(6)])
# the shift (x 2, y -1, z 1) moves the target's content by that much, rows counted upwards
want = ndimage.shift(vol, (1, -1, 2), order=1)
same = np.array_equal(got[2:-2, 2:-2, 3:-3], want[2:-2, 2:-2, 3:-3].astype(np.uint16))
print('ok' if same else 'differs')
)",
                                          {dir.file("out"), dir.file("target.raw")});
    EXPECT_EQ(checked, "ok\n");
}

// Target and reference differ from voxel to voxel here, so a cut at a wrong place changes the
// difference files too.
TEST_F(RegSaveLoaded, VoiIsCutOutAndWidenedToFour) {
    const Preview target(2, 1000, 3), reference(2, 2000, 1);
    RegLoadedSaveJob job = Job(target, reference, "tif");
    job.voi = true;
    // The cut covers columns 3 to 10, rows 4 to 9 and slices 2 to 4; rows count from the bottom.
    job.grid.x0 = 3;
    job.grid.width = 8;  // a 5-wide VOI, widened
    job.grid.y0 = 4;
    job.grid.height = 6;
    job.grid.z0 = 2;
    job.grid.count = 3;
    // The first VOI slice enters the numbering, so the files are 0002 to 0004 and no others may
    // exist.
    job.numbering = PlanRegNumbering(0, 0.02f, true, 2);
    tq::test::StopAfter progress(1000);
    const RegLoadedSaveResult result = SaveRegisteredLoaded(job, progress);
    ASSERT_EQ(result.errors, 0) << result.errorText;
    target.Save(dir.file("target.raw"));
    reference.Save(dir.file("reference.raw"));
    // At x 3, y 4, z 2 the target is 1000 + 93 x 3 = 1279 and the reference 2000 + 93 = 2093, so
    // the difference file holds 1279 - 2093 + 32768 = 31954.
    const std::string checked =
        RunPython(R"(
import sys, os, numpy as np, tifffile
out, traw, rraw = sys.argv[1:4]
t = np.fromfile(traw, dtype='<u2').reshape(6, 20, 24).astype(np.int64)
r = np.fromfile(rraw, dtype='<u2').reshape(6, 20, 24).astype(np.int64)
assert sorted(n for n in os.listdir(out) if n.startswith('tar_rec_Tar') and n.endswith('.tif')) == \
    ['tar_rec_Tar0002.tif', 'tar_rec_Tar0003.tif', 'tar_rec_Tar0004.tif']
for z in (2, 3, 4):
    tar = tifffile.imread(out + '/tar_rec_Tar%04d.tif' % z)[::-1]
    diff = tifffile.imread(out + '/tar_rec_Diff%04d.tif' % z)[::-1]
    assert tar.shape == (6, 8), tar.shape
    assert np.array_equal(tar, t[z, 4:10, 3:11])
    assert np.array_equal(diff, np.clip(t[z, 4:10, 3:11] - r[z, 4:10, 3:11] + 32768, 0, 65535))
print('ok')
)",
                  {dir.file("out"), dir.file("target.raw"), dir.file("reference.raw")});
    EXPECT_EQ(checked, "ok\n");
}

TEST_F(RegSaveLoaded, EightBitFilesInEveryFormatThroughTheDisplayWindow) {
    for (const char* ext : {"bmp", "png", "jpg"}) {
        SCOPED_TRACE(ext);
        // The folder is emptied so that files of the previous format cannot be mistaken for new
        // ones; building the job creates it again.
        fs::remove_all(dir.file("out"));
        Preview target(2, 1000, 100), reference(1, 10, 1);
        target.record.displayLow = 1000;
        // The window is 10200 wide, so one grey step covers 40 raw values: 1100 becomes floor(100
        // / 40) = 2. The brightest voxel, 32100, lies above the window and becomes 255.
        target.record.displayHigh = 1000 + 255 * 40;
        target.record.huSlope = 1.0f;  // a grey range 0 ... 65535 narrowed by the window
        RegLoadedSaveJob job = Job(target, reference, ext);
        // Switching this off sends the target through its display window; otherwise its 16-bit
        // values would be written unchanged.
        job.originalRange = false;
        job.difference = false;
        tq::test::StopAfter progress(1000);
        const RegLoadedSaveResult result = SaveRegisteredLoaded(job, progress);
        ASSERT_EQ(result.errors, 0) << result.errorText;
        target.Save(dir.file("target.raw"));
        // BMP and PNG must match exactly, while JPEG may differ by 3 grey values because it is
        // lossy. The reference is checked for its size alone.
        const std::string checked = RunPython(R"(
import sys, numpy as np
from PIL import Image
out, raw, ext = sys.argv[1:4]
t = np.fromfile(raw, dtype='<u2').reshape(6, 20, 24).astype(np.float32)
want = np.floor((t - np.float32(1000)) * np.float32(255.0 / (255 * 40))).astype(np.float64)
want[t <= 1000] = 0
want[t >= 1000 + 255 * 40] = 255
for z in range(6):
    img = Image.open(out + '/tar_rec_Tar%04d.%s' % (z, ext))
    assert img.mode in ('L', 'P') and img.size == (24, 20), (img.mode, img.size)
    a = np.asarray(img.convert('L'), dtype=np.float64)[::-1]
    tol = 0 if ext != 'jpg' else 3
    assert np.abs(a - want[z]).max() <= tol, (z, np.abs(a - want[z]).max())
    r = np.asarray(Image.open(out + '/ref_rec_Ref%04d.%s' % (z, ext)).convert('L'), dtype=np.float64)
    assert r.shape == (20, 24)
print('ok')
)",
                                              {dir.file("out"), dir.file("target.raw"), ext});
        EXPECT_EQ(checked, "ok\n");
    }
}

TEST_F(RegSaveLoaded, StopAtTheSecondSliceKeepsTheFirstAndItsLogs) {
    const Preview target(2, 1000, 3), reference(2, 1000, 3);
    RegLoadedSaveJob job = Job(target, reference, "tif");
    // The first slice goes through and the stop is heard before the second is written.
    tq::test::StopAfter progress(1);
    const RegLoadedSaveResult result = SaveRegisteredLoaded(job, progress);
    EXPECT_TRUE(result.stopped);
    EXPECT_TRUE(result.aborted);
    // The stop itself is counted as an error, although no write failed.
    EXPECT_EQ(result.errors, 1);
    EXPECT_EQ(result.errorText, "\nUser interruption. ");
    // The logs have to exist even for a run cut short, so that the slices already saved can be
    // understood.
    for (const char* file : {"tar_rec_Tar0000.tif", "ref_rec_Ref0000.tif", "tar_rec_Diff0000.tif",
                             "tar_rec_Tar.log", "ref_rec_Ref.log", "tar_rec_Diff.log"})
        EXPECT_TRUE(fs::exists(Out(file))) << file;
    EXPECT_FALSE(fs::exists(Out("tar_rec_Tar0001.tif")));
}

TEST_F(RegSaveLoaded, MoreThanTenErrorsEndTheRun) {
    // Single failures do not end a save, but a run in which nothing can be written must not go on
    // through the whole volume.
    Preview target(2, 1000, 3), reference(2, 1000, 3);
    RegLoadedSaveJob job = Job(target, reference, "tif");
    // The series go into a folder that does not exist: every write fails.
    for (RegLoadedSide* s : {&job.target, &job.reference})
        s->series[0] = dir.file("missing/") + fs::path(s->series[0]).filename().string();
    job.differenceSeries = dir.file("missing/tar_rec_Diff");
    tq::test::StopAfter progress(1000);
    const RegLoadedSaveResult result = SaveRegisteredLoaded(job, progress);
    EXPECT_TRUE(result.aborted);
    // The limit and the user's stop both set aborted; this flag tells the two apart.
    EXPECT_FALSE(result.stopped);
    // Slice 0: three logs and three writes; slice 1: three writes reach 9; slice 2 ends at 12.
    EXPECT_EQ(result.errors, 12);
    // Each failure adds its own text with the kind of picture and its sequence number, from the
    // first slice to the last one tried.
    EXPECT_NE(result.errorText.find("\nFailed writing target image at sequence 0. "),
              std::string::npos);
    EXPECT_NE(result.errorText.find("\nFailed writing the log of "), std::string::npos);
    EXPECT_NE(result.errorText.find("\nFailed writing difference image at sequence 2. "),
              std::string::npos);
    // The count passes ten within slice 2, whose remaining writes are still tried; slice 3 is not
    // begun.
    EXPECT_EQ(progress.positions.size(), 3u);
}

// Slices are cut ahead on the band pool, in batches whose buffers are used again, while the
// files are written in order. Through a turned and shifted pose, every file must hold what the
// panel's own view cut gives for its slice alone: the 16-bit pair with its difference, and a VOI
// of a 16-bit target beside an 8-bit reference, whose 1-byte difference narrows the target.
TEST_F(RegSaveLoaded, SlicesCutAheadOnThePoolEqualTheViewCutOfEachSliceAlone) {
    // The script repeats these sizes as 40, 36, 40.
    constexpr int W = 40, H = 36, D = 40;  // several batches of slices, the buffers used again
    struct Case {
        int referenceBytes;
        const char* referenceExt;
        const char* differenceExt;
        bool voi;
    };
    // The second case mixes depths: the target stays a 16-bit TIFF, while reference and difference
    // are 8-bit BMP files cut to a VOI.
    for (const Case& c : {Case{2, "tif", "tif", false}, Case{1, "bmp", "bmp", true}}) {
        SCOPED_TRACE(c.differenceExt);
        fs::remove_all(dir.file("out"));
        // The largest value is 700 + 1493 x 41 = 61913, so the target does not wrap and stays
        // smooth for interpolation.
        const Preview target(2, 700, 41, W, H, D);
        const Preview reference(c.referenceBytes, c.referenceBytes == 2 ? 300 : 5,
                                c.referenceBytes == 2 ? 37 : 1, W, H, D);
        RegLoadedSaveJob job = Job(target, reference, "tif");
        job.reference.extension = c.referenceExt;
        job.differenceExtension = c.differenceExt;
        job.grid = WholeVolumeGrid(W, H, D);
        if (c.voi) {
            job.voi = true;
            // Neither start is 0, so forgetting an offset in one of the buffers would show.
            job.grid.x0 = 5;
            job.grid.width = 24;
            job.grid.y0 = 7;
            job.grid.height = 20;
        }
        // A small turn about several axes with half-voxel shifts makes neighbouring slices differ,
        // so a buffer used for the wrong slice is noticed.
        job.rotation.SetEulerAngles(3.0f, 2.0f, 1.0f);
        job.shift = vec3(1.5f, -2.0f, 0.5f);
        tq::test::StopAfter progress(1000);
        const RegLoadedSaveResult result = SaveRegisteredLoaded(job, progress);
        ASSERT_EQ(result.errors, 0) << result.errorText;
        // Progress must come once for each slice in spite of the batches.
        ASSERT_EQ(progress.positions.size(), size_t(D));

        // Each slice cut alone by the views, as the panel shows it.
        std::vector<uint8_t> cuts[2];
        // These cuts are the yardstick. They are full planes made one after another, and the
        // script applies the VOI to them later.
        for (int side = 0; side < 2; ++side) {
            const RegLoadedSide& s = side == 0 ? job.target : job.reference;
            const size_t planeBytes = size_t(W) * H * (side == 0 ? 2 : c.referenceBytes);
            cuts[side].resize(planeBytes * D);
            const ResliceOutputSize size{W, H, 1};
            for (int k = 0; k < D; ++k) {
                // Just the first of the eight plane pointers is set, so a single view is cut,
                // straight into this slice's place in the buffer.
                void* planes[8] = {cuts[side].data() + planeBytes * size_t(k)};
                // Rotation and shift go to the target alone; the reference is cut without a pose,
                // because the target is moved onto it. The result counts the views made, so 1 is
                // required.
                ASSERT_EQ(ExtractRegistrationViews(
                              vec3(W / 2, H / 2, float(k)), s.volumes,
                              side == 0 ? &job.rotation : nullptr, planes, nullptr, nullptr,
                              side == 0 ? &job.shift : nullptr, nullptr, 0, &size),
                          1);
            }
            std::ofstream(dir.file(side == 0 ? "t.raw" : "r.raw"), std::ios::binary)
                .write(reinterpret_cast<const char*>(cuts[side].data()),
                       std::streamsize(cuts[side].size()));
        }
        const RegSaveGrid& g = job.grid;
        // With a TIFF difference the 16-bit values are subtracted and centred on 32768. With BMP
        // the target is first scaled by 255 / 65535: 700 becomes 2, and against a reference of 5
        // the file holds 2 - 5 + 128 = 125. The spread check on the target keeps a blank cut from
        // passing.
        const std::string checked =
            RunPython(R"(
import sys, numpy as np, tifffile
from PIL import Image
out, traw, rraw, rext, dext = sys.argv[1:6]
W, H, D = 40, 36, 40
x0, y0, w, h = map(int, sys.argv[6:10])
t = np.fromfile(traw, dtype='<u2').reshape(D, H, W)[:, y0:y0 + h, x0:x0 + w].astype(np.int64)
r = np.fromfile(rraw, dtype='<u2' if rext == 'tif' else 'u1').reshape(D, H, W)
r = r[:, y0:y0 + h, x0:x0 + w].astype(np.int64)
assert t.std() > 100, 'the turned cut must not be flat'
def read(name, ext):
    a = tifffile.imread(name) if ext == 'tif' else np.asarray(Image.open(name).convert('L'))
    return a[::-1].astype(np.int64)  # rows bottom-up
if dext == 'tif':
    want_diff = np.clip(t - r + 32768, 0, 65535)
else:
    narrowed = np.where(t == 65535, 255, np.floor(t * 0.0038910506)).astype(np.int64)
    want_diff = np.clip(narrowed - r + 128, 0, 255)
for z in range(D):
    assert np.array_equal(read(out + '/tar_rec_Tar%04d.tif' % z, 'tif'), t[z]), ('Tar', z)
    assert np.array_equal(read(out + '/ref_rec_Ref%04d.%s' % (z, rext), rext), r[z]), ('Ref', z)
    assert np.array_equal(read(out + '/tar_rec_Diff%04d.%s' % (z, dext), dext), want_diff[z]), z
print('ok')
)",
                      {dir.file("out"), dir.file("t.raw"), dir.file("r.raw"), c.referenceExt,
                       c.differenceExt, std::to_string(g.x0), std::to_string(g.y0),
                       std::to_string(g.width), std::to_string(g.height)});
        EXPECT_EQ(checked, "ok\n");
    }
}

// A Stop heard while later slices are being cut ahead: the slices before it are on disk, none
// after, and the run reports the stop.
TEST_F(RegSaveLoaded, StopWhileSlicesAreCutAheadKeepsExactlyTheSlicesBefore) {
    // Fifty thin slices leave plenty of work waiting when the stop arrives.
    const Preview target(2, 1000, 3, 16, 12, 50), reference(2, 900, 3, 16, 12, 50);
    RegLoadedSaveJob job = Job(target, reference, "tif");
    job.grid = WholeVolumeGrid(16, 12, 50);
    job.rotation.SetEulerAngles(0.0f, 4.0f, 0.0f);
    // Slices 0 to 20 are let through, which makes 21 files per series.
    tq::test::StopAfter progress(21);
    const RegLoadedSaveResult result = SaveRegisteredLoaded(job, progress);
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.errorText, "\nUser interruption. ");
    // Slices that were cut ahead but not written must not appear in the progress either.
    EXPECT_EQ(progress.positions.size(), 21u);
    // All three series must end at the same slice, so that no target is left without its reference
    // or difference.
    for (const char* series : {"tar_rec_Tar", "ref_rec_Ref", "tar_rec_Diff"}) {
        EXPECT_TRUE(fs::exists(Out(series + std::string("0020.tif")))) << series;
        EXPECT_FALSE(fs::exists(Out(series + std::string("0021.tif")))) << series;
    }
}
