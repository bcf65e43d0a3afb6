// Reading Brisko's output files: the headings and their messages, the cells
// as numbers, drop structures, and the time step of a file name.
#include <gtest/gtest.h>

#include "ventilation/BriskoReadBack.h"
#include "ventilation/NodeVents.h"

namespace corvane::ventilation {
namespace {

const std::string kHeads = "asset_id\tus_node_id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\n";

std::string refusal(const std::string& text) {
    try {
        readBriskoOutput(text, "f.txt");
    } catch (const VentInputError& e) {
        return e.what();
    }
    return "";
}

class MissingHeading : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MissingHeading, IsReportedFirstWithItsMessage) {
    const std::size_t h = GetParam();
    std::string heads;
    for (std::size_t k = 0; k < kBriskoOutputHeadings.size(); ++k)
        if (k != h) heads += std::string(kBriskoOutputHeadings[k]) + "\t";
    const std::string message = refusal(heads + "\nP1\tN1\tN2\t1\t2\t3\t4\t5\t6\n");
    EXPECT_EQ(message.rfind("f.txt is missing ", 0), 0u) << message;
    EXPECT_NE(message.find(std::string("\"") + kBriskoOutputHeadings[h] + "\". The loading of data is aborted."),
              std::string::npos)
        << message;
}
INSTANTIATE_TEST_SUITE_P(EachHeading, MissingHeading, ::testing::Range<std::size_t>(0, 9));

TEST(BriskoOutput, HeadingsMatchWithoutCaseWithinTheFirst34Cells) {
    EXPECT_EQ(refusal("ASSET_ID\tUs_Node_Id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\nP1\tN1\tN2\t1\t2\t3\t4\t5\t6\n"), "");
    EXPECT_NE(refusal(" asset_id\tus_node_id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\n").find("\"asset_id\""),
              std::string::npos);
    std::string late;
    for (int c = 0; c < 34; ++c) late += "x\t";
    late += kHeads;
    EXPECT_NE(refusal(late).find("is missing the pipe name column"), std::string::npos);
}

TEST(BriskoOutput, CellsAreNumbersWithEitherSeparatorOrEmpty) {
    const auto rows = readBriskoOutput(
        kHeads + "P1.2\tN1\tN2\t\t0,5\t1.5e-3\t101324\t101323,5\t0.0001\r\nP3\tN2\t\t\t\t\t\t\t\r\n", "f.txt");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].pipe, "P1.2");
    EXPECT_FALSE(rows[0].q_pipe);
    EXPECT_DOUBLE_EQ(*rows[0].u, 0.5);
    EXPECT_DOUBLE_EQ(*rows[0].q_vent, 1.5e-3);
    EXPECT_DOUBLE_EQ(*rows[0].p_dn, 101323.5);
    // A row of empty cells: what it lacks is not given (nothing taken from the row before).
    EXPECT_EQ(rows[1].dsNode, "");
    EXPECT_FALSE(rows[1].u);
    EXPECT_EQ(refusal(kHeads + "P1\tN1\tN2\tabc\t1\t1\t1\t1\t1\n"), "f.txt:2: the q_pipe cell \"abc\" is no number");
    EXPECT_EQ(refusal(kHeads + "P1\tN1\tN2\t1\t1e400\t1\t1\t1\t1\n"), "f.txt:2: the u cell \"1e400\" is out of range");
    EXPECT_EQ(refusal(kHeads + "P1\tN1\tN2\t1\t1\t1\t-1,5e999\t1\t1\n"),
              "f.txt:2: the p_up cell \"-1,5e999\" is out of range");
}

