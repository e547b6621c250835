#include "containerlook.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace encwork {

namespace {

// AVI lists its streams, and transport and program streams show theirs, within this much
// of the file's start; a look that finds nothing there leaves the question to libav.
constexpr size_t kHeadBytes = 1 << 20;
// An MP4 file's stream list ('moov') larger than this is left to libav, which reads it anyway.
constexpr uint64_t kMovieBoxLimit = 16 << 20;
// Top-level boxes of an MP4 file walked at most to find its stream list.
constexpr int kTopBoxes = 64;

// MPEG transport stream packets: plain, with a four-byte time code before each (as cameras
// and discs write them), or with sixteen bytes of error correction after each.
constexpr unsigned char kSyncByte = 0x47;
struct PacketLayout
{
    size_t size;
    size_t syncAt;
};
constexpr PacketLayout kPacketLayouts[] = {{188, 0}, {192, 4}, {204, 0}};
constexpr int kSyncedPackets = 8;
// Stream types of a transport stream's program table that carry a picture: MPEG-1, MPEG-2,
// MPEG-4 part 2, H.264, H.265 and VC-1.
constexpr unsigned char kPictureStreamTypes[] = {0x01, 0x02, 0x10, 0x1b, 0x24, 0xea};
// Program stream ids 0xE0 to 0xEF carry a picture.
constexpr unsigned char kFirstPictureStreamId = 0xe0, kLastPictureStreamId = 0xef;

uint32_t be16(const unsigned char* p) { return uint32_t(p[0]) << 8 | p[1]; }
uint32_t be32(const unsigned char* p) { return be16(p) << 16 | be16(p + 2); }
uint64_t be64(const unsigned char* p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }
uint32_t le32(const unsigned char* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }

bool named(const unsigned char* p, const char* name) { return std::memcmp(p, name, 4) == 0; }

// Reads up to size bytes at offset; what it could read.
std::vector<unsigned char> readAt(int fd, uint64_t offset, size_t size)
{
    std::vector<unsigned char> data(size);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = pread(fd, data.data() + got, size - got, off_t(offset + got));
        if (n <= 0)
            break;
        got += size_t(n);
    }
    data.resize(got);
    return data;
}

// One box of an MP4 file: its type and where its contents lie.
struct Box
{
    const unsigned char* type = nullptr;
    uint64_t from = 0;
    uint64_t to = 0;
};

// The box that starts at 'at' within [at, end) of a header read as header; false when none
// fits. A box of size 0 runs to the end.
bool boxAt(const unsigned char* header, size_t headerSize, uint64_t at, uint64_t end, Box& box)
{
    if (headerSize < 8 || end - at < 8)
        return false;
    uint64_t size = be32(header);
    uint64_t headerBytes = 8;
    if (size == 1) {
        if (headerSize < 16 || end - at < 16)
            return false;
        size = be64(header + 8);
        headerBytes = 16;
    } else if (size == 0) {
        size = end - at;
    }
    if (size < headerBytes || size > end - at)
        return false;
    box = {header + 4, at + headerBytes, at + size};
    return true;
}

// Calls visit for each box within data[from, to); false when one does not fit.
template <typename Visit>
bool eachBox(const std::vector<unsigned char>& data, uint64_t from, uint64_t to, Visit visit)
{
    for (uint64_t at = from; at < to;) {
        Box box;
        if (!boxAt(data.data() + at, size_t(to - at), at, to, box))
            return false;
        if (!visit(box))
            return true;
        at = box.to;
    }
    return true;
}

// The stream list of an MP4 file: a track whose handler is 'vide' is a picture, unless some
// track names chapter tracks, whose pictures libav takes for covers.
bool movieShowsPicture(const std::vector<unsigned char>& movie)
{
    bool picture = false, chapters = false;
    const bool whole = eachBox(movie, 0, movie.size(), [&](const Box& track) {
        if (!named(track.type, "trak"))
            return true;
        return eachBox(movie, track.from, track.to, [&](const Box& part) {
            if (named(part.type, "tref")) {
                eachBox(movie, part.from, part.to, [&](const Box& reference) {
                    chapters = chapters || named(reference.type, "chap");
                    return !chapters;
                });
            } else if (named(part.type, "mdia")) {
                eachBox(movie, part.from, part.to, [&](const Box& media) {
                    // hdlr: version and flags, a predefined word, then the handler's type.
                    if (named(media.type, "hdlr") && media.to - media.from >= 12)
                        picture = picture || named(movie.data() + media.from + 8, "vide");
                    return true;
                });
            }
            return true;
        });
    });
    return whole && !chapters && picture;
}

// Whether a file starts with a box an MP4 or QuickTime file may start with.
bool startsLikeMp4(const std::vector<unsigned char>& start)
{
    static const char* const kFirstBoxes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide", "pnot"};
    bool known = false;
    for (const char* first : kFirstBoxes)
        known = known || (start.size() >= 8 && named(start.data() + 4, first));
    return known;
}

