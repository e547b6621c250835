#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct AVFormatContext;
struct AVPacket;

// Where the reading of an input stands: the last packet the demuxer gave of each
// stream. A seek that fails may leave the demuxer anywhere (MPEG-TS's search for a
// timestamp reads through the file and drops what the demuxer had read ahead), so
// the reading is put back at or before those packets, and what it gives again is
// passed over.
class SeekPlace
{
public:
    // Seeks as avformat_seek_file; the reading starts anew where it succeeds.
    int seek(AVFormatContext& input, int64_t lowest, int64_t target, int64_t highest,
             int flags);
    // After a seek that failed: the reading goes on after the last packets given.
    // False when it could not be put back.
    bool restore(AVFormatContext& input);
    // True for a packet given before restore, which is to be passed over; every
    // other packet the demuxer gives is noted as the stream's last.
    bool givenAgain(const AVPacket& packet);

private:
    // Known positions of a stream's recent packets kept; the oldest is where a put-back
    // by byte starts, so that the parsers have found their way by its last packet.
    static constexpr size_t kKeptPositions = 8;
    using Positions = std::array<int64_t, kKeptPositions>;
    static Positions noPositions()
    {
        Positions none;
        none.fill(-1);
        return none;
    }

    struct Last
    {
        // The last packet itself, by which it is known when given again.
        int size = -1;
        uint32_t sum = 0;
        int64_t ownPos = -1;
        int64_t pts = INT64_MIN;  // INT64_MIN unknown
        // The latest decoding time and position known, which may be of earlier packets.
        int64_t time = INT64_MIN;  // in the stream's time base; INT64_MIN unknown
        int64_t pos = -1;
        // Packets given since the first one at pos: equal packets, most without a
        // position of their own (a still scene), are told apart by their count.
        int sincePos = 0;
        // While catching up: packets given again since the first one at pos, -1 before it.
        int againSincePos = -1;
        // Recent known positions, oldest first; -1 where fewer were given.
        Positions positions = noPositions();
        bool given = false;
        bool catchingUp = false;
    };

    bool restoreBytes(AVFormatContext& input) const;
    bool restoreTime(AVFormatContext& input) const;
    static void note(Last& last, const AVPacket& packet);
    static void countAgain(Last& last, const AVPacket& packet);
    static bool sameAs(const AVPacket& packet, const Last& last);
    static bool after(const AVPacket& packet, const Last& last);

    std::vector<Last> m_streams;
    // Where the last seek put the reading, for a failure before anything was read
    // after it; the input's first byte before any seek.
    int64_t m_movedTo = 0;
};

// An input without an index, which MPEG-TS and MPEG-PS are: its demuxer finds its
// way from any byte, and its timestamps come with its packets.
bool withoutIndex(const AVFormatContext& input);
