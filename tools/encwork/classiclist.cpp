#include "classiclist.h"

#include "failurereason.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>

namespace encwork {

namespace {

bool isDecimal(const std::string& text)
{
    if (!allOf(text, "0123456789."))
        return false;
    return std::count(text.begin(), text.end(), '.') <= 1 && text != ".";
}

// A positive decimal, or two decimals parted by separator, the second positive.
bool isPositiveRatio(const std::string& text, char separator)
{
    const auto at = text.find(separator);
    if (at != std::string::npos)
        return isDecimal(text.substr(0, at)) && isDecimal(text.substr(at + 1))
            && std::atof(text.substr(at + 1).c_str()) > 0.0;
    return isDecimal(text) && std::atof(text.c_str()) > 0.0;
}

const std::set<std::string>& valueOptions()
{
    static const std::set<std::string> words = {
        "-ss", "-t", "-i", "-cropleft", "-croptop", "-cropright", "-cropbottom", "-s", "-b",
        "-r", "-aspect", "-acodec", "-ar", "-ab", "-ac", "-threads", "-fpre"};
    return words;
}

}  // namespace

std::string lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool allOf(const std::string& text, const char* allowed)
{
    if (text.empty())
        return false;
    for (char c : text)
        if (!std::strchr(allowed, c))
            return false;
    return true;
}

std::string bitRate(const std::string& text)
{
    size_t digits = 0;
    while (digits < text.size() && (std::isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.'))
        ++digits;
    const std::string number = text.substr(0, digits);
    if (!isDecimal(number) || std::atof(number.c_str()) <= 0.0)
        return {};
    const std::string unit = lower(text.substr(digits));
    if (unit.empty() || unit == "k" || unit == "kbps" || unit == "kb/s" || unit == "kbit/s")
        return number + "k";
    if (unit == "m" || unit == "mbps")
        return number + "M";
    return {};
}

bool parseSize(const std::string& text, int& width, int& height)
{
    const auto x = text.find('x');
    if (x == std::string::npos)
        return false;
    const std::string w = text.substr(0, x), h = text.substr(x + 1);
    if (!allOf(w, "0123456789") || !allOf(h, "0123456789"))
        return false;
    // Most encoders need even sizes.
    width = std::max(2, std::atoi(w.c_str()) / 2 * 2);
    height = std::max(2, std::atoi(h.c_str()) / 2 * 2);
    return true;
}

bool isRate(const std::string& text)
{
    return isPositiveRatio(text, '/');
}

bool isAspect(const std::string& text)
{
    return isPositiveRatio(text, ':');
}

bool readClassic(const Args& args, Classic& out, std::string& error)
{
    if (args.size() < 3) {
        error = "too few arguments for a job";
        return false;
    }
    out.output = args.back();
    const size_t end = args.size() - 1;
    for (size_t i = 0; i < end; ++i) {
        const std::string& word = args[i];
        if (word == "-y") {
            out.overwrite = true;
        } else if (word == "-vn") {
            out.noVideo = true;
        } else if (word == "-vcodec") {
            out.videoCodecGiven = true;
            // An unknown codec leaves the option without a value.
            if (i + 1 < end && !valueOptions().count(args[i + 1]) && args[i + 1] != "-vcodec")
                out.videoCodec = args[++i];
        } else if (valueOptions().count(word)) {
            if (i + 1 >= end) {
                error = "option " + word + " has no value";
                return false;
            }
            out.values[word] = args[++i];
        } else {
            error = failurereason::withWord("unknown argument", word);
            return false;
        }
    }
    if (!out.has("-i")) {
        error = "no input file (-i)";
        return false;
    }
    return true;
}

int cropValue(const Classic& c, const char* key)
{
    const std::string text = c.value(key);
    return allOf(text, "0123456789") ? std::atoi(text.c_str()) : 0;
}

}  // namespace encwork
