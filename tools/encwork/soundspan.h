#pragma once

#include "probetext.h"
#include "spanrecount.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace encwork {

struct Libav;

// What a trimmed job took of its span's sound. A job whose reading of a source landed late
// writes a small part of the sound the span holds; that shows within the span's first
// seconds, so only that head is measured, in the source and in the written file alike, and
// the check costs little whatever the trim's length.

// How far into a span the sound is measured.
constexpr double kSoundHeadSeconds = 5.0;

// How much sound a file holds over the head of a span: the sum of its packets' lengths there,
// which a hole in the sound does not add to and which never exceeds the head. Where a
// container's times may start again (a transport stream, as cameras' clips joined end to
// end), they are joined up as ffmpeg joins them for the job: a packet that jumps back, or
// more than kTimesJumpSeconds either way, from where its stream was due, moves the times of
// every later packet by that jump.
class SoundSpan
{
public:
    SoundSpan(Span span, bool timesRestart);

    // One packet of stream, its times in seconds from the file's start (NaN where it has
    // none), its length 0 where unknown. Only pictures and sound join the times up.
    void add(int stream, bool sound, bool picture, double pts, double dts, double length);

    // A time of the file as the last packet added reads it once joined up.
    double joined(double seconds) const { return seconds + m_offset; }

    // Whether the reading went past the head: every one of soundStreams sound streams had a
    // packet after it, or the file's packets are interleaved no further apart than this.
    bool passed(unsigned soundStreams) const;

    // The least of the sound streams, which the job may have taken any of; the most where
    // asked.
    double seconds(bool most = false) const;

    double headEnd() const { return m_headEnd; }

private:
    struct Stream
    {
        double sum = 0.0;
        double pendingFrom = -1.0;  // a packet of unknown length, ended by the next one's start
        double lastLength = 0.0;
        double dueDts = -1.0;       // where the next packet's decoding time is due
        double lastDts = -1.0;
        bool started = false;
        bool passed = false;
    };
    void count(Stream& s, double from, double to);

    Span m_span;
    double m_headEnd;
    bool m_timesRestart;
    double m_offset = 0.0;
    double m_lastDts = -1.0;
    bool m_anyDts = false;
    double m_furthest = 0.0;
    std::map<int, Stream> m_streams;
};

// A packet's time in seconds from the file's start, NaN where it has none: from libav's
// stamp in its stream's time base, or from a key of ffprobe's listing.
double stampSeconds(int64_t stamp, double base, double fileStart);
double listedSeconds(const ProbeSection& packet, const char* key, double fileStart);

// What the written sound may lack of the sources' without failing the job: a coder's frame
// at either end, and a share for sources whose time stamps run unevenly. Zero or less: too
// little sound to tell.
double leastSound(double sourceSeconds);

// The failure words for a written file that holds too little sound.
std::string shortOfSoundWords(double heldSeconds, double sourceSeconds);

// How much sound a written file holds over its head, read until it holds at least enough.
double libavWrittenSound(const Libav& av, const std::string& path, double enough);

// The same from ffprobe's listing of the written file's head.
std::vector<std::string> writtenSoundArgs(const std::string& path);
double probeWrittenSound(const std::string& listing);

// Whether a container that ffprobe names may start its times again (ffmpeg's formats with
// discontinuous times).
bool timesMayRestart(const std::string& formatNames);

}  // namespace encwork
