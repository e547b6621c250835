#include "toldstreams.h"

#include "jobplan.h"

#include <cstdio>
#include <cstdlib>

namespace encwork {

namespace {

bool startsWith(const std::string& text, const char* head)
{
    return text.rfind(head, 0) == 0;
}

// An input number within reason: a line cannot make the list grow without end.
constexpr size_t kMostInputs = 64;

// The bytes of "...; 75 packets muxed (725206 bytes); "; -1 when the words are not there.
// Bytes, not packets: an encoder may end with an empty packet (FLAC's closing header), which
// is no sound in the file.
long long bytesMuxed(const std::string& body)
{
    constexpr char kWords[] = " packets muxed (";
    const auto at = body.find(kWords);
    if (at == std::string::npos)
        return -1;
    const char* digits = body.c_str() + at + sizeof kWords - 1;
    return *digits >= '0' && *digits <= '9' ? std::atoll(digits) : -1;
}

}  // namespace

void ToldStreams::read(const std::string& level, const std::string& body)
{
    if (level == "verbose") {
        // "Output stream #0:0 (video): 75 frames encoded; 75 packets muxed (725206 bytes); "
        if (!startsWith(body, "Output stream #"))
            return;
        const long long bytes = bytesMuxed(body);
        if (bytes < 0)
            return;
        m_counted = true;
        if (body.find(" (video): ") != std::string::npos)
            m_pictureBytes += bytes;
        else if (body.find(" (audio): ") != std::string::npos)
            m_soundBytes += bytes;
        return;
    }
    if (level == "warning") {
        // "Could not find codec parameters for stream 0 (Video: h264, ..., none): unspecified size"
        if (startsWith(body, "Could not find codec parameters for stream ")
            && body.find(" (Video: ") != std::string::npos && m_listed < kMostInputs)
            input(m_listed).pictureUnmet = true;
        return;
    }
    if (level != "info")
        return;
    int number = 0;
    if (std::sscanf(body.c_str(), "Input #%d, ", &number) == 1) {
        m_listing = Listing::Input;
        ++m_listed;
    } else if (startsWith(body, "Output #")) {
        // "Output #0, avi, to 'file:...':"
        m_listing = Listing::Output;
        const auto from = body.find(", ");
        const auto to = body.find(", to '");
        m_muxer = from != std::string::npos && to != std::string::npos && to > from
            ? body.substr(from + 2, to - from - 2) : std::string();
    } else if (startsWith(body, "Stream #")) {
        readStream(body);
    } else if (body == "Stream mapping:") {
        m_listing = Listing::None;
    }
}

// "Stream #0:1[0x2](und): Audio: aac (LC) ..., 69 kb/s (default)"
void ToldStreams::readStream(const std::string& body)
{
    int file = 0, index = 0;
    if (m_listing == Listing::None || std::sscanf(body.c_str(), "Stream #%d:%d", &file, &index) != 2)
        return;
    const auto named = body.find(": ");
    if (named == std::string::npos)
        return;
    const std::string kind = body.substr(named + 2, 6);
    const bool cover = body.find("(attached pic)") != std::string::npos;
    if (m_listing == Listing::Output) {
        m_outputCover = m_outputCover || (kind == "Video:" && cover);
        return;
    }
    if (file < 0 || size_t(file) >= kMostInputs)
        return;
    Declared& declared = input(size_t(file));
    if (kind == "Video:") {
        declared.cover = declared.cover || cover;
        declared.picture = declared.picture || !cover;
    } else if (kind == "Audio:") {
        declared.sound = true;
    }
}

ToldStreams::Declared& ToldStreams::input(size_t number)
{
    if (m_inputs.size() <= number)
        m_inputs.resize(number + 1);
    return m_inputs[number];
}

bool ToldStreams::pictureUnmet(size_t input) const
{
    return input < m_inputs.size() && m_inputs[input].pictureUnmet;
}

bool ToldStreams::showKept(const JobPlan& plan) const
{
    if (!plan.wholeSpan() || !m_counted || m_inputs.size() != plan.inputs.size())
        return false;
    bool picture = false, sound = false;
    for (size_t i = 0; i < plan.inputs.size(); ++i) {
        const Declared& declared = m_inputs[i];
        if (plan.inputs[i].path == plan.pictureSource) {
            if (declared.cover)
                return false;
            picture = picture || declared.picture;
        }
        if (plan.inputs[i].path == plan.soundSource)
            sound = sound || declared.sound;
    }
    if (picture && (m_outputCover || !keepsMovingPictures(m_muxer)))
        return false;
    return (picture || sound) && (!picture || m_pictureBytes > 0) && (!sound || m_soundBytes > 0);
}

}  // namespace encwork
