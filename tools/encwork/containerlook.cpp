#include "containerlook.h"

#include "platform/mpegstream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace encwork {

namespace {

using namespace mpegstream;

// AVI lists its streams, and transport and program streams show theirs, within this much
// of the file's start; a look that finds nothing there leaves the question to libav.
constexpr size_t kHeadBytes = 1 << 20;
// An MP4 file's stream list ('moov') larger than this is left to libav, which reads it anyway.
constexpr uint64_t kMovieBoxLimit = 16 << 20;
// Top-level boxes of an MP4 file walked at most; a file with more (fragments) is left to libav.
constexpr int kTopBoxes = 64;

// Stream types of a transport stream's program table that carry a picture: MPEG-1, MPEG-2,
// MPEG-4 part 2, H.264, H.265 and VC-1.
constexpr unsigned char kPictureStreamTypes[] = {0x01, 0x02, 0x10, 0x1b, 0x24, 0xea};
// Program stream ids 0xE0 to 0xEF carry a picture.
constexpr unsigned char kFirstPictureStreamId = 0xe0, kLastPictureStreamId = 0xef;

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

// Some QuickTime writers end a list of boxes with a four-byte zero, which libav skips.
constexpr uint64_t kTerminatorBytes = 4;

bool isTerminator(const unsigned char* rest, uint64_t restSize)
{
    return restSize == kTerminatorBytes && be32(rest) == 0;
}

// What a visitor of boxes tells the walk, and what a walk tells its caller: Continue when
// every box was read, Unreadable when a box did not fit or a visitor could not read its own.
// Only a walk that continued to the end has seen everything libav sees.
enum class Walk { Continue, Unreadable };

// Calls visit for each box within data[from, to).
template <typename Visit>
Walk eachBox(const std::vector<unsigned char>& data, uint64_t from, uint64_t to, Visit visit)
{
    for (uint64_t at = from; at < to;) {
        if (isTerminator(data.data() + at, to - at))
            break;
        Box box;
        if (!boxAt(data.data() + at, size_t(to - at), at, to, box))
            return Walk::Unreadable;
        if (visit(box) == Walk::Unreadable)
            return Walk::Unreadable;
        at = box.to;
    }
    return Walk::Continue;
}

// How often four bytes occur within data[from, to).
size_t mentions(const std::vector<unsigned char>& data, uint64_t from, uint64_t to, const char* name)
{
    size_t count = 0;
    for (auto at = data.begin() + std::ptrdiff_t(from), end = data.begin() + std::ptrdiff_t(to);
         (at = std::search(at, end, name, name + 4)) != end; ++at)
        ++count;
    return count;
}

// The lists within a track that hold its handlers, each within the one before: the media and
// its information. libav takes the last handler it meets.
constexpr const char* kTrackLists[] = {"mdia", "minf"};

// The handlers that set what a track is: a picture, a sound, subtitles.
constexpr const char* kVideoHandler = "vide";
constexpr const char* kOtherHandlers[] = {"soun", "subp", "clcp"};

// A list of a track at some depth (0 for the track itself): whether the handlers within make
// it a picture, and how many the walk found.
Walk readTrack(const std::vector<unsigned char>& movie, const Box& list, size_t depth, bool& video,
               size_t& handlers)
{
    return eachBox(movie, list.from, list.to, [&](const Box& box) {
        // libav stops reading a list at a track or media data within it.
        if (named(box.type, "trak") || named(box.type, "mdat"))
            return Walk::Unreadable;
        if (depth < std::size(kTrackLists) && named(box.type, kTrackLists[depth]))
            return readTrack(movie, box, depth + 1, video, handlers);
        if (!named(box.type, "hdlr"))
            return Walk::Continue;
        // hdlr: version and flags, a predefined word, then the handler's type.
        if (box.to - box.from < 12)
            return Walk::Unreadable;
        ++handlers;
        const unsigned char* handler = movie.data() + box.from + 8;
        if (named(handler, kVideoHandler))
            video = true;
        for (const char* other : kOtherHandlers)
            video = video && !named(handler, other);
        return Walk::Continue;
    });
}

// Boxes whose mention anywhere in a stream list leaves the file to libav: a chapter reference,
// which libav honours in whichever box its walker meets it, and a compressed stream list,
// whose tracks only libav reads.
constexpr const char* kUnsureBoxes[] = {"chap", "cmov"};

// The stream list of an MP4 file: a track whose handler is 'vide' is a picture, unless the
// movie names chapter tracks, whose pictures libav takes for covers. libav honours a handler
// in any box of the track, so a handler the walk does not reach leaves the file to libav.
bool movieShowsPicture(const std::vector<unsigned char>& movie)
{
    for (const char* unsure : kUnsureBoxes) {
        if (mentions(movie, 0, movie.size(), unsure) != 0)
            return false;
    }
    bool picture = false;
    const Walk walk = eachBox(movie, 0, movie.size(), [&](const Box& track) {
        if (!named(track.type, "trak"))
            return Walk::Continue;
        bool video = false;
        size_t handlers = 0;
        const Walk read = readTrack(movie, track, 0, video, handlers);
        if (read != Walk::Continue || handlers != mentions(movie, track.from, track.to, "hdlr"))
            return Walk::Unreadable;
        picture = picture || video;
        return Walk::Continue;
    });
    return walk == Walk::Continue && picture;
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

// Top-level boxes libav reads nothing from that could name a track or a chapter. Any other
// (fragments, a movie-wide 'meta', a stray track) leaves the file to libav.
constexpr const char* kPlainTopBoxes[] = {"ftyp", "mdat", "free", "skip", "wide", "pnot", "uuid"};

// Walks every top-level box, since libav reads them all, and reads the one stream list.
bool mp4ShowsPicture(int fd, uint64_t fileSize)
{
    std::vector<unsigned char> movie;
    bool foundMovie = false;
    uint64_t at = 0;
    for (int i = 0; at < fileSize; ++i) {
        const std::vector<unsigned char> header = readAt(fd, at, 16);
        if (isTerminator(header.data(), std::min<uint64_t>(header.size(), fileSize - at)))
            break;
        Box box;
        if (i == kTopBoxes || !boxAt(header.data(), header.size(), at, fileSize, box))
            return false;
        if (named(box.type, "moov")) {
            if (foundMovie || box.to - box.from > kMovieBoxLimit)
                return false;
            movie = readAt(fd, box.from, size_t(box.to - box.from));
            if (movie.size() != box.to - box.from)
                return false;
            foundMovie = true;
        } else if (std::none_of(std::begin(kPlainTopBoxes), std::end(kPlainTopBoxes),
                                [&](const char* plain) { return named(box.type, plain); })) {
            return false;
        }
        at = box.to;
    }
    return foundMovie && movieShowsPicture(movie);
}

// Matroska and WebM elements: an id and a size, each a variable-length number whose first
// byte's leading zeros tell its length. The id keeps its length marker, the size does not;
// a size of all ones is unknown.
constexpr uint32_t kEbmlHeader = 0x1a45dfa3, kSegment = 0x18538067, kTracks = 0x1654ae6b,
                   kTrackEntry = 0xae, kTrackType = 0x83, kCodecId = 0x86, kContentEncodings = 0x6d80,
                   kCluster = 0x1f43b675;
constexpr unsigned char kVideoCodecMark = 'V';
// Ids of four bytes belong to the segment's own children (a cluster, the tags): found among
// the tracks, libav may take them for the tracks' end.
constexpr uint32_t kLargestTrackId = 0xffffff;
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

// A track whose type is video, with a video codec ('V_...', else libav drops the track) and
// no content encoding (which libav may refuse), is a picture. libav keeps a field's last
// value. The tracks come before the first cluster; an element the look cannot read leaves
// the file to libav.
bool matroskaShowsPicture(const std::vector<unsigned char>& head)
{
    Element header, segment;
    if (!elementAt(head, 0, head.size(), header) || header.id != kEbmlHeader || !header.sized
        || !elementAt(head, header.to, head.size(), segment) || segment.id != kSegment)
        return false;
    Element child;
    for (size_t at = segment.from; at < segment.to; at = child.to) {
        if (!elementAt(head, at, segment.to, child) || child.id == kCluster || !child.sized)
            return false;
        if (child.id != kTracks)
            continue;
        Element entry;
        for (size_t e = child.from; e < child.to; e = entry.to) {
            if (!elementAt(head, e, child.to, entry) || !entry.sized || entry.id > kLargestTrackId)
                return false;
            if (entry.id != kTrackEntry)
                continue;
            bool video = false, videoCodec = false, encoded = false;
            Element field;
            for (size_t f = entry.from; f < entry.to; f = field.to) {
                if (!elementAt(head, f, entry.to, field) || !field.sized || field.id > kLargestTrackId)
                    return false;
                if (field.id == kTrackType)
                    video = field.to - field.from == 1 && head[field.from] == kVideoTrack;
                else if (field.id == kCodecId)
                    videoCodec = field.to > field.from && head[field.from] == kVideoCodecMark;
                encoded = encoded || field.id == kContentEncodings;
            }
            if (video && videoCodec && !encoded)
                return true;
        }
        return false;
    }
    return false;
}

// AVI's header as libav reads it: one run of chunks up to the list of packets ('movi'), each
// list entered where it starts except the file's information. A stream header ('strh') adds
// a stream and tells its kind; the first stream format ('strf') with contents that follows
// fixes it: for 'vids' a picture, unless its format is DivX subtitles. 'iavs' is DV with its
// sound, a picture whatever its format. Anything the look cannot read leaves the file to
// libav.
bool aviShowsPicture(const std::vector<unsigned char>& head)
{
    constexpr size_t kChunkHeader = 8, kListHeader = 12, kLargestHeaderChunk = 1000000;
    // The format's four-character code in a stream format for pictures (a bitmap header).
    constexpr size_t kCompressionAt = 16, kBitmapHeader = 40;
    constexpr const char* kSubtitleFormats[] = {"DXSA", "DXSB"};
    bool picture = false;
    bool formatPending = false;
    const unsigned char* kind = nullptr;
    for (size_t at = 12; at + kChunkHeader <= head.size();) {
        const unsigned char* chunk = head.data() + at;
        const size_t size = le32(chunk + 4);
        const size_t contents = at + kChunkHeader;
        if (named(chunk, "LIST")) {
            if (at + kListHeader > head.size())
                return false;
            if (named(chunk + 8, "movi"))
                return picture;
            const bool skipped = named(chunk + 8, "INFO") || named(chunk + 8, "ncdt");
            at = skipped ? contents + size + (size & 1) : at + kListHeader;
            continue;
        }
        // libav takes a chunk this large for the start of the packets.
        if (size > kLargestHeaderChunk)
            return false;
        if (named(chunk, "strh")) {
            if (contents + 8 > head.size())
                return false;
            if (!named(chunk + 8, "pads")) {
                kind = chunk + 8;
                formatPending = true;
                picture = picture || named(kind, "iavs");
            }
        } else if (named(chunk, "strf") && formatPending && size != 0) {
            formatPending = false;
            if (named(kind, "vids")) {
                if (size < kBitmapHeader || contents + kBitmapHeader > head.size())
                    return false;
                const unsigned char* format = head.data() + contents + kCompressionAt;
                picture = picture || std::none_of(std::begin(kSubtitleFormats), std::end(kSubtitleFormats),
                                                  [&](const char* subtitles) { return named(format, subtitles); });
            }
        }
        at = contents + size + (size & 1);
    }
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
        if (id == kPackStart) {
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
    // libav reads past an ID3 tag before it looks at what follows.
    if (head.size() >= 3 && std::memcmp(head.data(), "ID3", 3) == 0)
        return false;
    if (head.size() >= 12 && named(head.data(), "RIFF") && named(head.data() + 8, "AVI "))
        return aviShowsPicture(head);
    if (head.size() >= 4 && be32(head.data()) == kEbmlHeader)
        return matroskaShowsPicture(head);
    if (startsWithPack(head))
        return programStreamShowsPicture(head);
    const PacketLayout* layout = transportLayout(head);
    return layout && transportStreamShowsPicture(head, *layout);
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
                                                   : headShowsPicture(readAt(fd, 0, std::min(kHeadBytes, size_t(st.st_size))));
    }
    close(fd);
    return picture;
}

}  // namespace encwork
