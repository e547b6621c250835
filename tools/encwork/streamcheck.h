#pragma once

#include <string>
#include <thread>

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

// Checks a finished job's file against the streams of its sources. ffmpeg ends well also
// when a seek left nothing of a stream to encode, so its status alone cannot tell.
//
// libav is loaded on first use instead of linked: every start of encwork, probes included,
// would pay for its hundred-odd libraries. The sources are read on a thread beside the
// running job, so only the look at the written file adds to the job's time.
class StreamCheck
{
public:
    StreamCheck() = default;
    StreamCheck(const StreamCheck&) = delete;
    StreamCheck& operator=(const StreamCheck&) = delete;
    ~StreamCheck();

    // An empty source stands for a kind of stream the job does not keep.
    void readSources(const std::string& pictureSource, const std::string& soundSource);

    // Why the written file cannot count as the job's result; empty when it can.
    std::string lacking(const std::string& written);

private:
    void readSourcesNow();

    std::string m_pictureSource;
    std::string m_soundSource;
    std::thread m_reader;
    bool m_read = false;
    StreamKinds m_wanted;
};

}  // namespace encwork
