#include "streamcheck.h"

#include "jobplan.h"
#include "libav.h"
#include "trimcheck.h"
#include "probetext.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace encwork {

namespace {

// A seek that lands this little after the span's start passed over nothing of it: time
// stamps come rounded.
constexpr double kLandingSlack = 0.001;

// How far into a trim the sound of the sources is measured, so that a long trim, or one to
// the end of a long file, is not read whole beside the job.
constexpr double kSoundReachSeconds = 600.0;
// What the written sound may lack of the sources' without failing the job: a coder's frame
// at either end, and a share for sources whose time stamps run unevenly.
constexpr double kSoundSlackSeconds = 0.3;
constexpr double kSoundSlackShare = 0.1;

// The stream a packet belongs to; null for an index the file does not declare.
const AVStream* streamOf(const AVFormatContext* context, const AVPacket& packet)
{
    const bool known = packet.stream_index >= 0 && unsigned(packet.stream_index) < context->nb_streams;
    return known ? context->streams[packet.stream_index] : nullptr;
}

StreamKinds kindOf(const AVStream* stream)
{
    const AVMediaType type = stream->codecpar->codec_type;
    StreamKinds kind;
    kind.picture = type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
    kind.sound = type == AVMEDIA_TYPE_AUDIO;
    return kind;
}

void add(StreamKinds kind, StreamKinds& kinds)
{
    kinds.picture = kinds.picture || kind.picture;
    kinds.sound = kinds.sound || kind.sound;
}

bool covers(StreamKinds kinds, StreamKinds wanted)
{
    return (kinds.picture || !wanted.picture) && (kinds.sound || !wanted.sound);
}

// How much sound a file holds in a stretch of time: of each sound stream, from its first
// packet's start to its last one's end, and the sum of its packets' lengths, the larger.
class SoundReach
{
public:
    void add(int stream, double from, double to)
    {
        Reach& r = m_streams.try_emplace(stream, Reach{from, to, 0.0}).first->second;
        r.first = std::min(r.first, from);
        r.last = std::max(r.last, to);
        r.sum += to - from;
    }
    // The least of the streams, which the job may have taken any of; the most where asked.
    double seconds(bool most) const
    {
        double result = -1.0;
        for (const auto& [stream, r] : m_streams) {
            const double held = std::max(r.last - r.first, r.sum);
            result = result < 0.0 ? held : most ? std::max(result, held) : std::min(result, held);
        }
        return std::max(result, 0.0);
    }

private:
    struct Reach
    {
        double first = 0.0, last = 0.0, sum = 0.0;
    };
    std::map<int, Reach> m_streams;
};

// Reads a source's packets from where it stands up to the span's end, noting the kinds of
// stream with a packet within the span, and how much sound the span's first stretch holds
// (up to kSoundReachSeconds) where sound is given. False when the reading began after the
// span's start: whatever lay before was passed over.
bool readSpanKinds(const Libav& av, AVFormatContext* context, Span span, StreamKinds declared,
                   StreamKinds& carried, SoundReach* sound)
{
    const double fileStart =
        context->start_time == AV_NOPTS_VALUE ? 0.0 : context->start_time / double(AV_TIME_BASE);
    const double stretchEnd = span.start + (span.length >= 0.0 ? std::min(span.length, kSoundReachSeconds)
                                                               : kSoundReachSeconds);
    bool stretchRead = !sound;
    // The stretch is read once each sound stream has passed its end.
    unsigned soundStreams = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        soundStreams += kindOf(context->streams[i]).sound ? 1 : 0;
    std::set<int> passed;
    double earliest = span.start;
    bool timed = false;
    AVPacket* packet = av.packetAlloc();
    while (packet && !(covers(carried, declared) && stretchRead) && av.readFrame(context, packet) >= 0) {
        const AVStream* stream = streamOf(context, *packet);
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // Where the reading stands: a picture shown later than it is decoded keeps its
        // decoding time.
        const int64_t order = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        bool within = true, after = false;
        if (stream && stamp != AV_NOPTS_VALUE) {
            const double base = av_q2d(stream->time_base);
            const double from = stamp * base - fileStart;
            const double to = from + packet->duration * base;
            within = inSpan(from, to, span);
            after = span.length >= 0.0 && from > span.start + span.length + kInterleaveSeconds;
            const double at = order * base - fileStart;
            earliest = timed ? std::min(earliest, at) : at;
            timed = true;
            const bool soundPacket = sound && kindOf(stream).sound;
            // A packet of unknown length counts from its start: the next one's start ends it.
            if (soundPacket && from < stretchEnd && std::max(from, to) >= span.start)
                sound->add(packet->stream_index, std::max(from, span.start), std::clamp(to, from, stretchEnd));
            if (soundPacket && from >= stretchEnd)
                passed.insert(packet->stream_index);
            stretchRead = stretchRead || passed.size() >= soundStreams || at > stretchEnd + kInterleaveSeconds;
        }
        if (stream && within)
            add(kindOf(stream), carried);
        av.packetUnref(packet);
        if (after)
            break;
    }
    av.packetFree(&packet);
    return !timed || earliest <= span.start + kLandingSlack;
}

// The kinds of stream with a packet within the span of a source; false when it cannot be
// opened. A seek follows one stream (the picture): where that one starts after the span's
// start, the seek lands on its first packet, past the others' packets before it, or fails.
// The source is then read from its beginning, which holds only those others up to there.
bool libavSourceKinds(const Libav& av, const std::string& path, Span span, StreamKinds& carried,
                      SoundReach* sound)
{
    StreamKinds declared;
    AVFormatContext* context = openMedia(av, path);
    if (!context)
        return false;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        add(kindOf(context->streams[i]), declared);
    bool sought = false;
    if (span.start > 0.0) {
        const double fileStart =
            context->start_time == AV_NOPTS_VALUE ? 0.0 : context->start_time / double(AV_TIME_BASE);
        const int64_t at = int64_t((fileStart + span.start) * AV_TIME_BASE);
        sought = av.seekFrame(context, -1, at, AVSEEK_FLAG_BACKWARD) >= 0;
    }
    // A seek that fails leaves the reading anywhere, at worst at the end.
    SoundReach reach;
    SoundReach* measure = sound ? &reach : nullptr;
    const bool whole = (span.start <= 0.0 || sought) && readSpanKinds(av, context, span, declared, carried, measure);
    if (!whole && !covers(carried, declared)) {
        av.closeInput(&context);
        context = openMedia(av, path);
        carried = {};
        reach = {};
        if (context)
            readSpanKinds(av, context, span, declared, carried, measure);
    }
    if (sound)
        *sound = reach;
    if (context)
        av.closeInput(&context);
    return true;
}

// The kinds of stream with at least one packet in a written file, read until those wanted
// are seen (a good file shows them in its first packets) or to its end.
StreamKinds libavKeptKinds(const Libav& av, const std::string& path, StreamKinds wanted)
{
    StreamKinds kept;
    AVFormatContext* context = openMedia(av, path);
    if (!context)
        return kept;
    AVPacket* packet = av.packetAlloc();
    while (packet && !covers(kept, wanted) && av.readFrame(context, packet) >= 0) {
        if (packet->stream_index >= 0 && unsigned(packet->stream_index) < context->nb_streams)
            add(kindOf(context->streams[packet->stream_index]), kept);
        av.packetUnref(packet);
    }
    av.packetFree(&packet);
    av.closeInput(&context);
    return kept;
}

// How much sound a written file holds, read until it holds at least enough.
double libavSoundSeconds(const Libav& av, const std::string& path, double enough)
{
    AVFormatContext* context = openMedia(av, path);
    if (!context)
        return 0.0;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        if (!kindOf(context->streams[i]).sound)
            context->streams[i]->discard = AVDISCARD_ALL;
    }
    SoundReach reach;
    AVPacket* packet = av.packetAlloc();
    while (packet && reach.seconds(true) < enough && av.readFrame(context, packet) >= 0) {
        const AVStream* stream = streamOf(context, *packet);
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (stream && kindOf(stream).sound && stamp != AV_NOPTS_VALUE) {
            const double base = av_q2d(stream->time_base);
            reach.add(packet->stream_index, stamp * base, (stamp + packet->duration) * base);
        }
        av.packetUnref(packet);
    }
    av.packetFree(&packet);
    av.closeInput(&context);
    return reach.seconds(true);
}

