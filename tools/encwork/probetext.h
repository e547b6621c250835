#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace encwork {

// One "[NAME] key=value ... [/NAME]" block of ffprobe's default output. Keys of a block
// nested in a stream (its side data) join the stream's keys with "side_data." in front.
using ProbeSection = std::map<std::string, std::string>;

struct ProbeText
{
    ProbeSection format;
    std::vector<ProbeSection> streams;
    std::vector<ProbeSection> packets;
    std::vector<ProbeSection> frames;
    bool hasFormat = false;
};

ProbeText readProbeText(const std::string& text);

// A value, empty when missing or "N/A".
std::string probeValue(const ProbeSection& section, const std::string& key);

// Whether ffprobe's comma-separated format names (as "mov,mp4,m4a") hold one of names.
template <size_t N>
bool namesOneOf(const std::string& formatNames, const char* const (&names)[N])
{
    size_t from = 0;
    while (from <= formatNames.size()) {
        const size_t comma = std::min(formatNames.find(',', from), formatNames.size());
        const std::string name = formatNames.substr(from, comma - from);
        for (const char* wanted : names) {
            if (name == wanted)
                return true;
        }
        from = comma + 1;
    }
    return false;
}

// "video" or "audio" streams that carry media: a cover picture is no video.
bool isPictureStream(const ProbeSection& stream);
bool isSoundStream(const ProbeSection& stream);

// The clockwise turn (0, 90, 180, 270) that shows a stream's picture upright.
int streamRotation(const ProbeSection& stream);

}  // namespace encwork
