#pragma once
// Whole-file reading and atomic whole-file writing. Every file the program
// writes goes through writeFileAtomic: the bytes go to a temporary file in the
// same folder, are flushed to disk and then renamed over the old file, so a
// crash or a full disk never leaves a half-written file.
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::base {

// Reads a whole file; throws FileError naming the file when it cannot.
std::string readWholeFile(const std::string& path);

// Writes a whole file atomically; throws FileError naming the file and the reason.
void writeFileAtomic(const std::string& path, std::string_view bytes);

bool fileExists(const std::string& path);

// Size in bytes, or -1 when the file does not exist or is no regular file.
std::int64_t fileSize(const std::string& path);

// Deletes a file; true when it is gone afterwards.
bool deleteFile(const std::string& path);

} // namespace corvane::base
