#include "joinedclips.h"

#include "mpegstream.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace joinedclips {

const char* const kDemuxer = "concat";

const std::vector<std::pair<std::string, std::string>>& openOptions()
{
    static const std::vector<std::pair<std::string, std::string>> options = {
        {"safe", "0"}, {"protocol_whitelist", "data,file,subfile"}};
    return options;
}

namespace {

using namespace mpegstream;
using Offset = long long;

// Times count 90 kHz ticks and wrap at 2^33 (about 26.5 hours). A time further on that lies
// less than half the range ahead runs on, also across the wrap; one further ahead lies behind.
constexpr uint64_t kWrap = uint64_t(1) << 33;
constexpr double kClockRate = 90000.0;
// Pictures decoded out of order may step back this much within one stream; a clip that
// starts again falls back by about its own length.
constexpr uint64_t kReorderTicks = uint64_t(0.25 * kClockRate);

// The look reads the head for the streams, then samples the file at places this far apart in
// its own seconds, so that even clips of a second show their joins; a long file gets at most
// kMostPlaces, which keeps the look to a few megabytes.
constexpr size_t kHeadBytes = 1 << 20;
constexpr double kPlaceSeconds = 0.4;
constexpr long long kLeastSpacing = 4 << 10;
constexpr long long kMostPlaces = 48;
// Reading at a place goes on in growing chunks up to this far for the stream the look follows.
constexpr size_t kFirstChunk = 8 << 10, kLargestChunk = 1 << 20;
constexpr long long kReach = 8 << 20;
// Bytes read past a window's end, so that a packet that starts within it shows its header.
constexpr size_t kOverhang = 256;
// A place between two whose times step on much less than their bytes predict may hide a
// join; such spans are looked at again, at most this many places in all.
constexpr double kHiddenJoinShare = 0.5;
constexpr int kMostExtraPlaces = 1024;
// Around a join found between two places, every packet is read this far either way to find
// where one clip ends and the next begins.
constexpr long long kLocateMargin = 96 << 10;
// A clip's length comes from its first and last bytes, this much of each.
constexpr long long kEdgeBytes = 192 << 10;

int64_t ahead(uint64_t from, uint64_t to)
{
    const uint64_t forward = (to - from) & (kWrap - 1);
    return forward < kWrap / 2 ? int64_t(forward) : int64_t(forward) - int64_t(kWrap);
}

// Whether a later packet of the same stream, decoded at 'to', starts its times again.
bool fallsBack(uint64_t from, uint64_t to)
{
    return ahead(from, to) < -int64_t(kReorderTicks);
}

class File
{
public:
    explicit File(int fd, long long size) : m_fd(fd), m_size(size) {}
    long long size() const { return m_size; }
    Bytes read(long long at, long long count) const
    {
        count = std::max(0LL, std::min(count, m_size - at));
        Bytes data(static_cast<size_t>(count));
        size_t got = 0;
        while (got < data.size()) {
            const ssize_t n = pread(m_fd, data.data() + got, data.size() - got, off_t(at) + off_t(got));
            if (n <= 0)
                break;
            got += size_t(n);
        }
        data.resize(got);
        return data;
    }

private:
    int m_fd;
    long long m_size;
};

// One media packet's start: where it lies (a transport packet's first byte, or a program
// stream packet's start code), where the packet ends, its stream and times.
struct Stamp
{
    long long pos = -1;
    long long end = -1;
    int stream = 0;
    PesTimes times;
    unsigned char id = 0;  // its start code's stream id
    long long payload = 0;  // the bytes it carries as its header tells them; 0 when it does not
};

long long payloadBytes(const unsigned char* pes, size_t size)
{
    const long long length = be16(pes + 4);
    if (length == 0 || size < 9)
        return 0;
    return (pes[6] & 0xc0) == 0x80 ? std::max(0LL, length - 3 - pes[8]) : length;
}

struct Scan
{
    std::vector<Stamp> stamps;
    std::vector<long long> tables;  // transport: the tables' packets; program: packs
    std::vector<long long> ends;    // program stream end codes
    // Where each packet of a stream starts and ends, when kept.
    std::map<int, std::vector<std::pair<long long, long long>>> packets;
};

// Packet ids up to this one carry the tables a transport stream starts with (programs,
// services, the network), which a clip's first packets hold.
constexpr int kLastTablePid = 0x1f;

bool startCodeAt(const Bytes& data, size_t at)
{
    return at + 4 <= data.size() && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1;
}

void scanTransport(const Bytes& data, long long base, size_t limit, const PacketLayout& layout, bool keepPackets,
                   Scan& out)
{
    size_t at = 0;
    while (at < limit) {
        size_t p = at;
        while (p < limit && !syncedFrom(data.data(), data.size(), p + layout.syncAt, layout, 2))
            ++p;
        for (; p < limit && p + layout.syncAt + kTsPacket <= data.size() && data[p + layout.syncAt] == kSyncByte;
             p += layout.size) {
            const unsigned char* packet = data.data() + p + layout.syncAt;
            if (packet[1] & 0x80)  // the sender marked it damaged
                continue;
            const int pid = int(be16(packet + 1) & 0x1fff);
            const bool starts = packet[1] & 0x40;
            if (keepPackets)
                out.packets[pid].push_back({base + Offset(p), base + Offset(p + layout.size)});
            if (!starts)
                continue;
            if (pid <= kLastTablePid)
                out.tables.push_back(base + Offset(p));
            const size_t payload = payloadAt(packet);
            PesTimes times;
            if (payload && pesTimes(packet + payload, kTsPacket - payload, times))
                out.stamps.push_back({base + Offset(p), base + Offset(p + layout.size), pid, times,
                                      packet[payload + 3], payloadBytes(packet + payload, kTsPacket - payload)});
        }
        at = p + 1;
    }
}

void scanProgram(const Bytes& data, long long base, size_t limit, bool keepPackets, Scan& out)
{
    static const unsigned char kPackCode[] = {0, 0, 1, kPackStart};
    const auto resync = [&](size_t from) {
        return size_t(std::search(data.begin() + std::ptrdiff_t(std::min(from, data.size())), data.end(),
                                  std::begin(kPackCode), std::end(kPackCode))
                      - data.begin());
    };
    size_t at = startCodeAt(data, 0) ? 0 : resync(0);
    while (at < limit && startCodeAt(data, at)) {
        const unsigned char id = data[at + 3];
        if (id == kPackStart) {
            out.tables.push_back(base + Offset(at));
            // An MPEG-2 pack header holds 14 bytes and its stuffing, an MPEG-1 one 12.
            if (at + 14 > data.size())
                break;
            at += (data[at + 4] >> 6) == 1 ? 14 + (data[at + 13] & 7) : 12;
        } else if (id == kProgramEnd) {
            out.ends.push_back(base + Offset(at));
            at += 4;
        } else if (id >= kSystemHeader && at + 6 <= data.size()) {
            const size_t length = 6 + be16(data.data() + at + 4);
            int stream = id << 8;
            // A private stream carries several, told apart by their first byte.
            const size_t sub = at + 9 + (at + 9 <= data.size() ? data[at + 8] : 0);
            if (id == 0xbd && (data[at + 6] & 0xc0) == 0x80 && sub < data.size() && sub < at + length)
                stream |= data[sub];
            if (keepPackets)
                out.packets[stream].push_back({base + Offset(at), base + Offset(at + length)});
            PesTimes times;
            if (isMediaStreamId(id) && pesTimes(data.data() + at, std::min(length, data.size() - at), times)) {
                out.stamps.push_back({base + Offset(at), base + Offset(at + length), stream, times, id});
            }
            at += length;
        } else {
            at = resync(at + 1);
        }
    }
}

class Look
{
public:
    Look(const File& file, const PacketLayout* layout) : m_file(file), m_layout(layout) {}

