// The network conversion: the files it writes, its logs and messages, the
// loaders reading its files back, and a failed conversion leaving the project
// as it was.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "base/Cp1252.h"
#include "base/RecordFile.h"
#include "model/CurrentProjectRecord.h"
#include "model/ParSetRecord.h"
#include "model/RecordFields.h"
#include "project/DoseCalRows.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

using namespace corvane;
using namespace corvane::buildertest;
using model::ProjectSetupRecord;
using project::BuilderButton;
using project::ConversionResult;
using project::FontColour;

namespace {

const std::string kHeader =
    "Asset ID\tUs_node_id\tDs_node_id\tLink type\tMaterial\tShape\tDiameter\tWidth\tHeight\tRoughness\tGradient\t"
    "Length\tUs_invert\tDs_invert\tUs_node_x\tUs_node_y\tDs_node_x\tDs_node_y\r\n"
    "Units:\t\t\t\t\t\tmm\tmm\tmm\tSand-mm\t%\tm\tm\tm\tm\tm\tm\tm\r\n";

// Two gravity pipes in a row, complete and plausible.
const std::string kCleanRows =
    "P1\tN1\tN2\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.5\t50\t10.00\t9.75\t0\t0\t50\t0\r\n"
    "P2\tN2\tN3\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.5\t50\t9.75\t9.50\t50\t0\t100\t0\r\n";
// L2 and L3 flow in a circle below L1.
const std::string kLoopRows =
    "L1\tN1\tN2\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.5\t50\t10.00\t9.75\t0\t0\t50\t0\r\n"
    "L2\tN2\tN3\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.5\t50\t9.75\t9.50\t50\t0\t100\t0\r\n"
    "L3\tN3\tN2\tConduit\tCONC\tCircular\t300\t300\t300\t1.5\t0.5\t50\t9.50\t9.25\t100\t0\t50\t0\r\n";
// Force mains only, smooth plastic.
const std::string kForceMainRows =
    "F1\tN1\tN2\tRising main\tPVC\tCircular\t200\t200\t200\t0.3\t-0.5\t100\t9.00\t9.50\t0\t0\t100\t0\r\n"
    "F2\tN2\tN3\tRising main\tPVC\tCircular\t200\t200\t200\t0.3\t-0.5\t100\t9.50\t10.00\t100\t0\t200\t0\r\n";

// A field-by-field comparison of two record arrays through their field tables.
template <class T>
void expectSameRecords(const std::vector<T>& expected, const std::vector<T>& actual, const char* what) {
    // The size check stops the test before the loop reads actual[i] for an index that only
    // expected has.
    ASSERT_EQ(expected.size(), actual.size()) << what;
    // Each field of T's table is compared through its text form, so a mismatch reports the array,
    // the record index and the field name, e.g. "PipeLayout[3].Length".
    const auto fields = model::fieldsOf<T>();
    for (std::size_t i = 0; i < expected.size(); ++i)
        for (const auto& f : fields)
            EXPECT_EQ(model::formatField(f, &expected[i]), model::formatField(f, &actual[i]))
                << what << "[" << i << "]." << f.name;
}

// Each test runs in a fresh temporary folder holding a new project p.cvp; conversion files are
// named from the project stem and the link file's stem, so links.txt gives p_links.net,
// p_links.pn1 and so on.
class NetworkConversion : public ::testing::Test {
protected:
    void SetUp() override {
        startIn(dir.path());
        // Cleared here so that tests can see the conversion set it again.
        project::MapRescaleNeeded = false;
        // A conversion needs the project file: without it ConvertLinkFile returns NotStarted, as
        // the test that removes p.cvp shows.
        ASSERT_EQ(project::createProjectFile(dir.file("p.cvp"), ui), project::CommandResult::Done);
        // Drops any messages from creating the project, so tests that expect no message at all
        // start from an empty sink.
        ui.sink.clear();
    }

    // Every link file gets the two header lines; with empty rows the file is the header alone,
    // which the "no pipes" case uses.
    std::string writeLinks(const std::string& name, const std::string& rows) {
        const std::string path = dir.file(name);
        base::writeFileAtomic(path, kHeader + rows);
        return path;
    }

    // The queued answer is what the file dialog opened by ConvertLinkFile(ui, false) receives;
    // with nothing queued the dialog counts as cancelled and the result is NotStarted.
    ConversionResult convert(const std::string& linkFile) {
        ui.fileAnswers.push_back(linkFile);
        return project::ConvertLinkFile(ui, false);
    }

