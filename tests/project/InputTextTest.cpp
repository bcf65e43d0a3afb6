// The input text conventions: lines, cells, header keywords, the units row,
// the number grammar, the row buffers and the message lists.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "model/Globals.h"
#include "project/InputText.h"
#include "support/TempDir.h"

using namespace corvane;
using namespace corvane::project;
using corvane::testing::TempDir;

namespace {

// Reads back InputFields from index 1 up to count - 1; index 0 is never a cell, so a header of
// three cells is read with fieldsOf(4).
std::vector<std::string> fieldsOf(std::size_t count) {
    std::vector<std::string> out;
    for (std::size_t k = 1; k < count; ++k) out.push_back(InputFields[k].str());
    return out;
}

} // namespace

TEST(InputTextLines, SplitsAtCrLfOrLfAndAtCrInAFileWithoutLf) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // Once the text holds any LF, lines end at LF, a CR before it is stripped and a lone CR is
    // dropped, which joins "1,5" and "\t2" into one line. Without any LF, CR ends each line. A
    // final line end adds no empty line, so "" gives no lines and "\r\n" gives one empty line.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},                 // last line without LF
        {"a\n\nb\n", {"a", "", "b"}},         // an empty line stays a line
        {"a\rb\n", {"ab"}},                 // a lone CR in a file of LF line ends is dropped
        {"N1\t1,5\r\t2\n", {"N1\t1,5\t2"}},
        {"a\rb\r", {"a", "b"}},              // a file without LF: CR ends the lines
        {"", {}},
        {"\r\n", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitTextLines(c.text), c.lines) << "text: " << c.text;
}

// The same word in three encodings must come out as the same bytes in the record code page, with
// the byte-order mark and the line end gone. A missing file throws FileError.
TEST(InputTextLines, ReadsUtf8AndWindows1252AlikeIntoTheRecordCodePage) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"utf8.txt", "Br\xC3\xBC" "cke\tx\r\n"},            // UTF-8
        {"bom.txt", "\xEF\xBB\xBF" "Br\xC3\xBC" "cke\tx\r\n"}, // UTF-8 with a byte-order mark
        {"ansi.txt", "Br\xFC" "cke\tx\r\n"},                 // Windows-1252
    };
    for (const Case& c : cases) {
        base::writeFileAtomic(dir.file(c.name), c.bytes);
        const auto lines = readInputLines(dir.file(c.name));
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_EQ(lines[0], "Br\xFC" "cke\tx") << c.name;
    }
    EXPECT_THROW(readInputLines(dir.file("missing.txt")), base::FileError);
}

TEST(InputTextCells, AppendedTabRules) {
    struct Case {
        const char* line;
        std::vector<std::string> cells;
    };
    // n TABs always give n + 1 cells, so even an empty line is one empty cell.
    const Case cases[] = {
        {"a\tb", {"a", "b"}},
        {"a\tb\t", {"a", "b", ""}},   // a trailing TAB adds one empty cell
        {"a\t\tb", {"a", "", "b"}},   // two TABs enclose an empty cell
        {" a \tb", {" a ", "b"}},     // cells are not trimmed
        {"", {""}},
    };
    for (const Case& c : cases) EXPECT_EQ(splitCells(c.line), c.cells) << c.line;
}

TEST(InputTextRowBuffers, DataRowsAreCutCommaReplacedAndFitTheHeader) {
    // Three header cells give FieldCount 4, because the buffers start at index 1; the header cells
    // come back lower-cased.
    ASSERT_TRUE(setHeaderFields("Name\tValue\tNote"));
    EXPECT_EQ(FieldCount, 4);
    EXPECT_EQ(fieldsOf(4), (std::vector<std::string>{"name", "value", "note"}));
    EXPECT_TRUE(InputFields[0].empty());

    const std::string sixty(60, 'x');
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"A,1\t0,25\tn", {"A.1", "0.25", "n"}},     // every comma becomes a point
        {"A\t1", {"A", "1", ""}},                    // a short row: the missing cells stay empty
        {"A\t1\tn\textra\tmore", {"A", "1", "n"}},   // cells beyond the header are ignored
        {sixty + "\t1\tn", {std::string(50, 'x'), "1", "n"}}, // cut to 50 characters
    };
    // The link reader and the node reader fill the same buffers by the same rules.
    for (const Case& c : cases) {
        linkReaderLine = c.line;
        SplitLinkLine();
        EXPECT_EQ(fieldsOf(4), c.fields) << c.line;
        nodeReaderLine = c.line;
        SplitNodeLine();
        EXPECT_EQ(fieldsOf(4), c.fields) << c.line;
    }
}

