#include "classicoutput.h"

#include "platform/displayrotation.h"
#include "platform/jobverdict.h"
#include "probetext.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace encwork {

namespace {

using Section = ProbeSection;

std::string get(const Section& s, const std::string& key)
{
    return probeValue(s, key);
}

// "a:b" as "b:a", for a picture shown turned by a quarter.
std::string swappedRatio(const std::string& text)
{
    const auto colon = text.find(':');
    return colon == std::string::npos ? text : text.substr(colon + 1) + ":" + text.substr(0, colon);
}

double ratio(const std::string& text, char separator)
{
    const auto at = text.find(separator);
    if (at == std::string::npos)
        return std::atof(text.c_str());
    const double den = std::atof(text.substr(at + 1).c_str());
    return den == 0.0 ? 0.0 : std::atof(text.substr(0, at).c_str()) / den;
}

std::string format(const char* pattern, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}

// The classic way of printing a frame rate: two decimals only when needed.
std::string rateText(double rate)
{
    const long hundredths = std::lround(rate * 100.0);
    return format(hundredths % 100 ? "%3.2f" : "%1.0f", rate);
}

std::string durationText(const std::string& seconds)
{
    if (seconds.empty())
        return "N/A";
    const long long cs = std::llround(std::atof(seconds.c_str()) * 100.0);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld.%02lld", cs / 360000,
                  cs / 6000 % 60, cs / 100 % 60, cs % 100);
    return buffer;
}

bool isPcm(const std::string& codec)
{
    return codec.rfind("pcm_", 0) == 0;
}

}  // namespace

std::string probeBanner(const std::string& ffprobeOutput)
{
    const ProbeText probe = readProbeText(ffprobeOutput);
    if (!probe.hasFormat)
        return {};
    const Section& f = probe.format;
    std::string out = "Input #0, " + get(f, "format_name") + ":\n";

    const std::string duration = get(f, "duration");
    std::string bitrate;
    if (!get(f, "bit_rate").empty()) {
        bitrate = std::to_string(std::atoll(get(f, "bit_rate").c_str()) / 1000);
    } else {
        const double seconds = std::atof(duration.c_str());
        const double bytes = std::atof(get(f, "size").c_str());
        bitrate = std::to_string(seconds > 0.0 ? (long long)(bytes * 8.0 / seconds / 1000.0) : 0);
    }
    const std::string start = get(f, "start_time").empty() ? "0.000000" : get(f, "start_time");
    out += "  Duration: " + durationText(duration) + ", start: " + start + ", bitrate: " + bitrate
        + " kb/s\n";

    // One line per kind of stream, kept short so the parser's windows hold the fields.
    const Section* video = nullptr;
    const Section* audio = nullptr;
    int videoIndex = 0, audioIndex = 0, index = 0;
    for (const Section& s : probe.streams) {
        if (!video && isPictureStream(s)) {
            video = &s;
            videoIndex = index;
        } else if (!audio && isSoundStream(s)) {
            audio = &s;
            audioIndex = index;
        }
        ++index;
    }
    if (video) {
        const Section& s = *video;
        // The picture as it is shown: a phone's portrait clip is stored lying on its side.
        const bool turned = displayrotation::swapsSides(streamRotation(s));
        std::string width = get(s, "width"), height = get(s, "height");
        std::string sar = get(s, "sample_aspect_ratio");
        std::string dar = get(s, "display_aspect_ratio");
        if (turned) {
            std::swap(width, height);
            sar = swappedRatio(sar);
            dar = swappedRatio(dar);
        }
        std::string line = "    Stream #0:" + std::to_string(videoIndex) + ": Video: "
            + get(s, "codec_name") + ", "
            + (get(s, "pix_fmt").empty() ? "none" : get(s, "pix_fmt")) + ", " + width + "x"
            + height;
        if (ratio(sar, ':') > 0.0 && ratio(dar, ':') > 0.0)
            line += " [PAR " + sar + " DAR " + dar + "]";
        if (!get(s, "bit_rate").empty())
            line += ", " + std::to_string(std::atoll(get(s, "bit_rate").c_str()) / 1000) + " kb/s";
        double fps = ratio(get(s, "avg_frame_rate"), '/');
        double tbr = ratio(get(s, "r_frame_rate"), '/');
        if (tbr <= 0.0)
            tbr = fps;
        if (fps > 0.0)
            line += ", " + rateText(fps) + " fps";
        line += ", " + rateText(tbr) + " tbr\n";
        out += line;
    }
    if (audio) {
        const Section& s = *audio;
        const std::string codec = get(s, "codec_name");
        const std::string layout = get(s, "channel_layout");
        std::string line = "    Stream #0:" + std::to_string(audioIndex) + ": Audio: " + codec + ", "
            + get(s, "sample_rate") + " Hz, "
            + (layout.empty() ? get(s, "channels") + " channels" : layout) + ", "
            + (get(s, "sample_fmt").empty() ? "none" : get(s, "sample_fmt"));
        long long bits = std::atoll(get(s, "bit_rate").c_str());
        if (bits <= 0 && isPcm(codec))
            bits = std::atoll(get(s, "sample_rate").c_str()) * std::atoll(get(s, "channels").c_str())
                * std::atoll(get(s, "bits_per_sample").c_str());
        if (bits > 0)
            line += ", " + std::to_string(bits / 1000) + " kb/s";
        out += line + "\n";
    }
    return out;
}

