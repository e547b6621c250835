#pragma once

#include "damagecheck.h"
#include "sourcereading.h"

#include <string>
#include <vector>

namespace encwork {

struct Libav;

// The part of a source a job converts, in seconds from the source's start; a negative
// length runs to its end.
struct Span
{
    double start = 0.0;
    double length = -1.0;
};

// Packets of interleaved streams stand this far apart in a file at most, so reading a
// source for a span stops this long after the span's end.
constexpr double kInterleaveSeconds = 10.0;

// Whether a packet that lasts from 'from' to 'to' (seconds from the source's start) holds
// something of the span.
bool inSpan(double from, double to, Span span);

// ffprobe's arguments that read the span of a file, from the key frame before it; none for
// the whole file.
// seeks false for a source whose listing cannot seek (sourcereading.h): read from its start.
std::vector<std::string> spanIntervalArgs(Span span, bool seeks = true);

// Counting one stream of a source again within a span, after the job: its packets there and
// how many of them could not be decoded. It decodes the span once more.

// With libav; false when the stream cannot be decoded here.
bool libavSpanDamage(const Libav& av, const Source& source, Span span, StreamDamage& count);

// ffprobe's listing of one stream's packets and decoded frames over the span, and the same
// count from it; false when the listing holds nothing of the file.
std::vector<std::string> spanDecodeArgs(const Source& source, int stream, Span span);
bool probeSpanDamage(const std::string& listing, Span span, StreamDamage& count);

}  // namespace encwork
