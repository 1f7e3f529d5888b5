// Header parsing of 200 small DICOM files: Tarvel's ReadDicomHeader against dcmdump reading the
// same files in one process, in the same run. Prints the time per file of each and their ratio.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "formats/dicom/dicom_reader.h"

// Writer turns elements into a byte string, SliceFile builds one complete file from such strings,
// and Slices writes 200 of them to a temporary folder that lasts until the process exits. Both
// benchmarks take their paths from Files(), which main calls before any run so that writing the
// files is never timed. RatioReporter keeps the wall time of each successful run, and main looks
// these up by benchmark name to print the closing line.
extern char** environ;

namespace {

// One iteration of either benchmark covers all the files, so main divides its times by this count.
constexpr int kFiles = 200;

// Little-endian explicit VR element writer, enough for a CT-like slice header.
class Writer {
public:
    // Appends tag, VR, length and value. DICOM wants values of even length, so an odd one is
    // padded before its length is taken: "400" as DS is stored as "400 " with length 4.
    Writer& Element(uint16_t group, uint16_t element, const char* vr, std::string value) {
        // UI values are padded with a NUL, the text ones with a space.
        if (value.size() % 2) value.push_back(vr[0] == 'U' && vr[1] == 'I' ? '\0' : ' ');
        Word(group).Word(element);
        bytes.append(vr, 2);
        const std::string v(vr, 2);
        // These VRs have two reserved bytes and then a 32-bit length. The others have a 16-bit
        // length, so their values must stay below 65536 bytes; the 32768 bytes of pixels go
        // through OW.
        if (v == "OB" || v == "OW" || v == "SQ" || v == "UN" || v == "UT")
            Word(0).Long(static_cast<uint32_t>(value.size()));
        else
            Word(static_cast<uint16_t>(value.size()));
        bytes += value;
        return *this;
    }

    // The braces make a string of exactly two characters, so zero bytes survive: 128 becomes 80 00
    // in hex.
    Writer& US(uint16_t group, uint16_t element, uint16_t value) {
        return Element(group, element, "US", std::string{char(value & 0xFF), char(value >> 8)});
    }

    Writer& Word(uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
        return *this;
    }

    // Low word first, and each word low byte first: 0x00010002 becomes 02 00 01 00.
    Writer& Long(uint32_t v) {
        return Word(static_cast<uint16_t>(v)).Word(static_cast<uint16_t>(v >> 16));
    }

    // Public because SliceFile also appends raw bytes and measures the length of finished parts.
    std::string bytes;
};

// Elements must be added in ascending tag order, as DICOM requires within a data set. The index
// changes the UIDs, the instance number, the position and the pixels; every other value is the
// same in all slices.
std::string SliceFile(int index) {
    const std::string uid = "1.2.826.0.1.3680043.2.1125.1." + std::to_string(index);
    // The meta group is built on its own because its total length has to be written in front of
    // it.
    Writer meta;
    // The explicit length 2 is needed: built from the bare literal, the string would end at its
    // leading NUL.
    meta.Element(0x0002, 0x0001, "OB", std::string("\0\1", 2));
    meta.Element(0x0002, 0x0002, "UI", "1.2.840.10008.5.1.4.1.1.2");
    meta.Element(0x0002, 0x0003, "UI", uid);
    // This transfer syntax is explicit VR little endian, the encoding Writer produces; the two
    // must change together.
    meta.Element(0x0002, 0x0010, "UI", "1.2.840.10008.1.2.1");
    meta.Element(0x0002, 0x0012, "UI", "1.2.826.0.1.3680043.2.1125");
    meta.Element(0x0002, 0x0013, "SH", "TARVEL_BENCH");
    Writer file;
    file.bytes = std::string(128, '\0') + "DICM";
    // The group length is a binary UL of 4 bytes, put together by hand since Element takes its
    // value as a string. It counts the bytes after this element, which is exactly meta.
    file.Word(0x0002).Word(0x0000).bytes += "UL";
    file.Word(4).Long(static_cast<uint32_t>(meta.bytes.size()));
    file.bytes += meta.bytes;
    file.Element(0x0008, 0x0008, "CS", "ORIGINAL\\PRIMARY\\AXIAL");
    file.Element(0x0008, 0x0016, "UI", "1.2.840.10008.5.1.4.1.1.2");
    file.Element(0x0008, 0x0018, "UI", uid);
    file.Element(0x0008, 0x0020, "DA", "20261217").Element(0x0008, 0x0030, "TM", "101500");
    file.Element(0x0008, 0x0060, "CS", "CT").Element(0x0008, 0x0070, "LO", "Korvane");
    file.Element(0x0008, 0x1030, "LO", "Micro-CT of a test phantom");
    Writer item;
    // A sequence item has a tag and a 32-bit length but no VR. The zero length is only a
    // placeholder.
    item.Word(0xFFFE).Word(0xE000).Long(0);
    Writer inner;
    inner.Element(0x0008, 0x1150, "UI", "1.2.840.10008.5.1.4.1.1.2")
        .Element(0x0008, 0x1155, "UI", uid);
    // Cuts the item back to its 4-byte tag so that the real length can follow, known now that
    // inner is complete.
    item.bytes.resize(4);
    item.Long(static_cast<uint32_t>(inner.bytes.size()));
    item.bytes += inner.bytes;
    file.Element(0x0008, 0x1140, "SQ", item.bytes);
    file.Element(0x0010, 0x0010, "PN", "Phantom^Bench").Element(0x0010, 0x0020, "LO", "BENCH-1");
    file.Element(0x0018, 0x0050, "DS", "0.02").Element(0x0018, 0x0060, "DS", "50");
    file.Element(0x0018, 0x0088, "DS", "0.02").Element(0x0018, 0x1150, "IS", "1200");
    file.Element(0x0020, 0x000D, "UI", uid + ".1").Element(0x0020, 0x000E, "UI", uid + ".2");
    file.Element(0x0020, 0x0013, "IS", std::to_string(index + 1));
    file.Element(0x0020, 0x0032, "DS", "-1.28\\-1.28\\" + std::to_string(index * 0.02));
    file.Element(0x0020, 0x0037, "DS", "1\\0\\0\\0\\1\\0");
    file.Element(0x0020, 0x1041, "DS", std::to_string(index * 0.02));
    file.US(0x0028, 0x0002, 1).Element(0x0028, 0x0004, "CS", "MONOCHROME2");
    file.US(0x0028, 0x0010, 128).US(0x0028, 0x0011, 128);
    file.Element(0x0028, 0x0030, "DS", "0.02\\0.02");
    // 16 bits allocated, 16 stored, high bit 15, signed; this must agree with the two bytes per
    // pixel below.
    file.US(0x0028, 0x0100, 16).US(0x0028, 0x0101, 16).US(0x0028, 0x0102, 15).US(0x0028, 0x0103, 1);
    file.Element(0x0028, 0x1050, "DS", "40").Element(0x0028, 0x1051, "DS", "400");
    file.Element(0x0028, 0x1052, "DS", "-1024").Element(0x0028, 0x1053, "DS", "1");
    // The creator in element 0010 reserves elements 1000 to 10FF of this group, which is what
    // makes 1001 a valid private element.
    file.Element(0x0029, 0x0010, "LO", "KORVANE PRIVATE")
        .Element(0x0029, 0x1001, "UT", "reconstruction notes");
    std::string pixels(128 * 128 * 2, '\0');
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<char>((i * 7 + index) & 0xFF);
    file.Element(0x7FE0, 0x0010, "OW", pixels);
    return file.bytes;
}

struct Slices {
    std::filesystem::path folder;
    std::vector<std::string> names;

