#include "trimcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace encwork {

namespace {

// No recording lasts a year: a later time is a typo, and far larger ones overflow ffmpeg's
// microsecond clock on the way.
constexpr double kLongestTime = 366.0 * 24 * 3600;
constexpr int kMostParts = 3;  // hours:minutes:seconds

bool isDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One part of a time: digits, the last part also with a decimal point.
bool isTimePart(const std::string& part, bool last)
{
    const auto dot = part.find('.');
    if (dot == std::string::npos)
        return !part.empty() && isDigits(part);
    return last && part.size() > 1 && isDigits(part.substr(0, dot)) && isDigits(part.substr(dot + 1));
}

}  // namespace

bool readListTime(const std::string& text, double& seconds)
{
    double total = 0.0;
    size_t from = 0;
    for (int part = 1; part <= kMostParts; ++part) {
        const auto colon = text.find(':', from);
        const bool last = colon == std::string::npos;
        const std::string piece = text.substr(from, last ? std::string::npos : colon - from);
        if (!isTimePart(piece, last))
            return false;
        total = total * 60.0 + std::strtod(piece.c_str(), nullptr);
        if (last) {
            if (!std::isfinite(total) || total > kLongestTime)
                return false;
            seconds = total;
            return true;
        }
        from = colon + 1;
    }
    return false;
}

bool readTrim(const std::map<std::string, std::string>& options, TimeWindow& trim, std::string& error)
{
    trim = TimeWindow{};
    const auto start = options.find("-ss");
    if (start != options.end() && !readListTime(start->second, trim.start)) {
        error = "the trim start is not a usable time";
        return false;
    }
    const auto length = options.find("-t");
    double seconds = 0.0;
    if (length != options.end() && !readListTime(length->second, seconds)) {
        error = "the trim length is not a usable time";
        return false;
    }
    if (seconds > 0.0)
        trim.length = seconds;
    return true;
}

}  // namespace encwork