    corvane::testing::TempDir dir;
    RecordingBuilderUi ui;
};

TEST_F(NetworkConversion, WritesEveryFileOfTheNetworkAtItsSize) {
    const std::string links = dir.file("links.txt");
    copyFile(fixture("links/links.txt"), links);
    ASSERT_EQ(convert(links), ConversionResult::Converted) << ::testing::PrintToString(ui.messageTexts());

    const auto& r = ProjectSetupRecord;
    // The fixture holds 10 pipes, so for example p_links.net must be 10 × 1208 = 12080 bytes and
    // p_links.ord 10 × 4 = 40 bytes.
    ASSERT_EQ(r.nPipes, 10u);
    EXPECT_EQ(r.NetworkFileName.utf8(), links);
    struct Expected {
        std::string path;
        std::int64_t size;
    };
    // Each file is its element count times a fixed record size; .pls and .plv are written empty,
    // and the parameter and project files have a fixed size of their own.
    const Expected files[] = {
        {dir.file("p_links.net"), r.nPipes * 1208},
        {dir.file("p_links.nof"), r.nNodes * 336},
        {dir.file("p_links.nsh"), r.nShapes * 3768},
        {dir.file("p_links.pma"), static_cast<std::int64_t>(model::PipeMaterials.size()) * 120},
        {dir.file("p_links.ord"), r.nPipes * 4},
        {dir.file("p_links.prb"), r.nPipes * 60},
        {dir.file("p_AutoDoseCal.adc"), 3120},
        {dir.file("p_links.pls"), 0},
        {dir.file("p_links.plv"), 0},
        {dir.file("p.par"), 118704},
        {dir.file("p.cvp"), 11680},
    };
    for (const auto& f : files) EXPECT_EQ(base::fileSize(f.path), f.size) << f.path;
    EXPECT_GT(r.nNodes, 0u);
    // Only their existence is checked here; the next test checks their lines.
    EXPECT_TRUE(base::fileExists(dir.file("p_links.pn1")));
    EXPECT_TRUE(base::fileExists(dir.file("p_links.pn2")));
    // The names are stored, the ".ssh" and "_AutoCalibration.aca" files are named but not written.
    EXPECT_EQ(r.SedShapeRecordFile.utf8(), dir.file("p_links.ssh"));
    // The record keeps these two names even though no file is written under either of them.
    EXPECT_EQ(r.AutoCalFile.utf8(), dir.file("p_AutoCalibration.aca"));
    EXPECT_FALSE(base::fileExists(dir.file("p_links.ssh")));
    EXPECT_FALSE(base::fileExists(dir.file("p_AutoCalibration.aca")));
    // The project file on disk is the record in memory.
    EXPECT_EQ(base::readWholeFile(dir.file("p.cvp")), bytesOf(ProjectSetupRecord));

    // The 15 rows are the defaults.
    const auto rows = project::readDoseCalFile(dir.file("p_AutoDoseCal.adc"));
    // All 15 rows of the 3120-byte file, 208 bytes each, must equal the default row byte for byte.
    for (const auto& row : rows) EXPECT_EQ(bytesOf(row), bytesOf(project::defaultDoseCalRow()));

    // No staging file is left behind.
    for (const auto& [name, bytes] : folderBytes(dir.path())) EXPECT_EQ(name.find(".cvnew"), std::string::npos) << name;
    // The converted network counts as not loaded until Loadconvertednetwork reads it back and sets
    // the flag.
    EXPECT_FALSE(model::NetworkLoaded);
    // SetUp cleared this flag, so only the conversion can have set it.
    EXPECT_TRUE(project::MapRescaleNeeded);
}

TEST_F(NetworkConversion, LogsHoldTheMessageListsAndTheProblemButtonTurnsRed) {
    const std::string links = dir.file("links.txt");
    copyFile(fixture("links/links.txt"), links);
    ASSERT_EQ(convert(links), ConversionResult::Converted);

    const auto info = fileLines(dir.file("p_links.pn1"));
    const auto problems = fileLines(dir.file("p_links.pn2"));
    // The .pn1 file holds exactly the info list, one line per entry, in order.
    ASSERT_EQ(info.size(), model::NetworkInfoCount);
    for (std::size_t k = 0; k < info.size(); ++k) EXPECT_EQ(info[k], model::NetworkInfoLog[k]);
    // The .pn2 file holds the problem list followed by one line per circular-flow entry.
    ASSERT_EQ(problems.size(), model::NetworkProblemCount + model::CircularFlowCount);
    for (std::size_t k = 0; k < model::NetworkProblemCount; ++k) EXPECT_EQ(problems[k], model::NetworkProblemLog[k]);
    // The fixture's custom shape has no shape file beside it: one problem line names it.
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                            [](const std::string& l) { return l.find("Egg300") != std::string::npos; }));
    // The fixture has no circular flow, so every problem line comes from NetworkProblemLog.
    EXPECT_EQ(model::CircularFlowCount, 0u);
    // A non-empty problem log turns its button red, while the info log button stays at the window
    // text colour.
    EXPECT_EQ(ui.colours[BuilderButton::ProblemLogNetwork], FontColour::Red);
    EXPECT_EQ(ui.colours[BuilderButton::InfoLogNetwork], FontColour::WindowText);

    // The fixture's slope and roughness are plausible: no message at all.
    EXPECT_TRUE(ui.sink.entries().empty()) << ::testing::PrintToString(ui.messageTexts());

    // The progress display: its steps in order, then the finish, the button's colour and the cursor restored.
    const std::vector<std::string> steps = {"Processing: Loading network data",
                                            "Processing: Converting and checking data",
                                            "Processing: Populating nodes",
                                            "Processing: Running initial hydraulics",
                                            "Processing: Determining calculation order",
                                            "Writing data to files",
                                            "Processing: Finished loading network"};
    // The process texts must be exactly these steps, in this order, with nothing between them.
    EXPECT_EQ(ui.processTexts, steps);
    EXPECT_EQ(ui.colours[BuilderButton::ConvertLink], FontColour::WindowText);
    EXPECT_FALSE(ui.busy);
    EXPECT_FALSE(ui.timerRunning);
    // rfind with position 0 is a prefix test; the number of seconds between the prefix and the "
    // s" suffix varies from run to run, so it is not compared.
    EXPECT_EQ(ui.elapsedText.rfind("Time passed: ", 0), 0u);
    EXPECT_EQ(ui.elapsedText.substr(ui.elapsedText.size() - 2), " s");
}

