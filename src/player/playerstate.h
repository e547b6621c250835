#pragma once

// The record of one preview playback and its companion types. Every thread of a
// playback works on one PlayerState; what a thread may touch is visible here.

#include <QByteArray>
#include <QImage>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/avfft.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <SDL.h>

#include "player/convertbuffer.h"

// A packet queue with one producer (the demux thread) and one consumer.
struct PacketFifoNode
{
    AVPacket* packet = nullptr;  // owned, except the flush packet
    PacketFifoNode* next = nullptr;
};

struct PacketFifo
{
    PacketFifoNode* head = nullptr;
    PacketFifoNode* tail = nullptr;
    std::atomic<int> packet_count{0};
    // Payload sizes plus a fixed charge per queued packet.
    std::atomic<int> byte_size{0};
    std::atomic<int> aborted{0};
    // Raised by the producer once nothing more will come until the next push.
    std::atomic<int> ended{0};
    SDL_mutex* lock = nullptr;  // none while the stream was never opened
    SDL_cond* not_empty = nullptr;
    // Called by the consumer after it took a packet; set before any thread runs.
    std::function<void()> taken;
};

// One decoded picture waiting for its time.
struct FrameSlot
{
    double frame_pts = 0;
    double target_clock = 0;  // wall clock, seconds
    SDL_Overlay* overlay = nullptr;
    int frame_width = 0;
    int frame_height = 0;
    int overlay_ready = 0;  // under frame_lock
    int pixel_format = AV_PIX_FMT_NONE;
    // The picture as the preview shows it, made by the decoding thread and handed to
    // g_previewImage when the picture's turn comes; null while the window wants none.
    QImage preview;
    double preview_aspect = 1.0;
};

struct SubtitleSlot
{
    double show_pts = 0;
    AVSubtitle decoded{};
};

enum VisualMode { VisualNone = 0, VisualSpectrum = 2 };

constexpr int kAudioRingSamples = 131072;
constexpr int kFrameSlots = 2;
constexpr int kSubtitleSlots = 4;

struct PlayerState
{
    // Threads.
    SDL_Thread* demux_worker = nullptr;
    SDL_Thread* video_worker = nullptr;
    SDL_Thread* refresh_worker = nullptr;

    // Which playback this is; events of any other one are dropped.
    uint64_t serial = 0;

    // Control flags, shared between threads.
    std::atomic<int> shutting_down{0};
    std::atomic<int> is_paused{0};
    int demux_seen_paused = 0;  // demux thread only

    // Seek request: the target is written before the flag is raised.
    std::atomic<int> seek_pending{0};
    std::atomic<int64_t> seek_target_us{0};
    std::atomic<int> read_pause_result{0};
    // The pending seek is one the user asked for: only its refusal is told of, in a
    // box. Written before seek_pending is raised.
    std::atomic<int> seek_by_user{0};
    // Raised by the demux thread once it met the end of the input or an I/O error;
    // a seek clears it.
    std::atomic<int> input_ended{0};
    // A read failed and nothing was read since; demux thread only.
    bool reading_failed = false;
    // The input's packets carry no times (a raw H.264 or HEVC stream): it can be read
    // from its first byte on and sought nowhere else. Demux thread only.
    bool untimed_input = false;
    // The first packet, read to learn that, until the reading takes it or a seek
    // moves the reading; demux thread only.
    AVPacket* peeked_packet = nullptr;
    // Counted as a seek begins, before it empties the queues: whoever reads the
    // queues and input_ended together can tell a half-done seek from the end.
    std::atomic<unsigned> seeks_begun{0};
    // Where the last seek asked to go, in microseconds: decoding starts at the key
    // frame before it, and the pictures and sound before it are not played.
    std::atomic<int64_t> seek_landing_us{AV_NOPTS_VALUE};

    AVFormatContext* format_ctx = nullptr;
    // What the window's controls read of the opened input; format_ctx itself belongs
    // to the demux thread, which closes it. Microseconds, AV_NOPTS_VALUE when unknown.
    std::atomic<int> input_open{0};
    std::atomic<int64_t> input_start_us{AV_NOPTS_VALUE};
    std::atomic<int64_t> input_duration_us{AV_NOPTS_VALUE};

