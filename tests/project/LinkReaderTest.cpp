// The link file reader: mandatory columns, the units row, the per-column
// rules, invalid rows and unique names.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "base/DateTime.h"
#include "project/InputText.h"

using namespace corvane;
using namespace corvane::linktest;
using corvane::testing::TempDir;
using model::PipeLayout;
using model::ParSetRecord;
using model::ProjectSetupRecord;

namespace {

class LinkReader : public ::testing::Test {
protected:
    // Runs before each test and clears the global model records that the tests read back
    // (PipeLayout, ProjectSetupRecord, ParSetRecord). Tests that loop over cases call resetModel()
    // again for every case, because SetUp runs only once per test.
    void SetUp() override { resetModel(); }
    TempDir dir;
    // Collects every message the reader sends. Looping tests clear it per case so that each case
    // compares only its own messages.
    base::RecordingMessageSink sink;

    // Hands the text to readLinkText together with the fixture's directory and sink. Results are
    // checked through the global records, not through a return value.
    void read(const std::string& text) { readLinkText(dir, text, sink); }
};

// The standard header with extra columns; the units row and data rows get the
// same extra cells.
struct Table {
    // Every table starts from the standard header and units row. Extra columns are appended after
    // them, so the standard columns keep their positions.
    Row header = standardHeader();
    Row units = standardUnits();
    std::vector<Row> rows;

    // Returns the index of the first heading equal to name. For a name not in the header it
    // returns header.size(), one past the end, which the at() calls in set and setUnit then
    // refuse.
    std::size_t column(const std::string& name) const {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    }
    // Keeps header, units and every existing row the same width by giving each row an empty cell.
    // A row pushed after this call does not get the cell, so callers push it themselves (as
    // rows[0].push_back does below).
    void addColumn(const std::string& name, const std::string& unit) {
        header.push_back(name);
        units.push_back(unit);
        for (Row& r : rows) r.push_back("");
    }
    // Pads a short row with empty cells up to the header width before writing. This lets a
    // standard row take a value in a column added later.
    void set(std::size_t row, const std::string& columnName, const std::string& value) {
        Row& r = rows.at(row);
        if (r.size() < header.size()) r.resize(header.size());
        r.at(column(columnName)) = value;
    }
    void setUnit(const std::string& columnName, const std::string& unit) { units.at(column(columnName)) = unit; }
    // Joins header, optional units row and data rows. With withUnits false, the second line of the
    // file is already data, which drives the reader's "no units row" path.
    std::string text(bool withUnits = true) const {
        std::vector<Row> all{header};
        if (withUnits) all.push_back(units);
        all.insert(all.end(), rows.begin(), rows.end());
        return joinRows(all);
    }
};

// Builds the expected refusal for a mandatory column with one required phrase. The two groups that
// accept either of two phrases (roughness, gradient) have their messages written out in full in
// the cases.
std::string missingMessage(const std::string& what, const std::string& phrase) {
    return "The column with the " + what +
           " is missing or has the wrong heading. The heading MUST contain the phrase \"" + phrase +
           "\". Modify the file with the pipes (link file) and try again.";
}

} // namespace

// ---- Mandatory columns ----------------------------------------------------------------

TEST_F(LinkReader, MandatoryColumnsAreCheckedInOrderAndTheFirstMissingOneIsReported) {
    // One case removes some headings and renames others; an empty message means the file must be
    // read without any message.
    struct Case {
        std::vector<std::string> remove;
        std::map<std::string, std::string> rename;
        std::string message; // empty: the file is read
    };
    // The cases pin the order of checks. With both link type and width removed only link type is
    // reported, and with the upstream and downstream node IDs both gone only the upstream one is.
    // A bare "Type" heading is refused, while "Link Type" and "LINK_TYPE" pass. Either roughness
    // heading satisfies that group.
    const Case cases[] = {
        {{"Width"}, {}, missingMessage("conduit width", "width")},
        {{"Link type", "Width"}, {}, missingMessage("link type", "type")},
        {{}, {{"Link type", "Type"}}, missingMessage("link type", "type")},
        {{}, {{"Link type", "Link Type"}}, ""},
        {{}, {{"Link type", "LINK_TYPE"}}, ""},
        {{}, {{"Asset ID", "MUID"}}, ""},
        {{"Asset ID"}, {}, missingMessage("asset ID", "asset")},
        {{"Us_node_id"}, {{"Ds_node_id", "ToNode"}}, missingMessage("upstream node ID", "us_node_id")},
        {{}, {{"Roughness", "EqRough"}}, ""}, // either roughness column satisfies the group
        {{}, {{"Roughness", "Manning"}}, ""},
        {{"Roughness"}, {},
         "The column with the conduit roughness is missing or has the wrong heading. The heading MUST contain the "
         "phrase \"roughness\" or \"sand\". Modify the file with the pipes (link file) and try again."},
        {{"Gradient"}, {},
         "The column with the conduit gradient is missing or has the wrong heading. The heading MUST contain the "
         "phrase \"gradient\" or \"slope\". Modify the file with the pipes (link file) and try again."},
        {{"Ds_invert"}, {}, missingMessage("downstream invert of the pipe", "ds_invert")},
        {{"Ds_node_y"}, {}, missingMessage("downstream node y-coordinate", "ds_node_y")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.empty() ? "read" : c.message);
        resetModel();
        sink.clear();
        // Two earlier pipes are made so that a refused file can be shown to leave PipeLayout at
        // size 2. nPipes is then zeroed so a successful read is seen as exactly 1.
        makeNetwork(2); // an earlier network that a failed reading must leave alone
        ProjectSetupRecord.nPipes = 0;
        Table t;
        t.rows.push_back(standardRow("P1", "N1", "N2"));
        // Renames are applied before removals, because column() looks headings up by their current
        // text.
        for (const auto& [from, to] : c.rename) t.header.at(t.column(from)) = to;
        // The same index is erased from header, units row and the one data row, so the cells of
        // the remaining columns stay aligned.
        for (const std::string& name : c.remove) {
            const std::size_t k = t.column(name);
            t.header.erase(t.header.begin() + static_cast<std::ptrdiff_t>(k));
            t.units.erase(t.units.begin() + static_cast<std::ptrdiff_t>(k));
            t.rows[0].erase(t.rows[0].begin() + static_cast<std::ptrdiff_t>(k));
        }
        read(t.text());
        if (c.message.empty()) {
            EXPECT_FALSE(project::LinkFileFailed);
            EXPECT_TRUE(sinkTexts(sink).empty());
            EXPECT_EQ(ProjectSetupRecord.nPipes, 1u);
        } else {
            EXPECT_TRUE(project::LinkFileFailed);
            EXPECT_EQ(sinkTexts(sink), std::vector<std::string>{c.message});
            // A refused file must not shrink or replace the arrays of the earlier network.
            EXPECT_EQ(PipeLayout.size(), 2u) << "the pipe arrays are not touched";
            EXPECT_EQ(ProjectSetupRecord.nPipes, 0u);
        }
    }
}