// The same from ffprobe's packet listing.
std::vector<std::string> packetListArgs(const std::string& path, Span span)
{
    std::vector<std::string> args = {"ffprobe", "-v", "error"};
    const std::vector<std::string> interval = spanIntervalArgs(span);
    args.insert(args.end(), interval.begin(), interval.end());
    args.insert(args.end(), {"-show_entries",
                             "format=start_time:stream=index,codec_type:stream_disposition=attached_pic"
                             ":packet=stream_index,pts_time,dts_time,duration_time",
                             "-of", "default", fileArg(path)});
    return args;
}

// False when the listing holds nothing of the file: ffprobe could not read it. landedLate,
// when given, tells whether the listing's packets all came after the span's start.
bool probeKinds(const std::string& listing, Span span, bool whole, StreamKinds& kinds,
                bool* landedLate = nullptr)
{
    const ProbeText text = readProbeText(listing);
    std::vector<StreamKinds> streams;
    for (const ProbeSection& stream : text.streams) {
        const int index = std::atoi(probeValue(stream, "index").c_str());
        if (index < 0 || index > 4096)
            continue;
        if (streams.size() <= size_t(index))
            streams.resize(size_t(index) + 1);
        streams[size_t(index)] = {isPictureStream(stream), isSoundStream(stream)};
    }
    const std::string startText = probeValue(text.format, "start_time");
    const double fileStart = startText.empty() ? 0.0 : std::atof(startText.c_str());
    bool timed = false;
    double earliest = 0.0;
    for (const ProbeSection& packet : text.packets) {
        const int index = std::atoi(probeValue(packet, "stream_index").c_str());
        if (index < 0 || size_t(index) >= streams.size())
            continue;
        std::string stamp = probeValue(packet, "pts_time");
        if (stamp.empty())
            stamp = probeValue(packet, "dts_time");
        const std::string dts = probeValue(packet, "dts_time");
        if (!stamp.empty()) {
            const double at = std::atof((dts.empty() ? stamp : dts).c_str()) - fileStart;
            earliest = timed ? std::min(earliest, at) : at;
            timed = true;
        }
        const double from = std::atof(stamp.c_str()) - fileStart;
        const double to = from + std::atof(probeValue(packet, "duration_time").c_str());
        if (whole || stamp.empty() || inSpan(from, to, span))
            add(streams[size_t(index)], kinds);
    }
    if (landedLate)
        *landedLate = timed && earliest > span.start + kLandingSlack;
    return text.hasFormat;
}

}  // namespace