// A file that begins with the UTF-8 byte-order mark is read as every text
// file is: the mark is no part of the first heading; names in UTF-8 are kept.
TEST(BriskoOutput, AByteOrderMarkIsDropped) {
    const auto rows = readBriskoOutput("\xEF\xBB\xBF" + kHeads + "Rör1\tN1\tN2\t1\t2\t3\t4\t5\t6\n", "f.txt");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].pipe, "Rör1");
    EXPECT_DOUBLE_EQ(*rows[0].u_err, 6);
    // The same names in Windows-1252 read the same.
    const auto cp = readBriskoOutput(kHeads + "R\xF6r1\tN1\tN2\t1\t2\t3\t4\t5\t6\n", "f.txt");
    ASSERT_EQ(cp.size(), 1u);
    EXPECT_EQ(cp[0].pipe, "Rör1");
}

// Files that are not whole: each is refused, naming the file and the line,
// and nothing of it is read.
struct DamagedOutput {
    const char* what;
    std::string text;
    std::string message;
};
class DamagedBriskoOutput : public ::testing::TestWithParam<DamagedOutput> {};

TEST_P(DamagedBriskoOutput, IsRefusedNamingFileAndLine) {
    EXPECT_EQ(refusal(GetParam().text), GetParam().message) << GetParam().what;
}

const std::string kRow = "P5\tN5\tN6\t0.5\t1\t0.1\t101320\t101319.5\t0.0005";
const std::string kStandInHeads = "asset_id\tus_node_id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\tnote\n";
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedBriskoOutput,
    ::testing::Values(
        // Cut inside the last row's p_dn: N6 would get 101 Pa for 101319.5.
        DamagedOutput{"cut in the last row", kStandInHeads + kRow + "\tstand-in\n" + "P6\tN6\tN7\t0.5\t1\t0.1\t101320\t101",
                      "f.txt:3: the row has 8 cells where the headings need 9; the row is cut short. Nothing of the "
                      "file is loaded"},
        DamagedOutput{"cut in the last read cell", kHeads + kRow + "\n" + "P6\tN6\tN7\t0.5\t1\t0.1\t101320\t101319.5\t0.00",
                      "f.txt:3: the last line stops inside its u_err cell without a line end; the file is cut short. "
                      "Nothing of the file is loaded"},
        DamagedOutput{"headings only", kHeads,
                      "f.txt:1: the file has its headings but no rows. Nothing of the file is loaded"},
        DamagedOutput{"headings and blank lines", kHeads + "\r\n\n",
                      "f.txt:3: the file has its headings but no rows. Nothing of the file is loaded"},
        DamagedOutput{"cut in the last read cell after CR line ends",
                      "asset_id\tus_node_id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\r" + kRow + "\r" +
                          "P6\tN6\tN7\t0.5\t1\t0.1\t101320\t101319.5\t0.00",
                      "f.txt:3: the last line stops inside its u_err cell without a line end; the file is cut short. "
                      "Nothing of the file is loaded"},
        DamagedOutput{"6 of 9 cells", kHeads + kRow + "\nP6\tN6\tN7\t0.5\t1\t0.1\n" + kRow + "\n",
                      "f.txt:3: the row has 6 cells where the headings need 9; the row is cut short. Nothing of the "
                      "file is loaded"},
        DamagedOutput{"a drop row cut short", kHeads + "P_-_UPpipe_-_1\tA\tB\t1\t1\t1\t1\t1\t1\nP_-_Drop_-_1\tB\tC\t1\n",
                      "f.txt:3: the row has 4 cells where the headings need 9; the row is cut short. Nothing of the "
                      "file is loaded"}));

TEST(BriskoOutput, EachLineEndReadsTheSameRows) {
    // CR LF, LF and a CR alone each end a line; the last line end may be any of them.
    const std::string rows[] = {kHeads.substr(0, kHeads.size() - 1), kRow, "", "P6\tN6\tN7\t0.5\t1\t0.1\t101320\t101319.5\t0.0005"};
    std::vector<std::vector<BriskoOutputRow>> read;
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (const std::string& r : rows) text += r + end;
        read.push_back(readBriskoOutput(text, "f.txt"));
        ASSERT_EQ(read.back().size(), 2u) << ::testing::PrintToString(std::string(end));
    }
    for (const auto& r : read) {
        EXPECT_EQ(r[0].pipe, "P5");
        EXPECT_EQ(r[1].pipe, "P6");
        EXPECT_EQ(r[1].line, 4u);
        EXPECT_DOUBLE_EQ(*r[1].u_err, 0.0005);
        EXPECT_DOUBLE_EQ(*r[0].p_dn, 101319.5);
    }
}

