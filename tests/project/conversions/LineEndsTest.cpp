// Every reader of the user's text files reads a file saved with CR LF, with
// LF or with a CR alone as line ends alike: each conversion of the same rows
// leaves the same files behind, whichever line end the input had.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/conversions/AirFlowConversion.h"
#include "project/conversions/CalloutConversion.h"
#include "project/conversions/DosingConversion.h"
#include "project/conversions/NodeConversion.h"
#include "project/conversions/RestrictionConversion.h"
#include "project/conversions/SedimentConversion.h"

using namespace corvane;
using namespace corvane::conversiontest;
using project::ConversionResult;

namespace {

using Convert = std::function<ConversionResult(RecordingBuilderUi&)>;

// One reader: the files it reads (name and lines), whether it needs the
// converted flow, and the command that reads them.
struct ReaderCase {
    const char* name;
    std::vector<std::pair<std::string, std::vector<std::string>>> files;
    bool needsFlow;
    Convert convert;
};

// The divider network's link file with P3 in the custom shape "egg".
std::vector<std::string> linkLinesWithEgg() {
    // Trailing empty lines are dropped so that, once every kept line gets the tested line end
    // appended, the rewritten file does not end in blank rows.
    std::vector<std::string> lines = buildertest::fileLines(buildertest::fixture("links/divider.txt"));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    // The first "Circular" on the P3 row is overwritten; 8 is the length of "Circular", so
    // "P3\t...Circular..." becomes "P3\t...egg...".
    for (std::string& l : lines)
        if (l.rfind("P3\t", 0) == 0) l.replace(l.find("Circular"), 8, "egg");
    return lines;
}

// The rows include blank lines, lower-case ids, decimal commas such as "1,5", and ids such as X9,
// N99 or P99. Each case's rows are only ever compared with the same rows under another line end.
std::vector<ReaderCase> readerCases() {
    // The flag is read when a case's command runs, after convertedWith has reopened the project.
    // It therefore reflects the restored project record, not the value at the time this list is
    // built.
    const auto flowVariation = [] { return static_cast<bool>(model::ProjectSetupRecord.FlowVariation); };
    return {
        {"link file and shapes",
         {{"links.txt", linkLinesWithEgg()},
          {"PipeShapes.prn", buildertest::fileLines(buildertest::fixture("shapes/PipeShapes.prn"))}},
         false,
         [](RecordingBuilderUi& ui) { return project::ConvertLinkFile(ui, false); }},
        {"flow",
         {{"flowfile.txt", {"Node\tQ\t0\t1\t2", "Units\tL/s", "N1\t2\t1\t2\t3", "", "n2\t1,5\t1\t1,5\t2",
                            "N4\t3\t3\t3\t3", "X9\t1\t1\t1\t1"}}},
         false,
         [](RecordingBuilderUi& ui) { return project::ConvertFlowFile(ui, false, true); }},
        {"matter",
         {{"matterfile.txt", {"Node\tComponent\tUnit\tAverage\t0\t1\t2", "N1\tcod\tg/m3\t100\t90\t100\t110", "",
                              "N4\tso4\tmg/l\t20\t20\t20\t20", "X9\tcod\tg/m3\t1\t1\t1\t1",
                              "N2\tno3\tg/m3\t1\t1\tx\t1"}}},
         true,
         [=](RecordingBuilderUi& ui) { return project::ConvertMatterFile(ui, false, flowVariation()); }},
        {"dosing",
         {{"dosingfile.txt", {"Pipe\tChemical\tUnit\tAverage\t0\t1\t2", "P1\tfe3\tg/m3\t5\t4\t5\t6",
                              "p3\tno3\tg/s\t1\t1\t1\t1", "P99\tfe2\tg/s\t1\t1\t1\t1"}}},
         true,
         [=](RecordingBuilderUi& ui) { return project::ConvertDosingFile(ui, false, flowVariation()); }},
        {"restrictions",
         {{"restrictfile.txt", {"Pipe\tOperation\tUnit\tValue\t0\t1\t2", "P1\tRestrict\tl/s\t25\t20\t21\t22",
                                "P2\tWeir\tmm\t100\t100\t100\t100", "P99\tpump\tl/s\t1\t1\t1\t1"}}},
         true,
         [=](RecordingBuilderUi& ui) { return project::ConvertRestrictionFile(ui, false, flowVariation()); }},
        {"air flows",
         {{"airfile.txt",
           {"Asset ID\tAir flow\tUp\tDw\t0\tU\tD\t1\tU\tD\t2\tU\tD", "Units:\tm3/s\tPa\tPa",
            "P1\tx\tx\tx\t0.01\t101325\t101320\t0.02\t101326\t101321\t0.03\t101327\t101322",
            "P99\tx\tx\tx\t1\t1\t1\t1\t1\t1\t1\t1\t1"}}},
         true,
         [=](RecordingBuilderUi& ui) { return project::ConvertGasFlowFile(ui, false, flowVariation()); }},
        {"node data",
         {{"nodefile.txt",
           {"Node ID\tInvert level\tWater level\tRoof level\tWidth\tLength\tShape\tMaterial\tKLa\t0\tk\t1\tk\t2\tk",
            "Units\tm\tm\tm\tmm\tmm\t\t\t1/d",
            "N1\t10.0\t10.5\t13.0\t1200\t1200\tCircular\tCONC\t5\t10.5\t5\t10.6\t5\t10.7\t5",
            "N2\t9.8\t10\t12\t1000\t900\tRect\tPVC\t\t10\t4\t10\t4\t10\t4", "N99\t1\t1\t1\t1\t1\tx\tx\t1"}}},
         true,
         [](RecordingBuilderUi& ui) { return project::ConvertNodeFile(ui, false); }},
        {"sediment",
         {{"sedimentfile.txt", {"Pipe\tSediment depth", "Units\tcm", "P1\t5", "p2\t2,5", "P99\t1"}}},
         false,
         [](RecordingBuilderUi& ui) { return project::ConvertSedimentFile(ui, false); }},
        {"node callouts",
         {{"labels.txt", {"Node\tText\tRed\tGreen\tBlue", "n1\tUpstream end\t0\t128\t255", "N99\tgone\t1\t2\t3",
                          "N3\tJunction, main\t1\t2\t3"}}},
         false,
         [](RecordingBuilderUi& ui) { return project::ConvertCalloutFile(ui, project::CalloutKind::Node, false); }},
        {"gas equilibrium callouts",
         {{"gaseq.txt", {"Node\tGases\tRed\tGreen\tBlue", "N3\th2s mm\t255\t255\t0", "N4\th2s\t\t\t", "N99\tch4"}}},
         false,
         [](RecordingBuilderUi& ui) { return project::ConvertCalloutFile(ui, project::CalloutKind::GasEq, false); }},
        {"x,y callouts",
         {{"xy.txt", {"X\tY\tLabel\tRed\tGreen\tBlue", "100\t200\tOutlet\t255\t0\t0", "",
                      "12,5\t13.5\tHalf, even\t1\t2\t3"}}},
         false,
         [](RecordingBuilderUi& ui) { return project::ConvertCalloutFile(ui, project::CalloutKind::XY, false); }},
    };
}

// One line end under test: a label for SCOPED_TRACE and the characters appended after every input
// line.
struct LineEnd {
    const char* name;
    const char* text;
};
// Entry 0, CR LF, is the reference that every other line end is compared against.
constexpr LineEnd kLineEnds[] = {{"CR LF", "\r\n"}, {"LF", "\n"}, {"CR", "\r"}};

class LineEnds : public ConvertedNetwork {
protected:
    // The project's files with the network converted, and with a diurnal
    // flow of three steps converted after it.
    void SetUp() override {
        // The base fixture converts the network. Its failure leaves nothing for the snapshots
        // below to record.
        ConvertedNetwork::SetUp();
        if (HasFatalFailure()) return;
        // The folder bytes are taken before the flow is converted. Readers that do not need the
        // flow start from this snapshot.
        afterNetwork = buildertest::folderBytes(dir.path());
        ASSERT_EQ(convertFlow(write("flow3.txt", {"Node\tQ\t0\t1\t2", "Units\tL/s", "N1\t2\t1\t2\t3",
                                                  "N2\t1\t1\t1\t1", "N4\t3\t3\t3\t3"}),
                              true),
                  ConversionResult::Converted);
        // Readers with needsFlow start from this snapshot, taken after the three-step flow was
        // converted.
        afterFlow = buildertest::folderBytes(dir.path());
    }