    // Every packet that starts within [from, to).
    Scan scan(long long from, long long to, bool keepPackets = false) const
    {
        Scan out;
        from = std::max(0LL, from);
        to = std::min(to, m_file.size());
        if (from >= to)
            return out;
        const Bytes data = m_file.read(from, to - from + Offset(kOverhang));
        const size_t limit = size_t(std::min<long long>(to - from, Offset(data.size())));
        if (m_layout)
            scanTransport(data, from, limit, *m_layout, keepPackets, out);
        else
            scanProgram(data, from, limit, keepPackets, out);
        return out;
    }

    // The first packet of the followed stream that starts at or after offset; pos -1 when none
    // lies within reach.
    Stamp sampleAt(long long offset) const
    {
        long long chunk = kFirstChunk;
        for (long long at = offset; at < m_file.size() && at - offset < kReach;) {
            const Scan found = scan(at, at + chunk);
            for (const Stamp& s : found.stamps) {
                if (s.stream == m_followed)
                    return s;
            }
            at += chunk;
            chunk = std::min<long long>(chunk * 2, kLargestChunk);
        }
        return {};
    }

    bool transport() const { return m_layout != nullptr; }

    int m_followed = -1;

private:
    const File& m_file;
    const PacketLayout* m_layout;
};

// The stream the look follows: the one whose packets start most often in the head, so that
// every place finds one soon.
int followedStream(const Scan& head)
{
    std::map<int, int> starts;
    for (const Stamp& s : head.stamps)
        ++starts[s.stream];
    int best = -1, most = 0;
    for (const auto& [stream, count] : starts) {
        if (count > most) {
            best = stream;
            most = count;
        }
    }
    return best;
}

class JoinFinder
{
public:
    // ticksPerByte: the followed stream's pace in the head; firstTime: where the first clip's
    // times start, as later clips' times mostly do.
    JoinFinder(const Look& look, double ticksPerByte, uint64_t firstTime)
        : m_look(look), m_ticksPerByte(ticksPerByte), m_firstTime(firstTime)
    {
    }

