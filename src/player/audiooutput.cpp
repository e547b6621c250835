#include "player/audiooutput.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libavutil/time.h>
}

#include "platform/threadname.h"
#include "player/packetfifo.h"
#include "player/playerclock.h"
#include "player/playerglobals.h"
#include "player/playerstate.h"
#include "player/workerbox.h"

namespace {

// How far ahead of the picture the next sample may be when the sound starts: about
// one device buffer, which is heard that much later anyway.
constexpr double kSoundStartLeeway = 0.025;
// The longest the resting thread sleeps before it looks at the player by itself:
// every change it follows wakes it, so this only bounds a missed one.
constexpr int kRestLookMs = 1000;

bool converterFits(const PlayerState& player, const AVFrame& frame)
{
    return player.sample_converter && player.source_sample_format == frame.format &&
           player.source_sample_rate == frame.sample_rate &&
           av_channel_layout_compare(&player.source_layout, &frame.ch_layout) == 0;
}

// A converter from the frame's format, layout and rate to the device's.
bool makeConverter(PlayerState& player, const AVFrame& frame)
{
    swr_free(&player.sample_converter);
    AVChannelLayout deviceLayout;
    av_channel_layout_default(&deviceLayout, player.audio_device_channels);
    SwrContext* converter = nullptr;
    const int made = swr_alloc_set_opts2(&converter, &deviceLayout, AV_SAMPLE_FMT_S16,
                                         player.audio_device_rate, const_cast<AVChannelLayout*>(&frame.ch_layout),
                                         AVSampleFormat(frame.format), frame.sample_rate, 0,
                                         nullptr);
    av_channel_layout_uninit(&deviceLayout);
    if (made < 0 || swr_init(converter) < 0) {
        swr_free(&converter);
        const char* from = av_get_sample_fmt_name(AVSampleFormat(frame.format));
        showWorkerBox(player, QString("Cannot convert %1 sample format to %3 sample format\n")
                                  .arg(from ? from : "?", av_get_sample_fmt_name(AV_SAMPLE_FMT_S16)),
                      &player.audio_packets.aborted);
        return false;
    }
    player.sample_converter = converter;
    player.source_sample_format = frame.format;
    player.source_sample_rate = frame.sample_rate;
    av_channel_layout_uninit(&player.source_layout);
    av_channel_layout_copy(&player.source_layout, &frame.ch_layout);
    return true;
}

// The frame as s16 at the device's layout and rate in convert_buffer; its size in
// bytes, or -1.
int convertFrame(PlayerState& player, const AVFrame& frame)
{
    if (!converterFits(player, frame) && !makeConverter(player, frame))
        return -1;
    const int outSamples = swr_get_out_samples(player.sample_converter, frame.nb_samples);
    if (outSamples <= 0 ||
        !player.convert_buffer.fitSamples(AV_SAMPLE_FMT_S16, player.audio_device_channels,
                                          outSamples))
        return -1;
    uint8_t* out = player.convert_buffer.data();
    const int converted = swr_convert(player.sample_converter, &out, outSamples,
                                      const_cast<const uint8_t**>(frame.extended_data),
                                      frame.nb_samples);
    if (converted < 0) {
        showWorkerBox(player, "av_audio_convert() failed\n", &player.audio_packets.aborted);
        return -1;
    }
    return converted * player.audio_device_channels * 2;
}

// One chunk of device-format bytes in convert_buffer: its size, or -1 for none.
int decodeChunk(PlayerState& player)
{
    AVCodecContext* decoder = player.audio_decoder;
    for (;;) {
        while (player.packet_in_decoder) {
            const int received = avcodec_receive_frame(decoder, player.audio_frame);
            if (received < 0) {
                player.packet_in_decoder = false;
                break;
            }
            const int bytes = convertFrame(player, *player.audio_frame);
            av_frame_unref(player.audio_frame);
            if (bytes <= 0)
                continue;
            const double bytesPerSecond =
                2.0 * player.audio_device_channels * player.audio_device_rate;
            player.audio_pts_clock = player.audio_pts_clock + bytes / bytesPerSecond;
            return bytes;
        }
        releasePacket(player.source_packet);
        if (player.is_paused || player.rewind_silent || player.audio_packets.aborted)
            return -1;
        const int taken = popPacket(player.audio_packets, &player.source_packet, true);
        if (taken < 0)
            return -1;
        if (taken == 0) {
            // The input has ended and every packet is in the decoder: what it still
            // holds comes out once, then the sound has run out for good.
            if (!player.audio_drain_sent) {
                player.audio_drain_sent = true;
                player.packet_in_decoder = avcodec_send_packet(decoder, nullptr) == 0;
                continue;
            }
            player.audio_drained = 1;
            return -1;
        }
        if (isFlushPacket(player.source_packet)) {
            avcodec_flush_buffers(decoder);
            player.audio_drain_sent = false;
            player.audio_drained = 0;
            player.audio_started = 0;
            continue;
        }
        AVPacket* packet = player.source_packet;
        if (packet->pts != AV_NOPTS_VALUE)
            player.audio_pts_clock =
                packet->pts * av_q2d(player.audio_av_stream.load()->time_base);
        // An undecodable packet is dropped; the next one goes on.
        player.packet_in_decoder = avcodec_send_packet(decoder, packet) == 0;
    }
}

void copyToRing(PlayerState& player, const uint8_t* bytes, int size)
{
    const auto* samples = reinterpret_cast<const int16_t*>(bytes);
    int count = size / 2;
    int pos = player.sample_ring_pos;
    while (count > 0) {
        const int piece = std::min(count, kAudioRingSamples - pos);
        std::memcpy(player.sample_ring + pos, samples, piece * sizeof(int16_t));
        samples += piece;
        count -= piece;
        pos = (pos + piece) % kAudioRingSamples;
    }
    player.sample_ring_pos = pos;
}

// Sound that starts later in the file than the picture waits until the picture
// has got there; until then the picture runs on its own clock.
bool soundMayStart(PlayerState& player)
{
    if (player.audio_started)
        return true;
    // A cover picture is shown once and keeps no time.
    bool start = !player.video_av_stream || stillPicture(player);
    if (!start && player.picture_shown)
        start = audioClock(player) <= videoClock(player) + kSoundStartLeeway;
    // A picture that never comes must not keep the sound back.
    if (!start && !player.picture_shown)
        start = player.input_ended && player.video_packets.byte_size == 0 &&
                player.frame_slot_count == 0;
    if (start)
        player.audio_started = 1;
    return start;
}

bool nothingToPlay(const PlayerState& player)
{
    return player.is_paused || player.rewind_silent;
}

// SDL 1.2's audio thread feeds a paused device silence all the same, waking about
// 43 times a second. While nothing plays this thread holds SDL's audio lock
// instead, so that thread sleeps on it; it takes the lock only once the device
// has been handed silence for a while, so the sound before the pause is heard
// whole and the device holds no stale samples it could play again.
int soundRest(void* opaque)
{
    platform::nameThisThread("sound rest");
    auto& player = *static_cast<PlayerState*>(opaque);
    bool held = false;
    for (;;) {
        waitForPlayerChange(player, kRestLookMs, [&player, held] {
            const bool rest = nothingToPlay(player) && player.quiet_buffers >= kQuietBuffersHeard;
            return player.sound_rest_quit || rest != held;
        });
        if (player.sound_rest_quit)
            break;
        if (!held && nothingToPlay(player) && player.quiet_buffers >= kQuietBuffersHeard) {
            SDL_LockAudio();
            held = true;
        } else if (held && !nothingToPlay(player)) {
            SDL_UnlockAudio();
            held = false;
        }
    }
    if (held)
        SDL_UnlockAudio();
    return 0;
}

void stopSoundRest(PlayerState& player)
{
    if (!player.sound_rest)
        return;
    player.sound_rest_quit = 1;
    wakePlayerThreads(player);
    SDL_WaitThread(player.sound_rest, nullptr);
    player.sound_rest = nullptr;
}

// Opening and closing the one device never interleave: a close from the window
// between the open and the start would leave a queue that nobody aborts.
std::mutex& deviceLock()
{
    static std::mutex lock;
    return lock;
}

// The only place the device closes, under deviceLock. SDL's close waits for its
// audio thread, so nothing may keep that thread waiting: a callback waiting for a
// packet returns once the queue is aborted, and the resting thread lets go of the
// audio lock first.
void closeDevice(PlayerState* player)
{
    if (player && player->audio_av_stream)
        abortPacketFifo(player->audio_packets);
    if (player)
        stopSoundRest(*player);
    SDL_CloseAudio();
}

// The device for the player's decoder, still paused; SDL's error text when it fails.
QString openAudioDevice(PlayerState& player)
{
    const int decoderChannels = player.audio_decoder->ch_layout.nb_channels;
    SDL_AudioSpec wanted{};
    wanted.freq = player.audio_decoder->sample_rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = Uint8(decoderChannels > 0 ? std::min(2, decoderChannels) : 2);
    wanted.silence = 0;
    wanted.samples = kDeviceBufferSamples;
    wanted.callback = audioOutputCallback;
    wanted.userdata = &player;
    if (SDL_OpenAudio(&wanted, nullptr) < 0)
        return QString::fromLocal8Bit(SDL_GetError());
    // Opened without asking what it got, SDL converts to the hardware itself:
    // the device takes exactly what was asked for.
    player.audio_device_channels = wanted.channels;
    player.audio_device_rate = wanted.freq;
    return {};
}

}  // namespace