// Adds 240 spare columns to the standard header. The expected message embeds the full column
// count, so it changes if the standard header changes.
TEST_F(LinkReader, AHeaderWiderThanTheRowBuffersIsRefusedWithAMessage) {
    Table t;
    for (int k = 0; k < 240; ++k) t.addColumn("spare" + std::to_string(k), "");
    t.rows.push_back(standardRow("P1", "N1", "N2"));
    // The row is padded to the full width, so only the header width can be the reason for the
    // refusal.
    t.rows[0].resize(t.header.size());
    read(t.text());
    EXPECT_TRUE(project::LinkFileFailed);
    EXPECT_EQ(sinkTexts(sink), std::vector<std::string>{project::tooManyColumnsMessage(t.header.size())});
}

// ---- The units row ---------------------------------------------------------------------

TEST_F(LinkReader, UnitWordsScaleTheirColumnsAndAreKeptInTheParameterSet) {
    // A case sets one cell and the unit word of its column. field is a pointer to member that
    // picks the PipeLayout value to check, and LinkUnitsWidth is the factor held before reading.
    struct Case {
        const char* column;
        const char* unit;
        const char* cell;
        double LinkUnitsWidth; // held before reading
        double expected;       // the value read, m
        double model::PipeLayoutType::*field;
        const char* message;   // nullptr: none
    };
    // Worked numbers: "MM" 300 gives 0.3 m, "inch" 12 gives 12 × 0.0254001, "Feet" 2 gives 0.6096,
    // "%" 0.5 gives 0.005, "ft" 100 gives 30.48. "millimetres" and "mm " with a trailing space are
    // not recognised for Width, so the held factor 0.01 scales 300 to 3.0 and one message is sent.
    const Case cases[] = {
        {"Diameter", "MM", "300", 0, 0.3, &model::PipeLayoutType::Di, nullptr},
        {"Diameter", "inch", "12", 0, 12 * 0.0254001, &model::PipeLayoutType::Di, nullptr},
        {"Diameter", "Feet", "2", 0, 2 * 0.3048, &model::PipeLayoutType::Di, nullptr},
        {"Diameter", "centimetre", "30", 0, 0.3, &model::PipeLayoutType::Di, nullptr},
        {"Width", "millimetres", "300", 0.01, 3.0, &model::PipeLayoutType::Width,
         "The unit of pipe width is not recognized. The default is used"},
        {"Width", "mm ", "300", 0.01, 3.0, &model::PipeLayoutType::Width,
         "The unit of pipe width is not recognized. The default is used"},
        {"Gradient", "%", "0.5", 0, 0.005, &model::PipeLayoutType::Slope, nullptr},
        {"Gradient", "\xE2\x80\xB0", "5", 0, 0.005, &model::PipeLayoutType::Slope, nullptr}, // per mille sign
        {"Gradient", "per mille", "5", 0, 0.005, &model::PipeLayoutType::Slope, nullptr},
        {"Us_node_x", "ft", "100", 0, 30.48, &model::PipeLayoutType::UpX, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.unit);
        resetModel();
        sink.clear();
        ParSetRecord.LinkUnitsWidth = c.LinkUnitsWidth;
        Table t;
        // Diameter is not a standard column; it is added with unit "m", and its cell is pushed by
        // hand because the row is created after the column.
        t.addColumn("Diameter", "m");
        t.rows.push_back(standardRow("P1", "N1", "N2"));
        t.rows[0].push_back("0.3");
        t.setUnit(c.column, c.unit);
        t.set(0, c.column, c.cell);
        read(t.text());
        ASSERT_EQ(ProjectSetupRecord.nPipes, 1u);
        // The member pointer reads whichever field the case names. The tolerance of 1e-12 allows
        // for the rounding of the unit products.
        EXPECT_NEAR(PipeLayout[0].*c.field, c.expected, 1e-12);
        if (c.message)
            EXPECT_EQ(sinkTexts(sink), std::vector<std::string>{c.message});
        else
            EXPECT_TRUE(sinkTexts(sink).empty());
    }
}

