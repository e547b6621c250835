#include "avsscript.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace encwork {

void TimeWindow::narrow(const TimeWindow& inner)
{
    const double remaining = length < 0.0 ? -1.0 : std::max(0.0, length - inner.start);
    start += inner.start;
    if (inner.length < 0.0)
        length = remaining;
    else
        length = remaining < 0.0 ? inner.length : std::min(inner.length, remaining);
}

namespace {

// Every line the converter's scripts may hold. Paths sit between quotes
// unescaped, so a path match is greedy up to the fixed tail of its line.
enum class Line {
    Blank, LoadPlugin, Import, Comment,
    Width, Height, FrameRate, Channels, SampleRate, BitsPerSample,
    ClipSource, ClipDirectShow, ConvertFps, ClipDelay, DisplayRatio, Crop, Tweak,
    AudioSource, AudioDirectShow, AudioDelay, AudioDub, LetterBox, Trim, Logo, Return,
};

struct Pattern
{
    Line kind;
    std::regex re;
};

const std::vector<Pattern>& patterns()
{
    static const std::vector<Pattern> table = [] {
        const std::pair<Line, const char*> source[] = {
            {Line::Blank, R"(\s*)"},
            {Line::LoadPlugin, R"re(LoadPlugin\("(.*)"\))re"},
            {Line::Import, R"re(Import\("(.*)"\))re"},
            {Line::Comment, R"(#User parameters|# Parse the media source)"},
            {Line::Width, R"(OutputWidth = (-?\d*)/4\*4)"},
            {Line::Height, R"(OutputHeight = (-?\d*)/2\*2)"},
            {Line::FrameRate, R"(OutputFrameRate = (\d+))"},
            {Line::Channels, R"(OutputChannels = (-?\d*))"},
            {Line::SampleRate, R"(OutputSamplesPerSec = ([0-9A-Za-z.]*))"},
            {Line::BitsPerSample, R"(OutputBitsPerSample = (\d+))"},
            {Line::ClipSource,
             R"re(clip = FFmpegSource2\("(.*)",atrack = -1, seekmode = 1,colorspace = "yv12"\))re"},
            {Line::ClipDirectShow, R"re(clip = DirectShowSource\("(.*)"\))re"},
            {Line::ConvertFps,
             R"re(clip = \(clip\.frameRate/OutputFrameRate >= 1\.5\) \? clip\.SWScale\(colorspace="YUY2"\)\.ConvertFPS\(OutputFrameRate, zone=80\)\.SWScale\(colorspace="YV12"\) : clip\.ConvertFPS\(OutputFrameRate\))re"},
            {Line::ClipDelay, R"(clip = clip\.DelayAudio\(0\))"},
            {Line::DisplayRatio, R"(clip = clip\.DisplayRatio\(([-+0-9.a-z]*)\))"},
            {Line::Crop, R"(clip = clip\.Crop\((-?\d+), (-?\d+), (-?\d+), (-?\d+)\))"},
            {Line::Tweak,
             R"(clip = clip\.Tweak\(\s*(-?[0-9.]+)\s*,\s*(-?[0-9.]+)\s*,\s*(-?[0-9.]+)\s*,\s*(-?[0-9.]+)\s*\))"},
            {Line::AudioSource, R"re(audio = FFmpegSource2\("(.*)", atrack = -1\)\.KillVideo\(\))re"},
            {Line::AudioDirectShow, R"re(audio = DirectShowSource\("(.*)"\)\.KillVideo\(\))re"},
            {Line::AudioDelay, R"(audio = audio\.DelayAudio\(0\))"},
            {Line::AudioDub, R"(clip = AudioDubEx\(clip, audio\)\.Trim\(0, clip\.FrameCount\))"},
            {Line::LetterBox, R"(clip = clip\.ResizeLetterBox\(OutputWidth, OutputHeight\))"},
            {Line::Trim, R"(clip = clip\.Trim\((-?\d+), (-?\d+)\))"},
            {Line::Logo, R"re(clip = clip\.Logo2\("(.*)"\))re"},
            {Line::Return, R"(return clip)"},
        };
        std::vector<Pattern> out;
        for (const auto& [kind, text] : source)
            out.push_back({kind, std::regex(text, std::regex::ECMAScript | std::regex::optimize)});
        return out;
    }();
    return table;
}

int toInt(const std::string& text)
{
    return text.empty() ? 0 : std::atoi(text.c_str());
}

double toDouble(const std::string& text)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return (end && *end == '\0' && std::isfinite(value)) ? value : 0.0;
}

}  // namespace

