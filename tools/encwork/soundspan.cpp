#include "soundspan.h"

#include "jobplan.h"
#include "libav.h"
#include "probetext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace encwork {

namespace {

// ffmpeg takes a jump of a stream's decoding time by more than this, or back by more than a
// tenth of a second, for times that started again.
constexpr double kTimesJumpSeconds = 10.0;
constexpr double kTimesBackSeconds = 0.1;

// A packet of unknown length lasts until the next one starts, but no sound frame lasts this
// long: a hole after it holds no sound.
constexpr double kLongestFrameSeconds = 0.5;

// What the written sound may lack of the sources' without failing the job: a coder's frame
// at either end, and a share for sources whose time stamps run unevenly.
constexpr double kSoundSlackSeconds = 0.3;
constexpr double kSoundSlackShare = 0.1;

// ffmpeg's formats whose times may start again, as ffprobe names them.
const char* const kRestartingFormats[] = {"mpegts", "mpegtsraw", "mpeg", "ogg", "hls", "m4v", "dhav", "ty"};

}  // namespace

SoundSpan::SoundSpan(Span span, bool timesRestart)
    : m_span(span),
      m_headEnd(span.start + (span.length >= 0.0 ? std::min(span.length, kSoundHeadSeconds) : kSoundHeadSeconds)),
      m_timesRestart(timesRestart)
{
}

void SoundSpan::count(Stream& s, double from, double to)
{
    s.sum += std::max(0.0, std::min(to, m_headEnd) - std::max(from, m_span.start));
}

void SoundSpan::add(int stream, bool sound, bool picture, double pts, double dts, double length)
{
    if (!sound && !picture)
        return;
    Stream& s = m_streams[stream];
    if (m_timesRestart && !std::isnan(dts)) {
        const double at = dts + m_offset;
        if (s.started) {
            const double delta = at - s.dueDts;
            if (std::abs(delta) > kTimesJumpSeconds || at + kTimesBackSeconds < s.lastDts)
                m_offset -= delta;
        } else if (m_anyDts && std::abs(at - m_lastDts) > kTimesJumpSeconds) {
            m_offset -= at - m_lastDts;
        }
    }
    const double stamp = std::isnan(pts) ? dts : pts;
    if (!std::isnan(dts)) {
        s.lastDts = dts + m_offset;
        s.dueDts = s.lastDts + std::max(length, 0.0);
        s.started = true;
        m_lastDts = s.lastDts;
        m_anyDts = true;
    }
    if (std::isnan(stamp))
        return;
    const double from = stamp + m_offset;
    m_furthest = std::max(m_furthest, std::isnan(dts) ? from : dts + m_offset);
    if (!sound)
        return;
    if (s.pendingFrom >= 0.0) {
        const double gap = from - s.pendingFrom;
        const double guess = gap > 0.0 ? std::min(gap, s.lastLength > 0.0 ? s.lastLength : kLongestFrameSeconds)
                                       : 0.0;
        count(s, s.pendingFrom, s.pendingFrom + guess);
        s.pendingFrom = -1.0;
    }
    if (length > 0.0) {
        count(s, from, from + length);
        s.lastLength = length;
    } else {
        s.pendingFrom = from;
    }
    s.passed = s.passed || from >= m_headEnd;
}

bool SoundSpan::passed(unsigned soundStreams) const
{
    unsigned passedStreams = 0;
    for (const auto& [index, s] : m_streams)
        passedStreams += s.passed ? 1 : 0;
    return passedStreams >= soundStreams || m_furthest > m_headEnd + kInterleaveSeconds;
}

double SoundSpan::seconds(bool most) const
{
    double result = -1.0;
    for (const auto& [index, s] : m_streams) {
        // A stream with no sound packet at all is a picture's.
        if (s.sum <= 0.0 && s.lastLength <= 0.0 && s.pendingFrom < 0.0)
            continue;
        double held = s.sum;
        if (s.pendingFrom >= 0.0) {
            const double to = std::min(s.pendingFrom + s.lastLength, m_headEnd);
            held += std::max(0.0, to - std::max(s.pendingFrom, m_span.start));
        }
        result = result < 0.0 ? held : most ? std::max(result, held) : std::min(result, held);
    }
    return std::clamp(result, 0.0, m_headEnd - m_span.start);
}

double stampSeconds(int64_t stamp, double base, double fileStart)
{
    return stamp == AV_NOPTS_VALUE ? NAN : stamp * base - fileStart;
}

double listedSeconds(const ProbeSection& packet, const char* key, double fileStart)
{
    const std::string value = probeValue(packet, key);
    return value.empty() ? NAN : std::atof(value.c_str()) - fileStart;
}

double leastSound(double sourceSeconds)
{
    return sourceSeconds - kSoundSlackSeconds - sourceSeconds * kSoundSlackShare;
}

std::string shortOfSoundWords(double heldSeconds, double sourceSeconds)
{
    char words[160];
    std::snprintf(words, sizeof words,
                  "the converted file holds %.1f s of sound, though the source holds %.1f s within the trim",
                  heldSeconds, sourceSeconds);
    return words;
}

bool timesMayRestart(const std::string& formatNames)
{
    return namesOneOf(formatNames, kRestartingFormats);
}

double libavWrittenSound(const Libav& av, const std::string& path, double enough)
{
    AVFormatContext* context = openMedia(av, path);
    if (!context)
        return 0.0;
    unsigned soundStreams = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const bool sound = context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
        soundStreams += sound ? 1 : 0;
        if (!sound)
            context->streams[i]->discard = AVDISCARD_ALL;
    }
    const double fileStart =
        context->start_time == AV_NOPTS_VALUE ? 0.0 : context->start_time / double(AV_TIME_BASE);
    SoundSpan held({0.0, -1.0}, false);
    AVPacket* packet = av.packetAlloc();
    while (packet && held.seconds(true) < enough && !held.passed(soundStreams)
           && av.readFrame(context, packet) >= 0) {
        const int index = packet->stream_index;
        if (index >= 0 && unsigned(index) < context->nb_streams
            && context->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
            const double base = av_q2d(context->streams[index]->time_base);
            held.add(index, true, false, stampSeconds(packet->pts, base, fileStart),
                     stampSeconds(packet->dts, base, fileStart), packet->duration * base);
        }
        av.packetUnref(packet);
    }
    av.packetFree(&packet);
    av.closeInput(&context);
    return held.seconds(true);
}

std::vector<std::string> writtenSoundArgs(const std::string& path)
{
    return {"ffprobe", "-v", "error", "-select_streams", "a", "-read_intervals",
            "%+" + fixed(kSoundHeadSeconds + kInterleaveSeconds), "-show_entries",
            "format=start_time:packet=stream_index,pts_time,dts_time,duration_time", "-of", "default",
            fileArg(path)};
}

double probeWrittenSound(const std::string& listing)
{
    const ProbeText text = readProbeText(listing);
    const std::string startText = probeValue(text.format, "start_time");
    const double fileStart = startText.empty() ? 0.0 : std::atof(startText.c_str());
    SoundSpan held({0.0, -1.0}, false);
    for (const ProbeSection& packet : text.packets) {
        held.add(std::atoi(probeValue(packet, "stream_index").c_str()), true, false,
                 listedSeconds(packet, "pts_time", fileStart), listedSeconds(packet, "dts_time", fileStart),
                 std::atof(probeValue(packet, "duration_time").c_str()));
    }
    return held.seconds(true);
}

}  // namespace encwork