int startAudioOutput(PlayerState& player, AVStream* stream, int streamIndex)
{
    QString failure;
    {
        std::lock_guard<std::mutex> hold(deviceLock());
        failure = openAudioDevice(player);
        if (failure.isNull()) {
            // The callback reads all of this as soon as the device runs.
            SDL_LockAudio();
            stream->discard = AVDISCARD_DEFAULT;
            player.audio_index = streamIndex;
            player.audio_av_stream = stream;
            player.out_size = 0;
            player.out_pos = 0;
            player.source_packet = nullptr;
            player.packet_in_decoder = false;
            player.audio_drain_sent = false;
            player.audio_started = 0;
            player.audio_drained = 0;
            player.quiet_buffers = 0;
            player.audio_frame = av_frame_alloc();
            initPacketFifo(player.audio_packets);
            SDL_PauseAudio(0);
            SDL_UnlockAudio();
            player.sound_rest_quit = 0;
            player.sound_rest = SDL_CreateThread(soundRest, &player);
        }
    }
    if (failure.isNull())
        return 0;
    // Told outside the lock: the window may wait for it meanwhile.
    showWorkerBox(player, QString("SDL_OpenAudio: %1\n").arg(failure));
    return -1;
}

void stopAudioOutput(PlayerState& player)
{
    std::lock_guard<std::mutex> hold(deviceLock());
    closeDevice(&player);
    destroyPacketFifo(player.audio_packets);
    releasePacket(player.source_packet);
    av_frame_free(&player.audio_frame);
    swr_free(&player.sample_converter);
    av_channel_layout_uninit(&player.source_layout);
    player.source_sample_format = AV_SAMPLE_FMT_NONE;
}

