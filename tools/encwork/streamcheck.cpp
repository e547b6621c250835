#include "streamcheck.h"

#include "containerlook.h"
#include "jobplan.h"
#include "libav.h"
#include "probetext.h"
#include "soundspan.h"
#include "trimcheck.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace encwork {

namespace {

// A seek that lands this little after the span's start passed over nothing of it: time
// stamps come rounded.
constexpr double kLandingSlack = 0.001;
// Our own look at an MPEG stream counts from its first time, libav from its start: a picture
// that starts this much before a time starts before it by either count.
constexpr double kClearlyBefore = 1.0;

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

// Reads a source's packets from where it stands up to the span's end, noting the kinds of
// stream with a packet within the span, and measuring the sound over the span's head where
// measured is true. Times that start again are joined up as the job's reading joins them.
// False when the reading began after the span's start: whatever lay before was passed over.
bool readSpanKinds(const Libav& av, AVFormatContext* context, Span span, StreamKinds declared,
                   StreamKinds& carried, SoundSpan& sound, bool measured)
{
    const double fileStart =
        context->start_time == AV_NOPTS_VALUE ? 0.0 : context->start_time / double(AV_TIME_BASE);
    unsigned soundStreams = 0;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        soundStreams += kindOf(context->streams[i]).sound ? 1 : 0;
    bool headRead = !measured;
    double earliest = span.start;
    bool timed = false;
    AVPacket* packet = av.packetAlloc();
    while (packet && !(covers(carried, declared) && headRead) && av.readFrame(context, packet) >= 0) {
        const AVStream* stream = streamOf(context, *packet);
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // Where the reading stands: a picture shown later than it is decoded keeps its
        // decoding time.
        const int64_t order = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        bool within = true, after = false;
        if (stream && stamp != AV_NOPTS_VALUE) {
            const double base = av_q2d(stream->time_base);
            const StreamKinds kind = kindOf(stream);
            sound.add(packet->stream_index, kind.sound, kind.picture, stampSeconds(packet->pts, base, fileStart),
                      stampSeconds(packet->dts, base, fileStart), packet->duration * base);
            const double from = sound.joined(stamp * base - fileStart);
            within = inSpan(from, from + packet->duration * base, span);
            after = span.length >= 0.0 && from > span.start + span.length + kInterleaveSeconds;
            const double at = order * base - fileStart;
            earliest = timed ? std::min(earliest, at) : at;
            timed = true;
            headRead = headRead || sound.passed(soundStreams);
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
// soundWithin, where given, is how much sound the span's head holds.
bool libavSourceKinds(const Libav& av, const Source& source, Span span, StreamKinds& carried,
                      double* soundWithin)
{
    StreamKinds declared;
    AVFormatContext* context = openMedia(av, source);
    if (!context)
        return false;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        add(kindOf(context->streams[i]), declared);
    const bool timesRestart = context->iformat->flags & AVFMT_TS_DISCONT;
    bool sought = false;
    if (span.start > 0.0) {
        const double fileStart =
            context->start_time == AV_NOPTS_VALUE ? 0.0 : context->start_time / double(AV_TIME_BASE);
        const int64_t at = int64_t((fileStart + span.start) * AV_TIME_BASE);
        sought = av.seekFrame(context, -1, at, AVSEEK_FLAG_BACKWARD) >= 0;
    }
    // A seek that fails leaves the reading anywhere, at worst at the end.
    SoundSpan sound(span, timesRestart);
    const bool measured = soundWithin != nullptr;
    const bool whole =
        (span.start <= 0.0 || sought) && readSpanKinds(av, context, span, declared, carried, sound, measured);
    if (!whole && !covers(carried, declared)) {
        av.closeInput(&context);
        context = openMedia(av, source);
        carried = {};
        sound = SoundSpan(span, timesRestart);
        if (context)
            readSpanKinds(av, context, span, declared, carried, sound, measured);
    }
    if (soundWithin)
        *soundWithin = sound.seconds();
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

// The same from ffprobe's packet listing.
std::vector<std::string> packetListArgs(const Source& source, Span span)
{
    std::vector<std::string> args = {"ffprobe", "-v", "error"};
    const std::vector<std::string> interval = spanIntervalArgs(span, listingSeeks(source));
    args.insert(args.end(), interval.begin(), interval.end());
    args.insert(args.end(), {"-show_entries",
                             "format=start_time,format_name:stream=index,codec_type"
                             ":stream_disposition=attached_pic"
                             ":packet=stream_index,pts_time,dts_time,duration_time",
                             "-of", "default"});
    const Args input = inputArgs(source);
    args.insert(args.end(), input.begin(), input.end());
    return args;
}

// What one listing tells of a file.
struct ListedKinds
{
    bool read = false;        // the listing holds something of the file
    bool landedLate = false;  // its packets all came after the span's start
    double soundWithin = 0.0;  // how much sound the span's head holds
};

ListedKinds probeKinds(const std::string& listing, Span span, bool whole, StreamKinds& kinds)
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
    SoundSpan sound(span, timesMayRestart(probeValue(text.format, "format_name")));
    bool timed = false;
    double earliest = 0.0;
    for (const ProbeSection& packet : text.packets) {
        const int index = std::atoi(probeValue(packet, "stream_index").c_str());
        if (index < 0 || size_t(index) >= streams.size())
            continue;
        const double pts = listedSeconds(packet, "pts_time", fileStart);
        const double dts = listedSeconds(packet, "dts_time", fileStart);
        const double length = std::atof(probeValue(packet, "duration_time").c_str());
        const StreamKinds kind = streams[size_t(index)];
        sound.add(index, kind.sound, kind.picture, pts, dts, length);
        const double stamp = std::isnan(pts) ? dts : pts;
        if (!std::isnan(stamp)) {
            const double at = std::isnan(dts) ? stamp : dts;
            earliest = timed ? std::min(earliest, at) : at;
            timed = true;
        }
        const double from = sound.joined(stamp);
        if (whole || std::isnan(stamp) || inSpan(from, from + length, span))
            add(kind, kinds);
    }
    return {text.hasFormat, timed && earliest > span.start + kLandingSlack, sound.seconds()};
}

}  // namespace

bool pictureStartsAfter(const std::string& media, double seconds,
                        const std::function<double(const std::string& media, double from)>& pictureStart)
{
    if (!isRegularFile(media))
        return false;
    // A camera's stream starts its picture at once: read without libav, whose loading and
    // first look cost a long sound-only job more than the rest of its checks.
    const double mpegStart = mpegPictureStart(media);
    if (mpegStart >= 0.0 && mpegStart + kClearlyBefore <= seconds)
        return false;
    const Libav* av = libav();
    if (!av && pictureStart)
        return pictureStart(media, 0.0) > seconds + kLandingSlack;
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

void StreamCheck::setSources(const Source& pictureSource, const Source& soundSource, Span span)
{
    m_pictureSource = pictureSource;
    m_soundSource = soundSource;
    m_span = span;
}

void StreamCheck::readSources()
{
    if (m_reader.joinable())
        return;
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

bool StreamCheck::sourceKinds(const Source& source, StreamKinds& carried)
{
    carried = {};
    if (source.path.empty())
        return true;  // a kind the job leaves out
    if (!isRegularFile(source.path))
        return false;
    // Only a trim can make the job take less sound than the span holds: a seek that lands
    // late.
    const bool measured = (m_span.start > 0.0 || m_span.length >= 0.0) && source.path == m_soundSource.path;
    if (const Libav* av = libav())
        return libavSourceKinds(*av, source, m_span, carried, measured ? &m_soundWithin : nullptr);
    ListedKinds listed = probeKinds(m_lister(packetListArgs(source, m_span)), m_span, false, carried);
    if (listed.read && m_span.start > 0.0 && listed.landedLate) {
        // As with libav: the listing's seek followed the picture past what lay before it.
        const Span fromStart{0.0, m_span.length < 0.0 ? -1.0 : m_span.start + m_span.length};
        carried = {};
        listed = probeKinds(m_lister(packetListArgs(source, fromStart)), m_span, false, carried);
    }
    if (measured)
        m_soundWithin = listed.soundWithin;
    return listed.read;
}

StreamKinds StreamCheck::keptKinds(const std::string& path, StreamKinds wanted)
{
    if (const Libav* av = libav())
        return libavKeptKinds(*av, path, wanted);
    StreamKinds kept;
    probeKinds(m_lister(packetListArgs(Source{path}, {})), {}, true, kept);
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
    if (m_soundSource.path == m_pictureSource.path)
        sound = picture;
    else
        soundRead = sourceKinds(m_soundSource, sound);
    m_wanted = {picture.picture, sound.sound};
    m_sourcesRead = pictureRead && soundRead;
    m_read = true;
}

bool StreamCheck::countWithinSpan(const Source& source, StreamDamage& count)
{
    if (!isRegularFile(source.path))
        return false;
    if (const Libav* av = libav())
        return libavSpanDamage(*av, source, m_span, count);
    return m_lister && probeSpanDamage(m_lister(spanDecodeArgs(source, count.stream, m_span)), m_span, count);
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
    const double least = leastSound(m_soundWithin);
    if (least <= 0.0)
        return {};
    const Libav* av = libav();
    const double held = av ? libavWrittenSound(*av, written, least)
                           : m_lister ? probeWrittenSound(m_lister(writtenSoundArgs(written))) : least;
    return held >= least ? std::string() : shortOfSoundWords(held, m_soundWithin);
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
