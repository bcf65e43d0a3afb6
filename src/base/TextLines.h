#pragma once
// The one rule by which every text the program reads is cut into lines.
//
// In a text that holds an LF, a line ends at each LF; a CR right before the
// LF belongs to the line end, and a CR that no LF follows is dropped (it is
// part of no line). A text that holds no LF at all (saved with the CR line
// ends of older Macintosh programs) ends a line at each CR. So a file saved
// with CR LF, LF or CR line ends reads as the same lines, and a stray CR
// inside a line of a file with LF line ends cuts nothing. A last line without
// a line end is a line; a line end at the end of the text does not start
// another one.
#include <string>
#include <string_view>
#include <vector>

namespace corvane::base {

// The text with its line ends by the rule above as one LF each, and no CR left.
std::string normalisedLineEnds(std::string_view text);

std::vector<std::string> splitTextLines(std::string_view text);

// For readers that walk a text line by line: the end of the line that starts
// at `start` in a text as normalisedLineEnds gave it (LF line ends, no CR),
// and where the next one starts (text.size() when there is none).
struct LineSpan {
    std::size_t end;  // one past the line's last character
    std::size_t next; // the start of the next line
};
LineSpan lineAt(std::string_view normalisedText, std::size_t start);

} // namespace corvane::base
