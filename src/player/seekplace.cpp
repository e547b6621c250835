#include "player/seekplace.h"

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// A stream seldom heard from (subtitles) would drag the restart back over minutes of
// reading: one whose last packet lies further back than this behind the others is
// left out, and a packet of it begun before the restart is lost.
constexpr int64_t kLongestRereadBytes = 16 << 20;

int64_t decodingTime(const AVPacket& packet)
{
    return packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
}

}  // namespace

bool withoutIndex(const AVFormatContext& input)
{
    return input.iformat->flags & AVFMT_TS_DISCONT;
}

int SeekPlace::seek(AVFormatContext& input, int64_t lowest, int64_t target, int64_t highest,
                    int flags)
{
    const int sought = avformat_seek_file(&input, -1, lowest, target, highest, flags);
    if (sought >= 0) {
        m_streams.clear();
        m_movedTo = input.pb ? avio_tell(input.pb) : -1;
    }
    return sought;
}

bool SeekPlace::restore(AVFormatContext& input)
{
    // Bytes where the demuxer finds its way from any of them; elsewhere the index
    // knows the times.
    const bool bytes = withoutIndex(input) && !(input.iformat->flags & AVFMT_NO_BYTE_SEEK);
    const bool restored = bytes ? restoreBytes(input) : restoreTime(input);
    for (Last& last : m_streams)
        last.catchingUp = restored && last.given;
    return restored;
}

bool SeekPlace::givenAgain(const AVPacket& packet)
{
    if (packet.stream_index < 0)
        return false;
    if (size_t(packet.stream_index) >= m_streams.size())
        m_streams.resize(size_t(packet.stream_index) + 1);
    Last& last = m_streams[size_t(packet.stream_index)];
    if (last.catchingUp && notAfter(packet, last))
        return true;
    last.catchingUp = false;
    last.given = true;
    if (decodingTime(packet) != AV_NOPTS_VALUE)
        last.time = decodingTime(packet);
    // A demuxer that splits what it read in one piece gives the position with the
    // first part only.
    if (packet.pos >= 0)
        last.pos = packet.pos;
    return false;
}

// From the earliest of the streams' last positions: a packet that began before it
// was given before, and the demuxer starts afresh at the first one after it.
bool SeekPlace::restoreBytes(AVFormatContext& input) const
{
    int64_t furthest = -1;
    for (const Last& last : m_streams)
        furthest = std::max(furthest, last.pos);
    int64_t from = furthest < 0 ? m_movedTo : furthest;
    for (const Last& last : m_streams) {
        if (last.pos >= 0 && furthest - last.pos <= kLongestRereadBytes)
            from = std::min(from, last.pos);
    }
    return from >= 0 && avformat_seek_file(&input, -1, from, from, from, AVSEEK_FLAG_BYTE) >= 0;
}

// At or before the earliest of the streams' last times: the index puts every stream
// back at or before its own.
bool SeekPlace::restoreTime(AVFormatContext& input) const
{
    int64_t earliest = AV_NOPTS_VALUE;
    for (size_t i = 0; i < m_streams.size(); ++i) {
        if (m_streams[i].time == AV_NOPTS_VALUE)
            continue;
        const int64_t t =
            av_rescale_q(m_streams[i].time, input.streams[i]->time_base, AV_TIME_BASE_Q);
        earliest = earliest == AV_NOPTS_VALUE ? t : std::min(earliest, t);
    }
    return earliest != AV_NOPTS_VALUE &&
           avformat_seek_file(&input, -1, INT64_MIN, earliest, earliest, 0) >= 0;
}

// A packet given before comes from no later byte and no later time; where one of the
// two is unknown on either side, the other decides.
bool SeekPlace::notAfter(const AVPacket& packet, const Last& last)
{
    const bool bytesKnown = packet.pos >= 0 && last.pos >= 0;
    if (bytesKnown && packet.pos > last.pos)
        return false;
    const int64_t time = decodingTime(packet);
    if (time != AV_NOPTS_VALUE && last.time != AV_NOPTS_VALUE)
        return time <= last.time;
    return bytesKnown;
}
