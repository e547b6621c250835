#pragma once

#include <functional>
#include <string>

namespace encwork {

// Builds the classic probe banner from ffprobe's "key=value" sections.
// Empty when the text names no format.
std::string probeBanner(const std::string& ffprobeOutput);

// "00:01:23.45" (optionally negative) as seconds with two decimals: "83.45".
std::string clockToSeconds(const std::string& clock);

// Rewrites ffmpeg's diagnostic lines (run with "-loglevel level+info") into the
// classic shape, writing each piece through emit in one call.
class OutputTranslator
{
public:
    using Emit = std::function<void(const std::string&)>;
    explicit OutputTranslator(Emit emit) : m_emit(std::move(emit)) {}

    void feed(const char* data, size_t size);
    // ffmpeg has ended with this exit status (-1: killed); returns encwork's status. A
    // failure after ffmpeg succeeded (the finished file could not take its name) is told
    // instead of the summary.
    int finish(int ffmpegStatus, const std::string& failure = {});

    bool writeFailed() const { return m_writeFailed; }

private:
    void handleLine(const std::string& line, char end);

    Emit m_emit;
    std::string m_pending;
    std::string m_lastProgress;
    std::string m_summary;
    bool m_writeFailed = false;
};

}  // namespace encwork
