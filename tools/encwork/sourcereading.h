#pragma once

#include "platform/joinedclips.h"

#include <functional>
#include <string>
#include <vector>

namespace encwork {

using Args = std::vector<std::string>;

// How a job reads a source, decided once by the plan: ffmpeg and every check open it alike.
// Camera clips joined end to end are read in a row as one movie, whose times count on across
// each join; any other file is read as it is, or a byte range of it (one clip alone).
struct Source
{
    std::string path;
    std::vector<joinedclips::Clip> clips;  // two or more: the movie; else the file itself
    long long byteStart = 0;               // a range of the file, where byteEnd is set
    long long byteEnd = 0;

    bool movie() const { return clips.size() >= 2; }
};

// The source as the plan reads it: its clips where it holds joined ones.
Source sourceFor(const std::string& path);

// ffmpeg's and ffprobe's options that open a source, before its name.
Args openArgs(const Source& source);
// The name they open: the movie's list, a byte range, or the file.
std::string inputName(const Source& source);
// Both, ending in "-i NAME", as ffmpeg and ffprobe take them.
Args inputArgs(const Source& source);

// ffprobe cannot seek into a later clip of a movie (its seek asks the concat demuxer for a
// range that overflows there): its listings read a movie from its start.
bool listingSeeks(const Source& source);

// ffprobe's listing of a movie's format told as the file's own: its container and size.
std::string asFileListing(const std::string& listing, const Source& movie);

// Where a job seeks in a movie to reach seconds: the clip that holds them, alone, is asked
// by seekIn (a seek in that clip's own seconds); its answer moved to the movie's time line.
// Negative answers pass unchanged.
double seekInMovie(const Source& movie, double seconds,
                   const std::function<double(const Source& clip, double seconds)>& seekIn);

}  // namespace encwork