TEST(BriskoOutput, WholeRowsWithoutAFinalLineEndAreRead) {
    // The last line may lack its line end when every cell read is closed by a TAB.
    const auto rows = readBriskoOutput(kStandInHeads + kRow + "\tstand-in\n" + kRow + "\tstand-i", "f.txt");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_DOUBLE_EQ(*rows[1].p_dn, 101319.5);
    // The columns read end before the ignored ones: a row need not carry those.
    EXPECT_EQ(readBriskoOutput(kStandInHeads + kRow + "\n", "f.txt").size(), 1u);
}

TEST(BriskoOutput, ADropStructureIsOneRowEndingAtTheRealNode) {
    const std::string name(60, 'L');
    const std::string text = kHeads + name + "_-_UPpipe_-_3\tN4\tN5_-_DropNode_-_3\t1\t2\t3\t4\t5\t6\n" +
                             name + "_-_Drop_-_3\tN5_-_DropNode_-_3\tN5\t9\t9\t9\t9\t9\t9\n" + name +
                             "_-_Return_-_3\tN5\tN5_-_DropNode_-_3\t9\t9\t9\t9\t9\t9\nP9\tN5\tN6\t1\t1\t1\t1\t1\t1\n";
    const auto rows = readBriskoOutput(text, "f.txt");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].pipe, name);
    EXPECT_EQ(rows[0].dsNode, "N5");
    EXPECT_DOUBLE_EQ(*rows[0].p_dn, 5);
    EXPECT_EQ(rows[1].pipe, "P9");
    EXPECT_EQ(rows[1].line, 5u);
    EXPECT_EQ(refusal(kHeads + "P_-_uppipe_-_1\tA\tB\t1\t1\t1\t1\t1\t1\nP_-_Drop_-_1\tB\tC\t1\t1\t1\t1\t1\t1\n"),
              "f.txt:2: the drop structure's air return row is missing");
}

TEST(BriskoOutput, TheStepComesFromTheFileName) {
    EXPECT_EQ(briskoOutputStep("/o/p_BKoutput_Net0000_dt_3.txt", true), 3u);
    EXPECT_EQ(briskoOutputStep("/o/p_BKoutput_Net0000_dt_3.txt", false), 0u);
    EXPECT_EQ(briskoOutputStep("/x_dt_3/p_BKoutput_Net0000.txt", true), 0u);
    EXPECT_FALSE(briskoOutputStep("/o/p_dt_x.txt", true));
    EXPECT_FALSE(briskoOutputStep("/o/p_dt_.txt", true));
}

} // namespace
} // namespace corvane::ventilation

// The load on a small project held in memory, its files in a temporary folder.
#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "model/Globals.h"
#include "project/ProjectFiles.h"
#include "support/TempDir.h"

