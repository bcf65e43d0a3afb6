#pragma once
// Date-times as the project files keep them: days since 1899-12-30 as a double,
// the fraction being the time of day, in local time.
#include <cstdint>
#include <ctime>
#include <string>

namespace corvane::base {

using DateTime = double;

// Day number of a calendar date (proleptic Gregorian), 1899-12-30 = 0.
DateTime encodeDate(int year, int month, int day);
DateTime encodeDateTime(int year, int month, int day, int hour, int minute, double second);
void decodeDate(DateTime dt, int& year, int& month, int& day);

// The date 0001-01-01 (day -693593), which the link reader uses as its earliest date.
DateTime yearOneDate();

// Local date-time of a POSIX time.
DateTime fromTimeT(std::time_t t);
DateTime now();

// Packed 32-bit DOS date-time in local time (2-second resolution):
// bits 25..31 year-1980, 21..24 month, 16..20 day, 11..15 hour, 5..10 minute, 0..4 second/2.
std::int32_t toDosDateTime(std::time_t t);
DateTime dosToDateTime(std::int32_t dos);

// The modification time of a file as a DOS date-time, -1 when the file is missing.
std::int32_t fileAgeDos(const std::string& path);
// The modification time of a file as a date-time; false when the file is missing.
bool fileAge(const std::string& path, DateTime& out);

} // namespace corvane::base