    Slices() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvel-bench-dicom-XXXXXX";
        // mkdtemp replaces the X characters in place, so the pattern must be a writable string and
        // is the folder's real name only after this call.
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = pattern;
        for (int i = 0; i < kFiles; ++i) {
            // Starting at 1000 gives all names the same width, slice1000.dcm to slice1199.dcm, so
            // they sort in slice order.
            names.push_back((folder / ("slice" + std::to_string(1000 + i) + ".dcm")).string());
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the next one starts.
            std::ofstream(names.back(), std::ios::binary) << SliceFile(i);
        }
    }

    ~Slices() { std::filesystem::remove_all(folder); }
};

Slices& Files() {
    static Slices slices;
    return slices;
}

void BM_TarvelReadDicomHeader(benchmark::State& state) {
    const auto& names = Files().names;
    for (auto _ : state) {
        for (const std::string& name : names) {
            BITMAPINFOHEADER header;
            float ratio = 0;
            int bits = 0, error = 0;
            const int frames = ReadDicomHeader(name.c_str(), &header, &ratio, &bits, &error);
            // Every file holds a single frame, so any other result ends the benchmark as failed
            // rather than timing reads that did not work.
            if (frames != 1) {
                state.SkipWithError("header not read");
                return;
            }
            benchmark::DoNotOptimize(header);
        }
    }
}

// dcmdump over all the files in one process, its output discarded, pixel data not loaded: the
// peer doing the same job.
void BM_PeerDcmdump(benchmark::State& state) {
    const auto& names = Files().names;
    // Holds bare pointers into program, headersOnly and the names in Files(), all of which outlive
    // the loop. The list must end with a null pointer.
    std::vector<char*> argv;
    std::string program = "dcmdump", headersOnly = "-M";  // -M: pixel data not loaded
    argv.push_back(program.data());
    argv.push_back(headersOnly.data());
    for (const std::string& name : names) argv.push_back(const_cast<char*>(name.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is discarded; messages on standard error still reach the terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid;
        // Each iteration starts a new process, so the time includes one program start spread over
        // the 200 files.
        if (posix_spawnp(&pid, "dcmdump", &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("dcmdump not found (Debian package dcmtk)");
            break;
        }
        int status = 0;
        // Waiting here makes the measured time cover the child's whole run and leaves no zombie
        // behind.
        waitpid(pid, &status, 0);
        // Also catches systems where a program that cannot be started shows up as exit status 127
        // instead of an error from posix_spawnp.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("dcmdump failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

// Keeps the wall time per iteration of each benchmark for the closing line.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Aggregates and failed runs are left out of the map, then everything is passed on so that the
    // usual console table still appears.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                msPerIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // The adjusted time is in the unit a benchmark was registered with, so these are milliseconds
    // only while both registrations say kMillisecond.
    std::map<std::string, double> msPerIteration;
};

}  // namespace

BENCHMARK(BM_TarvelReadDicomHeader)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time is essential here, as the work happens in a child process and costs this one hardly
// any CPU time. It also adds "/real_time" to the name, which main's lookups rely on.
BENCHMARK(BM_PeerDcmdump)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Files();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark that was filtered out or failed has no entry, and the lookup then yields 0. With
    // 10 ms here and 200 ms for the peer, the line shows 0.05 and 1 ms per file and a ratio of 20.
    const double tarvel = reporter.msPerIteration["BM_TarvelReadDicomHeader/real_time"] / kFiles;
    const double peer = reporter.msPerIteration["BM_PeerDcmdump/real_time"] / kFiles;
    std::printf("header parse, %d files: Tarvel %.4f ms/file, dcmdump %.4f ms/file, ratio %.1fx\n",
                kFiles, tarvel, peer, tarvel > 0 ? peer / tarvel : 0.0);
    benchmark::Shutdown();
    return 0;
}