    // The files a conversion of `c` leaves with `end` as the line end of its
    // input, started from a fresh program on the project's files; the input
    // files are left out.
    std::map<std::string, std::string> convertedWith(const ReaderCase& c, const LineEnd& end) {
        // Restoring the folder byte for byte makes every conversion, of any case and line end,
        // start from identical files. Earlier iterations' output cannot leak into later ones.
        buildertest::resetFolder(dir.path(), c.needsFlow ? afterFlow : afterNetwork);
        buildertest::startIn(dir.path());
        // A new UI has no queued file answers or recorded messages left over from an earlier
        // conversion.
        RecordingBuilderUi fresh;
        // Reopening reads the project record from the restored p.cvp, so global state matches the
        // restored files.
        EXPECT_EQ(project::openProjectFile(dir.file("p.cvp"), fresh), project::CommandResult::Done);
        for (const auto& [name, lines] : c.files) {
            std::string text;
            // The line end follows every line, the last included; {"a", "b"} with CR gives
            // "a\rb\r".
            for (const std::string& l : lines) text += l + end.text;
            base::writeFileAtomic(dir.file(name), text);
        }
        // Only the first file's path is queued as the answer to the file prompt.
        fresh.fileAnswers.push_back(dir.file(c.files.front().first));
        // On failure, the command's messages are printed to show why it refused.
        EXPECT_EQ(c.convert(fresh), ConversionResult::Converted) << ::testing::PrintToString(fresh.messageTexts());
        std::map<std::string, std::string> files = buildertest::folderBytes(dir.path());
        // The input files differ by construction between line ends, so only the files the
        // conversion produced are compared.
        for (const auto& input : c.files) files.erase(input.first);
        return files;
    }

    // Folder snapshots from SetUp, read back by convertedWith and by the test's check that
    // something changed.
    std::map<std::string, std::string> afterNetwork, afterFlow;
};

TEST_F(LineEnds, EveryReaderReadsCrLfLfAndCrAlike) {
    for (const ReaderCase& c : readerCases()) {
        SCOPED_TRACE(c.name);
        // The CR LF result is the reference that the LF and CR runs must match file for file.
        const std::map<std::string, std::string> withCrLf = convertedWith(c, kLineEnds[0]);
        // The conversion wrote what it converts.
        EXPECT_NE(withCrLf, c.needsFlow ? afterFlow : afterNetwork);
        // Each of the other two line ends reruns the same case from the same starting folder.
        for (const LineEnd& end : {kLineEnds[1], kLineEnds[2]}) {
            SCOPED_TRACE(end.name);
            expectSameFiles(withCrLf, convertedWith(c, end));
        }
    }
}

} // namespace
