/*
 * Checks the rules applied to the command line at startup: which file extensions are accepted, how
 * long the index in a file name is, the usage text, and the status line that announces an
 * automatic task. The status line depends on list files on disk, so its case works in a temporary
 * directory and adds files step by step.
 */
#include <gtest/gtest.h>

#include "shell/engine/startup_rules.h"
#include "tests/support/temp_dir.h"

namespace {

// Only the extension is lowered, for the check and in the message; the path is quoted as given.
// Note that "tif" passes while "tiff" is refused.
TEST(StartupRules, ExtensionCheckLowersTheExtensionAndNamesARefusedOne) {
    EXPECT_EQ(CommandLineExtensionWarning("/d/scan0001.TIF"), "");
    EXPECT_EQ(CommandLineExtensionWarning("/d/scan0001.dcm"), "");
    EXPECT_EQ(CommandLineExtensionWarning("/d/scan0001.tiff"),
              "Invalid data file /d/scan0001.tiff (wrong format: invalid ext tiff)!");
    EXPECT_EQ(CommandLineExtensionWarning("/d/scan0001.JPEG"),
              "Invalid data file /d/scan0001.JPEG (wrong format: invalid ext jpeg)!");
    EXPECT_EQ(CommandLineExtensionWarning("/d/scan"),
              "Invalid data file /d/scan (wrong format: invalid ext )!");
}

// A flag of 0 means not given, and then the digits before the extension are counted: scan0001
// gives 4.
TEST(StartupRules, IndexLengthFromTheFlagElseFromTheName) {
    EXPECT_EQ(CommandLineIndexLength(6, "/d/scan00000001.bmp"), 6);
    EXPECT_EQ(CommandLineIndexLength(0x108, "/d/scan0001.bmp"), 8);  // its low byte
    EXPECT_EQ(CommandLineIndexLength(0, "/d/scan0001.bmp"), 4);
    EXPECT_EQ(CommandLineIndexLength(0, "/d/scan.bmp"), 0);
}

TEST(StartupRules, UsageTextBeginsAndEndsAsShown) {
    const std::string& text = UsageText();
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("Tarvel [FILENAME] [/Idle] [/m0[vlfFile]]  [/?]\n\nWhere\n", 0), 0u);
    EXPECT_NE(text.find("is part of the path.        E.g., /m0\"\\\\C\\Korvane\\My folder\\My VOI "
                        "List.vlf\"\n"),
              std::string::npos);
    EXPECT_EQ(text.back(), '\n');
}

TEST(StartupRules, TaskStatusTextNamesTheListAndWhatFollows) {
    tq::test::TempDir dir;
    const std::string dataset = dir.file("scan0001.bmp");
    AutomaticTaskRequest request;
    request.multiVoiMode = 1;
    request.datasetPath = dataset;
    request.indexLength = 4;
    EXPECT_EQ(AutomaticTaskStatusText(request), "Automatic task: multi-VOI procedure. ");

    request.defaultListFile = dir.file("default.vlf");
    tq::test::WriteFileBytes(request.defaultListFile, "x");
    EXPECT_EQ(AutomaticTaskStatusText(request),
              "Automatic task: multi-VOI procedure. Use default VLF. ");

    // The last 4 index digits and the extension are cut from the name before the suffix is added,
    // so scan0001.bmp leads to scan_VOIList.vlf.
    EXPECT_EQ(PreviousVoiListFile(dataset, 4), dir.file("scan_VOIList.vlf"));
    // Once this file exists it wins over the default list, although the request itself has not
    // changed.
    tq::test::WriteFileBytes(dir.file("scan_VOIList.vlf"), "x");
    EXPECT_EQ(AutomaticTaskStatusText(request),
              "Automatic task: multi-VOI procedure. Use previously-used VLF. ");

    request.multiVoiMode = 2;
    // A list named in the request wins over both others, and only its file name is shown, in its
    // own case.
    request.voiListFile = "/Data/Lists/My List.VLF";
    request.removeOriginal = true;
    request.exitAfterTask = true;
    EXPECT_EQ(AutomaticTaskStatusText(request),
              "Automatic task: multi-VOI procedure. Use My List.VLF. Save VOI's. "
              "Remove original data! Exit. ");
    request.removeOriginal = false;
    request.exitAfterTask = false;
    EXPECT_EQ(AutomaticTaskStatusText(request),
              "Automatic task: multi-VOI procedure. Use My List.VLF. Save VOI's. ");
}

TEST(StartupRules, PreviousListOfAShortPathKeepsThePath) {
    // Index and extension together would take 8 characters, more than the 5 of "a.bmp", so nothing
    // is cut.
    EXPECT_EQ(PreviousVoiListFile("a.bmp", 4), "a.bmp_VOIList.vlf");
}

}  // namespace