void audioOutputCallback(void* opaque, uint8_t* stream, int len)
{
    auto& player = *static_cast<PlayerState*>(opaque);
    // SDL's thread would otherwise carry the name of the thread that opened the device.
    thread_local bool named = false;
    if (!named) {
        platform::nameThisThread("sound");
        named = true;
    }
    g_audioCallbackTime = av_gettime();
    bool heard = false;
    while (len > 0) {
        if (player.out_pos >= player.out_size) {
            const int bytes = decodeChunk(player);
            if (bytes < 0) {
                uint8_t* silence = player.convert_buffer.fitBytes(kSilenceChunkBytes);
                if (!silence)
                    break;  // SDL's buffer is silent already
                std::memset(silence, 0, kSilenceChunkBytes);
                player.out_data = silence;
                player.out_size = kSilenceChunkBytes;
                player.out_is_silence = true;
            } else {
                player.out_data = player.convert_buffer.data();
                if (player.visual_mode != VisualNone)
                    copyToRing(player, player.out_data, bytes);
                player.out_size = bytes;
                player.out_is_silence = false;
            }
            player.out_pos = 0;
        }
        // SDL handed a silent buffer: what is not mixed stays silent.
        if (!soundMayStart(player))
            break;
        const int n = std::min(player.out_size - player.out_pos, len);
        SDL_MixAudio(stream, player.out_data + player.out_pos, n, g_mixVolume);
        heard = heard || !player.out_is_silence;
        stream += n;
        player.out_pos += n;
        len -= n;
    }
    if (heard) {
        player.quiet_buffers = 0;
    } else if (player.quiet_buffers < kQuietBuffersHeard &&
               ++player.quiet_buffers == kQuietBuffersHeard) {
        // The end of the playback and the resting thread wait for this.
        wakePlayerThreads(player);
    }
}

void closePlayerAudio()
{
    std::lock_guard<std::mutex> hold(deviceLock());
    closeDevice(g_currentPlayer);
}