TEST_F(LinkReader, TheUnitsRowIsStoredAndScalesTheNextFileWithoutOne) {
    // This held factor must survive, because the units row below carries a height word ("yards")
    // that is not recognised.
    ParSetRecord.LinkUnitsHeight = 0.5; // held; the units row below does not recognise its word
    Table t;
    t.setUnit("Width", "mm");
    t.setUnit("Height", "yards");
    t.setUnit("Gradient", "%");
    t.setUnit("Roughness", "Sand-mm");
    t.rows.push_back(standardRow("P1", "N1", "N2"));
    read(t.text());
    // The recognised words are written into the parameter set: "mm" gives 0.001 and "%" gives
    // 0.01. Length keeps 1.0 from its standard unit.
    EXPECT_EQ(ParSetRecord.LinkUnitsWidth, 0.001);
    EXPECT_EQ(ParSetRecord.LinkUnitsHeight, 0.5) << "an unrecognised word leaves the field as it was";
    EXPECT_EQ(ParSetRecord.LinkUnitsSlope, 0.01);
    // Roughness fields hold a code rather than a factor. "Sand-mm" stores code 1, and the EqRough
    // column keeps the standard row's code of -1.
    EXPECT_EQ(ParSetRecord.LinkUnitsRoughness, 1.0);
    EXPECT_EQ(ParSetRecord.LinkUnitsEqRoughness, -1.0) << "a roughness code is stored as it is, -1 included";
    EXPECT_EQ(ParSetRecord.LinkUnitsLength, 1.0);
    EXPECT_EQ(sinkTexts(sink), std::vector<std::string>{"The unit of pipe height is not recognized. The default is used"});

    // A second file without units row is scaled by the factors kept.
    sink.clear();
    // nPipes is zeroed so the second read can be counted alone. The parameter set is not reset,
    // which is what carries the factors over.
    ProjectSetupRecord.nPipes = 0;
    Table second;
    second.rows.push_back(standardRow("Q1", "N1", "N2"));
    second.set(0, "Width", "300");
    second.set(0, "Height", "2");
    second.set(0, "Gradient", "0.5");
    read(second.text(/*withUnits=*/false));
    ASSERT_EQ(ProjectSetupRecord.nPipes, 1u);
    // Scaled with the stored factors: width 300 × 0.001 = 0.3, height 2 × 0.5 = 1.0, gradient 0.5
    // × 0.01 = 0.005.
    EXPECT_DOUBLE_EQ(PipeLayout[0].Width, 0.3);
    EXPECT_DOUBLE_EQ(PipeLayout[0].Height, 1.0);
    EXPECT_DOUBLE_EQ(PipeLayout[0].Slope, 0.005);
    EXPECT_EQ(sinkTexts(sink),
              std::vector<std::string>{"The network file does not contain a units-row. Defaults are used instead."});
}

// ---- Roughness --------------------------------------------------------------------------

