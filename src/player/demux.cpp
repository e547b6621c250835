#include "player/demux.h"

#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>

extern "C" {
#include <libavutil/error.h>
}

#include "platform/movieinput.h"
#include "platform/threadname.h"
#include "player/audiooutput.h"
#include "player/inputend.h"
#include "player/packetfifo.h"
#include "player/playerclock.h"
#include "player/playerevents.h"
#include "player/playerglobals.h"
#include "player/playerstate.h"
#include "player/schedulerules.h"
#include "player/seeklanding.h"
#include "player/seekplace.h"
#include "player/streamrotation.h"
#include "player/subtitledecode.h"
#include "player/videodecode.h"
#include "player/workerbox.h"

namespace {

// The longest a thread with nothing to do sleeps before it looks again by itself.
constexpr int kRestingWaitMs = 100;
// The longest a playing preview goes without a tick: the position and the end are
// looked at on ticks.
constexpr int kLongestTickWaitMs = 40;
constexpr int kReadRetryMs = 100;
constexpr int kRefreshMs = 5;
constexpr int kSpectrumRefreshMs = 20;
constexpr int kDecoderErrorConcealment = 3;

QString pathText(const PlayerState& player)
{
    return QString::fromLocal8Bit(player.media_path);
}

QString errorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// The step that hands an option holder to a context before it opens; it applies nothing.
template <typename Context, typename Holder>
void applyOptions(Context*, Holder*)
{
}

// Chooses the streams and opens them; false when neither sound nor pictures open.
bool openStreams(PlayerState& player)
{
    AVFormatContext* input = player.format_ctx;
    int subtitle = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        input->streams[i]->discard = AVDISCARD_ALL;
        if (subtitle < 0 && input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
            subtitle = int(i);
    }
    const int video = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    av_dump_format(input, 0, player.media_path.constData(), 0);

    if (audio >= 0)
        openStreamDecoder(player, audio);
    const bool videoOpen = video >= 0 && openStreamDecoder(player, video) == 0;
    player.refresh_worker = SDL_CreateThread(refreshTicker, &player);
    if (!videoOpen)
        player.visual_mode = VisualSpectrum;
    if (subtitle >= 0)
        openStreamDecoder(player, subtitle);

    if (player.video_index < 0 && player.audio_index < 0) {
        showWorkerBox(player, QString("%1: could not open codecs\n").arg(pathText(player)));
        return false;
    }
    return true;
}

bool openInput(PlayerState& player)
{
    AVFormatContext* input = avformat_alloc_context();
    if (!input)
        return false;
    input->interrupt_callback.callback = isPlayerAborting;
    input->interrupt_callback.opaque = &player;
    applyOptions(input, g_formatOptions);
    // Camera clips joined end to end play as one movie, their times in a row.
    const int opened = movieinput::open(&input, player.media_path.toStdString());
    if (opened < 0) {
        showWorkerBox(player, QString("%1: %2\n").arg(pathText(player), errorText(opened)));
        return false;
    }
    player.format_ctx = input;
    if (avformat_find_stream_info(input, nullptr) < 0) {
        showWorkerBox(player,
                      QString("%1: could not find codec parameters\n").arg(pathText(player)));
        return false;
    }
    if (input->pb)
        input->pb->eof_reached = 0;
    learnWhetherTimed(player);
    player.input_start_us = input->start_time;
    player.input_duration_us = input->duration;
    player.input_open = 1;
    return openStreams(player);
}

bool queuesFull(const PlayerState& player)
{
    const int total = player.audio_packets.byte_size + player.video_packets.byte_size +
                      player.subtitle_packets.byte_size;
    if (total > kMaxQueuedBytes)
        return true;
    return (player.audio_packets.byte_size > kMaxAudioQueueBytes || player.audio_index < 0) &&
           (player.video_packets.packet_count > kMaxQueuedPackets || player.video_index < 0) &&
           (player.subtitle_packets.packet_count > kMaxQueuedPackets || player.subtitle_index < 0);
}

// Until a seek, a pause change or the stop gives the demux thread work again.
void waitForChange(PlayerState& player)
{
    waitForPlayerChange(player, kRestingWaitMs, [&player] {
        return player.shutting_down || player.seek_pending ||
               player.is_paused != player.demux_seen_paused;
    });
}

// Until a decoder takes a packet, or a seek, a pause change or the stop comes.
void waitForRoom(PlayerState& player)
{
    std::unique_lock<std::mutex> hold(player.wake_lock);
    player.demux_waits_for_room = 1;
    player.room.wait_for(hold, std::chrono::milliseconds(kRestingWaitMs), [&player] {
        return player.shutting_down || player.seek_pending ||
               player.is_paused != player.demux_seen_paused || !queuesFull(player);
    });
    player.demux_waits_for_room = 0;
}

void readPackets(PlayerState& player)
{
    AVFormatContext* input = player.format_ctx;
    AVPacket* packet = av_packet_alloc();
    bool eof = false;
    bool drainQueued = false;
    SeekPlace place;
    SeekLanding landing(place);
    while (!player.shutting_down) {
        if (player.is_paused != player.demux_seen_paused) {
            player.demux_seen_paused = player.is_paused;
            if (player.demux_seen_paused)
                player.read_pause_result = av_read_pause(input);
            else
                av_read_play(input);
        }
        // A seek that fails leaves the reading where it was, at the end too.
        if (player.seek_pending) {
            const int64_t target = player.seek_target_us;
            if (carryOutSeek(player, place)) {
                landing.begin(player, target);
                eof = false;
                drainQueued = false;
            }
        }
        if (queuesFull(player)) {
            // Nothing drains the queues while paused.
            if (player.is_paused)
                waitForChange(player);
            else
                waitForRoom(player);
            continue;
        }
        // Only the demuxer knows when its packets end: the I/O layer reports its
        // end while packets it read ahead are still to come.
        if (eof) {
            endInput(player, drainQueued);
            waitForChange(player);
            continue;
        }
        // A read that failed while it passed over bytes (damage that the demuxer
        // searches through a piece at a time) is followed by the next at once; only an
        // input that gave nothing new is waited for.
        const int64_t readFrom = input->pb ? avio_tell(input->pb) : -1;
        const int read = readNextPacket(player, *input, packet);
        if (read < 0) {
            const ReadOutcome outcome = readOutcome(player, *input, read);
            eof = outcome != ReadOutcome::TryAgain;
            // A failing input would fail the search for a key frame further back too.
            if (outcome == ReadOutcome::End && landing.stepBackAtEnd(player))
                eof = false;
            else if (!eof && !(readFrom >= 0 && avio_tell(input->pb) > readFrom))
                SDL_Delay(kReadRetryMs);
            continue;
        }
        player.reading_failed = false;
        if (place.givenAgain(*packet)) {
            av_packet_unref(packet);
            continue;
        }
        if (landing.take(player, packet))
            continue;
        PacketFifo* queue = nullptr;
        if (packet->stream_index == player.audio_index)
            queue = &player.audio_packets;
        else if (packet->stream_index == player.video_index)
            queue = &player.video_packets;
        else if (packet->stream_index == player.subtitle_index)
            queue = &player.subtitle_packets;
        if (!queue || pushPacket(*queue, packet) < 0)
            av_packet_unref(packet);
    }
    av_packet_free(&packet);
}

AVCodecContext*& decoderOf(PlayerState& player, AVMediaType type)
{
    static AVCodecContext* none = nullptr;
    switch (type) {
    case AVMEDIA_TYPE_AUDIO:
        return player.audio_decoder;
    case AVMEDIA_TYPE_VIDEO:
        return player.video_decoder;
    case AVMEDIA_TYPE_SUBTITLE:
        return player.subtitle_decoder;
    default:
        none = nullptr;
        return none;
    }
}

// Until the GUI thread has handled the tick sent last. A seek or the stop ends the
// wait too; a pause does not, as a modal dialog may hold the tick for long.
void waitForTickServed(PlayerState& player)
{
    waitForRefreshChange(player, kLongestTickWaitMs, [&player] {
        return player.shutting_down || player.seek_pending || player.refresh_pending == 0;
    });
}

// Until the next queued picture falls due, or until one is queued: a tick before
// that would find nothing to show. Never longer than a step of the position.
void waitForNextPicture(PlayerState& player)
{
    double due = -1;
    SDL_mutexP(player.frame_lock);
    if (player.frame_slot_count > 0)
        due = player.frame_slots[player.frame_read].target_clock;
    SDL_mutexV(player.frame_lock);
    if (due >= 0) {
        // Rounded up: a tick a fraction of a millisecond early finds nothing due and
        // would be sent again and again until the picture is.
        const double ms = (due - wallSeconds()) * 1000.0;
        if (ms > 0)
            SDL_Delay(Uint32(std::ceil(std::min(ms, double(kLongestTickWaitMs)))));
        return;
    }
    waitForRefreshChange(player, kLongestTickWaitMs, [&player] {
        return player.shutting_down || player.seek_pending || player.is_paused ||
               player.frame_slot_count > 0;
    });
}

// Everything read was played: the decoders gave out what they held, every picture
// had its turn and the last sound left the device. A seek that began meanwhile
// emptied the queues before the demux thread refilled them, which is no end.
bool inputPlayedOut(const PlayerState& player)
{
    // A stopped preview, rewound or being torn down, has not reached its end; told
    // so, the preview started next would end at once.
    if (player.rewind_silent || player.shutting_down)
        return false;
    // The end met before a seek stands until the seek has moved the reading.
    if (player.seek_pending)
        return false;
    // Read in this order, against carryOutSeek's order of writing.
    const unsigned seeks = player.seeks_begun;
    const bool ended = player.input_ended;
    // A closed sound takes nothing more and counts as heard. A decoder drained
    // before a seek still says so until it meets the seek's flush packet: the
    // queues, which hold that packet until then, tell the two apart.
    const bool soundHeard = !player.audio_av_stream || player.audio_packets.aborted ||
                            (player.audio_packets.byte_size == 0 && player.audio_drained &&
                             player.quiet_buffers >= kQuietBuffersHeard);
    const bool picturesShown =
        !player.video_av_stream || (player.video_packets.byte_size == 0 && player.video_drained &&
                                    player.frame_slot_count == 0);
    return schedulerules::playbackEnded(ended, soundHeard, picturesShown) &&
           player.seeks_begun == seeks;
}

}  // namespace

