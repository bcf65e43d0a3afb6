#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Cp1252.h"
#include "base/ShortStr.h"
#include "base/TextLines.h"

using namespace corvane::base;

TEST(Cp1252, EveryByteRoundTripsThroughUtf8) {
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::string utf8 = cp1252ToUtf8(one);
        EXPECT_TRUE(isValidUtf8(utf8)) << b;
        EXPECT_EQ(utf8ToCp1252(utf8), one) << "byte " << b;
    }
}

TEST(Cp1252, TextConvertsAsItsBytesOneByOne) {
    // Every byte between runs of ASCII, and the high bytes side by side.
    std::string text;
    std::string expected;
    for (int b = 0; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        text += (b % 3 == 0 ? "ab" : "") + one;
        expected += (b % 3 == 0 ? "ab" : "") + cp1252ToUtf8(one);
    }
    EXPECT_EQ(cp1252ToUtf8(text), expected);
    EXPECT_EQ(utf8ToCp1252(expected), text);
}

TEST(Cp1252, HighRangeMapsToTheCodePage) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    const Case cases[] = {{0x80, "\u20AC"}, {0x8A, "\u0160"}, {0x96, "\u2013"}, {0x9F, "\u0178"},
                          {0xB0, "\u00B0"}, {0xB2, "\u00B2"}, {0xB3, "\u00B3"}, {0x81, "\u0081"}};
    for (const auto& c : cases) EXPECT_EQ(cp1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8);
}

TEST(Cp1252, UnmappableAndInvalidBecomeQuestionMarks) {
    EXPECT_EQ(utf8ToCp1252("a\u4E2Db"), "a?b");
    EXPECT_EQ(utf8ToCp1252("a\xFF"), "a?");
}

// The conversion tells a text that lost characters from one with a real "?":
// names that lose characters could become one another.
TEST(Cp1252, TheConversionTellsWhetherACharacterWasLost) {
    bool lost = true;
    EXPECT_EQ(utf8ToCp1252("A?1 \u00C4\u20AC", lost), "A?1 \xC4\x80");
    EXPECT_FALSE(lost);
    EXPECT_TRUE(heldByCp1252("N\u00E9\u0178"));
    EXPECT_EQ(utf8ToCp1252("\u041A\u041D1", lost), "??1");
    EXPECT_TRUE(lost);
    EXPECT_EQ(utf8ToCp1252("a\xFF", lost), "a?");
    EXPECT_TRUE(lost);
    EXPECT_FALSE(heldByCp1252("\u041F\u041D1"));
    EXPECT_TRUE(heldByCp1252(""));
}

TEST(Cp1252, TextFilesDecodeAsUtf8OrElseWindows1252) {
    EXPECT_EQ(decodeTextFile("\xEF\xBB\xBFm\xC2\xB3"), "m\u00B3");
    EXPECT_EQ(decodeTextFile("m\xB3"), "m\u00B3");
}

TEST(ShortStr, KeepsFirstNCharactersAndTheLengthByte) {
    ShortStr<5> s;
    s.assign("abcdefgh");
    EXPECT_EQ(s.len, 5);
    EXPECT_EQ(s.str(), "abcde");
    s.assign("xy");
    EXPECT_EQ(s.len, 2);
    EXPECT_EQ(s.str(), "xy");
    EXPECT_EQ(s.chars[2], 0) << "tail is cleared";
    const auto* raw = reinterpret_cast<const unsigned char*>(&s);
    EXPECT_EQ(raw[0], 2);
    EXPECT_EQ(raw[1], 'x');
}

TEST(ShortStr, Utf8IsStoredAsWindows1252) {
    ShortStr<50> s;
    s.assignUtf8("g/m\u00B3");
    EXPECT_EQ(s.len, 4);
    EXPECT_EQ(static_cast<unsigned char>(s.chars[3]), 0xB3);
    EXPECT_EQ(s.utf8(), "g/m\u00B3");
}

TEST(ShortStr, LengthAboveCapacityIsInvalid) {
    ShortStr<3> s;
    s.len = 4;
    EXPECT_FALSE(s.valid());
    EXPECT_EQ(s.view().size(), 3u);
}

TEST(DelphiBool, OnlyZeroAndOneAreValid) {
    DelphiBool b;
    EXPECT_TRUE(b.valid());
    b = true;
    EXPECT_EQ(b.value, 1);
    b.value = 2;
    EXPECT_FALSE(b.valid());
}

// In a text with LF line ends a CR ends no line: before an LF it belongs to
// the line end, anywhere else it is dropped. Only a text without any LF ends
// its lines at CR.
TEST(TextLines, LfEndsTheLinesAndACrOnlyWhereNoLfIs) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},              // no LF at all: CR line ends
        {"a\rb", {"a", "b"}},                 // the last line needs no line end
        {"a\r\rb", {"a", "", "b"}},
        {"\r", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\r\r\nb", {"a", "b"}},            // a lone CR before CR LF is dropped
        {"a\n\rb", {"a", "b"}},               // a CR after an LF is dropped
        {"a\tb\rc\td\r\ne\nf", {"a\tbc\td", "e", "f"}}, // a CR inside a line of a LF file
        {"N1\t1,5\r\tx\r\n", {"N1\t1,5\tx"}},
        {"a\n\r", {"a"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitTextLines(c.text), c.lines) << ::testing::PrintToString(std::string(c.text));
        // The normalised text has one LF per line end and no CR.
        const std::string normal = normalisedLineEnds(c.text);
        EXPECT_EQ(normal.find('\r'), std::string::npos);
        EXPECT_EQ(splitTextLines(normal), c.lines);
    }
}

TEST(TextLines, OneTextWithEachLineEndGivesTheSameLines) {
    const std::vector<std::string> lines = {"Node\tAverage", "Units\tL/s", "", "N1\t1,5", " N2 \t2"};
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (const std::string& l : lines) text += l + end;
        EXPECT_EQ(splitTextLines(text), lines) << ::testing::PrintToString(std::string(end));
    }
}
