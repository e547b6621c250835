#pragma once

#include <string>
#include <vector>

namespace encwork {

// A window of the source in seconds; length < 0 means "to the end".
struct TimeWindow
{
    double start = 0.0;
    double length = -1.0;

    // Applies a later window that counts from this one's start.
    void narrow(const TimeWindow& inner);
    bool isWhole() const { return start <= 0.0 && length < 0.0; }
};

// What a script the converter writes asks for, evaluated without running anything.
struct ScriptPlan
{
    std::string videoSource;   // media file of the picture
    std::string audioSource;   // media file of the sound
    bool hasVideo = false;     // false when the script knows no picture size
    int frameRate = 0;         // ConvertFPS target
    double displayRatio = 0.0; // 0: keep the source's
    // Crop(left, top, width, height); width/height <= 0 count from the right/bottom edge.
    bool crop = false;
    int cropLeft = 0, cropTop = 0, cropWidth = 0, cropHeight = 0;
    double hue = 0.0, saturation = 1.0, brightness = 0.0, contrast = 1.0;
    int letterBoxWidth = 0, letterBoxHeight = 0;  // 0: no letter-boxing
    std::string logo;          // watermark picture, empty when none
    TimeWindow window;         // composed Trim calls
};

// Reads the script text. Returns false with words naming the first line (by its number: a
// line may hold a path) that is not part of the layouts the converter writes.
bool parseScript(const std::string& text, ScriptPlan& plan, std::string& error);

bool readScriptFile(const std::string& path, ScriptPlan& plan, std::string& error);

}  // namespace encwork