TEST(InputTextRowBuffers, HeaderCellsAreLowerCasedCutButKeepTheirCommas) {
    // Unlike data rows, header cells keep their commas; like them, they are cut to 50 characters.
    ASSERT_TRUE(setHeaderFields("Us_Invert (m, AOD)\t" + std::string(55, 'A')));
    EXPECT_EQ(InputFields[1].str(), "us_invert (m, aod)");
    EXPECT_EQ(InputFields[2].str(), std::string(50, 'a'));
}

TEST(InputTextRowBuffers, AHeaderOfMoreCellsThanACountByteHoldsIsRefused) {
    // kMaxHeaderCells - 1 TABs give 254 cells, so 255 cells would need a FieldCount of 256 and are
    // refused.
    std::string header254(kMaxHeaderCells - 1, '\t'); // 254 cells
    std::string header255(kMaxHeaderCells, '\t');     // 255 cells
    EXPECT_EQ(headerCellCount(header254), 254u);
    EXPECT_EQ(headerCellCount(header255), 255u);
    ASSERT_TRUE(setHeaderFields("a\tb"));
    EXPECT_FALSE(setHeaderFields(header255));
    // A refused header leaves FieldCount at 3 from "a\tb".
    EXPECT_EQ(FieldCount, 3) << "a refused header leaves the buffers as they were";
    EXPECT_TRUE(setHeaderFields(header254));
    EXPECT_EQ(FieldCount, 255);
    EXPECT_NE(tooManyColumnsMessage(255).find("255"), std::string::npos);
}

// The strict whole-cell number grammar, after the comma replacement of the row.
TEST(InputTextNumbers, WholeCellGrammar) {
    struct Case {
        const char* cell; // as in the file
        bool ok;
        double value;
    };
    // Leading blanks are allowed but trailing ones are not. The comma becomes a point before
    // parsing, so "1,5,0" fails as "1.5.0" does.
    const Case cases[] = {
        {"0,25", true, 0.25},   {"0.25", true, 0.25},   {"1e3", true, 1000},     {"1E3", true, 1000},
        {"-2.5e-2", true, -0.025}, {"+7", true, 7},     {"  12", true, 12},      {".5", true, 0.5},
        {"12 ", false, 0},      {"1,5,0", false, 0},    {"1.5.0", false, 0},     {"e3", false, 0},
        {"1e", false, 0},       {"abc", false, 0},      {"1 2", false, 0},       {"--1", false, 0},
        {"", true, 0},          // an empty cell is not converted and reads as 0
    };
    ASSERT_TRUE(setHeaderFields("name\tnumber"));
    // Marks column 2 numeric; the flag indices match the InputFields and InputValues indices.
    NumericField[2] = true;
    for (const Case& c : cases) {
        linkReaderLine = std::string("x\t") + c.cell;
        SplitLinkLine();
        EXPECT_EQ(ConvertNumericFields(), c.ok) << '"' << c.cell << '"';
        EXPECT_DOUBLE_EQ(InputValues[2], c.value) << '"' << c.cell << '"';
    }
}

// Column 1 holds "9" but is text, so it reads 0. "bad" fails and reads 0, yet column 3 still
// converts to 4.5. Column 4 is not numeric, so its "7" reads 0.
TEST(InputTextNumbers, AFailedCellDoesNotStopTheOthersAndTextCellsAreNotConverted) {
    ASSERT_TRUE(setHeaderFields("a\tb\tc\td"));
    NumericField[2] = true;
    NumericField[3] = true;
    nodeReaderLine = "9\tbad\t4,5\t7";
    SplitNodeLine();
    EXPECT_FALSE(ConvertNumericFields());
    EXPECT_EQ(InputValues[1], 0) << "a text column reads 0";
    EXPECT_EQ(InputValues[2], 0);
    EXPECT_EQ(InputValues[3], 4.5);
    EXPECT_EQ(InputValues[4], 0);
}

