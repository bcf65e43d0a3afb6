#include "base/TextLines.h"

namespace corvane::base {

std::string normalisedLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    if (text.find('\n') == std::string_view::npos) {
        // No LF at all: each CR ends a line.
        for (const char c : text) out.push_back(c == '\r' ? '\n' : c);
        return out;
    }
    // LF line ends: a CR before an LF belongs to the line end, any other CR is dropped.
    for (const char c : text)
        if (c != '\r') out.push_back(c);
    return out;
}

LineSpan lineAt(std::string_view normalisedText, std::size_t start) {
    const std::size_t end = normalisedText.find('\n', start);
    if (end == std::string_view::npos) return {normalisedText.size(), normalisedText.size()};
    return {end, end + 1};
}

std::vector<std::string> splitTextLines(std::string_view text) {
    const std::string normal = normalisedLineEnds(text);
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < normal.size();) {
        const LineSpan line = lineAt(normal, start);
        lines.emplace_back(std::string_view(normal).substr(start, line.end - start));
        start = line.next;
    }
    return lines;
}

} // namespace corvane::base