TEST_F(NetworkConversion, ProblemLogOfCleanAndCircularNetworks) {
    struct Case {
        const char* name;
        const std::string* rows;
        // These lines come last in the .pn2 file, after the problem list.
        std::vector<std::string> circularPipes; // the pipes the circular-flow lines name, in order
        bool problems;
    };
    const Case cases[] = {
        {"clean", &kCleanRows, {}, false},
        {"loop", &kLoopRows, {"L2", "L3"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so that each case sees only the colours its own conversion sets.
        ui.colours.clear();
        ASSERT_EQ(convert(writeLinks(std::string(c.name) + ".txt", *c.rows)), ConversionResult::Converted);
        // The log is named from this case's link file, e.g. clean.txt gives p_clean.pn2.
        const auto problems = fileLines(dir.file("p_" + std::string(c.name) + ".pn2"));
        EXPECT_EQ(!problems.empty(), c.problems);
        ASSERT_GE(problems.size(), c.circularPipes.size());
        const std::size_t first = problems.size() - c.circularPipes.size();
        for (std::size_t k = 0; k < c.circularPipes.size(); ++k)
            EXPECT_EQ(problems[first + k], "The pipe " + c.circularPipes[k] +
                                               " could not be calculated due to a fatal error in the network. There "
                                               "is probably a circular flow pattern in the network.");
        EXPECT_EQ(ui.colours[BuilderButton::ProblemLogNetwork], c.problems ? FontColour::Red : FontColour::WindowText);
    }
}

// The logs are replaced rather than appended to: a second conversion of the same file leaves
// byte-identical logs.
TEST_F(NetworkConversion, ConvertingTwiceKeepsOnlyTheSecondLogs) {
    const std::string links = dir.file("links.txt");
    copyFile(fixture("links/links.txt"), links);
    ASSERT_EQ(convert(links), ConversionResult::Converted);
    const std::string firstInfo = base::readWholeFile(dir.file("p_links.pn1"));
    const std::string firstProblems = base::readWholeFile(dir.file("p_links.pn2"));
    // A non-empty problem log is needed here, or an appended second copy could not be told apart
    // from one copy.
    ASSERT_FALSE(firstProblems.empty());
    ASSERT_EQ(convert(links), ConversionResult::Converted);
    EXPECT_EQ(base::readWholeFile(dir.file("p_links.pn1")), firstInfo);
    EXPECT_EQ(base::readWholeFile(dir.file("p_links.pn2")), firstProblems);
}

TEST_F(NetworkConversion, ANewNetworkReplacesTheEarlierConvertedFiles) {
    ASSERT_EQ(convert(writeLinks("first.txt", kCleanRows)), ConversionResult::Converted);
    // A converted flow of the earlier network, as a later conversion would leave it.
    base::writeFileAtomic(dir.file("p_flows.flw"), "");
    project::storeName(ProjectSetupRecord.FlowFileName, dir.file("flows.txt"));
    project::storeName(ProjectSetupRecord.FlowRecordFile, dir.file("p_flows.flw"));
    project::writeProjectFile();

    // Converting a network from a different link file must delete every file named after the first
    // stem, and also the registered flow record file.
    ASSERT_EQ(convert(writeLinks("second.txt", kLoopRows)), ConversionResult::Converted);
    for (const char* gone : {"p_first.net", "p_first.nof", "p_first.ord", "p_first.prb", "p_first.pn1", "p_first.pn2",
                             "p_first.pma", "p_first.nsh", "p_first.pls", "p_first.plv", "p_flows.flw"})
        EXPECT_FALSE(base::fileExists(dir.file(gone))) << gone;
    EXPECT_TRUE(base::fileExists(dir.file("p_second.net")));
    // The flow record name is cleared along with its file, while the parameter file name is kept.
    EXPECT_TRUE(ProjectSetupRecord.FlowRecordFile.empty());
    EXPECT_EQ(ProjectSetupRecord.ParFileName.utf8(), dir.file("p.par"));
}

TEST_F(NetworkConversion, LoadersReadBackTheConvertedArrays) {
    const std::string links = dir.file("links.txt");
    copyFile(fixture("links/links.txt"), links);
    ASSERT_EQ(convert(links), ConversionResult::Converted);
    // Copies are taken first because the loaders refill these same global arrays.
    const auto pipes = model::PipeLayout;
    const auto nodes = model::NodeFixed;
    const auto shapes = model::PipeShapes;
    const auto materials = model::PipeMaterials;
    const auto order = model::CalcOrder;
    const auto ordered = model::orderedPipeCount;
    const auto codes = model::PipeCheckCodes;
    // The conversion arrays are compared only up to nPipes, as the slices below show, while nodes,
    // shapes and materials are compared whole.
    const std::size_t nPipes = ProjectSetupRecord.nPipes;

    model::PipeLayout.clear();
    model::NodeFixed.clear();
    model::PipeMaterials.clear();
    model::CalcOrder.clear();
    base::RecordingMessageSink sink;
    project::HeadlessLoaderUi loaderUi;
    // The loaders run in this order: network, then node file, then material file; each must
    // succeed without a message.
    ASSERT_TRUE(project::Loadconvertednetwork(sink, loaderUi));
    ASSERT_TRUE(project::LoadNodeFixedFile(sink, loaderUi));
    ASSERT_TRUE(project::LoadPipeMaterialFile(sink));
    EXPECT_TRUE(sink.entries().empty());
    // Loading sets the flag that the conversion left false.
    EXPECT_TRUE(model::NetworkLoaded);
    // Loading the network empties the conversion message lists.
    EXPECT_EQ(model::NetworkInfoCount, 0u);
    EXPECT_EQ(model::NetworkProblemCount, 0u);

    expectSameRecords(std::vector(pipes.begin(), pipes.begin() + static_cast<std::ptrdiff_t>(nPipes)),
                      model::PipeLayout, "PipeLayout");
    expectSameRecords(nodes, model::NodeFixed, "NodeFixed");
    expectSameRecords(shapes, model::PipeShapes, "PipeShapes");
    expectSameRecords(materials, model::PipeMaterials, "PipeMaterials");
    EXPECT_EQ(model::CalcOrder, std::vector(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(nPipes)));
    EXPECT_EQ(model::orderedPipeCount, ordered);
    EXPECT_EQ(model::PipeCheckCodes, std::vector(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(nPipes)));
}

// What must stay as it was when a conversion fails.
struct ProjectState {
    // Every file in the folder by name, mapped to its bytes, so that any added, removed or changed
    // file shows up.
    std::map<std::string, std::string> files;
    // The raw bytes of the project record and of the parameter set as they are held in memory.
    std::string record;
    std::string parameters;
    std::vector<model::PipeLayoutType> pipes;
    bool networkLoaded;

    // Takes one snapshot of the disk state and the memory state together, so a case can compare
    // before with after.
    static ProjectState capture(const std::string& folder) {
        return {folderBytes(folder), bytesOf(ProjectSetupRecord), bytesOf(model::ParSetRecord), model::PipeLayout,
                model::NetworkLoaded};
    }
};

TEST_F(NetworkConversion, AFailedConversionLeavesTheProjectAsItWas) {
    const std::string links = dir.file("links.txt");
    copyFile(fixture("links/links.txt"), links);
    // A good conversion is done and loaded first, so the state that must survive includes a loaded
    // network and its files.
    ASSERT_EQ(convert(links), ConversionResult::Converted);
    // The network is in memory as the loaders give it.
    base::RecordingMessageSink loadSink;
    project::HeadlessLoaderUi loaderUi;
    ASSERT_TRUE(project::Loadconvertednetwork(loadSink, loaderUi));

    // A link file whose folder makes a name of the conversion ("_AutoCalibration.aca")
    // longer than a project record can keep, while the link file's own name still fits.
    const std::string deep = dir.file(std::string(250 - dir.path().size() - 7, 'd'));
    std::filesystem::create_directory(deep);
    const std::string longName = deep + "/x.txt";
    // Guards the arithmetic above: if the folder and name are joined differently, the case would
    // not test the length limit it is meant to.
    ASSERT_EQ(longName.size(), 250u);
    base::writeFileAtomic(longName, kHeader + kCleanRows);

    struct Case {
        const char* name;
        std::string linkFile;
        std::string message; // the beginning of the message that reports it
    };
    // A folder standing where one of the new files goes.
    const std::string blocked = writeLinks("blocked.txt", kCleanRows);
    // A folder named like the .ord file of blocked.txt stands where the conversion must write, and
    // the message must begin with that path.
    std::filesystem::create_directory(dir.file("p_blocked.ord"));
    // An empty expected message only requires some message; the trapezoid row has a top of 0.2 m
    // and a height of 0.6 m, so its bottom is 0.2 − 0.3 = −0.1 m.
    const Case cases[] = {
        {"mandatory column missing", dir.file("missing_width.txt"), ""},
        {"no pipes", writeLinks("empty.txt", ""), std::string(project::kNoPipesMessage)},
        {"names too long", longName, ""},
        {"a folder in the way", blocked, dir.file("p_blocked.ord")},
        // Sides leaning out a quarter of the height each way cross below the
        // invert when the top is narrower than half the height.
        {"a trapezoid without room for its bottom",
         writeLinks("narrow.txt",
                    kCleanRows +
                        "T1\tN3\tN4\tConduit\tCONC\tTRAPEZ\t\t200\t600\t1.5\t0.5\t50\t9.50\t9.25\t100\t0\t150\t0\r\n"),
         "The bottom width of a trapezoidal link, its top width less half its height, must not be negative. 1 link "
         "has a negative one:\nT1: top width 0.2 m, height 0.6 m, bottom width -0.1 m\n"},
    };
    // The cases array holds only the path, so the file just has to be in place before the loop
    // runs.
    copyFile(fixture("links/missing_width.txt"), dir.file("missing_width.txt"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The snapshot is taken per case, after the case before it, so each failure is checked
        // against the state it started from.
        const ProjectState before = ProjectState::capture(dir.path());
        ui.sink.clear();
        EXPECT_EQ(convert(c.linkFile), ConversionResult::Failed);
        ASSERT_FALSE(ui.sink.entries().empty());
        if (!c.message.empty()) {
            EXPECT_EQ(ui.sink.entries().front().text.rfind(c.message, 0), 0u) << ui.sink.entries().front().text;
        }

        const ProjectState after = ProjectState::capture(dir.path());
        // Byte equality of the whole folder map also rules out any new staging file or partly
        // written output.
        EXPECT_EQ(after.files, before.files); // every file byte-identical, nothing added
        EXPECT_EQ(after.record, before.record);
        EXPECT_EQ(after.parameters, before.parameters);
        EXPECT_EQ(after.networkLoaded, before.networkLoaded);
        ASSERT_EQ(after.pipes.size(), before.pipes.size());
        for (std::size_t i = 0; i < after.pipes.size(); ++i)
            EXPECT_EQ(bytesOf(after.pipes[i]), bytesOf(before.pipes[i]));
        // The cursor, the timer and the button colour are restored on failure as well as on
        // success.
        EXPECT_FALSE(ui.busy);
        EXPECT_FALSE(ui.timerRunning);
        EXPECT_EQ(ui.colours[BuilderButton::ConvertLink], FontColour::WindowText);
    }
    // Closing the builder afterwards stores a record whose counts are those of its files.
    ASSERT_TRUE(project::closeBuilder(false, ui.sink));
    const auto stored = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    EXPECT_EQ(base::fileSize(stored.NetworkRecordFile.utf8()), static_cast<std::int64_t>(stored.nPipes) * 1208);
    EXPECT_EQ(base::fileSize(stored.NodeFixedRecordFile.utf8()), static_cast<std::int64_t>(stored.nNodes) * 336);
}

TEST_F(NetworkConversion, AVChannelConvertsWithTheAreaAndCapacityOfItsTriangle) {
    // A top width of half the height leaves no bottom: a V of 0.3 m by 0.6 m.
    const std::string links =
        writeLinks("v.txt", "V1\tN1\tN2\tConduit\tCONC\tTRAPEZ\t\t300\t600\t1.5\t0.5\t50\t10.00\t9.75\t0\t0\t50\t0\r\n");
    ASSERT_EQ(convert(links), ConversionResult::Converted);
    const model::PipeLayoutType& v = model::PipeLayout.at(0);
    // The input in millimetres is stored in metres: a width of 0.3 less half of a height of 0.6
    // gives exactly no bottom.
    EXPECT_EQ(v.Width - v.Height / 2, 0.0);
    // The full triangle, 0.09 m2, at its velocity.
    EXPECT_GT(v.Vwfull, 0);
    // The area is 0.3 × 0.6 / 2 = 0.09 m²; the tolerance is 1e-12 absolute plus 1e-9 relative to
    // Qfull.
    EXPECT_NEAR(v.Qfull, 0.09 * v.Vwfull, 1e-12 + 1e-9 * v.Qfull);
}

TEST_F(NetworkConversion, ANewNetworkIsNeitherLoadedNorCarriesFlows) {
    const std::string links = dir.file("links.txt");
    copyFile(fixture("links/links.txt"), links);
    // Both flags are set first so that the conversion can be seen to clear them.
    model::NetworkLoaded = true;
    model::FlowLoaded = true;
    ASSERT_EQ(convert(links), ConversionResult::Converted);
    EXPECT_FALSE(model::NetworkLoaded);
    EXPECT_FALSE(model::FlowLoaded);
    // The conversion also empties VarParCstart.
    EXPECT_TRUE(model::VarParCstart.empty());
}

TEST_F(NetworkConversion, MissingColumnIsReportedInTheReadersWords) {
    copyFile(fixture("links/missing_width.txt"), dir.file("missing_width.txt"));
    EXPECT_EQ(convert(dir.file("missing_width.txt")), ConversionResult::Failed);
    // Exactly one message, and it uses the word "width".
    ASSERT_EQ(ui.sink.entries().size(), 1u);
    EXPECT_NE(ui.sink.entries().front().text.find("width"), std::string::npos) << ui.sink.entries().front().text;
}

TEST_F(NetworkConversion, ReloadConvertsTheStoredFileWithoutADialog) {
    const std::string links = writeLinks("clean.txt", kCleanRows);
    ASSERT_EQ(convert(links), ConversionResult::Converted);
    // Cleared so that any dialog opened during the reload would show up as a request.
    ui.fileRequests.clear();
    // With reload set to true, the file stored in NetworkFileName is converted again and no dialog
    // is opened.
    EXPECT_EQ(project::ConvertLinkFile(ui, true), ConversionResult::Converted);
    EXPECT_TRUE(ui.fileRequests.empty());
    EXPECT_EQ(ProjectSetupRecord.NetworkFileName.utf8(), links);
}

TEST_F(NetworkConversion, TheDialogIsPresetAndCancellingChangesNothing) {
    const std::string links = writeLinks("clean.txt", kCleanRows);
    ASSERT_EQ(convert(links), ConversionResult::Converted);
    const ProjectState before = ProjectState::capture(dir.path());
    ui.fileRequests.clear();
    // No answer is queued, so the dialog counts as cancelled and no conversion starts.
    EXPECT_EQ(project::ConvertLinkFile(ui, false), ConversionResult::NotStarted); // no answer: cancelled
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].filter, "Convert link file (*.txt)|*.txt");
    EXPECT_EQ(ui.fileRequests[0].title, "Convert a link file of text format to Corvane format");
    // The dialog is preset to the link file stored by the earlier conversion.
    EXPECT_EQ(ui.fileRequests[0].fileName, links);
    EXPECT_TRUE(ui.fileRequests[0].mustExist);
    EXPECT_EQ(ProjectState::capture(dir.path()).files, before.files);
    EXPECT_EQ(ProjectState::capture(dir.path()).record, before.record);
}

TEST_F(NetworkConversion, WithoutAProjectFileNothingIsConverted) {
    std::filesystem::remove(dir.file("p.cvp"));
    const std::string links = writeLinks("clean.txt", kCleanRows);
    // Only the create-project-first message appears: no dialog is asked for and no file is
    // written.
    EXPECT_EQ(convert(links), ConversionResult::NotStarted);
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{std::string(project::kCreateProjectFirstMessage)});
    EXPECT_TRUE(ui.fileRequests.empty());
    EXPECT_FALSE(base::fileExists(dir.file("p_clean.net")));
}

