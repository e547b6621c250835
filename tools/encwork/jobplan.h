#pragma once

#include "sourcereading.h"

#include <functional>
#include <string>
#include <vector>

namespace encwork {

// How the job reads an input: with a seek to (or before) the span's start, from its start,
// or as clips joined end to end, in a row as one movie. The checks read it the same way.
enum class Reading { Seek, FromStart, Clips };

// One file ffmpeg reads, as its inputs come in order.
struct JobInput
{
    std::string path;
    bool withSpan = false;  // read for the job's span, not whole
    Reading reading = Reading::FromStart;
    std::vector<joinedclips::Clip> clips;  // where it is read as clips

    Source source() const { return {path, reading == Reading::Clips ? clips : std::vector<joinedclips::Clip>()}; }
};

// The ffmpeg run that carries out one job of the classic argument list.
struct JobPlan
{
    Args ffmpegArgs;               // arguments after the program name
    std::string error;             // set when the job must not run
    std::string output;            // the file the job writes
    bool replaces = false;         // an existing output may be replaced ("-y")
    std::vector<std::string> reads;  // every file the job reads (script, media, watermark)
    // The media whose picture and sound the finished file must hold, where they have
    // them; empty for a kind the job leaves out.
    std::string pictureSource;
    std::string soundSource;
    // The part of the sources the job converts, in seconds from their start; a negative
    // length runs to their end.
    double spanStart = 0.0;
    double spanLength = -1.0;
    std::vector<JobInput> inputs;  // what ffmpeg's input numbers stand for

    // The job converts its sources whole, without a trim.
    bool wholeSpan() const { return spanStart <= 0.0 && spanLength < 0.0; }
    // A source as the job reads it; a path no input names is read as it is.
    Source sourceOf(const std::string& path) const;
};

// Where to seek in media so that decoding reaches the picture at seconds (both counted from
// the file's start): at or before the key frame that precedes it. Negative when unknown;
// kPictureStartsLater (mediacheck.h) when the picture has nothing up to seconds. A job that
// leaves the picture out asks libav instead where the picture starts, and only where
// seekPoint is given.
using SeekPoint = std::function<double(const Source& media, double seconds)>;

// For media whose only picture is a cover (a song's attached picture): how long the media
// lasts in seconds, 0 when unknown. Negative for any other media. Asked only of a job that
// keeps a picture.
using CoverLength = std::function<double(const std::string& media)>;

// Where the picture of media starts, in seconds from the file's start, when it has nothing up
// to seconds; negative when unknown. Asked only where seekPoint said kPictureStartsLater.
using PictureStart = std::function<double(const std::string& media, double seconds)>;

// Translates the classic list the converter builds. programDir resolves a
// preset named relative to the run folder when the current directory is elsewhere.
// Without seekPoint a trimmed job seeks straight to its start.
// Without coverLength a cover goes in as a picture of its own frame's length.
// Without pictureStart ffmpeg looks for a late picture only as far as it does by default.
// pictureFrom, where not negative, is where the picture starts in seconds from the file's
// start, once ffmpeg's first look at a source read from its start missed it: it is told to
// look past it.
JobPlan planJob(const Args& classic, const std::string& programDir, const SeekPoint& seekPoint = {},
                const CoverLength& coverLength = {}, const PictureStart& pictureStart = {},
                double pictureFrom = -1.0);

// The plan's ffmpeg arguments writing to path instead of the output: a file the job
// made for itself, so ffmpeg may overwrite it.
Args writingTo(const JobPlan& plan, const std::string& path);

// What an H.264 output must keep to for the devices of its frame size.
struct H264Limits
{
    std::string profile;  // "baseline" (constrained), "main" or "high"
    std::string level;    // empty: the frame is too large for any level named here
    std::string maxRate;  // highest usual frame rate the level carries at this size; "" any
    int maxKbps = 0;      // the level's bit rate and buffer limit; 0 none
};
H264Limits h264LimitsFor(int width, int height);

// Codec and container names as ffmpeg knows them; empty when ffmpeg has no encoder.
struct CodecChoice
{
    const char* classic;
    const char* encoder;
};
const std::vector<CodecChoice>& videoCodecs();
const std::vector<CodecChoice>& audioCodecs();

struct ContainerChoice
{
    const char* extension;
    const char* muxer;
};
const std::vector<ContainerChoice>& containers();
// Whether an ffmpeg muxer of the table keeps a picture stream as moving pictures; the others
// keep at most a cover.
bool keepsMovingPictures(const std::string& muxer);

// The muxer for an output path, by its extension; empty when unknown.
std::string muxerFor(const std::string& outputPath, const std::string& videoEncoder);

// Seconds as ffmpeg takes them on its command line, to the microsecond.
std::string fixed(double value);
// ffmpeg takes "file:" names as plain files: no protocol, no option look-alike.
std::string fileArg(const std::string& path);

}  // namespace encwork