TEST(InputTextKeywords, SubstringMatchRightmostWins) {
    struct Case {
        std::string header;
        std::vector<std::string_view> keywords;
        std::size_t position;
    };
    // A keyword matches when it is a substring of the lower-cased cell. Among cells matching any
    // keyword of the group, the rightmost wins. Positions count from 1, and 0 means no cell
    // matched.
    const Case cases[] = {
        {"Asset ID\tLink Type", {"link_type", "link type"}, 2},
        {"Asset ID\tType", {"link_type", "link type"}, 0},               // "type" alone is not a keyword
        {"Name\t Width", {"width"}, 2},                                   // a leading blank is part of the cell
        {"Us_invert (m AOD)\tx", {"us_invert"}, 1},                      // a suffix still matches
        {"Gradient\tSlope", {"gradient", "slope"}, 2},                    // rightmost cell of the group
        {"Link_diameter\tDiameter\tx", {"diameter"}, 2},
        {"Diameter\tLink_diameter", {"diameter"}, 2},                     // the link diameter is a diameter too
        {"Average\tx", {"age"}, 1},                                       // "age" inside another word
        {"a\tb", {"asset", "muid"}, 0},
    };
    for (const Case& c : cases) {
        const auto cells = headerCells(c.header);
        EXPECT_EQ(findKeywordColumn(cells, std::span<const std::string_view>(c.keywords)), c.position) << c.header;
    }
}

// Per the cases, a units-row cell must contain "units" in any case; "Unit" alone does not count,
// and neither does an empty cell.
TEST(InputTextUnits, UnitsRowAndWholeWordUnits) {
    EXPECT_TRUE(isUnitsRowCell("Units:"));
    EXPECT_TRUE(isUnitsRowCell("LINK UNITS"));
    EXPECT_FALSE(isUnitsRowCell("Unit"));
    EXPECT_FALSE(isUnitsRowCell(""));

    const UnitWord words[] = {{"mm", 0.001}, {"m", 1.0}};
    struct Case {
        const char* cell;
        double value; // NAN: not recognised
    };
    // A unit word must be the whole cell, in any case but untrimmed; "mms" does not match on its
    // prefix.
    const Case cases[] = {{"mm", 0.001}, {"MM", 0.001}, {"M", 1.0}, {"mm ", NAN}, {" mm", NAN}, {"mms", NAN}, {"", NAN}};
    for (const Case& c : cases) {
        const auto v = matchUnitWord(c.cell, words);
        if (std::isnan(c.value))
            EXPECT_FALSE(v.has_value()) << '"' << c.cell << '"';
        else
            EXPECT_EQ(v.value_or(-1), c.value) << '"' << c.cell << '"';
    }
}

// Cleared first so that each counter starts at zero. Each append adds one line and raises its own
// counter, and text given in the record code page is stored as UTF-8.
TEST(InputTextMessages, ListsAndCountsGrowTogetherAsUtf8) {
    model::networkProblems().clear();
    model::networkInfo().clear();
    model::flowProblems().clear();
    model::flowInfo().clear();
    appendNetworkProblem("Br\xFC" "cke");
    appendNetworkProblem("second");
    appendNetworkInfo("info");
    appendFlowProblem("flow problem");
    appendFlowInfo("flow info");
    EXPECT_EQ(model::NetworkProblemCount, 2u);
    ASSERT_EQ(model::NetworkProblemLog.size(), 2u);
    EXPECT_EQ(model::NetworkProblemLog[0], "Br\xC3\xBC" "cke");
    EXPECT_EQ(model::NetworkProblemLog[1], "second");
    EXPECT_EQ(model::NetworkInfoCount, 1u);
    EXPECT_EQ(model::FlowProblemCount, 1u);
    EXPECT_EQ(model::FlowInfoCount, 1u);
    EXPECT_EQ(model::FlowInfoLog.at(0), "flow info");
}