TEST_F(NetworkConversion, NoSecondConversionStartsInsideTheFirst) {
    const std::string links = writeLinks("clean.txt", kCleanRows);
    std::vector<ConversionResult> inner;
    // The conversion calls this while it processes pending UI events; a nested reload is tried
    // once, guarded by inner.empty(), and must be refused.
    ui.onPendingEvents = [&] {
        EXPECT_TRUE(project::conversionRunning());
        if (inner.empty()) inner.push_back(project::ConvertLinkFile(ui, true));
    };
    EXPECT_EQ(convert(links), ConversionResult::Converted);
    EXPECT_EQ(inner, std::vector<ConversionResult>{ConversionResult::NotStarted});
    EXPECT_FALSE(project::conversionRunning());
    // The single request is the outer conversion's own dialog.
    EXPECT_EQ(ui.fileRequests.size(), 1u);
}

TEST_F(NetworkConversion, ImplausibleMeansAreReportedAfterTheFilesAreWritten) {
    // The numbers in the messages follow this separator, as "0,000000" below shows; it is set back
    // to '.' after the conversion.
    base::setDecimalSeparator(',');
    ASSERT_EQ(convert(writeLinks("fm.txt", kForceMainRows)), ConversionResult::Converted);
    base::setDecimalSeparator('.');
    // Force mains alone give a gravity length of zero and a mean slope of 0, and 0.3 Sand-mm of
    // roughness is 0,300 mm; both means fall below their lower bounds of 0.0005, so each gets a
    // message.
    const std::vector<std::string> expected = {
        "The total length of gravity pipes in the network is zero. Is this correct or are there errors in the "
        "datafile?",
        "The average slope per pipe is 0,000000 meter per meter. Is this correct or have the units in the datafile "
        "been interpretated wrongly?",
        "The average roughness per pipe is 0,300 mm of sand roughness. Is this correct or have the units in the "
        "datafile been interpretated wrongly?",
    };
    EXPECT_EQ(ui.messageTexts(), expected);
    // The messages do not stop the conversion: its files are written anyway.
    EXPECT_TRUE(base::fileExists(dir.file("p_fm.net")));
}