TEST_F(LinkReader, RoughnessCodesGiveSandRoughness) {
    // The Manning conversions that the reader is expected to use. (25.4 × 0.013)^6 ≈ 0.3302^6 ≈
    // 0.0013 m, and (25.4 / 80)^6 = 0.3175^6 ≈ 0.00102 m.
    const double manningN = std::pow(25.4 * 0.013, 6);
    const double manningM = std::pow(25.4 / 80, 6);
    // A case gives the unit word and cell of the Roughness column and of the added EqRough column,
    // the expected sand roughness k in metres, its loaded flag, and the number of messages.
    struct Case {
        const char* roughUnit;
        const char* rough;
        const char* eqUnit;
        const char* eq;
        double k;
        bool kLoaded;
        int messages;
    };
    // Sand units scale directly (1.5 mm to 0.0015). A Manning cell "0.0" gives the default of
    // 0.0014, while the text "0" is skipped. A nonzero EqRough with a sand word overrides
    // Roughness, but an EqRough of 0 does not (3 mm still gives 0.003). With no Roughness, an
    // EqRough of 0 leaves k unloaded.
    const Case cases[] = {
        {"Sand-mm", "1.5", "Sand-mm", "", 0.0015, true, 0},
        {"sand-m", "0.002", "sand-m", "", 0.002, true, 0},
        {"Manning n", "0.013", "sand-m", "", manningN, true, 0},
        {"manning-m", "80", "sand-m", "", manningM, true, 0},
        {"n", "0", "sand-m", "", 0.0, true, 0},        // the text "0" is skipped: k stays 0 but counts as given
        {"n", "0.0", "sand-m", "", 0.0014, true, 0},   // a Manning value of 0 gives the default roughness
        {"sand-m", "-0.001", "sand-m", "", -0.001, true, 0},
        {"Sand-mm", "3", "Sand mm", "1.5", 0.0015, true, 0}, // the equivalent sand roughness overrides
        {"Sand-mm", "3", "manning n", "0.002", 0.002, true, 1}, // not an eqrough word: the settings' code (m)
        {"Sand-mm", "", "sand-m", "0", 0.0, false, 0},
        {"Sand-mm", "", "sand-m", "0.004", 0.004, true, 0},
        {"Sand-mm", "3", "sand-mm", "0", 0.003, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.roughUnit) + " " + c.rough + " / " + c.eqUnit + " " + c.eq);
        resetModel();
        sink.clear();
        Table t;
        // The EqRough column is added before the row, so its cell is pushed onto the row
        // afterwards.
        t.addColumn("EqRough", c.eqUnit);
        t.setUnit("Roughness", c.roughUnit);
        t.rows.push_back(standardRow("P1", "N1", "N2"));
        t.rows[0].push_back(c.eq);
        t.set(0, "Roughness", c.rough);
        read(t.text());
        ASSERT_EQ(ProjectSetupRecord.nPipes, 1u);
        EXPECT_NEAR(PipeLayout[0].k_wet, c.k, 1e-15);
        EXPECT_EQ(bool(PipeLayout[0].kLoaded), c.kLoaded);
        // Counts sink entries rather than texts. Only the case whose EqRough word is not a
        // roughness word expects a message.
        EXPECT_EQ(static_cast<int>(sink.entries().size()), c.messages);
    }
    // The values of the two Manning examples, as an engineer would quote them.
    EXPECT_NEAR(manningN, 0.0013, 0.00005);
    EXPECT_NEAR(manningM, 0.0010, 0.00005);
}

TEST_F(LinkReader, WithoutUnitsRowTheRoughnessSettingDecides) {
    // With no units row the settings' roughness unit decides. The code kept in LinkUnitsRoughness
    // from an earlier file is ignored.
    ParSetRecord.UnitNoRoughness = 3;      // Manning n
    ParSetRecord.LinkUnitsRoughness = 1;   // a code kept from an earlier file does not count
    Table t;
    t.rows.push_back(standardRow("P1", "N1", "N2"));
    // A comma decimal separator is accepted: "0,013" is read as 0.013 and converted as Manning n,
    // giving (25.4 × 0.013)^6.
    t.set(0, "Roughness", "0,013");
    read(t.text(false));
    ASSERT_EQ(ProjectSetupRecord.nPipes, 1u);
    EXPECT_DOUBLE_EQ(PipeLayout[0].k_wet, std::pow(25.4 * 0.013, 6));
}

// ---- Units row position and invalid rows -----------------------------------------------

