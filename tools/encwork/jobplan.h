#pragma once

#include <string>
#include <vector>

namespace encwork {

using Args = std::vector<std::string>;

// The ffmpeg run that carries out one job of the classic argument list.
struct JobPlan
{
    Args ffmpegArgs;               // arguments after the program name
    std::string error;             // set when the job must not run
    std::string output;            // the file the job writes
    std::vector<std::string> reads;  // every file the job reads (script, media, watermark)
};

// Translates the classic list the converter builds. programDir resolves a
// preset named relative to the run folder when the current directory is elsewhere.
JobPlan planJob(const Args& classic, const std::string& programDir);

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

// The muxer for an output path, by its extension; empty when unknown.
std::string muxerFor(const std::string& outputPath, const std::string& videoEncoder);

}  // namespace encwork