// Walks the top-level boxes to the stream list.
bool mp4ShowsPicture(int fd, uint64_t fileSize)
{
    uint64_t at = 0;
    for (int i = 0; i < kTopBoxes && at < fileSize; ++i) {
        const std::vector<unsigned char> header = readAt(fd, at, 16);
        Box box;
        if (!boxAt(header.data(), header.size(), at, fileSize, box))
            return false;
        if (named(box.type, "moov"))
            return box.to - box.from <= kMovieBoxLimit
                && movieShowsPicture(readAt(fd, box.from, size_t(box.to - box.from)));
        at = box.to;
    }
    return false;
}

// Matroska and WebM elements: an id and a size, each a variable-length number whose first
// byte's leading zeros tell its length. The id keeps its length marker, the size does not;
// a size of all ones is unknown.
constexpr uint32_t kEbmlHeader = 0x1a45dfa3, kSegment = 0x18538067, kTracks = 0x1654ae6b,
                   kTrackEntry = 0xae, kTrackType = 0x83, kCodecId = 0x86, kContentEncodings = 0x6d80,
                   kCluster = 0x1f43b675;
constexpr uint64_t kVideoTrack = 1;

struct Element
{
    uint32_t id = 0;
    size_t from = 0;  // its contents
    size_t to = 0;    // the end of its contents; the end of the data read when unknown
    bool sized = true;
};

bool vint(const std::vector<unsigned char>& data, size_t& at, size_t maxLength, bool keepMarker, uint64_t& value,
          bool& allOnes)
{
    if (at >= data.size() || data[at] == 0)
        return false;
    size_t length = 1;
    while (!(data[at] & (0x80 >> (length - 1))))
        ++length;
    if (length > maxLength || at + length > data.size())
        return false;
    value = keepMarker ? data[at] : data[at] & (0xff >> length);
    allOnes = value == (0xffu >> length);
    for (size_t i = 1; i < length; ++i) {
        value = value << 8 | data[at + i];
        allOnes = allOnes && data[at + i] == 0xff;
    }
    at += length;
    return true;
}

bool elementAt(const std::vector<unsigned char>& data, size_t at, size_t end, Element& element)
{
    uint64_t id = 0, size = 0;
    bool unused = false, unknown = false;
    if (!vint(data, at, 4, true, id, unused) || !vint(data, at, 8, false, size, unknown) || at > end)
        return false;
    element.id = uint32_t(id);
    element.from = at;
    element.sized = !unknown;
    if (unknown)
        element.to = end;
    else if (size > end - at)
        return false;
    else
        element.to = at + size_t(size);
    return true;
}

// A track whose type is video, with a codec and no content encoding (which libav may refuse
// and drop the track), is a picture. The tracks come before the first cluster.
bool matroskaShowsPicture(const std::vector<unsigned char>& head)
{
    Element header, segment;
    if (!elementAt(head, 0, head.size(), header) || header.id != kEbmlHeader || !header.sized
        || !elementAt(head, header.to, head.size(), segment) || segment.id != kSegment)
        return false;
    Element child;
    for (size_t at = segment.from; at < segment.to && elementAt(head, at, segment.to, child); at = child.to) {
        if (child.id == kCluster || !child.sized)
            return false;
        if (child.id != kTracks)
            continue;
        Element entry;
        for (size_t e = child.from; e < child.to && elementAt(head, e, child.to, entry); e = entry.to) {
            if (entry.id != kTrackEntry || !entry.sized)
                continue;
            bool video = false, codec = false, encoded = false;
            Element field;
            for (size_t f = entry.from; f < entry.to && elementAt(head, f, entry.to, field); f = field.to) {
                if (field.id == kTrackType && field.to - field.from == 1)
                    video = head[field.from] == kVideoTrack;
                codec = codec || field.id == kCodecId;
                encoded = encoded || field.id == kContentEncodings;
            }
            if (video && codec && !encoded)
                return true;
        }
        return false;
    }
    return false;
}

// AVI: the stream headers ('strh') in the header list; 'vids' is a picture, 'iavs' DV with
// its sound.
bool aviShowsPicture(const std::vector<unsigned char>& head)
{
    bool picture = false;
    // Chunks within [from, to): a four-byte id, a little-endian size, contents padded to an
    // even length. Lists hold a type, then chunks: the header list holds a list per stream.
    auto walk = [&](auto& self, size_t from, size_t to, const char* inner) -> void {
        for (size_t at = from; at + 8 <= to && !picture;) {
            const unsigned char* chunk = head.data() + at;
            const size_t size = le32(chunk + 4);
            const size_t end = std::min(to, at + 8 + size);
            if (named(chunk, "LIST") && end >= at + 12) {
                if (named(chunk + 8, "movi"))
                    return;
                if (inner && named(chunk + 8, inner))
                    self(self, at + 12, end, std::strcmp(inner, "hdrl") == 0 ? "strl" : nullptr);
            } else if (named(chunk, "strh") && end >= at + 16) {
                picture = (named(chunk + 8, "vids") && !named(chunk + 12, "DXSB")) || named(chunk + 8, "iavs");
            }
            at += 8 + size + (size & 1);
        }
    };
    walk(walk, 12, head.size(), "hdrl");
    return picture;
}

