#include "player/seekplace.h"

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/adler32.h>
}

namespace {

// A stream seldom heard from (subtitles, a camera's timecode) would drag the restart
// back over minutes of reading: one whose last packet lies further back than this
// behind the others is left out, and a packet of it begun before the restart is lost.
constexpr int64_t kLongestRereadBytes = 16 << 20;
constexpr int64_t kLongestRereadUs = 2 * AV_TIME_BASE;

int64_t decodingTime(const AVPacket& packet)
{
    return packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
}

uint32_t checksum(const AVPacket& packet)
{
    return packet.data ? av_adler32_update(1, packet.data, size_t(packet.size)) : 0;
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
    for (Last& last : m_streams) {
        last.catchingUp = restored && last.given;
        last.againSincePos = -1;
    }
    return restored;
}

bool SeekPlace::givenAgain(const AVPacket& packet)
{
    if (packet.stream_index < 0)
        return false;
    if (size_t(packet.stream_index) >= m_streams.size())
        m_streams.resize(size_t(packet.stream_index) + 1);
    Last& last = m_streams[size_t(packet.stream_index)];
    if (last.catchingUp) {
        countAgain(last, packet);
        // Its last packet itself ends the catching up; one after it, when the last
        // never comes again, ends it too and is new.
        if (sameAs(packet, last)) {
            last.catchingUp = false;
            return true;
        }
        if (!after(packet, last))
            return true;
        last.catchingUp = false;
    }
    note(last, packet);
    return false;
}

void SeekPlace::note(Last& last, const AVPacket& packet)
{
    last.given = true;
    last.size = packet.size;
    last.sum = checksum(packet);
    last.ownPos = packet.pos;
    last.pts = packet.pts;
    if (decodingTime(packet) != AV_NOPTS_VALUE)
        last.time = decodingTime(packet);
    // A demuxer that splits what it read in one piece gives the position with the
    // first part only.
    if (packet.pos >= 0 && packet.pos != last.pos)
        last.sincePos = 0;
    else
        ++last.sincePos;
    if (packet.pos >= 0) {
        last.pos = packet.pos;
        std::rotate(last.positions.begin(), last.positions.begin() + 1, last.positions.end());
        last.positions.back() = packet.pos;
    }
}

// From a few packets before the earliest of the streams' last positions: a parser
// started at a byte hands out its first pieces cut and timed differently from the
// reading before, so it must have found its way by the last packets. A stream that
// gave nothing yet may have its first packet anywhere since the reading began.
bool SeekPlace::restoreBytes(AVFormatContext& input) const
{
    int64_t furthest = -1;
    for (const Last& last : m_streams)
        furthest = std::max(furthest, last.pos);
    int64_t from = furthest < 0 ? m_movedTo : furthest;
    const auto near = [furthest](int64_t pos) {
        return pos >= 0 && furthest - pos <= kLongestRereadBytes;
    };
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        // Never given: the demux loop drops its packets.
        if (input.streams[i]->discard >= AVDISCARD_ALL)
            continue;
        if (i >= m_streams.size() || !m_streams[i].given) {
            if (near(m_movedTo))
                from = std::min(from, m_movedTo);
            continue;
        }
        const auto& positions = m_streams[i].positions;
        const auto oldest = std::find_if(positions.begin(), positions.end(), near);
        if (oldest != positions.end())
            from = std::min(from, *oldest);
    }
    return from >= 0 && avformat_seek_file(&input, -1, from, from, from, AVSEEK_FLAG_BYTE) >= 0;
}

// At or before the earliest of the streams' last times: the index puts every stream
// back at or before its own.
bool SeekPlace::restoreTime(AVFormatContext& input) const
{
    std::vector<int64_t> times;
    for (size_t i = 0; i < m_streams.size(); ++i) {
        if (m_streams[i].time != AV_NOPTS_VALUE)
            times.push_back(
                av_rescale_q(m_streams[i].time, input.streams[i]->time_base, AV_TIME_BASE_Q));
    }
    if (times.empty())
        return false;
    const int64_t latest = *std::max_element(times.begin(), times.end());
    int64_t earliest = latest;
    for (const int64_t t : times) {
        if (latest - t <= kLongestRereadUs)
            earliest = std::min(earliest, t);
    }
    return avformat_seek_file(&input, -1, INT64_MIN, earliest, earliest, 0) >= 0;
}

// Counts the packets given again from the first one at the last position known on.
// A demuxer gives the packets of one position (a PES, an Ogg page, a laced block)
// alike once it reads them from the start of the position.
void SeekPlace::countAgain(Last& last, const AVPacket& packet)
{
    if (packet.pos >= 0 && packet.pos != last.pos)
        last.againSincePos = -1;
    else if (packet.pos == last.pos && last.againSincePos < 0)
        last.againSincePos = 0;
    else if (last.againSincePos >= 0)
        ++last.againSincePos;
}

// The same packet: the same contents, the same position and time where both sides
// know them, and as many packets after the last position known. A demuxer may not
// know the times again before it finds its way, and an earlier equal packet of a
// still scene has neither a position nor a time of its own.
bool SeekPlace::sameAs(const AVPacket& packet, const Last& last)
{
    return packet.size == last.size && checksum(packet) == last.sum &&
           (packet.pos < 0 || last.ownPos < 0 || packet.pos == last.ownPos) &&
           (packet.pts == AV_NOPTS_VALUE || last.pts == AV_NOPTS_VALUE || packet.pts == last.pts) &&
           (last.pos < 0 || last.againSincePos == last.sincePos);
}

// Where the stream's positions are known they decide, and a packet without one is
// passed over: after a seek back the demuxer may not know a decoding time yet, a
// presentation time runs ahead of it, and a parser started at a byte hands out
// pieces whose times run ahead of their bytes until it finds its way. A stream that
// tells neither would fall silent if its last packet never came again.
bool SeekPlace::after(const AVPacket& packet, const Last& last)
{
    if (last.pos >= 0)
        return packet.pos > last.pos;
    if (last.time == AV_NOPTS_VALUE)
        return true;
    const int64_t time = decodingTime(packet);
    return time != AV_NOPTS_VALUE && time > last.time;
}