// ---- The plausibility rule on its own ----------------------------------------------

model::PipeLayoutType pipe(const char* type, double length, double slope, double kWet) {
    // The record is zero-initialised, and only the four fields the means read are set.
    model::PipeLayoutType p{};
    p.PipeType.assign(type);
    p.Length = length;
    p.Slope = slope;
    p.k_wet = kWet;
    return p;
}

TEST(NetworkPlausibility, MeansAreLengthWeighted) {
    const std::vector<model::PipeLayoutType> pipes = {pipe("G", 100, 0.01, 0.001), pipe("G", 300, 0.002, 0.003),
                                                      pipe("P", 600, -0.5, 0.0001)};
    const auto m = project::networkMeans(pipes);
    // Only the "G" pipes count here: 100 + 300 = 400 m, while the "P" pipe adds to the total
    // length only.
    EXPECT_DOUBLE_EQ(m.gravityLength, 400);
    EXPECT_DOUBLE_EQ(m.length, 1000);
    // The slope is weighted over gravity length only: (1 + 0.6) / 400 = 0.004, so the −0.5 slope
    // does not count.
    EXPECT_DOUBLE_EQ(m.meanSlope, (100 * 0.01 + 300 * 0.002) / 400);
    // The roughness is weighted over the whole length: (0.1 + 0.9 + 0.06) / 1000 = 0.00106.
    EXPECT_DOUBLE_EQ(m.meanRoughness, (100 * 0.001 + 300 * 0.003 + 600 * 0.0001) / 1000);
}

