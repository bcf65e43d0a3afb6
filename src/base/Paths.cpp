/*
 * Splits paths at the last "/" or "\", whichever it is; joining puts kPathSeparator between folder
 * and name.
 */
#include "base/Paths.h"

namespace corvane::base {

std::string folderOfPath(std::string_view path) {
    const std::size_t sep = path.find_last_of("/\\");
    if (sep == std::string_view::npos) return {};
    // A separator in the first place is the root: "/a" gives "/" rather than an empty folder.
    if (sep == 0) return std::string(path.substr(0, 1));
    return std::string(path.substr(0, sep));
}

std::string fileNameOfPath(std::string_view path) {
    const std::size_t sep = path.find_last_of("/\\");
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

bool hasExtension(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    // A dot counts only after the last separator: "dir.v2/file" has no extension.
    const std::size_t dot = path.find_last_of('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

std::string withExtension(std::string_view path, std::string_view ext) {
    if (!hasExtension(path)) return std::string(path) + std::string(ext);
    // Only the part after the last dot goes: "a.b.c" with ".x" gives "a.b.x".
    return std::string(path.substr(0, path.find_last_of('.'))) + std::string(ext);
}

std::string joinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string out(folder);
    // A folder that ends in either separator gets none added: "data/" and "data" both give
    // "data/name".
    if (out.back() != '/' && out.back() != '\\') out += kPathSeparator;
    out += name;
    return out;
}

} // namespace corvane::base
