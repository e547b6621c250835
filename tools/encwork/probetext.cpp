#include "probetext.h"

#include "platform/displayrotation.h"

#include <cstdlib>
#include <sstream>

namespace encwork {

namespace {

constexpr char kSideDataPrefix[] = "side_data.";

}  // namespace

ProbeText readProbeText(const std::string& text)
{
    ProbeText out;
    std::istringstream in(text);
    std::string line;
    ProbeSection* current = nullptr;
    ProbeSection* outer = nullptr;  // the stream a side data block belongs to
    std::string prefix;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "[STREAM]") {
            out.streams.emplace_back();
            current = &out.streams.back();
        } else if (line == "[PACKET]") {
            out.packets.emplace_back();
            current = &out.packets.back();
        } else if (line == "[FRAME]") {
            out.frames.emplace_back();
            current = &out.frames.back();
        } else if (line == "[FORMAT]") {
            out.hasFormat = true;
            current = &out.format;
        } else if (line == "[SIDE_DATA]" && current && !out.streams.empty()
                   && current == &out.streams.back()) {
            outer = current;
            prefix = kSideDataPrefix;
        } else if (line == "[/SIDE_DATA]" && outer) {
            current = outer;
            outer = nullptr;
            prefix.clear();
        } else if (line.rfind("[/", 0) == 0) {
            current = nullptr;
            outer = nullptr;
            prefix.clear();
        } else if (line.rfind('[', 0) == 0) {
            current = nullptr;  // a block nobody asked for
        } else if (current) {
            const auto eq = line.find('=');
            if (eq != std::string::npos)
                (*current)[prefix + line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return out;
}

std::string probeValue(const ProbeSection& section, const std::string& key)
{
    const auto it = section.find(key);
    return it == section.end() || it->second == "N/A" ? std::string() : it->second;
}

bool isPictureStream(const ProbeSection& stream)
{
    return probeValue(stream, "codec_type") == "video"
        && probeValue(stream, "DISPOSITION:attached_pic") != "1";
}

bool isSoundStream(const ProbeSection& stream)
{
    return probeValue(stream, "codec_type") == "audio";
}

int streamRotation(const ProbeSection& stream)
{
    const std::string angle = probeValue(stream, std::string(kSideDataPrefix) + "rotation");
    return angle.empty() ? 0 : displayrotation::clockwiseDegrees(std::atof(angle.c_str()));
}

}  // namespace encwork
