#include "player/inputend.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "player/packetfifo.h"
#include "player/playerstate.h"
#include "player/workerbox.h"

ReadOutcome readOutcome(PlayerState& player, AVFormatContext& input, int result)
{
    // The I/O layer keeps its error, which the demuxer may report as the end.
    if (input.pb && input.pb->error) {
        char cause[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(input.pb->error, cause, sizeof cause);
        av_log(nullptr, AV_LOG_ERROR, "%s: reading stopped: %s\n", player.media_path.constData(),
               cause);
        // Taken once: a seek reads anew, and the end of the file met then must not
        // pass for this failure. The end the I/O layer took the failure for goes too:
        // left standing, it answers a seek's reads without trying the file, and the
        // seek fails as if the demuxer refused it.
        input.pb->error = 0;
        input.pb->eof_reached = 0;
        player.reading_failed = true;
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

std::optional<QString> seekFailedText(const QString& path, int ioError, bool readingFailed)
{
    if (ioError != 0 || readingFailed)
        return std::nullopt;
    return QString("%1: error while seeking.\n").arg(path);
}

void tellSeekFailed(PlayerState& player, const AVFormatContext& input)
{
    const auto text = seekFailedText(QString::fromLocal8Bit(player.media_path),
                                     input.pb ? input.pb->error : 0, player.reading_failed);
    if (text)
        showRefusedSeekBox(player, *text);
}