int isPlayerAborting(void* opaque)
{
    return static_cast<PlayerState*>(opaque)->shutting_down ? 1 : 0;
}

int demuxThread(void* opaque)
{
    platform::nameThisThread("demux");
    auto& player = *static_cast<PlayerState*>(opaque);
    g_activePlayer = &player;
    const bool opened = openInput(player);
    if (opened)
        readPackets(player);

    PlayerState* self = &player;
    g_activePlayer.compare_exchange_strong(self, nullptr);
    if (player.audio_index >= 0)
        closeStreamDecoder(player, player.audio_index);
    if (player.video_index >= 0)
        closeStreamDecoder(player, player.video_index);
    if (player.subtitle_index >= 0)
        closeStreamDecoder(player, player.subtitle_index);
    player.input_open = 0;
    av_packet_free(&player.peeked_packet);
    if (player.format_ctx)
        avformat_close_input(&player.format_ctx);
    if (!opened)
        pushPlayerEvent(player, PlayerFailed);
    return 0;
}

int openStreamDecoder(PlayerState& player, int streamIndex)
{
    AVFormatContext* input = player.format_ctx;
    if (!input || streamIndex < 0 || unsigned(streamIndex) >= input->nb_streams)
        return -1;
    AVStream* stream = input->streams[streamIndex];
    const AVMediaType type = stream->codecpar->codec_type;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec)
        return -1;
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    if (!decoder || avcodec_parameters_to_context(decoder, stream->codecpar) < 0) {
        avcodec_free_context(&decoder);
        return -1;
    }
    decoder->pkt_timebase = stream->time_base;
    decoder->workaround_bugs = FF_BUG_AUTODETECT;
    decoder->idct_algo = FF_IDCT_AUTO;
    decoder->err_recognition = AV_EF_CAREFUL;
    decoder->error_concealment = kDecoderErrorConcealment;
    decoder->thread_count = 1;
    if (type >= 0 && type < kCodecOptionHolders)
        applyOptions(decoder, g_codecOptions[type]);
    if (avcodec_open2(decoder, codec, nullptr) < 0) {
        avcodec_free_context(&decoder);
        return -1;
    }
    if (type == AVMEDIA_TYPE_AUDIO) {
        player.audio_decoder = decoder;
        if (startAudioOutput(player, stream, streamIndex) < 0) {
            avcodec_free_context(&player.audio_decoder);
            return -1;
        }
        return 0;
    }
    stream->discard = AVDISCARD_DEFAULT;

    switch (type) {
    case AVMEDIA_TYPE_VIDEO:
        player.video_decoder = decoder;
        player.video_index = streamIndex;
        player.video_av_stream = stream;
        player.video_turn = streamRotation(stream);
        initPacketFifo(player.video_packets);
        player.video_worker = SDL_CreateThread(videoDecodeThread, &player);
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        player.subtitle_decoder = decoder;
        player.subtitle_index = streamIndex;
        player.subtitle_av_stream = stream;
        initPacketFifo(player.subtitle_packets);
        player.subtitle_worker = SDL_CreateThread(subtitleDecodeThread, &player);
        break;
    default:
        // Nothing consumes other streams yet.
        stream->discard = AVDISCARD_ALL;
        avcodec_free_context(&decoder);
        return -1;
    }
    return 0;
}