    // Looks at the span between two places of the followed stream. A join is looked for where
    // the later place's time says its clip began, and in the middle, by turns.
    void examine(const Stamp& a, const Stamp& b, bool guess = true)
    {
        if (b.pos <= a.pos)
            return;
        const bool back = fallsBack(a.times.dts, b.times.dts);
        const bool hidden = !back && m_ticksPerByte > 0.0 && b.pos - a.pos > 2 * kLeastSpacing
            && double(ahead(a.times.dts, b.times.dts)) < kHiddenJoinShare * m_ticksPerByte * double(b.pos - a.pos);
        if (!back && !hidden)
            return;
        const bool split = m_extraPlaces < kMostExtraPlaces && b.pos - a.pos > kLocateMargin;
        if (split) {
            ++m_extraPlaces;
            const Offset half = a.pos + (b.pos - a.pos) / 2;
            std::vector<Offset> tries = {half};
            const int64_t intoClip = ahead(m_firstTime, b.times.dts);
            if (guess && back && m_ticksPerByte > 0.0 && intoClip >= 0) {
                const Offset began = b.pos - Offset(double(intoClip) / m_ticksPerByte) - kLocateMargin / 2;
                if (began > a.pos && began < b.pos)
                    tries.insert(tries.begin(), began);
            }
            for (Offset at : tries) {
                const Stamp middle = m_look.sampleAt(at);
                if (middle.pos > a.pos && middle.pos < b.pos) {
                    examine(a, middle, !guess);
                    examine(middle, b, !guess);
                    return;
                }
            }
        }
        if (back || b.pos - a.pos <= kLocateMargin)
            locate(a, b);
    }

    std::vector<long long> joins() const
    {
        std::vector<long long> sorted = m_joins;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        return sorted;
    }

private:
    // Reads every packet around the span and notes where each clip that starts within it begins.
    void locate(const Stamp& a, const Stamp& b)
    {
        const Scan around = m_look.scan(a.pos - kLocateMargin, b.pos + kLocateMargin, true);
        std::map<int, std::vector<const Stamp*>> streams;
        for (const Stamp& s : around.stamps)
            streams[s.stream].push_back(&s);
        const std::vector<const Stamp*>& followed = streams[m_look.m_followed];
        std::vector<size_t> restarts;
        for (size_t i = 1; i < followed.size(); ++i) {
            if (followed[i]->pos > a.pos && followed[i]->pos <= b.pos
                && fallsBack(followed[i - 1]->times.dts, followed[i]->times.dts))
                restarts.push_back(i);
        }
        for (size_t r = 0; r < restarts.size(); ++r) {
            const Stamp& last = *followed[restarts[r] - 1];
            const Stamp& first = *followed[restarts[r]];
            const long long nextRestart = r + 1 < restarts.size() ? followed[restarts[r + 1]]->pos
                                                                  : std::numeric_limits<long long>::max();
            long long lower = lastPacketBefore(around, last, first.pos);
            long long upper = first.pos;
            for (const auto& [stream, stamps] : streams) {
                if (stream == m_look.m_followed)
                    continue;
                for (size_t j = 1; j < stamps.size() && stamps[j]->pos < nextRestart; ++j) {
                    if (stamps[j]->pos <= last.pos || !fallsBack(stamps[j - 1]->times.dts, stamps[j]->times.dts))
                        continue;
                    lower = std::max(lower, lastPacketBefore(around, *stamps[j - 1], stamps[j]->pos));
                    upper = std::min(upper, stamps[j]->pos);
                    break;
                }
            }
            if (lower > upper)
                lower = last.end;
            m_joins.push_back(boundary(around, lower, upper));
        }
    }