bool pictureStartsAfter(const std::string& media, double seconds)
{
    const Libav* av = isRegularFile(media) ? libav() : nullptr;
    AVFormatContext* context = av ? openMedia(*av, media) : nullptr;
    if (!context)
        return false;
    StreamKinds declared;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        add(kindOf(context->streams[i]), declared);
    bool later = false;
    AVPacket* packet = declared.picture ? av->packetAlloc() : nullptr;
    bool timed = context->start_time != AV_NOPTS_VALUE;
    double fileStart = timed ? context->start_time / double(AV_TIME_BASE) : 0.0;
    while (packet && av->readFrame(context, packet) >= 0) {
        const AVStream* stream = streamOf(context, *packet);
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        const int64_t order = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        av->packetUnref(packet);
        if (!stream || stamp == AV_NOPTS_VALUE)
            continue;
        const double base = av_q2d(stream->time_base);
        if (!timed) {
            fileStart = order * base;
            timed = true;
        }
        if (kindOf(stream).picture) {
            later = stamp * base - fileStart > seconds + kLandingSlack;
            break;
        }
        if (order * base - fileStart > seconds + kInterleaveSeconds) {
            later = true;
            break;
        }
    }
    av->packetFree(&packet);
    av->closeInput(&context);
    return later;
}

std::string missingStreams(StreamKinds wanted, StreamKinds kept)
{
    const bool lacksPicture = wanted.picture && !kept.picture;
    const bool lacksSound = wanted.sound && !kept.sound;
    if (lacksPicture && lacksSound)
        return "the converted file holds neither picture nor sound, though the input has both";
    if (lacksPicture)
        return "the converted file holds no picture, though the input has one";
    if (lacksSound)
        return "the converted file holds no sound, though the input has some";
    return {};
}

StreamCheck::~StreamCheck()
{
    if (m_reader.joinable())
        m_reader.join();
}

void StreamCheck::readSources(const std::string& pictureSource, const std::string& soundSource, Span span)
{
    m_pictureSource = pictureSource;
    m_soundSource = soundSource;
    m_span = span;
    try {
        m_reader = std::thread([this] {
            // ffmpeg's own threads come first while they keep every core busy.
            setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
            readSourcesNow();
            std::lock_guard<std::mutex> lock(m_doneMutex);
            m_readerDone = true;
            m_doneChanged.notify_all();
        });
    } catch (const std::system_error&) {
        // Read them when the job is done instead.
    }
}

bool StreamCheck::waitForSources(const std::function<bool()>& stopped, int stepMs)
{
    if (!m_reader.joinable())
        return true;
    std::unique_lock<std::mutex> lock(m_doneMutex);
    while (!m_readerDone) {
        if (stopped())
            return false;
        m_doneChanged.wait_for(lock, std::chrono::milliseconds(stepMs));
    }
    return true;
}