std::string clockToSeconds(const std::string& clock)
{
    if (clock.empty() || clock[0] == '-' || clock.find_first_of("0123456789") == std::string::npos)
        return "0.00";
    double total = 0.0;
    size_t from = 0;
    while (true) {
        const auto colon = clock.find(':', from);
        total = total * 60.0 + std::atof(clock.substr(from, colon - from).c_str());
        if (colon == std::string::npos)
            break;
        from = colon + 1;
    }
    return format("%.2f", total);
}

namespace {

const std::set<std::string>& quietLevels()
{
    static const std::set<std::string> levels = {"info", "verbose", "debug", "trace"};
    return levels;
}

const std::set<std::string>& allLevels()
{
    static const std::set<std::string> levels = {"quiet", "panic", "fatal", "error", "warning",
                                                 "info", "verbose", "debug", "trace"};
    return levels;
}

const std::set<std::string>& errorLevels()
{
    static const std::set<std::string> levels = {"panic", "fatal", "error"};
    return levels;
}

// The errno of a write that the disk or a size limit refused, by its message; 0 for any
// other message.
int refusedWrite(const std::string& message)
{
    for (const int error : {ENOSPC, EFBIG, EDQUOT})
        if (message.find(std::strerror(error)) != std::string::npos)
            return error;
    return 0;
}

std::string trimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    return text;
}

// The words that mark a decode error for the converter.
constexpr char kDecodeErrorWords[] = "Error while decoding stream";

// "#0:1" as input 0, stream 1.
bool readStreamName(const std::string& name, int& input, int& stream)
{
    return std::sscanf(name.c_str(), "#%d:%d", &input, &stream) == 2;
}

// The stream of "Error while decoding stream #0:1: ...". Packets a decoder still held when
// a trim ended are no failures, so failures are counted from these lines, not from ffmpeg's
// count of decoded frames.
bool readFailedStream(const std::string& body, std::pair<int, int>& stream)
{
    const auto from = body.find('#');
    return from != std::string::npos && readStreamName(body.substr(from), stream.first, stream.second);
}