    // Where the last packet of s's stream that starts before 'before' ends: the earlier
    // clip reaches at least that far.
    Offset lastPacketBefore(const Scan& around, const Stamp& s, Offset before) const
    {
        Offset last = s.end;
        const auto found = around.packets.find(s.stream);
        if (found != around.packets.end()) {
            for (const auto& [start, end] : found->second) {
                if (start < before)
                    last = std::max(last, end);
            }
        }
        return last;
    }

    // Where the later clip starts, between the earlier clip's last packet and the later one's
    // first: at the later clip's first table (a transport stream's program tables, or a
    // program stream's pack, after an end code where there is one).
    Offset boundary(const Scan& around, Offset lower, Offset upper) const
    {
        Offset from = lower;
        for (Offset end : around.ends) {
            if (end >= lower && end < upper) {
                from = end + 4;
                break;
            }
        }
        for (Offset table : around.tables) {
            if (table >= from && table <= upper)
                return table;
        }
        return std::min(from, upper);
    }

    const Look& m_look;
    double m_ticksPerByte;
    uint64_t m_firstTime;
    int m_extraPlaces = 0;
    std::vector<long long> m_joins;
};

constexpr int64_t kLongestFrameTicks = int64_t(0.1 * kClockRate);

// Bytes of a stream's packets that start within [from, to).
Offset streamBytes(const Scan& scan, int stream, Offset from, Offset to)
{
    Offset bytes = 0;
    const auto found = scan.packets.find(stream);
    if (found == scan.packets.end())
        return 0;
    for (const auto& [start, end] : found->second) {
        if (start >= from && start < to)
            bytes += end - start;
    }
    return bytes;
}

// Seconds a clip lasts: from its earliest presentation time near its start to the end of
// the last one near its end. A picture's last packet lasts a frame, the step of its times; a
// sound's last packet, which often holds fewer frames than the others, lasts as long as its
// bytes take at the stream's pace: in a transport stream, where each of its packets is timed,
// the payloads its headers tell; in a program stream, where some are not, all its bytes.
double clipLength(const Look& look, Offset from, Offset to)
{
    const Scan head = look.scan(from, std::min(to, from + kEdgeBytes));
    if (head.stamps.empty())
        return 0.0;
    const uint64_t base = head.stamps.front().times.pts;
    int64_t start = 0;
    for (const Stamp& s : head.stamps)
        start = std::min(start, ahead(base, s.times.pts));
    const Scan tail = look.scan(std::max(from, to - kEdgeBytes), to, true);
    std::map<int, std::vector<const Stamp*>> streams;
    for (const Stamp& s : tail.stamps)
        streams[s.stream].push_back(&s);
    int64_t end = start;
    for (const auto& [stream, stamps] : streams) {
        std::vector<int64_t> times;
        for (const Stamp* s : stamps)
            times.push_back(ahead(base, s->times.pts));
        std::sort(times.begin(), times.end());
        int64_t step = 0;
        for (size_t i = 1; i < times.size(); ++i) {
            if (times[i] > times[i - 1] && (step == 0 || times[i] - times[i - 1] < step))
                step = times[i] - times[i - 1];
        }
        // Some writers time only a few of a picture's packets: a step that long tells no frame.
        if (step > kLongestFrameTicks)
            step = 0;
        const Stamp* last = stamps.back();
        const bool picture = last->id >= 0xe0 && last->id <= 0xef;
        if (!picture && stamps.size() >= 2) {
            const Stamp* first = stamps.front();
            const int64_t took = ahead(first->times.pts, last->times.pts);
            Offset paced = 0, left = last->payload;
            for (size_t i = 0; i + 1 < stamps.size(); ++i)
                paced = stamps[i]->payload > 0 && paced >= 0 ? paced + stamps[i]->payload : -1;
            if (!look.transport() || paced <= 0 || left <= 0) {
                paced = streamBytes(tail, stream, first->pos, last->pos);
                left = streamBytes(tail, stream, last->pos, to);
            }
            if (took > 0 && paced > 0)
                step = int64_t(double(took) * double(left) / double(paced) + 0.5);
        }
        end = std::max(end, times.back() + step);
    }
    return double(end - start) / kClockRate;
}

std::vector<Clip> clipsIn(const File& file)
{
    // Other files are told by their first packets' bytes, before anything more is read.
    const Bytes start = file.read(0, Offset(kPacketLayouts[2].size * kSyncedPackets));
    if (!transportLayout(start) && !startsWithPack(start))
        return {};
    const Bytes head = file.read(0, Offset(kHeadBytes));
    const PacketLayout* layout = transportLayout(head);
    Look look(file, layout);
    const Scan headScan = look.scan(0, Offset(head.size()));
    look.m_followed = followedStream(headScan);
    if (look.m_followed < 0)
        return {};

    // The followed stream's bytes per second in the head set how far apart the places lie.
    const Stamp* first = nullptr;
    const Stamp* last = nullptr;
    for (const Stamp& s : headScan.stamps) {
        if (s.stream != look.m_followed)
            continue;
        if (!first)
            first = &s;
        if (!last || ahead(last->times.dts, s.times.dts) > 0)
            last = &s;
    }
    double ticksPerByte = 0.0;
    long long spacing = Offset(head.size());
    if (first && last && last->pos > first->pos && ahead(first->times.dts, last->times.dts) > 0) {
        ticksPerByte = double(ahead(first->times.dts, last->times.dts)) / double(last->pos - first->pos);
        spacing = Offset(kPlaceSeconds * kClockRate / ticksPerByte);
    }
    spacing = std::max({spacing, kLeastSpacing, file.size() / kMostPlaces});

    std::vector<Stamp> places;
    for (long long at = 0; at < file.size(); at += spacing) {
        const Stamp s = look.sampleAt(at);
        if (s.pos >= 0 && (places.empty() || s.pos > places.back().pos))
            places.push_back(s);
    }
    JoinFinder finder(look, ticksPerByte, first ? first->times.dts : 0);
    for (size_t i = 1; i < places.size(); ++i)
        finder.examine(places[i - 1], places[i]);
    const std::vector<long long> joins = finder.joins();
    if (joins.empty())
        return {};

    std::vector<Clip> clips;
    long long from = 0;
    for (size_t i = 0; i <= joins.size(); ++i) {
        const long long to = i < joins.size() ? joins[i] : file.size();
        if (to > from)
            clips.push_back({from, to, clipLength(look, from, to)});
        from = to;
    }
    return clips;
}

std::string base64(const std::string& text)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= text.size(); i += 3) {
        const uint32_t v = uint32_t(uint8_t(text[i])) << 16 | uint32_t(uint8_t(text[i + 1])) << 8 | uint8_t(text[i + 2]);
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
    }
    if (i + 1 == text.size()) {
        const uint32_t v = uint32_t(uint8_t(text[i])) << 16;
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == text.size()) {
        const uint32_t v = uint32_t(uint8_t(text[i])) << 16 | uint32_t(uint8_t(text[i + 1])) << 8;
        out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], '='};
    }
    return out;
}

