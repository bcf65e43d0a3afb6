#pragma once
// The one rule by which every text the program reads is cut into lines.
//
// A line ends at CR LF, at LF, or at a CR that no LF follows (the line end of
// older Macintosh programs): a CR can never be part of a line's text, so a
// file saved with any of the three line ends reads as the same lines. A last
// line without a line end is a line; a line end at the end of the text does
// not start another one.
#include <string>
#include <string_view>
#include <vector>

namespace corvane::base {

std::vector<std::string> splitTextLines(std::string_view text);

// The same lines as views into `text` (which must outlive them).
std::vector<std::string_view> splitTextLineViews(std::string_view text);

// The end of the line that starts at `start`, and where the next one starts
// (text.size() when there is none). For readers that walk a text line by line.
struct LineSpan {
    std::size_t end;  // one past the line's last character
    std::size_t next; // the start of the next line
};
LineSpan lineAt(std::string_view text, std::size_t start);

} // namespace corvane::base
