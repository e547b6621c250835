#pragma once

#include <functional>
#include <string>
#include <vector>

namespace encwork {

struct Source;

using Args = std::vector<std::string>;

// Runs a program with these arguments and gives what it printed; empty when it failed.
using Lister = std::function<std::string(const Args& argv)>;

// Finding where to seek so that a trimmed job starts from a decodable picture. Containers
// without an index (MPEG transport streams from cameras) seek to a place near the time
// asked for, not to the key frame before it; with key frames seconds apart that place
// lies behind the last key frame and nothing of the picture decodes until the next one.

// How far before the start the key frame is looked for, widened step by step; a negative
// step reads from the file's beginning.
const std::vector<double>& keyFrameLookBacks();

// ffprobe's arguments that list the picture's packets from back seconds before seconds
// (both counted from the file's start) up to seconds.
Args keyFramePacketsArgs(const Source& media, double seconds, double back);

// From that listing: where the job seeks, counted from the file's start, to land before
// the last key frame at or before seconds; negative when the listing holds none, and
// kPictureStartsLater when it holds a picture stream but no packet of it up to seconds.
// For media without a picture, seconds itself.
double seekBeforeKeyFrame(const std::string& listing, double seconds);

// A picture that starts after a trim's start has no key frame to seek to, and a seek to the
// start lands on the picture's first one: the sound before it would be skipped.
inline constexpr double kPictureStartsLater = -2.0;

// ffprobe's arguments that list the picture's first packet from seconds (counted from the
// file's start) on. A seek there follows the picture: where the picture starts later, it
// lands on its first packet.
Args firstPictureArgs(const std::string& media, double seconds);

// From that listing: where the picture starts, in seconds from the file's start; negative
// when the listing holds no packet of it.
double pictureStartIn(const std::string& listing);

// False for a pipe, a device or a missing file: only regular files may be read before or
// beside the job, which reads each of its inputs once.
bool isRegularFile(const std::string& path);

}  // namespace encwork
