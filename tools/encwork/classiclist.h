#pragma once

#include "jobplan.h"

#include <map>
#include <string>

namespace encwork {

// The classic list, option by option.
struct Classic
{
    std::map<std::string, std::string> values;
    bool overwrite = false;
    bool noVideo = false;
    bool videoCodecGiven = false;
    std::string videoCodec;
    std::string output;

    bool has(const std::string& key) const { return values.count(key) > 0; }
    std::string value(const std::string& key) const
    {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
};

bool readClassic(const Args& args, Classic& out, std::string& error);

// Checks and readings of the list's values.
std::string lower(std::string text);
bool allOf(const std::string& text, const char* allowed);
// "768K", "768kbps", "768" and "1.5M" are bit rates in kbit/s or Mbit/s.
std::string bitRate(const std::string& text);
bool parseSize(const std::string& text, int& width, int& height);
bool isRate(const std::string& text);
bool isAspect(const std::string& text);
int cropValue(const Classic& c, const char* key);

}  // namespace encwork
