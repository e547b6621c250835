#include "player/seeklanding.h"

#include <algorithm>

#include "player/inputend.h"
#include "player/packetfifo.h"
#include "player/playerclock.h"
#include "player/playerglobals.h"
#include "player/playerstate.h"
#include "player/seekplace.h"

namespace {

// The first step back when a seek found no key frame at or before its target; each
// further step doubles it.
constexpr int64_t kFirstStepBackUs = 1000000;
// Sound this close before a seek's target is kept (the start of the file, whose
// first packet may begin a little before zero, is sought at 1 microsecond), and a
// key frame this close after it is taken.
constexpr int64_t kLandingLeewayUs = 40000;

int64_t packetTimeUs(const AVPacket& packet, const AVStream& stream)
{
    const int64_t t = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    return t == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(t, stream.time_base, AV_TIME_BASE_Q);
}

int64_t startOf(const PlayerState& player)
{
    const int64_t start = player.input_start_us;
    return start == AV_NOPTS_VALUE ? 0 : start;
}

// The picture may start after the input, behind a sound that starts earlier.
int64_t pictureStart(const PlayerState& player)
{
    const AVStream& stream = *player.video_av_stream.load();
    const int64_t start = stream.start_time == AV_NOPTS_VALUE
                              ? AV_NOPTS_VALUE
                              : av_rescale_q(stream.start_time, stream.time_base, AV_TIME_BASE_Q);
    return std::max(startOf(player), start == AV_NOPTS_VALUE ? INT64_MIN : start);
}

int seekFirstByte(SeekPlace& place, AVFormatContext& input)
{
    return place.seek(input, 0, 0, 0, AVSEEK_FLAG_BYTE);
}

// Where the reading can be put: an input without times only at its start, which is
// its first byte, and that at once; a search for a time in it would read it to its
// end and fail there. A seek elsewhere in it is refused without moving the reading.
int seekInput(PlayerState& player, SeekPlace& place, int64_t target, bool& moved)
{
    AVFormatContext& input = *player.format_ctx;
    moved = true;
    if (!player.untimed_input)
        return place.seek(input, INT64_MIN, target, INT64_MAX, 0);
    if (target <= startOf(player) + kLandingLeewayUs)
        return seekFirstByte(place, input);
    moved = false;
    return AVERROR(ENOSYS);
}

}  // namespace

void learnWhetherTimed(PlayerState& player)
{
    AVFormatContext& input = *player.format_ctx;
    if (input.start_time != AV_NOPTS_VALUE || (input.iformat->flags & AVFMT_NO_BYTE_SEEK))
        return;
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return;
    if (av_read_frame(&input, packet) < 0) {
        av_packet_free(&packet);
        return;
    }
    player.untimed_input = packet->pts == AV_NOPTS_VALUE && packet->dts == AV_NOPTS_VALUE;
    player.peeked_packet = packet;
}

int readNextPacket(PlayerState& player, AVFormatContext& input, AVPacket* packet)
{
    if (!player.peeked_packet)
        return av_read_frame(&input, packet);
    av_packet_move_ref(packet, player.peeked_packet);
    av_packet_free(&player.peeked_packet);
    return 0;
}

SeekLanding::~SeekLanding()
{
    dropHeld();
}

void SeekLanding::begin(PlayerState& player, int64_t target)
{
    dropHeld();
    m_target = target;
    m_step = 0;
    m_soundBeforeTarget = false;
    // A cover picture comes once, with no place on the timeline.
    m_active = player.video_index >= 0 && !stillPicture(player);
    // The first key frame of the picture is the one for any target before it.
    m_atStart = m_active && target <= pictureStart(player);
}

bool SeekLanding::take(PlayerState& player, AVPacket* packet)
{
    if (!m_active)
        return dropSoundBeforeTarget(player, packet);
    return takeOnTheWay(player, packet);
}

bool SeekLanding::stepBackAtEnd(PlayerState& player)
{
    if (!m_active)
        return false;
    if (!m_atStart && stepBack(player))
        return true;
    // A picture without a single key frame from its start on, or an input that
    // cannot be sought back: what came beside it still plays.
    m_active = false;
    queueHeld(player);
    return false;
}

// The sound between the key frame and the target belongs to pictures that are
// decoded but not shown.
bool SeekLanding::dropSoundBeforeTarget(const PlayerState& player, AVPacket* packet)
{
    if (!m_soundBeforeTarget || packet->stream_index != player.audio_index)
        return false;
    if (!soundBeforeTarget(player, *packet)) {
        m_soundBeforeTarget = false;
        return false;
    }
    av_packet_unref(packet);
    return true;
}

