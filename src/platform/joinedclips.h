#pragma once

// Camera clips joined end to end (with cat) into one file: each clip's times start again at
// its join. One description of the clips serves every reader, which opens them in a row as one
// movie through ffmpeg's concat demuxer over byte ranges of the one file. Plain C++ and POSIX:
// the encoder reads it on every job, without libav.

#include <string>
#include <utility>
#include <vector>

namespace joinedclips {

struct Clip {
    long long byteStart = 0;  // the clip's first byte in the file
    long long byteEnd = 0;    // one past its last byte
    double length = 0.0;      // seconds it lasts
};

// The clips of an MPEG transport stream (188- or 192-byte packets) or program stream made of
// clips joined end to end, in file order. Fewer than two when the file is one clip, another
// container, not a regular file (a pipe is never opened), or cannot be read; also when its name
// holds a line break, which the movie's list cannot carry.
std::vector<Clip> clipsOf(const std::string& path);

// A URL that ffmpeg and libav open with the concat demuxer and that reads the clips in a row
// as one movie.
std::string movieUrl(const std::string& path, const std::vector<Clip>& clips);

// How a reader opens movieUrl: this demuxer, with these options (safe=0,
// protocol_whitelist=data,file,subfile).
extern const char* const kDemuxer;
const std::vector<std::pair<std::string, std::string>>& openOptions();

}  // namespace joinedclips
