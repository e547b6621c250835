#include "streamcheck.h"

#include "jobplan.h"
#include "libav.h"
#include "trimcheck.h"
#include "probetext.h"

#include <chrono>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <system_error>
#include <unistd.h>

namespace encwork {

namespace {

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

// The kinds of stream with a packet within the span of a source; false when it cannot be
// opened.
bool libavSourceKinds(const Libav& av, const std::string& path, Span span, StreamKinds& carried)
{
    StreamKinds declared;
    AVFormatContext* context = openMedia(av, path);
    if (!context)
        return false;
    for (unsigned i = 0; i < context->nb_streams; ++i)
        add(kindOf(context->streams[i]), declared);
    const double fileStart =
        context->start_time == AV_NOPTS_VALUE ? 0.0 : context->start_time / double(AV_TIME_BASE);
    if (span.start > 0.0) {
        const int64_t at = int64_t((fileStart + span.start) * AV_TIME_BASE);
        av.seekFrame(context, -1, at, AVSEEK_FLAG_BACKWARD);
    }
    AVPacket* packet = av.packetAlloc();
    while (packet && !covers(carried, declared) && av.readFrame(context, packet) >= 0) {
        const bool known = packet->stream_index >= 0 && unsigned(packet->stream_index) < context->nb_streams;
        const AVStream* stream = known ? context->streams[packet->stream_index] : nullptr;
        const int64_t stamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        bool within = true, after = false;
        if (stream && stamp != AV_NOPTS_VALUE) {
            const double from = stamp * av_q2d(stream->time_base) - fileStart;
            within = inSpan(from, from + packet->duration * av_q2d(stream->time_base), span);
            after = span.length >= 0.0 && from > span.start + span.length + kInterleaveSeconds;
        }
        if (stream && within)
            add(kindOf(stream), carried);
        av.packetUnref(packet);
        if (after)
            break;
    }
    av.packetFree(&packet);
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

// False when the listing holds nothing of the file: ffprobe could not read it.
bool probeKinds(const std::string& listing, Span span, bool whole, StreamKinds& kinds)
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
    for (const ProbeSection& packet : text.packets) {
        const int index = std::atoi(probeValue(packet, "stream_index").c_str());
        if (index < 0 || size_t(index) >= streams.size())
            continue;
        std::string stamp = probeValue(packet, "pts_time");
        if (stamp.empty())
            stamp = probeValue(packet, "dts_time");
        const double from = std::atof(stamp.c_str()) - fileStart;
        const double to = from + std::atof(probeValue(packet, "duration_time").c_str());
        if (whole || stamp.empty() || inSpan(from, to, span))
            add(streams[size_t(index)], kinds);
    }
    return text.hasFormat;
}

}  // namespace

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
    if (const Libav* av = libav())
        return libavSourceKinds(*av, path, m_span, carried);
    return probeKinds(m_lister(packetListArgs(path, m_span)), m_span, false, carried);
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
    return missingStreams(m_wanted, keptKinds(written, m_wanted));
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
