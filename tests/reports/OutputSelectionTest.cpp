#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "reports/OutputSelection.h"

namespace {

using namespace corvane::reports;

TEST(PipeNameFile, TicksTheRowsItNamesWithoutRegardToCase) {
    const NameRows rows({"Alpha", "beta", "Gamma", "delta"});
    const struct {
        const char* text;
        std::vector<bool> ticked;
    } cases[] = {
        {"ALPHA\r\ngamma\r\n", {true, false, true, false}},          // other case, CR LF
        {"ALPHA\rgamma\r", {true, false, true, false}},              // CR alone ends a line too
        {"Beta\n\nDELTA", {false, true, false, true}},               // empty line, no last line end
        {"beta \nunknown\n Gamma\n", {false, false, false, false}},  // blanks belong to the name
        {"", {false, false, false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(rowsNamedInFile(c.text, rows), c.ticked) << c.text;
}

TEST(PipeNameFile, ReadsWindows1252AndUtf8Alike) {
    const NameRows rows({"R\xE9seau"}); // names are Windows-1252
    EXPECT_EQ(rowsNamedInFile("r\xC3\xA9seau\n", rows), std::vector<bool>{true});
    EXPECT_EQ(rowsNamedInFile("R\xE9SEAU\n", rows), std::vector<bool>{true});
}

} // namespace
