// The Brisko file names and the file lists of the input and output folders.
#include <gtest/gtest.h>

#include <fstream>

#include "support/TempDir.h"
#include "ventilation/BriskoNames.h"

using namespace corvane::ventilation;
using corvane::testing::TempDir;

namespace {

// One table row: the net number, the step, the number of steps, and the input file name expected
// for the project "North Net".
struct NameCase {
    int net, step;
    std::uint32_t steps;
    const char* input;
};

class DefaultNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(DefaultNames, NumberTheNetWithFourDigitsAtLeast) {
    const NameCase& c = GetParam();
    const BriskoFileNames names = defaultBriskoFileNames("North Net", c.net, c.step, c.steps);
    EXPECT_EQ(names.input, c.input);
    std::string output = c.input;
    // The expected output name swaps the first "input" for "output", so
    // "North_Net_BKinput_Net0003.txt" becomes "North_Net_BKoutput_Net0003.txt".
    output.replace(output.find("input"), 5, "output");
    EXPECT_EQ(names.output, output);
}

// With one step there is no suffix. With 24 steps "_dt_<step>" is added, even for step 0. Numbers
// below 1000 are zero-padded to four digits, and 12345 keeps all five.
INSTANTIATE_TEST_SUITE_P(Cases, DefaultNames,
                         ::testing::Values(NameCase{0, 0, 1, "North_Net_BKinput_Net0000.txt"},
                                           NameCase{10, 0, 1, "North_Net_BKinput_Net0010.txt"},
                                           NameCase{999, 0, 1, "North_Net_BKinput_Net0999.txt"},
                                           NameCase{1000, 0, 1, "North_Net_BKinput_Net1000.txt"},
                                           NameCase{12345, 0, 1, "North_Net_BKinput_Net12345.txt"},
                                           NameCase{3, 0, 1, "North_Net_BKinput_Net0003.txt"},
                                           NameCase{3, 17, 24, "North_Net_BKinput_Net0003_dt_17.txt"},
                                           NameCase{2, 0, 24, "North_Net_BKinput_Net0002_dt_0.txt"}));

// Only the last extension goes, so "a.b.cvp" keeps "a.b". A bare name comes back unchanged.
TEST(BriskoNames, ProjectNameDropsFolderAndExtension) {
    EXPECT_EQ(projectNameOf("/work/North Net.cvp"), "North Net");
    EXPECT_EQ(projectNameOf("/work/a.b.cvp"), "a.b");
    EXPECT_EQ(projectNameOf("plain"), "plain");
}

TEST(BriskoNames, ChangingTheInputNameForcesTxtEvenOnCancel) {
    // The chosen name loses its folder, its spaces become underscores and its extension becomes
    // .txt. The output name then replaces "input" with "output".
    BriskoFileNames n = changedInputFileName("old.txt", std::string("/some/where/run input A.dat"));
    EXPECT_EQ(n.input, "run_input_A.txt");
    EXPECT_EQ(n.output, "run_output_A.txt");
    // Cancelling keeps the old name with .txt forced. The input-to-output swap matches case
    // exactly, so "Input" is left alone.
    n = changedInputFileName("x.dat", std::nullopt);
    EXPECT_EQ(n.input, "x.txt");
    EXPECT_EQ(n.output, "x.txt");
    EXPECT_EQ(changedInputFileName("Input.dat", std::nullopt).output, "Input.txt"); // case matters
    EXPECT_EQ(changedOutputFileName("y.dat", std::nullopt), "y.txt");
    EXPECT_EQ(changedOutputFileName("y.dat", std::string("my out")), "my_out.txt");
}

TEST(BriskoNames, ListsFilterByProjectDiurnalAndHydraulics) {
    TempDir dir;
    // The lowercase "my_net" and ".TXT" file still counts as the project's. The hidden file and
    // the .dat file are left out.
    for (const char* f : {"My_Net_BKinput_Net0001.txt", "my_net_BKinput_Net0000.TXT", "My_Net_BKinput_Net0000_dt_3.txt",
                          "Hydraulics.txt", "other.txt", "My_Net_notes.dat", ".My_Net_hidden.txt", "x_DT_1.txt"})
        std::ofstream(dir.file(f)) << "x";
    // A folder whose name looks like a project file is not listed.
    std::filesystem::create_directory(dir.file("My_Net_folder.txt"));
    using V = std::vector<std::string>;
    BriskoListFilter f;
    f.onlyProject = true;
    f.flowVariation = false;
    f.hideHydraulics = true;
    // The expected order puts Net0000 before Net0001 even though that file begins in lowercase.
    EXPECT_EQ(briskoFileList(dir.path(), "My Net", f), (V{"my_net_BKinput_Net0000.TXT", "My_Net_BKinput_Net0001.txt"}));
    f.alsoDiurnal = true;
    EXPECT_EQ(briskoFileList(dir.path(), "My Net", f).size(), 3u);
    // With flowVariation set, only the "_dt_" file is listed.
    f.flowVariation = true; // only diurnal
    EXPECT_EQ(briskoFileList(dir.path(), "My Net", f), (V{"My_Net_BKinput_Net0000_dt_3.txt"}));
    f = {};
    f.onlyProject = false;
    f.hideHydraulics = true;
    // Without onlyProject, any .txt file is listed. "x_DT_1.txt" passes because its uppercase
    // "_DT_" is not counted as diurnal, while the "_dt_3" file is not listed.
    EXPECT_EQ(briskoFileList(dir.path(), "My Net", f),
              (V{"my_net_BKinput_Net0000.TXT", "My_Net_BKinput_Net0001.txt", "other.txt", "x_DT_1.txt"}));
    f.hideHydraulics = false; // the output list hides nothing
    // The fifth entry is Hydraulics.txt.
    EXPECT_EQ(briskoFileList(dir.path(), "My Net", f).size(), 5u);
    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE(briskoFileList(dir.file("missing"), "My Net", f).empty());
}

// Project "Town" lists its own outputs, not those of project "Town2".
TEST(BriskoNames, TheProjectListHoldsNoOtherProjectWhoseNameItBegins) {
    TempDir dir;
    for (const char* f : {"Town_BKoutput_Net0000.txt", "Town2_BKoutput_Net0000.txt", "Townhall_BKoutput_Net0000.txt"})
        std::ofstream(dir.file(f)) << "x";
    BriskoListFilter f;
    f.onlyProject = true;
    // "Town" matches only when followed by "_", so the Town2 and Townhall files are left out.
    EXPECT_EQ(briskoFileList(dir.path(), "Town", f), std::vector<std::string>{"Town_BKoutput_Net0000.txt"});
    EXPECT_EQ(briskoFileList(dir.path(), "Town2", f), std::vector<std::string>{"Town2_BKoutput_Net0000.txt"});
}

} // namespace