// A transport stream: the streams its program tables name, from the sections that start and
// end within one packet (as short tables do).
bool transportStreamShowsPicture(const std::vector<unsigned char>& head, PacketLayout layout)
{
    constexpr size_t kPacket = 188;
    constexpr size_t kCrc = 4;
    std::vector<bool> programTables(0x2000);
    for (size_t at = layout.syncAt; at + kPacket <= head.size(); at += layout.size) {
        const unsigned char* packet = head.data() + at;
        if (packet[0] != kSyncByte)
            break;
        const uint32_t pid = be16(packet + 1) & 0x1fff;
        const bool sectionStarts = packet[1] & 0x40;
        const unsigned adaptation = (packet[3] >> 4) & 3;
        const size_t payload = 4 + ((adaptation & 2) ? 1 + packet[4] : 0);
        if (!(adaptation & 1) || !sectionStarts || payload + 1 >= kPacket)
            continue;
        // Offsets from here on count within the packet.
        const size_t section = payload + 1 + packet[payload];
        if (section + 3 > kPacket)
            continue;
        const size_t sectionEnd = section + 3 + (be16(packet + section + 1) & 0x0fff);
        if (sectionEnd > kPacket || sectionEnd < section + 12 + kCrc)
            continue;
        const size_t entriesEnd = sectionEnd - kCrc;
        const unsigned char table = packet[section];
        if (pid == 0 && table == 0x00) {
            for (size_t entry = section + 8; entry + 4 <= entriesEnd; entry += 4) {
                if (be16(packet + entry) != 0)
                    programTables[be16(packet + entry + 2) & 0x1fff] = true;
            }
        } else if (programTables[pid] && table == 0x02) {
            size_t entry = section + 12 + (be16(packet + section + 10) & 0x0fff);
            for (; entry + 5 <= entriesEnd; entry += 5 + (be16(packet + entry + 3) & 0x0fff)) {
                for (unsigned char type : kPictureStreamTypes) {
                    if (packet[entry] == type)
                        return true;
                }
            }
        }
    }
    return false;
}

// A program stream: packs, a system header and PES packets, each after a start code.
bool programStreamShowsPicture(const std::vector<unsigned char>& head)
{
    for (size_t at = 0; at + 6 <= head.size();) {
        const unsigned char* p = head.data() + at;
        if (p[0] != 0 || p[1] != 0 || p[2] != 1)
            break;
        const unsigned char id = p[3];
        if (id == 0xba) {
            // An MPEG-2 pack header holds 14 bytes and its stuffing, an MPEG-1 one 12.
            if ((p[4] >> 6) == 1) {
                if (at + 14 > head.size())
                    break;
                at += 14 + (p[13] & 7);
            } else {
                at += 12;
            }
        } else if (id == 0xb9) {
            break;
        } else if (id >= 0xbb) {
            if (id >= kFirstPictureStreamId && id <= kLastPictureStreamId)
                return true;
            at += 6 + be16(p + 4);
        } else {
            break;
        }
    }
    return false;
}

bool headShowsPicture(const std::vector<unsigned char>& head)
{
    if (head.size() >= 12 && named(head.data(), "RIFF") && named(head.data() + 8, "AVI "))
        return aviShowsPicture(head);
    if (head.size() >= 4 && be32(head.data()) == kEbmlHeader)
        return matroskaShowsPicture(head);
    if (head.size() >= 5 && head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0xba)
        return programStreamShowsPicture(head);
    for (const PacketLayout& layout : kPacketLayouts) {
        bool synced = head.size() >= layout.syncAt + kSyncedPackets * layout.size;
        for (int i = 0; synced && i < kSyncedPackets; ++i)
            synced = head[layout.syncAt + size_t(i) * layout.size] == kSyncByte;
        if (synced)
            return transportStreamShowsPicture(head, layout);
    }
    return false;
}

}  // namespace

bool showsPictureOfItsOwn(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool picture = false;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        picture = startsLikeMp4(readAt(fd, 0, 8)) ? mp4ShowsPicture(fd, uint64_t(st.st_size))
                                                   : headShowsPicture(readAt(fd, 0, kHeadBytes));
    }
    close(fd);
    return picture;
}

}  // namespace encwork