// ffmpeg's closing count of an input stream:
// "Input stream #0:0 (video): 100 packets read (136560 bytes); 66 frames decoded; "
// framesDecoded is -1 where the stream was not decoded.
bool readPacketCount(const std::string& body, StreamDamage& count, long long& framesDecoded)
{
    constexpr char kHead[] = "Input stream ";
    constexpr size_t kHeadLength = sizeof kHead - 1;
    if (body.rfind(kHead, 0) != 0)
        return false;
    const auto kindStart = body.find(" (", kHeadLength);
    const auto kindEnd = body.find("): ", kindStart);
    if (kindStart == std::string::npos || kindEnd == std::string::npos
        || body.find(" packets read", kindEnd) == std::string::npos)
        return false;
    const std::string kind = body.substr(kindStart + 2, kindEnd - kindStart - 2);
    if (kind != "video" && kind != "audio")
        return false;
    count.picture = kind == "video";
    count.packets = std::atoll(body.c_str() + kindEnd + 3);
    const auto decoded = body.find(" frames decoded", kindEnd);
    const auto number = body.rfind("; ", decoded);
    framesDecoded = decoded == std::string::npos || number == std::string::npos
        ? -1 : std::atoll(body.c_str() + number + 2);
    return readStreamName(body.substr(kHeadLength, kindStart - kHeadLength), count.input, count.stream);
}

// "time=00:01:23.45" becomes "time=83.45"; everything else stays.
std::string rewriteProgress(const std::string& line)
{
    const auto at = line.find("time=");
    const auto valueStart = at + 5;
    auto valueEnd = line.find(' ', valueStart);
    if (valueEnd == std::string::npos)
        valueEnd = line.size();
    return trimRight(line.substr(0, valueStart)
                     + clockToSeconds(line.substr(valueStart, valueEnd - valueStart))
                     + line.substr(valueEnd));
}

}  // namespace

void OutputTranslator::setPaths(const std::vector<std::string>& paths)
{
    m_paths.clear();
    for (const std::string& path : paths) {
        const std::string logged = failurereason::loggedPath(path);
        if (std::any_of(logged.begin(), logged.end(), jobverdict::isControl))
            m_paths.emplace_back(logged, jobverdict::escapedPath(logged));
    }
}

// Escapes every whole path in what is pending; returns where a path may begin that has not
// come in whole yet, up to which lines can be read.
size_t OutputTranslator::escapePaths()
{
    for (const auto& [raw, escaped] : m_paths) {
        for (auto at = m_pending.find(raw); at != std::string::npos; at = m_pending.find(raw, at + escaped.size()))
            m_pending.replace(at, raw.size(), escaped);
    }
    const size_t size = m_pending.size();
    size_t held = size;
    for (const auto& path : m_paths) {
        const std::string& raw = path.first;
        for (size_t start = size > raw.size() ? size - raw.size() + 1 : 0; start < held; ++start) {
            if (m_pending.compare(start, size - start, raw, 0, size - start) == 0) {
                held = start;
                break;
            }
        }
    }
    return held;
}

void OutputTranslator::feed(const char* data, size_t size)
{
    m_pending.append(data, size);
    readLines(escapePaths());
}

void OutputTranslator::readLines(size_t upTo)
{
    size_t from = 0;
    while (true) {
        const auto end = m_pending.find_first_of("\r\n", from);
        if (end == std::string::npos || end >= upTo)
            break;
        handleLine(m_pending.substr(from, end - from), m_pending[end]);
        from = end + 1;
    }
    m_pending.erase(0, from);
}