namespace corvane::ventilation {
namespace {

class BriskoLoad : public ::testing::Test {
protected:
    void SetUp() override {
        savedProject = model::ProjectSetupRecord;
        savedCurrent = model::CurrentProjectRecord;
        auto& r = model::ProjectSetupRecord;
        r = {};
        r.nPipes = 3;
        r.nNodes = 4;
        r.nSteps = 1;
        r.BKPatmGround = 101325;
        r.GasFlowRecordFile.assignUtf8(dir.file("p_GasFlow.pix"));
        // Named as the conversions name them, after the network text file.
        r.NetworkFileName.assignUtf8(dir.file("links.txt"));
        r.NodeVariedRecordFile.assignUtf8(dir.file("p_links.nov"));
        r.NodeFixedRecordFile.assignUtf8(dir.file("p_links.nof"));
        r.NetworkRecordFile.assignUtf8(dir.file("p_links.net"));
        r.BKRootDir.assignUtf8(dir.path());
        r.HydraulicsStamp = 5;
        model::CurrentProjectRecord.ProjectFile.assignUtf8(dir.file("p.cvp"));
        project::writeProjectFile();
        model::PipeLayout.assign(3, {});
        model::NodeFixed.assign(4, {});
        model::NodeVaried.assign(4, 1);
        model::PipeLoadedPar.assign(3, 2);
        // Two pipes of one name (the lower index takes the rows) and one with a comma.
        for (const auto& [p, name] : {std::pair{0, "P1"}, {1, "p1"}, {2, "P1,2"}})
            model::PipeLayout[static_cast<std::size_t>(p)].PipeName.assign(name);
        for (int n = 0; n < 4; ++n) model::NodeFixed[static_cast<std::size_t>(n)].Name.assign("N" + std::to_string(n));
        base::writeFileAtomic(dir.file("out.txt"), "asset_id\tus_node_id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\n"
                                                   "P1\tN0\tN1\t0.5\t1\t0.1\t100\t99\t0\n"
                                                   "P1.2\tn1\tN2\t0.25\t1\t0.1\t98\t97\t0\n");
    }
    void TearDown() override {
        base::setFileStepHook({});
        model::ProjectSetupRecord = savedProject;
        model::CurrentProjectRecord = savedCurrent;
    }
    testing::TempDir dir;
    model::ProjectSetupRecordT savedProject;
    model::CurrentProjectRecordT savedCurrent;
    base::RecordingMessageSink sink;
};

TEST_F(BriskoLoad, NamesMatchWithoutCaseLowestIndexFirstAndCommasAsPoints) {
    BriskoLoadOptions options;
    options.downScale = true; // no register: the window's factor
    options.downScaleText = "2";
    const BriskoLoadResult result = GetBKoutput({dir.file("out.txt")}, options, sink);
    ASSERT_EQ(result.filesLoaded, 1u);
    EXPECT_DOUBLE_EQ(model::PipeLoadedPar[0][0].BKQg, 2.0);
    EXPECT_FALSE(model::PipeLoadedPar[1][0].BKQgLoaded);
    EXPECT_DOUBLE_EQ(model::PipeLoadedPar[2][0].BKQg, 1.0);
    // N1 is upstream in the second row: its pressure is that row's p_up.
    EXPECT_DOUBLE_EQ(model::NodeVaried[1][0].BK_p, 98);
    EXPECT_DOUBLE_EQ(model::NodeVaried[2][0].BK_p, 97);
    EXPECT_DOUBLE_EQ(model::NodeVaried[3][0].BK_p, 101325);
    EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, 0.0);
    EXPECT_EQ(project::readProjectFile(dir.file("p.cvp")).HydraulicsStamp, 0.0);
    EXPECT_TRUE(base::fileExists(dir.file("p_links.nov")));
}

TEST_F(BriskoLoad, AFileCutShortIsToldAndNothingOfItIsStored) {
    // Cut inside the last row's p_dn: N2 would get 97 Pa where the file held 97.25.
    base::writeFileAtomic(dir.file("cut.txt"), "asset_id\tus_node_id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\n"
                                               "P1\tN0\tN1\t0.5\t1\t0.1\t100\t99\t0\n"
                                               "P1.2\tn1\tN2\t0.25\t1\t0.1\t98\t97");
    const BriskoLoadResult result = GetBKoutput({dir.file("cut.txt")}, BriskoLoadOptions{}, sink);
    EXPECT_EQ(result.filesLoaded, 0u);
    EXPECT_FALSE(result.saved);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "cut.txt:3: the row has 8 cells where the headings need 9; the row is cut "
                                      "short. Nothing of the file is loaded");
    EXPECT_FALSE(model::PipeLoadedPar[0][0].BKQgLoaded);
    EXPECT_FALSE(model::NodeFixed[0].BKloaded);
    EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, 5.0);
    EXPECT_FALSE(base::fileExists(dir.file("p_GasFlow.pix")));
}