// A word of the list in single quotes, where nothing is special but the quote itself, which
// closes the quotes, stands escaped and opens them again.
std::string quoted(const std::string& word)
{
    std::string out = "'";
    for (char c : word)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool listCanCarry(const std::string& path)
{
    return path.find_first_of("\r\n") == std::string::npos && path.find('\0') == std::string::npos;
}

}  // namespace

std::vector<Clip> clipsOf(const std::string& path)
{
    // A named pipe is not even opened: its reader is the job, which reads it once.
    struct stat st {};
    if (!listCanCarry(path) || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::vector<Clip> clips;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        clips = clipsIn(File(fd, Offset(st.st_size)));
    close(fd);
    return clips.size() >= 2 ? clips : std::vector<Clip>();
}

std::string movieUrl(const std::string& path, const std::vector<Clip>& clips)
{
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/') {
        char* here = getcwd(nullptr, 0);
        absolute = std::string(here ? here : "") + "/" + path;
        std::free(here);
    }
    std::string list = "ffconcat version 1.0\n";
    char number[64];
    for (const Clip& clip : clips) {
        list += "file " + quoted("subfile,,start," + std::to_string(clip.byteStart) + ",end,"
                                 + std::to_string(clip.byteEnd) + ",,:file:" + absolute) + "\n";
        if (clip.length > 0.0) {
            std::snprintf(number, sizeof number, "%.6f", clip.length);
            list += std::string("duration ") + number + "\n";
        }
    }
    return "data:text/plain;base64," + base64(list);
}

}  // namespace joinedclips