TEST(InputTextNumbers, ValueCellsArePrefixesAndHeaderTimes) {
    struct Case {
        const char* cell;
        bool valueOk;  // parseValueCell: trimmed, strict, finite
        double value;
        double prefix; // parseNumberPrefix: the number up to the first fault
    };
    // parseValueCell trims blanks, tabs and CR, then requires the whole rest to be a finite
    // number, so "1e999" fails. parseNumberPrefix reads the longest leading number and drops an
    // incomplete exponent, so "1e" gives 1 and "2e+" gives 2. It gives 0 when there is no digit or
    // when the value overflows.
    const Case cases[] = {
        {" 2.5 ", true, 2.5, 2.5},  {"\t-1e2\r", true, -100, -100}, {"12.5 g", false, 0, 12.5},
        {"1.5.3", false, 0, 1.5},   {"1e", false, 0, 1},            {"2e+", false, 0, 2},
        {"-", false, 0, 0},         {".", false, 0, 0},             {"abc", false, 0, 0},
        {"", false, 0, 0},          {"1e999", false, 0, 0},         {".5x", false, 0, 0.5},
        {"3E-1mm", false, 0, 0.3},
    };
    for (const Case& c : cases) {
        double v = -7;
        EXPECT_EQ(parseValueCell(c.cell, v), c.valueOk) << '"' << c.cell << '"';
        if (c.valueOk) {
            EXPECT_DOUBLE_EQ(v, c.value) << '"' << c.cell << '"';
        }
        EXPECT_DOUBLE_EQ(parseNumberPrefix(c.cell), c.prefix) << '"' << c.cell << '"';
    }
    // The separator is a parameter: "0,5" gives 0.5 with ',' but fails with '.'. A trailing blank
    // or an empty cell fails.
    double t = 0;
    EXPECT_TRUE(parseHeaderTime("0,5", ',', t));
    EXPECT_EQ(t, 0.5);
    EXPECT_FALSE(parseHeaderTime("0,5", '.', t));
    EXPECT_FALSE(parseHeaderTime("1 ", '.', t));
    EXPECT_FALSE(parseHeaderTime("", '.', t));
}

TEST(InputTextCells, DataRowsOfAFixedCellCount) {
    // Always exactly n cells: commas become points, extra cells are dropped and missing ones are
    // padded empty.
    EXPECT_EQ(dataRowCells("a,1\t2,5\t3\t4", 3), (std::vector<std::string>{"a.1", "2.5", "3"}));
    EXPECT_EQ(dataRowCells("a\tb", 4), (std::vector<std::string>{"a", "b", "", ""}));
    EXPECT_EQ(dataRowCells("a\t", 2), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(dataRowCells("", 2), (std::vector<std::string>{"", ""}));
    // Blanks, tabs and CR are trimmed from both ends only; the inner blank stays.
    EXPECT_EQ(trimCell(" \tx y \r"), "x y");
}

TEST(InputTextUnits, FactorsNeverSetFallBack) {
    struct Case {
        double kept, settings, value;
        bool fellBack;
    };
    // A kept factor that is positive and finite is used as it is. Otherwise the settings factor is
    // used if positive, and otherwise 1. fellBack is set whenever the kept factor was replaced.
    const Case cases[] = {
        {0.001, 1, 0.001, false}, {0, 0.3048, 0.3048, true}, {-1, 0.3048, 0.3048, true},
        {0, 0, 1, true},          {-1, -1, 1, true},         {NAN, 2, 2, true},
        {INFINITY, 2, 2, true},
    };
    for (const Case& c : cases) {
        const UnitFactor f = usableUnitFactor(c.kept, c.settings);
        EXPECT_EQ(f.value, c.value) << c.kept << " " << c.settings;
        EXPECT_EQ(f.fellBack, c.fellBack) << c.kept << " " << c.settings;
    }
    // The fallback line names the quantity, the file it belongs to and the factor used in its
    // place.
    EXPECT_EQ(unitFallbackLine("flow", "flow", 1),
              "No unit is set for the flow of the flow file; its values are scaled by 1 instead.");
}