TEST(NetworkPlausibility, BoundsAreExclusive) {
    struct Case {
        double slope;
        double roughness;
        bool slopeMessage;
        bool roughnessMessage;
    };
    // No message appears for a slope in [0.0005, 0.1] or a roughness in [0.0005, 0.05]; a value
    // just outside either range gets one.
    const Case cases[] = {
        {0.1, 0.001, false, false},      {0.0005, 0.0005, false, false}, {0.1000001, 0.05, true, false},
        {0.0004999, 0.0500001, true, true}, {0.01, 0.0001, false, true},   {0.01, 0.0004999, false, true},
    };
    for (const Case& c : cases) {
        project::NetworkMeans m;
        // Non-zero lengths keep the zero-length warnings out, so the count below covers only the
        // two mean messages.
        m.gravityLength = m.length = 10;
        m.meanSlope = c.slope;
        m.meanRoughness = c.roughness;
        const auto messages = project::plausibilityMessages(m, '.', ',');
        const auto has = [&](const char* start) {
            return std::any_of(messages.begin(), messages.end(),
                               [&](const auto& msg) { return msg.text.rfind(start, 0) == 0; });
        };
        EXPECT_EQ(has("The average slope per pipe is "), c.slopeMessage) << c.slope;
        EXPECT_EQ(has("The average roughness per pipe is "), c.roughnessMessage) << c.roughness;
        // The two flags are added as 0 or 1 to give the expected number of messages.
        EXPECT_EQ(messages.size(), static_cast<std::size_t>(c.slopeMessage) + c.roughnessMessage);
    }
}

