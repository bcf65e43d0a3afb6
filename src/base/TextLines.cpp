#include "base/TextLines.h"

namespace corvane::base {

LineSpan lineAt(std::string_view text, std::size_t start) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) return {text.size(), text.size()};
    const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    return {end, end + (crLf ? 2 : 1)};
}

std::vector<std::string_view> splitTextLineViews(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const LineSpan line = lineAt(text, start);
        lines.push_back(text.substr(start, line.end - start));
        start = line.next;
    }
    return lines;
}

std::vector<std::string> splitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const LineSpan line = lineAt(text, start);
        lines.emplace_back(text.substr(start, line.end - start));
        start = line.next;
    }
    return lines;
}

} // namespace corvane::base