bool parseScript(const std::string& text, ScriptPlan& plan, std::string& error)
{
    plan = ScriptPlan{};
    int width = 0, height = 0;
    bool haveSource = false, haveAudio = false, returned = false;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const Pattern* hit = nullptr;
        std::smatch m;
        for (const Pattern& p : patterns()) {
            if (std::regex_match(line, m, p.re)) {
                hit = &p;
                break;
            }
        }
        if (!hit || (returned && hit->kind != Line::Blank)) {
            // The line itself stays out of the words: it may hold a path.
            error = "script line " + std::to_string(number) + " is not part of a converter script";
            return false;
        }
        switch (hit->kind) {
        case Line::Width: width = toInt(m[1]) / 4 * 4; break;
        case Line::Height: height = toInt(m[1]) / 2 * 2; break;
        case Line::FrameRate: plan.frameRate = toInt(m[1]); break;
        case Line::ClipSource:
        case Line::ClipDirectShow:
            plan.videoSource = m[1];
            haveSource = true;
            break;
        case Line::DisplayRatio: {
            const double ratio = toDouble(m[1]);
            plan.displayRatio = ratio > 0.0 ? ratio : 0.0;
            break;
        }
        case Line::Crop:
            plan.crop = true;
            plan.cropLeft = std::max(0, toInt(m[1]));
            plan.cropTop = std::max(0, toInt(m[2]));
            plan.cropWidth = toInt(m[3]);
            plan.cropHeight = toInt(m[4]);
            break;
        case Line::Tweak:
            plan.hue = toDouble(m[1]);
            plan.saturation = toDouble(m[2]);
            plan.brightness = toDouble(m[3]);
            plan.contrast = toDouble(m[4]);
            break;
        case Line::AudioSource:
        case Line::AudioDirectShow:
            plan.audioSource = m[1];
            haveAudio = true;
            break;
        case Line::LetterBox:
            plan.letterBoxWidth = width;
            plan.letterBoxHeight = height;
            break;
        case Line::Trim: {
            if (plan.frameRate <= 0) {
                error = "script line " + std::to_string(number) + " trims before the frame rate is set";
                return false;
            }
            const int first = std::max(0, toInt(m[1]));
            const int last = toInt(m[2]);
            TimeWindow inner;
            inner.start = double(first) / plan.frameRate;
            // 0 and an end at or before the start run to the end; a negative end is a count.
            if (last < 0)
                inner.length = double(-last) / plan.frameRate;
            else if (last > first)
                inner.length = double(last - first) / plan.frameRate;
            plan.window.narrow(inner);
            break;
        }
        case Line::Logo: plan.logo = m[1]; break;
        case Line::Return: returned = true; break;
        default: break;  // accepted and without effect here
        }
    }
    if (!haveSource || !returned) {
        error = haveSource ? "the script returns no clip" : "the script opens no media file";
        return false;
    }
    if (!haveAudio)
        plan.audioSource = plan.videoSource;
    plan.hasVideo = width > 0 && height > 0;
    if (plan.frameRate <= 0)
        plan.frameRate = 0;
    return true;
}

bool readScriptFile(const std::string& path, ScriptPlan& plan, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "the script cannot be read";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parseScript(text.str(), plan, error);
}

}  // namespace encwork
