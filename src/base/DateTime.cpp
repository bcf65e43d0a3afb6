/*
 * Converts between calendar dates and day counts, with times of day as fractions of a day. Two
 * integer helpers convert between a civil date and a day count from 1970-01-01, and the public
 * functions shift that count to the 1899-12-30 epoch. File modification times come from stat, read
 * in local time via localtime_r, either as such day counts or packed into the DOS date-time
 * format.
 */
#include "base/DateTime.h"

#include <sys/stat.h>

#include <cmath>

namespace corvane::base {

namespace {

// Days from 0000-03-01 style civil algorithm (Howard Hinnant), epoch 1970-01-01.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // January and February count with the year before, so each year starts in March and a leap day
    // falls at its end.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For example, 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080. Then 4·146097
    // + 135080 = 719468, minus 719468, gives 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    // Subtracting 146096 makes the division round down for negative day counts too.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long yy = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

constexpr long long kDelphiEpochOffset = 25569; // days from 1899-12-30 to 1970-01-01

} // namespace

DateTime encodeDate(int year, int month, int day) {
    // For example, 1970-01-01 gives 0 + 25569 = 25569.
    return static_cast<double>(daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                               kDelphiEpochOffset);
}

DateTime encodeDateTime(int year, int month, int day, int hour, int minute, double second) {
    // The time of day is added as a fraction of 86400 seconds; noon adds 0.5.
    return encodeDate(year, month, day) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

void decodeDate(DateTime dt, int& year, int& month, int& day) {
    // floor maps any time within a day to that day's date.
    civilFromDays(static_cast<long long>(std::floor(dt)) - kDelphiEpochOffset, year, month, day);
}

DateTime yearOneDate() { return encodeDate(1, 1, 1); }

DateTime fromTimeT(std::time_t t) {
    std::tm tm {};
    localtime_r(&t, &tm);
    return encodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

DateTime now() { return fromTimeT(std::time(nullptr)); }

std::int32_t toDosDateTime(std::time_t t) {
    std::tm tm {};
    localtime_r(&t, &tm);
    // tm_year counts from 1900, so subtracting 80 gives years since 1980. Seconds are halved, so
    // 59 s is stored as 29 and read back as 58.
    const std::uint32_t v = (static_cast<std::uint32_t>(tm.tm_year - 80) << 25) |
                            (static_cast<std::uint32_t>(tm.tm_mon + 1) << 21) |
                            (static_cast<std::uint32_t>(tm.tm_mday) << 16) |
                            (static_cast<std::uint32_t>(tm.tm_hour) << 11) |
                            (static_cast<std::uint32_t>(tm.tm_min) << 5) | (static_cast<std::uint32_t>(tm.tm_sec) / 2);
    return static_cast<std::int32_t>(v);
}

DateTime dosToDateTime(std::int32_t dos) {
    const auto v = static_cast<std::uint32_t>(dos);
    return encodeDateTime(static_cast<int>((v >> 25) + 1980), static_cast<int>((v >> 21) & 0xF),
                          static_cast<int>((v >> 16) & 0x1F), static_cast<int>((v >> 11) & 0x1F),
                          static_cast<int>((v >> 5) & 0x3F), static_cast<double>((v & 0x1F) * 2));
}

std::int32_t fileAgeDos(const std::string& path) {
    struct stat st {};
    // An empty path or a failed stat both give -1.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return -1;
    return toDosDateTime(st.st_mtime);
}

bool fileAge(const std::string& path, DateTime& out) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
    // fromTimeT keeps whole seconds only, so the nanoseconds are added back as a fraction of a
    // day.
    out = fromTimeT(st.st_mtime) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9 / 86400.0;
    return true;
}

} // namespace corvane::base
