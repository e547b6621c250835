#include "failurereason.h"

#include <cerrno>
#include <cstring>

namespace encwork::failurereason {

namespace {

bool startsWith(const std::string& text, const std::string& head)
{
    return text.compare(0, head.size(), head) == 0;
}

bool mentionsAny(const std::string& text, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (text.find(word) != std::string::npos)
            return true;
    }
    return false;
}

// What ffmpeg said about path in "file:PATH: reason" or "PATH: reason"; empty when the line
// is about something else.
std::string saidAbout(const std::string& body, const std::string& path)
{
    for (const std::string& named : {"file:" + path + ": ", path + ": "}) {
        if (!path.empty() && startsWith(body, named))
            return body.substr(named.size());
    }
    return {};
}

bool isRefusedWrite(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// An encoder's own complaint, as "[h263 @ 0x...] ": the name before " @ ".
bool fromEncoder(const ErrorLine& line)
{
    return startsWith(line.context, "[") && line.context.find(" @ ") != std::string::npos;
}

}  // namespace

std::string forWriteError(int error)
{
    const std::string why = std::strerror(error);
    if (error == EEXIST)
        return "a file of the output's name exists already";
    if (error == ENOSPC || error == EDQUOT)
        return "the disk is full (" + why + ")";
    if (error == EFBIG)
        return "the output file grew too large for its disk (" + why + ")";
    if (isRefusedWrite(error))
        return "the output folder cannot be written (" + why + ")";
    if (error == ENOENT || error == ENOTDIR)
        return "the output folder does not exist (" + why + ")";
    return "the output file cannot be written (" + why + ")";
}

std::string forFfmpeg(int status, const std::vector<ErrorLine>& lines,
                      const std::vector<std::string>& inputs, const std::string& written)
{
    if (status < 0)
        return "the encoder was ended before the file was done";
    for (const ErrorLine& line : lines) {
        for (const std::string& input : inputs) {
            const std::string said = saidAbout(line.body, input);
            if (said.empty())
                continue;
            if (mentionsAny(said, {"Invalid data", "could not find codec parameters"}))
                return "the source cannot be read as video or sound (" + said + ")";
            return "the source cannot be read (" + said + ")";
        }
        const std::string said = saidAbout(line.body, written);
        if (!said.empty()) {
            if (mentionsAny(said, {"Permission denied", "Read-only file system", "Operation not permitted"}))
                return "the output folder cannot be written (" + said + ")";
            return "the output file cannot be written (" + said + ")";
        }
    }
    // An encoder that refuses its settings says why in its own words first.
    for (const ErrorLine& line : lines) {
        if (!fromEncoder(line))
            continue;
        if (mentionsAny(line.body, {"resolution", "width", "height", "picture size", "dimensions"}))
            return "the video codec refused the frame size (" + line.body + ")";
        if (mentionsAny(line.body, {"sample rate", "channel", "bit rate", "bitrate", "frame rate",
                                    "time base"}))
            return "the codec refused the settings (" + line.body + ")";
    }
    for (const ErrorLine& line : lines) {
        if (mentionsAny(line.body, {"Unknown encoder", "Automatic encoder selection failed"}))
            return "no encoder for this format is available here (" + line.body + ")";
        if (mentionsAny(line.body, {"Error while opening encoder", "Error initializing output stream"}))
            return "the codec refused the settings (" + line.body + ")";
    }
    if (!lines.empty())
        return "the conversion failed (" + lines.back().body + ")";
    return "the conversion failed (ffmpeg exit status " + std::to_string(status) + ")";
}

}  // namespace encwork::failurereason
