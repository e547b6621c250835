#pragma once

#include <string>
#include <vector>

namespace encwork {

// One line ffmpeg printed at error level or above: "[h263 @ 0x..] " and the message.
struct ErrorLine
{
    std::string context;
    std::string body;
};

// The plain words in which the converter tells its user why a job failed. They name what
// went wrong (the source, the output folder, the codec, the disk), never a path: the
// converter puts the file's name in front.
namespace failurereason {

// words, followed by the list's word (a codec's name, an option, an extension) when that word
// is short and plain: a word of another shape may be a path or hold a control character.
std::string withWord(const std::string& words, const std::string& word);

// A write to the output's folder refused with this errno; EEXIST for an output that may
// not be replaced.
std::string forWriteError(int error);

// ffmpeg ended with status (-1: killed) after printing these error lines; inputs are the
// files the job reads, written the file ffmpeg writes.
std::string forFfmpeg(int status, const std::vector<ErrorLine>& lines,
                      const std::vector<std::string>& inputs, const std::string& written);

// A path as ffmpeg's log prints it: control characters other than \b to \r become '?'.
std::string loggedPath(std::string path);

}  // namespace failurereason
}  // namespace encwork