bool SeekLanding::takeOnTheWay(PlayerState& player, AVPacket* packet)
{
    if (packet->stream_index != player.video_index) {
        hold(packet);
        return true;
    }
    if (!(packet->flags & AV_PKT_FLAG_KEY)) {
        av_packet_unref(packet);
        return true;
    }
    if (pastTarget(player, *packet) && stepBack(player)) {
        av_packet_unref(packet);
        return true;
    }
    // The reading goes on after this key frame also where the input cannot be sought
    // back: it is the nearest there is.
    land(player);
    return false;
}

bool SeekLanding::pastTarget(const PlayerState& player, const AVPacket& keyFrame) const
{
    const int64_t key = packetTimeUs(keyFrame, *player.video_av_stream.load());
    return key != AV_NOPTS_VALUE && key > m_target + kLandingLeewayUs && !m_atStart;
}

void SeekLanding::land(PlayerState& player)
{
    m_active = false;
    m_soundBeforeTarget = true;
    queueHeld(player);
}

// False when the input cannot be sought back; it then reads on where it was.
bool SeekLanding::stepBack(PlayerState& player)
{
    m_step = m_step == 0 ? kFirstStepBackUs : m_step * 2;
    const bool sought = seekFrom(player, m_target - m_step);
    if (sought)
        dropHeld();
    else
        m_place.restore(*player.format_ctx);
    return sought;
}

bool SeekLanding::seekFrom(PlayerState& player, int64_t from)
{
    AVFormatContext& input = *player.format_ctx;
    if (from <= pictureStart(player)) {
        m_atStart = true;
        // In a stream without an index a seek to the start time can land past the
        // first key frame, whose decoding time comes before it; the first byte cannot.
        if ((withoutIndex(input) || player.untimed_input) && seekFirstByte(m_place, input) >= 0)
            return true;
        from = startOf(player);
    }
    if (player.untimed_input)
        return false;
    return m_place.seek(input, INT64_MIN, from, from, 0) >= 0 ||
           m_place.seek(input, INT64_MIN, from, INT64_MAX, 0) >= 0;
}

bool SeekLanding::soundBeforeTarget(const PlayerState& player, const AVPacket& packet) const
{
    const AVStream& stream = *player.format_ctx->streams[packet.stream_index];
    const int64_t at = packetTimeUs(packet, stream);
    if (at == AV_NOPTS_VALUE)
        return false;
    const int64_t length = av_rescale_q(packet.duration, stream.time_base, AV_TIME_BASE_Q);
    return at + length < m_target - kLandingLeewayUs;
}

// What is read beside the picture on the way to its key frame.
void SeekLanding::hold(AVPacket* packet)
{
    if (AVPacket* held = av_packet_alloc()) {
        av_packet_move_ref(held, packet);
        m_held.push_back(held);
    } else {
        av_packet_unref(packet);
    }
}

void SeekLanding::queueHeld(PlayerState& player)
{
    for (AVPacket* packet : m_held) {
        PacketFifo* queue = nullptr;
        if (packet->stream_index == player.audio_index) {
            if (!(m_soundBeforeTarget && soundBeforeTarget(player, *packet))) {
                m_soundBeforeTarget = false;
                queue = &player.audio_packets;
            }
        } else if (packet->stream_index == player.subtitle_index) {
            queue = &player.subtitle_packets;
        }
        if (!queue || pushPacket(*queue, packet) < 0)
            av_packet_unref(packet);
    }
    dropHeld();
}

void SeekLanding::dropHeld()
{
    for (AVPacket*& packet : m_held)
        av_packet_free(&packet);
    m_held.clear();
}

bool carryOutSeek(PlayerState& player, SeekPlace& place)
{
    const int64_t target = player.seek_target_us;
    AVFormatContext& input = *player.format_ctx;
    bool moved = true;
    const int sought = seekInput(player, place, target, moved);
    if (sought < 0) {
        // Only the user's own seek is told of: a seek of the player's (to the start
        // at Play, Stop's rewind) that the input refuses changes nothing they see.
        if (player.seek_by_user)
            tellSeekFailed(player, input);
        // The queues keep what was read before: the reading goes on right after it,
        // and an end met before stays met. The packet kept from the opening is read
        // anew where the reading was put back.
        if (moved) {
            av_packet_free(&player.peeked_packet);
            place.restore(input);
        }
    } else {
        av_packet_free(&player.peeked_packet);
        // Cleared, then counted, then emptied: a reader of the count, the flag and the
        // queues in turn that finds the count unchanged afterwards never pairs an old
        // end with queues this seek emptied.
        player.input_ended = 0;
        ++player.seeks_begun;
        // Set before the flush packets, which the decoders meet before any packet
        // of the new place.
        player.seek_landing_us = target;
        for (PacketFifo* queue : {&player.audio_packets, &player.subtitle_packets,
                                  &player.video_packets}) {
            if (!queue->lock)
                continue;
            clearPacketFifo(*queue);
            pushPacket(*queue, &g_flushPacket);
        }
    }
    player.seek_pending = 0;
    return sought >= 0;
}
