#include "mpegstream.h"

namespace mpegstream {

bool syncedFrom(const unsigned char* data, size_t size, size_t from, const PacketLayout& layout, int least)
{
    if (from >= size)
        return false;
    const size_t fit = (size - from) / layout.size;
    const size_t want = fit >= size_t(kSyncedPackets) ? size_t(kSyncedPackets) : fit;
    if (want == 0 || want < size_t(least))
        return false;
    for (size_t i = 0; i < want; ++i) {
        if (data[from + i * layout.size] != kSyncByte)
            return false;
    }
    return true;
}

const PacketLayout* transportLayout(const Bytes& head)
{
    for (const PacketLayout& layout : kPacketLayouts) {
        if (syncedFrom(head, layout.syncAt, layout))
            return &layout;
    }
    return nullptr;
}

bool startsWithPack(const Bytes& head)
{
    return head.size() >= 5 && head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == kPackStart;
}

bool isMediaStreamId(unsigned char id)
{
    return (id >= 0xc0 && id <= 0xef) || id == 0xbd || id == 0xfd;
}

namespace {

// A 33-bit time of five bytes, its prefix in the top four bits and three marker bits set.
bool timeAt(const unsigned char* t, unsigned char prefix, uint64_t& ticks)
{
    if ((t[0] >> 4) != prefix || !(t[0] & 1) || !(t[2] & 1) || !(t[4] & 1))
        return false;
    ticks = uint64_t(t[0] & 0x0e) << 29 | uint64_t(t[1]) << 22 | uint64_t(t[2] & 0xfe) << 14 | uint64_t(t[3]) << 7
        | uint64_t(t[4]) >> 1;
    return true;
}

}  // namespace

bool pesTimes(const unsigned char* data, size_t size, PesTimes& times)
{
    if (size < 9 || data[0] != 0 || data[1] != 0 || data[2] != 1 || !isMediaStreamId(data[3]))
        return false;
    size_t at = 6;
    unsigned flags = 0;
    if ((data[6] & 0xc0) == 0x80) {  // MPEG-2: flags, then the times
        flags = data[7] >> 6;
        at = 9;
    } else {  // MPEG-1: stuffing and a buffer size may come first
        while (at < size && data[at] == 0xff && at < 6 + 16)
            ++at;
        if (at < size && (data[at] & 0xc0) == 0x40)
            at += 2;
        if (at >= size)
            return false;
        flags = data[at] >> 4 == 3 ? 3 : data[at] >> 4 == 2 ? 2 : 0;
    }
    if (!(flags & 2) || at + (flags == 3 ? 10 : 5) > size)
        return false;
    if (!timeAt(data + at, flags == 3 ? 3 : 2, times.pts))
        return false;
    times.dts = times.pts;
    return flags != 3 || timeAt(data + at + 5, 1, times.dts);
}

size_t payloadAt(const unsigned char* packet)
{
    const unsigned adaptation = (packet[3] >> 4) & 3;
    if (!(adaptation & 1))
        return 0;
    const size_t at = 4 + ((adaptation & 2) ? 1 + size_t(packet[4]) : 0);
    return at < kTsPacket ? at : 0;
}

}  // namespace mpegstream
