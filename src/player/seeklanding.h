#pragma once

#include <cstdint>
#include <vector>

struct AVFormatContext;
struct AVPacket;
struct PlayerState;
class SeekPlace;

// A seek lands wherever the demuxer puts it, which in a stream without an index
// (MPEG-TS) is seldom a key frame: a decoder started there shows nothing until the
// next one, seconds later. So the packets after a seek are held back until the
// first key frame of the picture; when that lies after the target the input is
// sought again further back, until the key frame comes at or before the target
// (or the input's start is reached). Decoding then starts at that key frame.
class SeekLanding
{
public:
    // Its own seeks go through place, which a seek that fails leaves where it was.
    explicit SeekLanding(SeekPlace& place) : m_place(place) {}
    SeekLanding(const SeekLanding&) = delete;
    SeekLanding& operator=(const SeekLanding&) = delete;
    ~SeekLanding();

    // After a seek to target that succeeded.
    void begin(PlayerState& player, int64_t target);
    // Takes the packet while the key frame is looked for; false when it is to be
    // queued as usual.
    bool take(PlayerState& player, AVPacket* packet);
    // The input ended before a fitting key frame came: true when it is sought again.
    bool stepBackAtEnd(PlayerState& player);

private:
    bool dropSoundBeforeTarget(const PlayerState& player, AVPacket* packet);
    bool takeOnTheWay(PlayerState& player, AVPacket* packet);
    bool pastTarget(const PlayerState& player, const AVPacket& keyFrame) const;
    void land(PlayerState& player);
    bool stepBack(PlayerState& player);
    bool seekFrom(PlayerState& player, int64_t from);
    bool soundBeforeTarget(const PlayerState& player, const AVPacket& packet) const;
    void hold(AVPacket* packet);
    void queueHeld(PlayerState& player);
    void dropHeld();

    SeekPlace& m_place;
    bool m_active = false;
    bool m_atStart = false;
    bool m_soundBeforeTarget = false;
    int64_t m_target = 0;
    int64_t m_step = 0;
    std::vector<AVPacket*> m_held;
};

// Whether the packets of the just opened input carry times: a search for a time in
// one whose packets have none (a raw H.264 or HEVC stream, which tells no start)
// would read it to its end and fail there. Its first packet is read to learn it and
// kept for readNextPacket.
void learnWhetherTimed(PlayerState& player);
// av_read_frame, after the packet learnWhetherTimed kept.
int readNextPacket(PlayerState& player, AVFormatContext& input, AVPacket* packet);

// Carries out the pending seek request: the queues are emptied and flushed when the
// input moved; a seek the user asked for that fails is told of in a box where the
// input refused it, and the reading goes on where it was. False when the input did
// not move.
bool carryOutSeek(PlayerState& player, SeekPlace& place);