bool StreamCheck::sourceKinds(const std::string& path, StreamKinds& carried)
{
    carried = {};
    if (path.empty())
        return true;  // a kind the job leaves out
    if (!isRegularFile(path))
        return false;
    if (const Libav* av = libav()) {
        // Only a trim can make the job take less sound than the span holds: a seek that
        // lands late.
        SoundReach reach;
        const bool measured = (m_span.start > 0.0 || m_span.length >= 0.0) && path == m_soundSource;
        const bool read = libavSourceKinds(*av, path, m_span, carried, measured ? &reach : nullptr);
        if (measured)
            m_soundWithin = reach.seconds(false);
        return read;
    }
    bool landedLate = false;
    const bool read = probeKinds(m_lister(packetListArgs(path, m_span)), m_span, false, carried, &landedLate);
    if (!read || m_span.start <= 0.0 || !landedLate)
        return read;
    // As with libav: the listing's seek followed the picture past what lay before it.
    const Span fromStart{0.0, m_span.length < 0.0 ? -1.0 : m_span.start + m_span.length};
    carried = {};
    return probeKinds(m_lister(packetListArgs(path, fromStart)), m_span, false, carried);
}

StreamKinds StreamCheck::keptKinds(const std::string& path, StreamKinds wanted)
{
    if (const Libav* av = libav())
        return libavKeptKinds(*av, path, wanted);
    StreamKinds kept;
    probeKinds(m_lister(packetListArgs(path, {})), {}, true, kept);
    return kept;
}

void StreamCheck::readSourcesNow()
{
    if (!libav()) {
        m_notice = "encwork: " + libavLibraryName()
            + " cannot be loaded; the converted file is checked with ffprobe";
        if (!m_lister)
            return;
    }
    StreamKinds picture, sound;
    const bool pictureRead = sourceKinds(m_pictureSource, picture);
    bool soundRead = pictureRead;
    if (m_soundSource == m_pictureSource)
        sound = picture;
    else
        soundRead = sourceKinds(m_soundSource, sound);
    m_wanted = {picture.picture, sound.sound};
    m_sourcesRead = pictureRead && soundRead;
    m_read = true;
}

bool StreamCheck::countWithinSpan(const std::string& path, StreamDamage& count)
{
    if (!isRegularFile(path))
        return false;
    if (const Libav* av = libav())
        return libavSpanDamage(*av, path, m_span, count);
    return m_lister && probeSpanDamage(m_lister(spanDecodeArgs(path, count.stream, m_span)), m_span, count);
}

std::string StreamCheck::lacking(const std::string& written)
{
    if (m_reader.joinable())
        m_reader.join();
    else if (!m_read)
        readSourcesNow();
    if (!m_read)
        return {};
    if (!m_wanted.picture && !m_wanted.sound)
        return holdsNothing(written);
    const std::string missing = missingStreams(m_wanted, keptKinds(written, m_wanted));
    if (!missing.empty() || !m_wanted.sound)
        return missing;
    return shortOfSound(written);
}

// A file that holds a small part of the sound its sources hold within the trim is no result:
// the reading of a source skipped what came before where it landed.
std::string StreamCheck::shortOfSound(const std::string& written)
{
    const Libav* av = libav();
    if (!av || m_soundWithin <= 0.0)
        return {};
    const double least = m_soundWithin - kSoundSlackSeconds - m_soundWithin * kSoundSlackShare;
    if (least <= 0.0)
        return {};
    const double held = libavSoundSeconds(*av, written, least);
    if (held >= least)
        return {};
    char words[160];
    std::snprintf(words, sizeof words,
                  "the converted file holds %.1f s of sound, though the source holds %.1f s within the trim", held,
                  m_soundWithin);
    return words;
}

// Nothing was asked of the sources. Where they were read and carry nothing within a trim's
// span, the job took nothing of theirs, whatever ffmpeg wrote: a song's cover shown for the
// span, or padding a decoder or encoder adds at the end. Where they could not be read (a
// pipe), only the written file tells: one without a single packet is no result either, as
// ffmpeg ends well after a seek past the end.
std::string StreamCheck::holdsNothing(const std::string& written)
{
    if (m_span.start > 0.0 && m_sourcesRead)
        return kTrimPastEnd;
    const StreamKinds kept = keptKinds(written, {true, true});
    if (kept.picture || kept.sound)
        return {};
    return m_span.start > 0.0 ? kTrimPastEnd
                              : "the converted file holds neither picture nor sound";
}

}  // namespace encwork