void closeStreamDecoder(PlayerState& player, int streamIndex)
{
    AVFormatContext* input = player.format_ctx;
    if (!input || streamIndex < 0 || unsigned(streamIndex) >= input->nb_streams)
        return;
    AVStream* stream = input->streams[streamIndex];
    const AVMediaType type = stream->codecpar->codec_type;
    switch (type) {
    case AVMEDIA_TYPE_AUDIO:
        stopAudioOutput(player);
        break;
    case AVMEDIA_TYPE_VIDEO:
        abortPacketFifo(player.video_packets);
        wakePlayerThreads(player);  // a paused decoder waits there
        SDL_mutexP(player.frame_lock);
        SDL_CondSignal(player.frame_wakeup);
        SDL_mutexV(player.frame_lock);
        SDL_WaitThread(player.video_worker, nullptr);
        player.video_worker = nullptr;
        destroyPacketFifo(player.video_packets);
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        abortPacketFifo(player.subtitle_packets);
        wakePlayerThreads(player);  // a paused decoder waits there
        SDL_mutexP(player.subtitle_lock);
        player.subtitle_reset = 1;
        SDL_CondSignal(player.subtitle_wakeup);
        SDL_mutexV(player.subtitle_lock);
        SDL_WaitThread(player.subtitle_worker, nullptr);
        player.subtitle_worker = nullptr;
        destroyPacketFifo(player.subtitle_packets);
        break;
    default:
        break;
    }
    stream->discard = AVDISCARD_ALL;
    avcodec_free_context(&decoderOf(player, type));
    switch (type) {
    case AVMEDIA_TYPE_AUDIO:
        player.audio_av_stream = nullptr;
        player.audio_index = -1;
        break;
    case AVMEDIA_TYPE_VIDEO:
        player.video_av_stream = nullptr;
        player.video_index = -1;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        player.subtitle_av_stream = nullptr;
        player.subtitle_index = -1;
        break;
    default:
        break;
    }
}