TEST_F(LinkReader, UnitsRowPositionAndInvalidRows) {
    // The only message the reader sends when the line after the header is not a units row.
    const std::string noUnits = "The network file does not contain a units-row. Defaults are used instead.";
    const std::string units = joinRow(standardUnits());
    const std::string good = joinRow(standardRow("P1", "N1", "N2"));
    const std::string good2 = joinRow(standardRow("P2", "N2", "N3"));
    // A row with an empty downstream node is invalid and is removed with a problem line.
    const std::string noDw = joinRow(standardRow("B", "N1", ""));
    // Appending a letter to the last cell turns that number into text and makes the row invalid.
    const std::string badNumber = joinRow(standardRow("C", "N1", "N2")) + "x"; // the last number gets a letter
    struct Case {
        const char* name;
        std::vector<std::string> lines; // after the header
        std::vector<std::string> messages;
        std::vector<std::string> problemLines;
        std::vector<std::string> pipes;
    };
    std::vector<std::string> tenBad(10, noDw);
    // If the first line after the header is invalid, the file counts as having no units row, and a
    // units row further down is itself removed as an invalid line. Empty lines are skipped without
    // any report. A row with only three cells is kept.
    const Case cases[] = {
        {"invalid first row, later units row", {noDw, good, units}, {noUnits}, {noDw, units}, {"P1"}},
        {"ten invalid rows", tenBad, {noUnits}, tenBad, {}},
        {"units, invalid, valid", {units, badNumber, good, good2}, {}, {badNumber}, {"P1", "P2"}},
        {"units row last", {units}, {}, {}, {}},
        {"empty lines skipped", {"", units, "", good, ""}, {}, {}, {"P1"}},
        {"an invalid row takes no index", {units, good, noDw, good2}, {}, {noDw}, {"P1", "P2"}},
        {"a short row", {units, "S\tN1\tN2"}, {}, {}, {"S"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetModel();
        // Sets the link factors as an earlier units row would have, so no "no factor" info lines
        // appear; infos() is expected to stay empty.
        setLinkUnits(1.0); // the factors of an earlier units row
        sink.clear();
        // The text is built by hand rather than with Table, so that empty lines and a misplaced
        // units row can be placed anywhere.
        std::string text = joinRow(standardHeader()) + "\n";
        for (const std::string& l : c.lines) text += l + "\n";
        read(text);
        EXPECT_FALSE(project::LinkFileFailed);
        EXPECT_EQ(sinkTexts(sink), c.messages);
        std::vector<std::string> expectedProblems;
        // Each removed line is quoted verbatim in its problem message, in file order.
        for (const std::string& l : c.problemLines)
            expectedProblems.push_back("The input file string \"" + l +
                                       "\" contained invalid information and was removed from the dataset");
        EXPECT_EQ(problems(), expectedProblems);
        EXPECT_TRUE(infos().empty());
        ASSERT_EQ(ProjectSetupRecord.nPipes, c.pipes.size());
        EXPECT_EQ(ProjectSetupRecord.ConvertedPipeCount, c.pipes.size());
        for (std::size_t i = 0; i < c.pipes.size(); ++i) {
            EXPECT_EQ(PipeLayout[i].PipeName.str(), c.pipes[i]);
            // PipeID counts only the accepted rows from 0, so a removed row leaves no gap in the
            // indices.
            EXPECT_EQ(PipeLayout[i].PipeID, static_cast<std::int32_t>(i));
        }
    }
    // The short row: every missing cell counts as not given.
    ASSERT_EQ(ProjectSetupRecord.nPipes, 1u);
    const auto& s = PipeLayout[0];
    EXPECT_FALSE(s.PipeTypeLoaded || s.WidthLoaded || s.kLoaded || s.SlopeLoaded || s.LengthLoaded || s.UpZLoaded ||
                 s.DwZLoaded || s.UpXLoaded || s.DwYLoaded);
    // A row that gives no type falls back to the code "G".
    EXPECT_EQ(s.PipeType.str(), "G");
}

// ---- Per-column rules ---------------------------------------------------------------

TEST_F(LinkReader, NumbersBeyondTheRangeOfADoubleAreRefusedNamingFileLineAndColumn) {
    Table t;
    t.rows = {standardRow("P1", "N1", "N2"), standardRow("P2", "N2", "N3"), standardRow("P3", "N3", "N4"),
              standardRow("P4", "N4", "N5")};
    t.set(1, "Length", "1e400");
    t.set(2, "Width", "-1E999");
    // 1e308 is finite and is kept as read. Whether it fits is left to the run.
    t.set(3, "Length", "1e308"); // finite: the run decides whether it fits
    const std::string text = t.text();
    read(text);
    // The text is split the same way the reader splits it, so that removed(n) can quote file line
    // n exactly (1-based).
    const std::vector<std::string> lines = project::splitTextLines(text);
    const auto removed = [&](std::size_t line) {
        return "The input file string \"" + lines[line - 1] +
               "\" contained invalid information and was removed from the dataset";
    };
    // For each refused row the out-of-range line comes before its removal line.
    EXPECT_EQ(problems(), (std::vector<std::string>{
                              "The number 1e400 in line 4, column 11 of the file \"links.txt\" is out of range.",
                              removed(4),
                              "The number -1E999 in line 5, column 7 of the file \"links.txt\" is out of range.",
                              removed(5)}));
    ASSERT_EQ(ProjectSetupRecord.nPipes, 2u);
    EXPECT_EQ(PipeLayout[0].PipeName.str(), "P1");
    EXPECT_EQ(PipeLayout[1].PipeName.str(), "P4");
    EXPECT_EQ(PipeLayout[1].Length, 1e308);
}

// Names that the code page Windows-1252 cannot hold would lose their
// characters: the nodes КН1 and ПН1, 5 km apart, would both become "??1" and
// join two networks. Every row naming one is refused with a line that names
// the file, the line and the name; names the code page holds (Ä, é, €) are
// read as they are.
TEST_F(LinkReader, NamesTheCodePageCannotHoldAreRefusedNamingFileLineAndName) {
    Table t;
    t.rows = {standardRow("P1", "КН1", "N2"), standardRow("P2", "ПН1", "N3"), standardRow("Труба", "N4", "N5"),
              standardRow("P4", "Ä1", "N€"), standardRow("P5", "N6", "ПН1")};
    read(t.text());
    const auto refused = [](std::size_t line, const std::string& name) {
        return "The name \"" + name + "\" in line " + std::to_string(line) +
               " of the network file \"links.txt\" has characters that the code page Windows-1252 cannot hold; the "
               "line is disregarded, so that no two names become one.";
    };
    EXPECT_EQ(problems(), (std::vector<std::string>{refused(3, "КН1"), refused(4, "ПН1"), refused(5, "Труба"),
                                                    refused(7, "ПН1")}));
    ASSERT_EQ(ProjectSetupRecord.nPipes, 1u);
    EXPECT_EQ(PipeLayout[0].PipeName.str(), "P4");
    // Accepted names are stored as code page bytes rather than UTF-8: one byte each for "Ä" and
    // "€".
    EXPECT_EQ(PipeLayout[0].UpNodeName.str(), "\xC4" "1"); // Windows-1252
    EXPECT_EQ(PipeLayout[0].DwNodeName.str(), "N\x80");
}

// Calls the word classifiers directly; no file and no model are involved.
TEST(LinkWords, KindShapeAndDropWords) {
    struct TypeCase {
        const char* cell;
        const char* code;
    };
    // Recognised words map to one-letter codes. Unknown words, the heading word "Type" and an
    // empty cell all give "G".
    const TypeCase types[] = {
        {"Conduit", "G"},        {"Force main", "P"},   {"RISING MAIN", "P"}, {"Pressure pipe", "P"},
        {"Pump station", "C"},   // "pump" then "station": the last word of the list wins
        {"Gravity pump", "G"},   // "pump" comes before "grav" in the list, "grav" wins
        {"Treatment plant", "T"}, {"Wet well", "C"},    {"Sluice", "G"},      {"Type", "G"},
        {"", "G"},               {"Pmp", "P"},          {"Orifice", "G"},     {"Chamber", "C"},
    };
    for (const TypeCase& c : types) EXPECT_EQ(project::linkTypeCode(c.cell), c.code) << c.cell;

    struct ShapeCase {
        const char* cell;
        const char* stored;
    };
    // Recognised shape words in any case are shortened to "circ" or "rect". Anything else,
    // including "Circular " with a trailing space, is stored unchanged.
    const ShapeCase shapes[] = {{"CIRCULAR", "circ"}, {"Rectangular", "rect"}, {"Circular ", "Circular "},
                                {"Egg300", "Egg300"}, {"circ", "circ"},        {"", ""}};
    for (const ShapeCase& c : shapes) EXPECT_EQ(project::linkShape(c.cell), c.stored) << c.cell;

    struct DropCase {
        const char* cell;
        int type;
    };
    // An unrecognised word such as "Stepped" gives 0, the same as "Fall". In both two-word cells
    // shown, the larger of the two codes results.
    const DropCase drops[] = {{"Fall", 0},  {"Plunge", 1},      {"Vortex drop", 2}, {"HELIX", 3},
                              {"Stepped", 0}, {"plunge fall", 1}, {"helix vortex", 3}};
    for (const DropCase& c : drops) EXPECT_EQ(project::dropConfigType(c.cell), c.type) << c.cell;
}

TEST_F(LinkReader, TextCellsAreStoredWithTheirFlagsAndCuts) {
    Table t;
    t.addColumn("Drop_con", "");
    t.rows.push_back(standardRow("P1", "N1", "N2"));
    t.rows.push_back(standardRow("P2", "N2", "N3"));
    t.rows.push_back(standardRow("P3", "N3", "N4"));
    // The type text is lowercased and cut to its first 25 characters, "conduit with a very long ".
    // The drop text is cut to 25 characters, "Vortex drop structure of ", but keeps its case.
    t.set(0, "Link type", "Conduit with a very long type text");
    t.set(0, "Material", "Concrete (Normal) MOUSE");
    t.set(0, "Drop_con", "Vortex drop structure of the north branch");
    t.set(1, "Material", "concoffer");
    t.set(1, "Shape", "RECTANGULAR");
    t.set(2, "Material", "");
    t.set(2, "Link type", "");
    t.set(2, "Shape", "");
    read(t.text());
    ASSERT_EQ(ProjectSetupRecord.nPipes, 3u);
    const auto& a = PipeLayout[0];
    EXPECT_EQ(a.PipeTypeLong.str(), "conduit with a very long ");
    EXPECT_EQ(a.PipeMaterial.str(), "Concrete (Normal) MOUSE");
    // Both materials shown begin with "conc" and are marked corrodible. The empty material of the
    // third row leaves both corrodible flags clear.
    EXPECT_TRUE(a.Corrodible);
    EXPECT_TRUE(a.CorrodibleLoaded);
    EXPECT_EQ(a.DropConfig.str(), "Vortex drop structure of ");
    EXPECT_EQ(a.DropConfigType, 2);
    EXPECT_TRUE(a.DropConfigLoaded);
    // The shape cell of the standard row is stored as "circ".
    EXPECT_EQ(a.PipeShape.str(), "circ");
    const auto& b = PipeLayout[1];
    EXPECT_TRUE(b.Corrodible);
    EXPECT_EQ(b.PipeShape.str(), "rect");
    EXPECT_FALSE(b.DropConfigLoaded);
    const auto& c = PipeLayout[2];
    // Empty type, shape and material cells leave their loaded flags clear; the type still takes
    // the default code "G".
    EXPECT_FALSE(c.Corrodible || c.CorrodibleLoaded || c.PipeTypeLoaded || c.PipeShapeLoaded);
    EXPECT_EQ(c.PipeType.str(), "G");
}

TEST_F(LinkReader, DiameterAndInvertFallbacks) {
    struct Case {
        const char* name;
        // Columns are added after the row exists, so addColumn pads the row before set() fills the
        // cells.
        std::vector<std::pair<std::string, std::string>> extra; // columns after the standard ones: name, unit
        std::map<std::string, std::string> cells;               // cells of the one row
        double Di, UpZ, DwZ;
        bool DiLoaded, LinkDiLoaded, LinkInvertLoaded, UpZLoaded, DwZLoaded;
    };
    // The standard row's inverts are 10 and 9.5. Link_diameter 300 mm gives Di 0.3 only when width
    // and height are empty, unless it stands right of Diameter, where it is taken as the diameter
    // itself. Manhole inverts replace empty inverts, with 1050 cm giving 10.5. Link_invert 8 fills
    // only the missing ends, and an end filled that way is not flagged as loaded.
    const Case cases[] = {
        {"link diameter when no size is given",
         {{"Link_diameter", "mm"}, {"Diameter", "m"}},
         {{"Width", ""}, {"Height", ""}, {"Link_diameter", "300"}},
         0.3, 10, 9.5, false, true, false, true, true},
        {"no fallback when a size is given",
         {{"Link_diameter", "mm"}, {"Diameter", "m"}},
         {{"Width", "0.5"}, {"Link_diameter", "300"}},
         0, 10, 9.5, false, false, false, true, true},
        {"a link diameter right of the diameter is the diameter column",
         {{"Diameter", "m"}, {"Link_diameter", "mm"}},
         {{"Width", ""}, {"Height", ""}, {"Link_diameter", "300"}},
         0.3, 10, 9.5, true, false, false, true, true},
        {"manhole inverts stand in for empty inverts",
         {{"Us_mh_invert", "m"}, {"Ds_mh_invert", "cm"}},
         {{"Us_invert", ""}, {"Ds_invert", ""}, {"Us_mh_invert", "11"}, {"Ds_mh_invert", "1050"}},
         0, 11, 10.5, false, false, false, true, true},
        {"the link invert fills both missing ends",
         {{"Link_invert", "m"}},
         {{"Us_invert", ""}, {"Ds_invert", ""}, {"Link_invert", "8"}},
         0, 8, 8, false, false, true, false, false},
        {"the link invert fills only the missing end",
         {{"Link_invert", "m"}},
         {{"Ds_invert", ""}, {"Link_invert", "8"}},
         0, 10, 8, false, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetModel();
        sink.clear();
        Table t;
        t.rows.push_back(standardRow("P1", "N1", "N2"));
        // Columns are added after the row exists, so addColumn pads the row before set() fills the
        // cells.
        for (const auto& [name, unit] : c.extra) t.addColumn(name, unit);
        for (const auto& [name, value] : c.cells) t.set(0, name, value);
        read(t.text());
        ASSERT_EQ(ProjectSetupRecord.nPipes, 1u);
        const auto& p = PipeLayout[0];
        EXPECT_NEAR(p.Di, c.Di, 1e-12);
        EXPECT_NEAR(p.UpZ, c.UpZ, 1e-12);
        EXPECT_NEAR(p.DwZ, c.DwZ, 1e-12);
        EXPECT_EQ(bool(p.DiLoaded), c.DiLoaded);
        EXPECT_EQ(bool(p.LinkDiLoaded), c.LinkDiLoaded);
        EXPECT_EQ(bool(p.LinkInvertLoaded), c.LinkInvertLoaded);
        EXPECT_EQ(bool(p.UpZLoaded), c.UpZLoaded);
        EXPECT_EQ(bool(p.DwZLoaded), c.DwZLoaded);
        EXPECT_TRUE(sinkTexts(sink).empty());
    }
}

TEST_F(LinkReader, AgeIsADateAndAnyAgeHeadingCountsAsTheAgeColumn) {
    struct Case {
        const char* heading;
        const char* cell;
        double age;
        bool loaded;
        bool read;
        std::size_t problemCount;
    };
    // "1987" gives 1 January 1987, and "1986,6" is rounded to 1987. Empty, 1 and 0.5 give the
    // year-one date with the flag clear. "Average flow" and "Drainage area" both contain "age" and
    // are taken as the age column. Text in that column makes the row invalid. 12000 is reported
    // and treated as not given.
    const Case cases[] = {
        {"Age", "1987", base::encodeDate(1987, 1, 1), true, true, 0},
        {"Age", "1986,6", base::encodeDate(1987, 1, 1), true, true, 0}, // rounded to a whole year
        {"Age", "", base::yearOneDate(), false, true, 0},
        {"Age", "1", base::yearOneDate(), false, true, 0},
        {"Average flow", "0.5", base::yearOneDate(), false, true, 0},
        {"Drainage area", "North", 1.0, false, false, 1}, // a text cell in the "age" column: invalid row
        {"Age", "12000", base::yearOneDate(), false, true, 1},   // no calendar date: not given, reported
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.heading) + " " + c.cell);
        resetModel();
        sink.clear();
        Table t;
        t.addColumn(c.heading, "y");
        t.rows.push_back(standardRow("P1", "N1", "N2"));
        t.set(0, c.heading, c.cell);
        read(t.text());
        // The age flag of the project follows the heading alone, whatever the cell holds or
        // whether the row is read.
        EXPECT_TRUE(ProjectSetupRecord.PipeAgeGiven);
        EXPECT_EQ(problems().size(), c.problemCount);
        ASSERT_EQ(ProjectSetupRecord.nPipes, c.read ? 1u : 0u);
        if (!c.read) continue;
        EXPECT_DOUBLE_EQ(PipeLayout[0].Age, c.age);
        EXPECT_EQ(bool(PipeLayout[0].AgeLoaded), c.loaded);
    }
    // Without an age column the age keeps its default and the flag stays clear.
    resetModel();
    Table t;
    t.rows.push_back(standardRow("P1", "N1", "N2"));
    read(t.text());
    EXPECT_FALSE(ProjectSetupRecord.PipeAgeGiven);
    // Without an age column the age keeps 1.0.
    EXPECT_EQ(PipeLayout[0].Age, 1.0);
}

// A parameter set that never received a units row holds 0 in its link-unit
// fields: the values are scaled by the settings' unit of their group instead of
// being set to zero, and the stand-in is reported once per column.
TEST_F(LinkReader, UnitFactorsNeverSetFallBackToTheSettingsUnits) {
    // Both 0 and -1 count as a factor never received from a units row.
    for (const double unset : {0.0, -1.0}) {
        SCOPED_TRACE(unset);
        resetModel();
        ParSetRecord.UnitNoPipedim = 1; // mm
        model::SetDisplayUnits();
        ASSERT_EQ(ParSetRecord.UnitsPipedim, 0.001);
        for (double model::ParSetRecordT::*f :
             {&model::ParSetRecordT::LinkUnitsWidth, &model::ParSetRecordT::LinkUnitsHeight,
              &model::ParSetRecordT::LinkUnitsLength, &model::ParSetRecordT::LinkUnitsUpZ,
              &model::ParSetRecordT::LinkUnitsDwZ, &model::ParSetRecordT::LinkUnitsUpX,
              &model::ParSetRecordT::LinkUnitsUpY, &model::ParSetRecordT::LinkUnitsDwX,
              &model::ParSetRecordT::LinkUnitsDwY, &model::ParSetRecordT::LinkUnitsSlope})
            ParSetRecord.*f = unset;
        Table t;
        t.rows.push_back(standardRow("P1", "N1", "N2"));
        t.rows.push_back(standardRow("P2", "N2", "N3"));
        t.set(0, "Width", "300");
        t.set(0, "Height", "450");
        t.set(0, "Us_node_x", "-20");
        read(t.text(false));
        ASSERT_EQ(ProjectSetupRecord.nPipes, 2u);
        const auto& p = PipeLayout[0];
        // Scaled by the settings' pipe dimension unit: width 300 × 0.001 = 0.3, height 450 × 0.001
        // = 0.45.
        EXPECT_DOUBLE_EQ(p.Width, 0.3);
        EXPECT_DOUBLE_EQ(p.Height, 0.45);
        EXPECT_TRUE(p.WidthLoaded && p.HeightLoaded && p.LengthLoaded);
        EXPECT_DOUBLE_EQ(p.Length, 50.0);
        EXPECT_DOUBLE_EQ(p.UpZ, 10.0);
        EXPECT_DOUBLE_EQ(p.UpX, -20.0);
        EXPECT_DOUBLE_EQ(p.DwX, 50.0);
        EXPECT_DOUBLE_EQ(p.Slope, 0.01);
        // One information line per column that had no factor (10 columns).
        EXPECT_EQ(infos().size(), 10u);
        EXPECT_NE(infos()[0].find("pipe width"), std::string::npos);
        EXPECT_NE(infos()[0].find("0.001"), std::string::npos);
        EXPECT_EQ(ParSetRecord.LinkUnitsWidth, unset) << "the parameter set is not changed by the stand-in";
    }
}

// ---- Unique names -----------------------------------------------------------------------

TEST_F(LinkReader, PipeNamesAreMadeUnique) {
    // The maximum stored name length is 50 characters, so long50 already fills it.
    const std::string long50(50, 'L');
    const std::string long49 = std::string(49, 'L');
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> expected; // empty: only uniqueness and length are checked
    };
    // Names are compared case-insensitively, and every member of a duplicate group gets a suffix
    // (1), (2), … in row order while keeping its own case. Unique names stay as they are. A
    // 50-character name is cut to 47 characters so that "(1)" still fits.
    const Case cases[] = {
        {{"P7", "p7", "P7"}, {"P7(1)", "p7(2)", "P7(3)"}},
        {{"A", "B", "a"}, {"A(1)", "B", "a(2)"}},
        {{"A", "B", "C"}, {"A", "B", "C"}},
        {{long50, long50}, {std::string(47, 'L') + "(1)", std::string(47, 'L') + "(2)"}},
        {{long49 + "x", long49 + "x", long49 + "y"}, {}},
        {{"X(1)", "X", "X"}, {}},      // the suffix of the first would repeat a name that exists
        {{"X", "X", "X(1)"}, {}},
        {{"Q", "q", "Q(2)", "Q(3)"}, {}},
    };
    for (const Case& c : cases) {
        resetModel();
        sink.clear();
        Table t;
        for (std::size_t i = 0; i < c.names.size(); ++i)
            t.rows.push_back(standardRow(c.names[i], "N" + std::to_string(i), "N" + std::to_string(i + 1)));
        read(t.text());
        ASSERT_EQ(ProjectSetupRecord.nPipes, c.names.size());
        std::vector<std::string> names, folded;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            names.push_back(PipeLayout[i].PipeName.str());
            // foldCase gives the case-insensitive form. After sorting, adjacent_find finds any two
            // names that would still collide.
            folded.push_back(model::SortedNameList::foldCase(names.back()));
            EXPECT_LE(names.back().size(), 50u);
        }
        if (!c.expected.empty()) {
            EXPECT_EQ(names, c.expected);
        }
        std::sort(folded.begin(), folded.end());
        EXPECT_EQ(std::adjacent_find(folded.begin(), folded.end()), folded.end()) << "names stay unique: " << names[0];
    }
}
