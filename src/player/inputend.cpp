#include "player/inputend.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "player/packetfifo.h"
#include "player/playerstate.h"

ReadOutcome readOutcome(const PlayerState& player, const AVFormatContext& input, int result)
{
    // The I/O layer keeps its error; the demuxer may report it as the end.
    if (input.pb && input.pb->error) {
        char cause[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(input.pb->error, cause, sizeof cause);
        av_log(nullptr, AV_LOG_ERROR, "%s: reading stopped: %s\n", player.media_path.constData(),
               cause);
        return ReadOutcome::Failed;
    }
    return result == AVERROR_EOF ? ReadOutcome::End : ReadOutcome::TryAgain;
}

void endInput(PlayerState& player, bool& drainQueued)
{
    if (!player.input_ended) {
        player.input_ended = 1;
        endPacketFifo(player.audio_packets);
    }
    // Once is enough; a packet queued again and again would keep the end from being seen.
    if (player.video_index < 0 || drainQueued)
        return;
    drainQueued = true;
    AVPacket* drain = av_packet_alloc();
    drain->stream_index = player.video_index;
    if (pushPacket(player.video_packets, drain) < 0)
        av_packet_unref(drain);
    av_packet_free(&drain);
}