int refreshTicker(void* opaque)
{
    platform::nameThisThread("refresh");
    auto& player = *static_cast<PlayerState*>(opaque);
    while (!player.shutting_down) {
        bool pushFailed = false;
        // A paused picture with none queued has nothing to show and no position to
        // move; its tick would only wake the window and this thread for nothing.
        const bool idlePicture =
            player.is_paused && player.frame_slot_count == 0 && player.video_av_stream;
        if (player.refresh_pending == 0 && !idlePicture) {
            player.refresh_pending = 1;
            pushFailed = !pushPlayerEvent(player, FrameTick);
            if (pushFailed)
                player.refresh_pending = 0;
        }
        const bool spectrum = player.audio_av_stream && player.visual_mode != VisualNone;
        // Paused, or paused by the end: no picture falls due and no position moves;
        // a queued picture waits for its tick to be handled, which no preview loop
        // does once the preview has ended.
        if (player.is_paused && (player.frame_slot_count == 0 || player.refresh_pending)) {
            waitForRefreshChange(player, kRestingWaitMs, [&player] {
                return player.shutting_down || player.seek_pending || !player.is_paused ||
                       (player.frame_slot_count > 0 && player.refresh_pending == 0);
            });
        } else if (spectrum || !player.video_av_stream || pushFailed) {
            // The spectrum and the position of a sound move with time, not with pictures;
            // a full SDL queue is tried again shortly.
            SDL_Delay(spectrum ? kSpectrumRefreshMs : kRefreshMs);
        } else {
            // The tick shows what is due; the next one is worth sending only once the
            // next picture is.
            waitForTickServed(player);
            waitForNextPicture(player);
        }
        if (inputPlayedOut(player)) {
            if (!player.is_paused.exchange(1))
                wakePlayerThreads(player);  // the sound may rest
            if (!g_playbackFinished.exchange(1))
                wakePreviewLoop();
        } else {
            g_playbackFinished = 0;
        }
    }
    return 0;
}
