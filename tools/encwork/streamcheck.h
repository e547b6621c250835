#pragma once

#include "damagecheck.h"
#include "mediacheck.h"
#include "sourcereading.h"
#include "spanrecount.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace encwork {

// Which kinds of stream a file holds: a cover picture is no picture.
struct StreamKinds
{
    bool picture = false;
    bool sound = false;
};

// What the finished file lacks of what the job keeps: empty when its picture and sound
// are there wherever the sources had them.
std::string missingStreams(StreamKinds wanted, StreamKinds kept);

// Whether the picture of media (a regular file) starts after seconds from its start, where
// there is sound before it: read with libav from the start until its first picture. False
// for media without a picture, or that cannot be read.
bool pictureStartsAfter(const std::string& media, double seconds);

// Checks a finished job's file against the streams of its sources. ffmpeg ends well also
// when a seek left nothing of a stream to encode, so its status alone cannot tell. Only
// what the sources carry within the job's span is asked for: a sound track that ended
// before a trim's start, or that holds no packet at all, is nothing the file can keep. A
// trim within which the sources carry nothing at all fails however much ffmpeg wrote, and
// so does a file that holds a small part of the sound the sources hold within a trim
// (soundspan.h).
//
// libav is loaded at run time, once (the cover question may have loaded it already). Where
// it cannot be loaded the check lists the packets with ffprobe through lister instead. The
// sources of a trim are read on a thread beside the running job, so only the look at the
// written file adds to the job's time. Sources that are no regular files (a pipe) are not
// read: the job reads them once.
class StreamCheck
{
public:
    explicit StreamCheck(Lister lister = {}) : m_lister(std::move(lister)) {}
    StreamCheck(const StreamCheck&) = delete;
    StreamCheck& operator=(const StreamCheck&) = delete;
    ~StreamCheck();

    // The sources the file is checked against; an empty source stands for a kind of stream
    // the job does not keep. They are read when the file is checked, unless readSources
    // started their reading before.
    void setSources(const Source& pictureSource, const Source& soundSource, Span span = {});
    // Starts reading the sources on a thread beside the running job.
    void readSources();

    // Waits until the sources are read, looking at stopped every stepMs; false when stopped
    // said true first. A job that was stopped does not wait for the reading. (The destructor
    // waits for it: a process that will not wait ends with _exit.)
    bool waitForSources(const std::function<bool()>& stopped, int stepMs);

    // Why the written file cannot count as the job's result; empty when it can.
    std::string lacking(const std::string& written);

    // Counts one stream of a source again within the span: its packets there and how many
    // of them could not be decoded. False for a source that may not be read again (a pipe)
    // or cannot be decoded here. Meant for after the job: it decodes the span once more.
    bool countWithinSpan(const Source& source, StreamDamage& count);

    // One line for the job's error output when the check works without libav; else empty.
    const std::string& notice() const { return m_notice; }

private:
    void readSourcesNow();
    // False for a source that could not be read: no regular file, or not media here.
    bool sourceKinds(const Source& source, StreamKinds& carried);
    StreamKinds keptKinds(const std::string& path, StreamKinds wanted);
    std::string holdsNothing(const std::string& written);
    std::string shortOfSound(const std::string& written);

    Lister m_lister;
    Source m_pictureSource;
    Source m_soundSource;
    Span m_span;
    std::thread m_reader;
    std::mutex m_doneMutex;
    std::condition_variable m_doneChanged;
    bool m_readerDone = false;
    bool m_read = false;
    StreamKinds m_wanted;
    bool m_sourcesRead = false;  // every source was read within the span
    double m_soundWithin = 0.0;  // seconds of sound the sound source holds over a trim's head
    std::string m_notice;
};

}  // namespace encwork