void OutputTranslator::handleLine(const std::string& line, char end)
{
    if (line.empty())
        return;
    // "[context @ 0x...] [level] message"
    std::string context, level = "info";
    size_t pos = 0;
    while (pos < line.size() && line[pos] == '[') {
        const auto close = line.find(']', pos);
        if (close == std::string::npos)
            break;
        const std::string token = line.substr(pos + 1, close - pos - 1);
        const size_t next = std::min(line.size(), close + 2);
        if (allLevels().count(token)) {
            level = token;
            pos = next;
            break;
        }
        context += line.substr(pos, next - pos);
        pos = next;
    }
    std::string message = line.substr(pos);
    const auto first = message.find_first_not_of(' ');
    const std::string body = first == std::string::npos ? std::string() : message.substr(first);

    m_told.read(level, body);
    if (quietLevels().count(level)) {
        // The closing counts come at verbose level, a file's metadata at info level.
        StreamDamage count;
        long long framesDecoded = -1;
        if (level == "verbose" && readPacketCount(body, count, framesDecoded)) {
            m_decoded.push_back(count);
            m_framesDecoded.push_back(framesDecoded);
        }
        if ((body.rfind("frame=", 0) == 0 || body.rfind("size=", 0) == 0)
            && body.find("time=") != std::string::npos) {
            m_lastProgress = rewriteProgress(body);
            // The final report ends with a line feed; it goes out with the summary. What
            // ffmpeg counted follows it, and nothing of a source's text: a count or summary
            // before it was a source's text.
            if (end == '\r' && !writeFailed())
                m_emit(m_lastProgress + "\r");
            if (end == '\n') {
                m_decoded.clear();
                m_framesDecoded.clear();
                m_summary.clear();
                m_told.finalReport();
            }
        } else if (body.rfind("video:", 0) == 0 && body.find("overhead") != std::string::npos) {
            m_summary = trimRight(body);
        }
        return;
    }
    if (body.rfind(kDecodeErrorWords, 0) == 0) {
        m_decodeErrors.push_back(jobverdict::oneLine(context + trimRight(message)) + "\n");
        std::pair<int, int> stream;
        if (readFailedStream(body, stream))
            ++m_failedPackets[stream];
        return;
    }
    if (const int error = refusedWrite(body)) {
        if (!writeFailed()) {
            m_emit(std::string("encwork: cannot write the output file (") + std::strerror(error)
                   + "): Operation not permitted\n");
            m_writeError = error;
        }
        return;
    }
    if (errorLevels().count(level))
        m_errorLines.push_back({context, trimRight(body)});
    m_emit(jobverdict::passedOn(jobverdict::oneLine(context + trimRight(message))) + "\n");
}

void OutputTranslator::flush()
{
    escapePaths();
    readLines(std::string::npos);
    if (!m_pending.empty()) {
        const std::string rest = m_pending;
        m_pending.clear();
        handleLine(rest, '\n');
    }
}

std::vector<StreamDamage> OutputTranslator::decodeCounts() const
{
    std::vector<StreamDamage> counts = m_decoded;
    for (size_t i = 0; i < counts.size(); ++i) {
        StreamDamage& count = counts[i];
        const auto failed = m_failedPackets.find({count.input, count.stream});
        if (failed != m_failedPackets.end())
            count.lost = failed->second;
        // A source's text may read as decode errors too; more packets than gave no picture
        // or sound cannot have failed.
        if (m_framesDecoded[i] >= 0)
            count.lost = std::min(count.lost, std::max(0LL, count.packets - m_framesDecoded[i]));
    }
    return counts;
}

int OutputTranslator::finish(int ffmpegStatus, const std::string& failure, const std::string& reason)
{
    flush();
    if (ffmpegStatus == 0 && !writeFailed() && failure.empty()) {
        // The last progress line and the summary reach the reader together.
        if (!m_summary.empty())
            m_emit((m_lastProgress.empty() ? std::string() : m_lastProgress + "\n") + m_summary + "\n");
        return 0;
    }
    // The held decode errors and the verdict in one write: the converter counts each piece
    // with a decode error as one more failed job.
    std::string closing;
    for (const std::string& line : m_decodeErrors)
        closing += line;
    int status = 1;
    if (ffmpegStatus == 0 && !writeFailed()) {
        closing += "encwork: " + jobverdict::oneLine(failure) + "\n";
    } else if (!writeFailed()) {
        closing += ffmpegStatus < 0 ? std::string("encwork: conversion failed: ffmpeg was killed\n")
                                    : "encwork: conversion failed (ffmpeg exit status "
                                          + std::to_string(ffmpegStatus) + ")\n";
        status = ffmpegStatus > 0 ? ffmpegStatus : 1;
    } else {
        status = ffmpegStatus > 0 ? ffmpegStatus : 1;
    }
    if (!reason.empty())
        closing += jobverdict::kFailedPrefix + jobverdict::oneLine(reason) + "\n";
    if (!closing.empty())
        m_emit(closing);
    return status;
}

}  // namespace encwork
