#pragma once
// Paths as the program keeps them in its records: folders separated by "/" or
// "\" (a record may come from another system), names joined with the
// platform's separator.
#include <string>
#include <string_view>

namespace corvane::base {

// The separator the program puts between a folder and a file name.
inline constexpr char kPathSeparator = '/';

// The folder of a path without its trailing separator ("/" or "\"); empty when
// the path names no folder. The root folder keeps its separator.
std::string folderOfPath(std::string_view path);
// The file name of a path without its folder.
std::string fileNameOfPath(std::string_view path);
// `folder`, the separator and `name`; just `name` when the folder is empty.
std::string joinPath(std::string_view folder, std::string_view name);
// Whether the file name of a path has an extension (a "." in it).
bool hasExtension(std::string_view path);
// `path` with the extension of its file name replaced by `ext` (".wHy"), or
// `ext` appended when it has none.
std::string withExtension(std::string_view path, std::string_view ext);

} // namespace corvane::base
