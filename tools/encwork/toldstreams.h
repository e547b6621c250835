#pragma once

#include <string>
#include <vector>

namespace encwork {

struct JobPlan;

// What ffmpeg itself tells of a job's streams: the kinds each input declares and how much of
// each kind it muxed into the file, from its closing counts.
// For a job over whole sources that shows the file kept every kind of stream, without
// loading libav or reading any file again: on a short clip the loading alone costs more than
// all else the job does beside ffmpeg.
//
// ffmpeg quotes a source's tag names and languages raw, line feeds included, so a line it
// prints may be a source's text. It quotes them only before its final report, after which
// come its closing counts: only counts after the last final report count. The lines before
// may only make the words tell less (a cover, muxers that disagree).
class ToldStreams
{
public:
    // One line of ffmpeg's, without its context; level as ffmpeg tagged it.
    void read(const std::string& level, const std::string& body);
    // ffmpeg's final report line came: what it counted follows, and what came before it
    // was no count.
    void finalReport();

    // True when the words show that the file holds every kind of stream the job keeps of
    // what its sources declare: from the picture source a picture that is no cover, from the
    // sound source sound. False where they cannot tell, and the file must be checked: a trim
    // (a source may hold nothing within it), a cover anywhere, a container that keeps a
    // picture only as a cover, a declared kind ffmpeg muxed nothing of (a source may declare
    // a stream without packets), or no count at all.
    bool showKept(const JobPlan& plan) const;

    // Whether ffmpeg's first look at an input found a picture stream whose pictures it did not
    // meet (it learns no size): a picture that starts late, which ffmpeg then leaves out.
    bool pictureUnmet(size_t input) const;
    // Whether ffmpeg has listed the input: its first look at it is over.
    bool listed(size_t input) const { return m_listed > input; }

private:
    struct Declared
    {
        bool picture = false;
        bool sound = false;
    };

    Declared& counted(size_t input);

    size_t m_listed = 0;  // inputs listed so far; ffmpeg looks at each before it lists it
    std::vector<bool> m_pictureUnmet;  // by ffmpeg's input number
    std::string m_muxer;
    bool m_muxersDisagree = false;
    bool m_cover = false;
    // From the closing counts.
    std::vector<Declared> m_inputs;  // by ffmpeg's input number
    bool m_counted = false;
    long long m_pictureBytes = 0;  // muxed
    long long m_soundBytes = 0;
};

}  // namespace encwork