    // Audio stream and its output.
    int audio_index = -1;
    // Read by the other threads of the playback while the demux thread closes it.
    std::atomic<AVStream*> audio_av_stream{nullptr};
    AVCodecContext* audio_decoder = nullptr;
    std::atomic<double> audio_pts_clock{0};
    PacketFifo audio_packets;
    int audio_device_channels = 0;
    int audio_device_rate = 0;
    AVPacket* source_packet = nullptr;  // the packet taken last, owned until the next
    bool packet_in_decoder = false;     // frames may still come out of the decoder
    AVFrame* audio_frame = nullptr;
    ConvertBuffer convert_buffer;  // s16 at the device's layout, grown per frame
    const uint8_t* out_data = nullptr;
    bool out_is_silence = false;  // out_data holds no sound of the file
    std::atomic<int> out_size{0};
    std::atomic<int> out_pos{0};
    int source_sample_format = AV_SAMPLE_FMT_NONE;  // what sample_converter was made for
    int source_sample_rate = 0;
    AVChannelLayout source_layout{};
    SwrContext* sample_converter = nullptr;
    // The sound waits for the picture when it starts later in the file, and hands
    // the clock back to the picture once its packets ran out for good.
    std::atomic<int> audio_started{0};
    std::atomic<int> audio_drained{0};
    bool audio_drain_sent = false;  // audio callback only
    // Device buffers in a row that carried nothing of the file: once the sound has
    // drained, a few of them mean its last samples have left the device.
    std::atomic<int> quiet_buffers{0};
    // Stop's rewind is not heard: the sound stays silent until the next seek.
    std::atomic<int> rewind_silent{0};
    // Holds SDL's audio lock while nothing plays, so SDL's audio thread sleeps
    // instead of feeding the device silence.
    SDL_Thread* sound_rest = nullptr;
    std::atomic<int> sound_rest_quit{0};

    // Visualisation.
    std::atomic<int> visual_mode{VisualNone};
    int16_t sample_ring[kAudioRingSamples]{};
    std::atomic<int> sample_ring_pos{0};
    int last_visual_start = 0;
    RDFTContext* spectrum_fft = nullptr;
    int spectrum_fft_bits = 0;
    int spectrum_column = 0;

    // Subtitle stream and ring.
    SDL_Thread* subtitle_worker = nullptr;
    int subtitle_index = -1;
    int subtitle_reset = 0;
    std::atomic<AVStream*> subtitle_av_stream{nullptr};
    AVCodecContext* subtitle_decoder = nullptr;
    PacketFifo subtitle_packets;
    SubtitleSlot subtitle_slots[kSubtitleSlots];
    int subtitle_slot_count = 0;
    int subtitle_read = 0;
    int subtitle_write = 0;
    SDL_mutex* subtitle_lock = nullptr;
    SDL_cond* subtitle_wakeup = nullptr;

    // Video stream and timing.
    double frame_due_time = 0;
    double prev_frame_pts = 0;
    double prev_frame_delay = 0;
    std::atomic<double> video_pts_clock{0};
    int video_index = -1;
    std::atomic<AVStream*> video_av_stream{nullptr};
    int video_turn = 0;  // clockwise turn that shows the picture upright, set at open
    AVCodecContext* video_decoder = nullptr;
    PacketFifo video_packets;
    std::atomic<double> shown_pts{0};
    std::atomic<double> shown_pts_drift{0};
    // Until a picture is shown the video clock is only the wall clock.
    std::atomic<int> picture_shown{0};
    // Wall time the last picture was shown; refresh thread only.
    double shown_wall = 0;
    // Whether the playback's first picture has become g_startPicture; GUI thread only.
    bool start_picture_kept = false;
    // The decoder has given out its last picture after the end of the input.
    std::atomic<int> video_drained{0};

    // Picture ring and scaler.
    FrameSlot frame_slots[kFrameSlots];
    std::atomic<int> frame_slot_count{0};
    std::atomic<int> frame_read{0};  // the refresh thread reads it too
    int frame_write = 0;
    SDL_mutex* frame_lock = nullptr;
    SDL_cond* frame_wakeup = nullptr;
    SwsContext* scaler = nullptr;
    ConvertBuffer overlay_buffer;  // what scaler writes, copied into the overlay
    // The preview picture's own converter: sharing one would re-make it twice a picture.
    SwsContext* preview_scaler = nullptr;

    // The played file in the local 8-bit encoding, whole.
    QByteArray media_path;
    int view_width = 0;
    int view_height = 0;
    int view_left = 0;
    int view_top = 0;

    // Timestamp bookkeeping and frame dropping.
    int64_t bad_pts_count = 0;
    int64_t bad_dts_count = 0;
    int64_t last_dts_seen = 0;
    int64_t last_pts_seen = 0;
    float skip_ratio = 0;  // changed under frame_lock
    float skip_counter = 0;

    // 1 while a FrameTick of this playback waits to be handled.
    std::atomic<int> refresh_pending{0};

    // Threads with nothing to do while the playback is paused or over sleep here
    // until a pause, a seek or the stop changes that.
    std::mutex wake_lock;
    std::condition_variable wake;
    // The demux thread waits here, under wake_lock, while the queues are full;
    // a taken packet wakes it only while it waits.
    std::condition_variable room;
    // The refresh thread waits here for a queued picture or a handled tick.
    std::condition_variable tick;
    std::atomic<int> demux_waits_for_room{0};
};

// SDL user events of the player; data1 is the record, data2 the playback's serial.
enum PlayerEvent {
    OverlayNeeded = SDL_USEREVENT,
    FrameTick = SDL_USEREVENT + 1,
    PlayerFailed = SDL_USEREVENT + 2,
};
