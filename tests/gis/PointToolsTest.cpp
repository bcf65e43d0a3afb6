/*
 * Tests the point tools that turn typed or pasted text into coordinates, using a georeference that
 * `known` builds in either decimal separator. They convert x,y to longitude/latitude and back,
 * take a coordinate pair pasted from a web map, and give the end coordinates of a pipe. The
 * fixture puts two nodes and one pipe into the global model arrays, and TearDown clears them.
 */
#include "gis/PointTools.h"

#include <gtest/gtest.h>

#include "model/Globals.h"

namespace corvane::gis {
namespace {

GeoreferenceCells known(char sep) {
    GeoreferenceCells c;
    // The scale is written with the separator under test, so the settings are also parsed in that
    // locale.
    c.par = {"12", "6200000", "700000", "30", sep == ',' ? "1,0002" : "1.0002", "6371000"};
    c.nodes[0] = {"100", "50", "0", "0"};
    c.nodes[1] = {"0", "0", "0", "0"};
    return c;
}

class PointTools : public ::testing::Test {
protected:
    void SetUp() override {
        model::ProjectSetupRecord.nNodes = 2;
        model::ProjectSetupRecord.nPipes = 1;
        model::NodeFixed.assign(2, model::NodeFixedType{});
        model::NodeFixed[1].X = 4000;
        model::NodeFixed[1].Y = -3000;
        model::PipeLayout.assign(1, model::PipeLayoutType{});
        model::PipeLayout[0].UpX = 12.5;
        model::PipeLayout[0].DwY = -3.25;
    }
    void TearDown() override {
        model::NodeFixed.clear();
        model::PipeLayout.clear();
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
    }
};

TEST_F(PointTools, RoundTripInEachLocale) {
    for (char sep : {'.', ','}) {
        // With ',' as the decimal separator the pair is split at ';', and text after the first
        // line is ignored.
        const std::string xy = sep == ',' ? "1234,5;-678,25\r\nignored" : "1234.5,-678.25";
        const ToolText ll = xyToLongLatText(xy, 0, 1, known(sep), sep);
        ASSERT_TRUE(ll.ok) << ll.text;
        // The longitude and latitude come back separated by a tab.
        EXPECT_NE(ll.text.find('\t'), std::string::npos);
        const ToolText back = longLatToXyText(ll.text, 0, 1, known(sep), sep);
        ASSERT_TRUE(back.ok) << back.text;
        // The round trip returns the input with two decimals: 1234.5 becomes 1234.50.
        EXPECT_EQ(back.text, sep == ',' ? "1234,50;-678,25" : "1234.50,-678.25");
    }
}

TEST_F(PointTools, UnreadableInputsAndRefusals) {
    // A tab does not separate an x,y pair, and the message repeats the input.
    EXPECT_EQ(xyToLongLatText("1.5\t2", 0, 0, known('.'), '.').text, "1.5\t2 is not a valid x,y coordinate pair");
    EXPECT_EQ(longLatToXyText("abc,2", 0, 0, known('.'), '.').text, "abc,2 is not a valid x,y coordinate pair");
    model::NodeFixed.clear();
    model::ProjectSetupRecord.nNodes = 0;
    // With no nodes there is no reference to convert from, so the conversion is refused.
    EXPECT_FALSE(longLatToXyText("15,56", 0, 0, known('.'), '.').ok);
}

TEST_F(PointTools, PasteFromAWebMap) {
    using Pair = std::array<std::string, 2>;
    // When ';' separates the values, ',' is read as the decimal point, and the output uses the
    // caller's separator. With false the two values come back in the other order. A single value
    // fills only the second slot.
    EXPECT_EQ(pasteLongLat("55,5; 12,5", true, '.'), (Pair{"55.5", "12.5"}));
    EXPECT_EQ(pasteLongLat("55.5, 12.5\nx", false, '.'), (Pair{"12.5", "55.5"}));
    EXPECT_EQ(pasteLongLat("55.5; 12.5", true, ','), (Pair{"55,5", "12,5"}));
    EXPECT_EQ(pasteLongLat(" 55.5 ", true, '.'), (Pair{"", "55.5"}));
}

TEST_F(PointTools, PipeEnds) {
    std::array<std::string, 2> xy;
    // false gives the upstream end (12.5, 0) and true the downstream end (0, -3.25). Both an index
    // past the pipe count and -1 are refused.
    ASSERT_TRUE(pipeEndTexts(0, false, ',', xy).ok);
    EXPECT_EQ(xy, (std::array<std::string, 2>{"12,5", "0"}));
    ASSERT_TRUE(pipeEndTexts(0, true, '.', xy).ok);
    EXPECT_EQ(xy, (std::array<std::string, 2>{"0", "-3.25"}));
    EXPECT_FALSE(pipeEndTexts(1, false, '.', xy).ok);
    EXPECT_FALSE(pipeEndTexts(-1, false, '.', xy).ok);
}

} // namespace
} // namespace corvane::gis
