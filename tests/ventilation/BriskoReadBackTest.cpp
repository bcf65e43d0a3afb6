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
    EXPECT_EQ(refusal("ASSET_ID\tUs_Node_Id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\n"), "");
    EXPECT_NE(refusal(" asset_id\tus_node_id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\n").find("\"asset_id\""),
              std::string::npos);
    std::string late;
    for (int c = 0; c < 34; ++c) late += "x\t";
    late += kHeads;
    EXPECT_NE(refusal(late).find("is missing the pipe name column"), std::string::npos);
    EXPECT_TRUE(readBriskoOutput(kHeads, "f.txt").empty());
}

TEST(BriskoOutput, CellsAreNumbersWithEitherSeparatorOrEmpty) {
    const auto rows = readBriskoOutput(
        kHeads + "P1.2\tN1\tN2\t\t0,5\t1.5e-3\t101324\t101323,5\t0.0001\r\nP3\tN2\r\n", "f.txt");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].pipe, "P1.2");
    EXPECT_FALSE(rows[0].q_pipe);
    EXPECT_DOUBLE_EQ(*rows[0].u, 0.5);
    EXPECT_DOUBLE_EQ(*rows[0].q_vent, 1.5e-3);
    EXPECT_DOUBLE_EQ(*rows[0].p_dn, 101323.5);
    // A short row: what it lacks is not given (nothing taken from the row before).
    EXPECT_EQ(rows[1].dsNode, "");
    EXPECT_FALSE(rows[1].u);
    EXPECT_EQ(refusal(kHeads + "P1\tN1\tN2\tabc\t1\t1\t1\t1\t1\n"), "f.txt:2: the q_pipe cell \"abc\" is no number");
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
