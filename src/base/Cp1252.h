#pragma once
// Windows-1252 <-> UTF-8. Strings inside records are Windows-1252 bytes; the
// user interface and the text files the program writes are UTF-8.
#include <string>
#include <string_view>

namespace corvane::base {

// The Unicode code point of one Windows-1252 byte. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the
// same value, as Windows does, so every byte survives a round trip.
char32_t cp1252ToCodePoint(unsigned char byte);

// The Windows-1252 byte of a code point, or -1 when the code page has none.
int codePointToCp1252(char32_t cp);

std::string cp1252ToUtf8(std::string_view cp1252);

// Characters that Windows-1252 cannot hold become '?'; invalid UTF-8 bytes too.
std::string utf8ToCp1252(std::string_view utf8);
// The same, telling whether a character was lost so (became '?').
std::string utf8ToCp1252(std::string_view utf8, bool& lost);
// Whether Windows-1252 holds every character of the UTF-8 text (an invalid
// UTF-8 byte it does not).
bool heldByCp1252(std::string_view utf8);

bool isValidUtf8(std::string_view bytes);

// Text files are read as UTF-8 when they are valid UTF-8 (a leading byte-order
// mark is dropped) and as Windows-1252 otherwise; the result is UTF-8.
std::string decodeTextFile(std::string_view bytes);

// ASCII-only lower case (A..Z), as the input readers compare keywords.
std::string asciiLower(std::string_view s);

} // namespace corvane::base
