#pragma once

// The bytes of MPEG transport and program streams as the looks at a file's header and at its
// times read them: packet layouts and media packets' (PES) time stamps. Plain C++, no libav.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mpegstream {

using Bytes = std::vector<unsigned char>;

// Transport stream packets: plain, with a four-byte time code before each (as cameras and
// discs write them), or with sixteen bytes of error correction after each.
constexpr unsigned char kSyncByte = 0x47;
constexpr size_t kTsPacket = 188;
struct PacketLayout
{
    size_t size;    // bytes from one packet to the next
    size_t syncAt;  // where its sync byte lies
};
constexpr PacketLayout kPacketLayouts[] = {{188, 0}, {192, 4}, {204, 0}};
// Sync bytes in a row that make a layout certain; a chance 0x47 rarely repeats that often.
constexpr int kSyncedPackets = 8;

// A program stream's pack starts with this code, its end with the other.
constexpr unsigned char kPackStart = 0xba, kProgramEnd = 0xb9, kSystemHeader = 0xbb;

// Whether transport packets of a layout follow one another in data[from, size) for
// kSyncedPackets, or for as many as fit when at least 'least' fit.
bool syncedFrom(const unsigned char* data, size_t size, size_t from, const PacketLayout& layout,
                int least = kSyncedPackets);
inline bool syncedFrom(const Bytes& data, size_t from, const PacketLayout& layout)
{
    return syncedFrom(data.data(), data.size(), from, layout);
}

// The packet layout of a transport stream that starts with head; null for another file.
const PacketLayout* transportLayout(const Bytes& head);

// Whether head is the start of a program stream: a pack.
bool startsWithPack(const Bytes& head);

// Start codes of media packets: sound, pictures, private streams.
bool isMediaStreamId(unsigned char id);

// A media packet's times in 90 kHz ticks; without a decoding time of its own, it decodes
// at its presentation time.
struct PesTimes
{
    uint64_t pts = 0;
    uint64_t dts = 0;
};

// The times of the media packet whose start code opens data[0, size); false when it tells
// none. Its marker bits must hold, as a chance start code's rarely do. MPEG-1 and MPEG-2
// headers alike.
bool pesTimes(const unsigned char* data, size_t size, PesTimes& times);

// Where a transport packet's payload starts, counted from its sync byte; 0 when it has none.
size_t payloadAt(const unsigned char* packet);

inline uint32_t be16(const unsigned char* p) { return uint32_t(p[0]) << 8 | p[1]; }

}  // namespace mpegstream
