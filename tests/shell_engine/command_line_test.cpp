/*
 * Checks how start-up arguments become options, a dataset name and printed complaints. An argument
 * with a leading slash can be a flag or an absolute path, so the parser looks at the folders on
 * disk to tell them apart. The fixture therefore supplies real files in a temporary folder, and
 * each test parses into a fresh CTarvelCommandLine. What the parser writes to standard output is
 * captured and compared along with the fields.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/engine/CTarvelCommandLine.h"
#include "tests/support/temp_dir.h"

namespace {

struct Parsed {
    CTarvelCommandLine line;
    std::string printed;
};

// The capture surrounds only the parser call, so printed holds its messages and nothing else.
Parsed Parse(const std::vector<std::string>& arguments) {
    Parsed parsed;
    testing::internal::CaptureStdout();
    ParseCommandLine(arguments, parsed.line);
    parsed.printed = testing::internal::GetCapturedStdout();
    return parsed;
}

class CommandLine : public testing::Test {
protected:
    void SetUp() override {
        // The first name in sorted order is not the first one created, so a match by creation
        // order would be noticed. The contents do not matter to these tests, only the names.
        for (const char* name : {"scan0002.bmp", "scan0001.bmp", "scan0010.bmp"})
            tq::test::WriteFileBytes(dir.file(name), "BM");
    }
    tq::test::TempDir dir;
};

TEST_F(CommandLine, FlagsAsTheTableHasThem) {
    struct Case {
        std::vector<std::string> args;
        int mode, icon, idle, exit, help, index;
        std::string list, printed;
    };
    // Flags are matched without regard to case, but the list path after "/m1" keeps its own. "/m0"
    // gives mode 1 and "/m1" mode 2, while a bare "/m" is reported and leaves 0. Digits after "/n"
    // are read as decimal, so "08" is 8, and letters there give 0 without a message. "/cc" is
    // refused because the whole word has to match. Unknown flags are printed without their slash.
    const std::vector<Case> cases = {
        {{"/m0"}, 1, 0, 0, 0, 0, 0, "", ""},
        {{"/m1/Data/Lists/My List.vlf"}, 2, 0, 0, 0, 0, 0, "/Data/Lists/My List.vlf", ""},
        {{"/M1/x/List.VLF"}, 2, 0, 0, 0, 0, 0, "/x/List.VLF", ""},
        {{"/m1", "/m2"}, 2, 0, 0, 0, 0, 0, "", ""},
        {{"/m"}, 0, 0, 0, 0, 0, 0, "", "Invalid parameter m\n"},
        {{"/n"}, 0, 0, 0, 0, 0, 0, "", "Invalid parameter n\n"},
        {{"/n08"}, 0, 0, 0, 0, 0, 8, "", ""},
        {{"/nabc"}, 0, 0, 0, 0, 0, 0, "", ""},
        {{"-n6"}, 0, 0, 0, 0, 0, 6, "", ""},
        {{"/c"}, 0, 0, 0, 1, 0, 0, "", ""},
        {{"/C"}, 0, 0, 0, 1, 0, 0, "", ""},
        {{"/cc"}, 0, 0, 0, 0, 0, 0, "", "Invalid parameter cc\n"},
        {{"/ICON", "/Idle"}, 0, 1, 1, 0, 0, 0, "", ""},
        {{"/?", "/x"}, 0, 0, 0, 0, 1, 0, "", "Invalid parameter x\n"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(p.line.iMultiVoiMode, c.mode);
        EXPECT_EQ(p.line.bIcon, c.icon);
        EXPECT_EQ(p.line.bIdle, c.idle);
        EXPECT_EQ(p.line.bExitAfterTask, c.exit);
        EXPECT_EQ(p.line.bHelp, c.help);
        EXPECT_EQ(p.line.nIndexLength, c.index);
        EXPECT_EQ(p.line.strVoiListFile, c.list);
        EXPECT_EQ(p.printed, c.printed);
        // No flag, not even a refused one or one with a list path, may end up as the dataset name.
        EXPECT_EQ(p.line.strFileName, "");
    }
}

TEST_F(CommandLine, AbsolutePathsAreFileNamesAndPatternsTakeTheFirstSortedMatch) {
    const std::string folder = dir.path().string();
    struct Case {
        std::vector<std::string> args;
        std::string file, printed;
    };
    // A pattern is resolved to scan0001.bmp, the first name in sorted order, and of two file names
    // the later one wins. A path that is not found is both printed as invalid and kept as the file
    // name.
    const std::vector<Case> cases = {
        {{folder + "/scan0002.bmp"}, folder + "/scan0002.bmp", ""},
        {{folder + "/scan????.bmp"}, folder + "/scan0001.bmp", ""},
        {{folder + "/scan*.bmp", "/Icon"}, folder + "/scan0001.bmp", ""},
        {{folder + "/scan0010.bmp", folder + "/scan0002.bmp"}, folder + "/scan0002.bmp", ""},
        // A missing file of an existing folder is still the dataset; start-up reports it.
        {{folder + "/gone0001.bmp"},
         folder + "/gone0001.bmp",
         "Invalid parameter " + folder + "/gone0001.bmp\n"},
        // A folder that does not exist (an unmounted medium) still names a file.
        {{"/media/usb/scan0000.bmp"},
         "/media/usb/scan0000.bmp",
         "Invalid parameter /media/usb/scan0000.bmp\n"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.args);
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(p.line.strFileName, c.file);
        EXPECT_EQ(p.printed, c.printed);
    }
}

TEST_F(CommandLine, RelativePatternUsesTheWorkingFolder) {
    // The working folder belongs to the whole process. It is put back right after parsing, before
    // the check, so that a failure here cannot affect later tests.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const Parsed p = Parse({"scan????.bmp"});
    std::filesystem::current_path(previous);
    // The relative pattern comes back as a full path, which stays valid after the working folder
    // changes again.
    EXPECT_EQ(p.line.strFileName, (dir.path() / "scan0001.bmp").string());
}

TEST(CommandLineFlag, SlashStartsAFlagOnlyWhenNoFolderOfThatNameExists) {
    EXPECT_TRUE(IsCommandLineFlag("/m0/x/list.vlf"));
    EXPECT_TRUE(IsCommandLineFlag("/C"));
    // A leading dash is a flag in any case: "-tmp" counts as one although the folder /tmp makes
    // "/tmp" a path.
    EXPECT_TRUE(IsCommandLineFlag("-tmp"));
    EXPECT_FALSE(IsCommandLineFlag("/tmp"));
    EXPECT_FALSE(IsCommandLineFlag("/tmp/missing.bmp"));
    EXPECT_FALSE(IsCommandLineFlag("scan.bmp"));
    EXPECT_FALSE(IsCommandLineFlag("/media/usb/scan0000.bmp"));
    EXPECT_TRUE(IsCommandLineFlag("/M1/media/usb/list.vlf"));
    // A file name directly under the root has no folder of that name, so it is taken for a flag.
    EXPECT_TRUE(IsCommandLineFlag("/scan0000.bmp"));
}

}  // namespace
