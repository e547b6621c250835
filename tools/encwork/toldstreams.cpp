#include "toldstreams.h"

#include "jobplan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
        int file = 0, index = 0;
        char kind[8] = {};
        // "Input stream #0:1 (audio): 77 packets read (96548 bytes); ..."
        if (std::sscanf(body.c_str(), "Input stream #%d:%d (%7[a-z])", &file, &index, kind) == 3) {
            if (file < 0 || size_t(file) >= kMostInputs)
                return;
            Declared& declared = counted(size_t(file));
            declared.picture = declared.picture || std::strcmp(kind, "video") == 0;
            declared.sound = declared.sound || std::strcmp(kind, "audio") == 0;
            return;
        }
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
            && body.find(" (Video: ") != std::string::npos && m_listed < kMostInputs) {
            if (m_pictureUnmet.size() <= m_listed)
                m_pictureUnmet.resize(m_listed + 1);
            m_pictureUnmet[m_listed] = true;
        }
        return;
    }
    if (level != "info")
        return;
    int number = 0;
    if (std::sscanf(body.c_str(), "Input #%d, ", &number) == 1) {
        ++m_listed;
    } else if (startsWith(body, "Output #")) {
        // "Output #0, avi, to 'file:...':"
        const auto from = body.find(", ");
        const auto to = body.find(", to '");
        const std::string muxer = from != std::string::npos && to != std::string::npos && to > from
            ? body.substr(from + 2, to - from - 2) : std::string();
        m_muxersDisagree = m_muxersDisagree || (!m_muxer.empty() && muxer != m_muxer);
        m_muxer = muxer;
    } else if (startsWith(body, "Stream #") && body.find("(attached pic)") != std::string::npos) {
        // "Stream #0:1: Video: mjpeg ..., 90k tbn (attached pic)", of an input or the output
        m_cover = true;
    }
}

void ToldStreams::finalReport()
{
    m_inputs.clear();
    m_counted = false;
    m_pictureBytes = 0;
    m_soundBytes = 0;
}

ToldStreams::Declared& ToldStreams::counted(size_t input)
{
    if (m_inputs.size() <= input)
        m_inputs.resize(input + 1);
    return m_inputs[input];
}

bool ToldStreams::pictureUnmet(size_t input) const
{
    return input < m_pictureUnmet.size() && m_pictureUnmet[input];
}

bool ToldStreams::showKept(const JobPlan& plan) const
{
    if (!plan.wholeSpan() || !m_counted || m_inputs.size() != plan.inputs.size())
        return false;
    bool picture = false, sound = false;
    for (size_t i = 0; i < plan.inputs.size(); ++i) {
        const Declared& declared = m_inputs[i];
        if (plan.inputs[i].path == plan.pictureSource)
            picture = picture || declared.picture;
        if (plan.inputs[i].path == plan.soundSource)
            sound = sound || declared.sound;
    }
    if (picture && (m_cover || m_muxersDisagree || !keepsMovingPictures(m_muxer)))
        return false;
    return (picture || sound) && (!picture || m_pictureBytes > 0) && (!sound || m_soundBytes > 0);
}

}  // namespace encwork