TEST(NetworkPlausibility, ZeroLengthsWarnBeforeTheMeans) {
    project::NetworkMeans m; // no pipe has any length
    const auto messages = project::plausibilityMessages(m, '.', ',');
    // Two zero-length warnings come first; the zero means then fall below both lower bounds, which
    // gives the slope and roughness messages as well.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].kind, base::MsgKind::Warning);
    EXPECT_EQ(messages[1].kind, base::MsgKind::Warning);
    EXPECT_EQ(messages[1].text.rfind("The total length of pipes in the network is zero.", 0), 0u);
    // The slope is printed with 6 decimals and the roughness in mm with 3 decimals.
    EXPECT_NE(messages[2].text.find(" 0.000000 meter per meter"), std::string::npos);
    EXPECT_NE(messages[3].text.find(" 0.000 mm of sand roughness"), std::string::npos);
}

TEST(NetworkPlausibility, NumbersCarryThousandsSeparators) {
    struct Case {
        double value;
        int decimals;
        char sep;
        char thousands;
        const char* text;
    };
    // Rounding can add a group, as 999.9996 becomes "1,000.000", and a negative value that rounds
    // to zero is printed without a minus sign.
    const Case cases[] = {
        {0.1, 3, '.', ',', "0.100"},           {1234.5678, 3, '.', ',', "1,234.568"},
        {1234567.25, 2, ',', '.', "1.234.567,25"}, {-98765.4321, 1, '.', ',', "-98,765.4"},
        {999.9996, 3, '.', ',', "1,000.000"},    {-0.0000001, 6, '.', ',', "0.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(project::formatThousands(c.value, c.decimals, c.sep, c.thousands), c.text) << c.value;
}

// ---- The harness ---------------------------------------------------------------------

int runCvtool(const std::vector<std::string>& args) { return corvane::testing::runCvtool(args).code; }

TEST_F(NetworkConversion, TheHarnessWritesFilesTheLoadersReadAsTheConversionLeftThem) {
    // The conversion in this process gives the arrays to compare with.
    const std::string links = dir.file("links.txt");
    copyFile(fixture("links/links.txt"), links);
    ASSERT_EQ(convert(links), ConversionResult::Converted);
    const auto pipes = model::PipeLayout;
    const auto nodes = model::NodeFixed;
    const auto materials = model::PipeMaterials;
    const auto order = model::CalcOrder;
    const auto codes = model::PipeCheckCodes;

    // A second project, q, is built in its own folder by the command-line tool, which runs as a
    // separate process.
    corvane::testing::TempDir other;
    copyFile(fixture("links/links.txt"), other.file("links.txt"));
    ASSERT_EQ(runCvtool({"new", other.file("q.cvp")}), 0);
    ASSERT_EQ(runCvtool({"convert", "network", other.file("q.cvp"), other.file("links.txt")}), 0);

    // The current project and record are pointed at q so that the loaders read q's files and not
    // p's.
    model::CurrentProjectRecord.ProjectFile.assignUtf8(other.file("q.cvp"));
    ProjectSetupRecord = base::readSingleRecord<model::ProjectSetupRecordT>(other.file("q.cvp"));
    base::RecordingMessageSink sink;
    project::HeadlessLoaderUi loaderUi;
    ASSERT_TRUE(project::Loadconvertednetwork(sink, loaderUi));
    ASSERT_TRUE(project::LoadNodeFixedFile(sink, loaderUi));
    ASSERT_TRUE(project::LoadPipeMaterialFile(sink));
    expectSameRecords(pipes, model::PipeLayout, "PipeLayout");
    expectSameRecords(nodes, model::NodeFixed, "NodeFixed");
    expectSameRecords(materials, model::PipeMaterials, "PipeMaterials");
    EXPECT_EQ(model::CalcOrder, order);
    EXPECT_EQ(model::PipeCheckCodes, codes);
    // The logs are the same text, up to the folder they name; the calibration rows the same bytes.
    const auto sameFolder = [&](std::string text) {
        for (std::size_t at; (at = text.find(other.path())) != std::string::npos;)
            text.replace(at, other.path().size(), dir.path());
        return text;
    };
    EXPECT_EQ(sameFolder(base::readWholeFile(other.file("q_links.pn1"))), base::readWholeFile(dir.file("p_links.pn1")));
    EXPECT_EQ(sameFolder(base::readWholeFile(other.file("q_links.pn2"))), base::readWholeFile(dir.file("p_links.pn2")));
    // The calibration rows name no folder, so they are compared byte for byte as they are.
    EXPECT_EQ(base::readWholeFile(other.file("q_AutoDoseCal.adc")), base::readWholeFile(dir.file("p_AutoDoseCal.adc")));
}

} // namespace