TEST_F(BriskoLoad, AFailedSaveChangesNothingInMemoryOrOnDisk) {
    base::setFileStepHook([](base::FileStep step, const std::string& path) {
        return step == base::FileStep::Rename && path.find("p_links.nof") != std::string::npos ? ENOSPC : 0;
    });
    EXPECT_THROW(GetBKoutput({dir.file("out.txt")}, BriskoLoadOptions{}, sink), base::FileError);
    EXPECT_FALSE(model::PipeLoadedPar[0][0].BKQgLoaded);
    EXPECT_DOUBLE_EQ(model::NodeVaried[1][0].BK_p, 0);
    EXPECT_FALSE(model::NodeFixed[0].BKloaded);
    EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, 5.0);
    EXPECT_FALSE(base::fileExists(dir.file("p_GasFlow.pix")));
    EXPECT_EQ(project::readProjectFile(dir.file("p.cvp")).HydraulicsStamp, 5.0);
}

// Rows whose pipe is not in the network: a file of which no row names one is
// refused before anything is stored (the other selected files still load);
// otherwise they are counted in the file's summary line as the unknown nodes are.
TEST_F(BriskoLoad, RowsNamingNoPipeOfTheNetworkAreCountedAndAFileOfOnlyThoseIsRefused) {
    const std::string heading = "asset_id\tus_node_id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\n";
    base::writeFileAtomic(dir.file("other.txt"), heading + "Q7\tN0\tN1\t0.5\t1\t0.1\t100\t99\t0\n"
                                                           "Q8\tN1\tN2\t0.5\t1\t0.1\t100\t99\t0\n");
    base::writeFileAtomic(dir.file("mixed.txt"), heading + "Q7\tN0\tN1\t0.5\t1\t0.1\t100\t99\t0\n"
                                                           "P1\tN0\tX9\t0.5\t1\t0.1\t100\t99\t0\n"
                                                           "Q8\tN1\tN2\t0.5\t1\t0.1\t100\t99\t0\n");
    const std::string net = base::readWholeFile(dir.file("p.cvp"));

    // Only the foreign file: refused, nothing stored or written.
    BriskoLoadResult result = GetBKoutput({dir.file("other.txt")}, BriskoLoadOptions{}, sink);
    EXPECT_EQ(result.filesLoaded, 0u);
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(result.memo2.empty());
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "other.txt" + noPipeOfTheNetworkText(2));
    EXPECT_NE(sink.entries()[0].text.find("Nothing of the file is loaded"), std::string::npos);
    EXPECT_FALSE(model::NodeFixed[0].BKloaded);
    EXPECT_EQ(model::ProjectSetupRecord.HydraulicsStamp, 5.0);
    EXPECT_FALSE(base::fileExists(dir.file("p_GasFlow.pix")));
    EXPECT_EQ(base::readWholeFile(dir.file("p.cvp")), net);

    // With a file of the network: that one loads, its line counts its strangers.
    sink.clear();
    result = GetBKoutput({dir.file("other.txt"), dir.file("mixed.txt")}, BriskoLoadOptions{}, sink);
    EXPECT_EQ(result.filesLoaded, 1u);
    EXPECT_TRUE(result.saved);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "other.txt" + noPipeOfTheNetworkText(2));
    ASSERT_EQ(result.memo2.size(), 1u);
    EXPECT_EQ(result.memo2[0].rfind("mixed.txt loaded", 0), 0u) << result.memo2[0];
    EXPECT_NE(result.memo2[0].find(" Rows naming pipes not in the network: 2 Rows naming nodes not in the network: 1"),
              std::string::npos)
        << result.memo2[0];
    EXPECT_TRUE(model::PipeLoadedPar[0][0].BKQgLoaded);
}

} // namespace
} // namespace corvane::ventilation
