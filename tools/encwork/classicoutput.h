#pragma once

#include "damagecheck.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "failurereason.h"
#include "toldstreams.h"

namespace encwork {

// Builds the classic probe banner from ffprobe's "key=value" sections.
// Empty when the text names no format.
std::string probeBanner(const std::string& ffprobeOutput);

// "00:01:23.45" (optionally negative) as seconds with two decimals: "83.45".
std::string clockToSeconds(const std::string& clock);

// Rewrites ffmpeg's diagnostic lines (run with "-loglevel level+verbose") into the
// classic shape, writing each piece through emit in one call.
//
// ffmpeg goes on past data it cannot decode and ends well. Its "Error while decoding
// stream" lines are held back: they are counted against the packets ffmpeg read of each
// input stream, for the job's verdict on a damaged source, and they reach the converter
// only with a failure, in one write with its reason.
class OutputTranslator
{
public:
    using Emit = std::function<void(const std::string&)>;
    explicit OutputTranslator(Emit emit) : m_emit(std::move(emit)) {}

    // The paths ffmpeg was given. Where its lines name one that holds a control character,
    // the path is written as escapedPath writes it, so that it cannot split a line.
    void setPaths(const std::vector<std::string>& paths);
    void feed(const char* data, size_t size);
    // ffmpeg's output has ended: reads what is left without a line end.
    void flush();
    // For each input stream ffmpeg counted at its end: the packets it read and how many of
    // them it could not decode. Valid once ffmpeg's output has ended.
    std::vector<StreamDamage> decodeCounts() const;
    // What ffmpeg's listings and closing counts tell of the job's streams.
    const ToldStreams& told() const { return m_told; }
    // ffmpeg has ended with this exit status (-1: killed); returns encwork's status. A
    // failure after ffmpeg succeeded (the finished file could not take its name) is told
    // instead of the summary. A failed job's last line gives reason in plain words.
    int finish(int ffmpegStatus, const std::string& failure = {}, const std::string& reason = {});

    bool writeFailed() const { return m_writeError != 0; }
    // The errno of the refused write: ENOSPC, EFBIG or EDQUOT.
    int writeError() const { return m_writeError; }
    // What ffmpeg said at error level, apart from decode errors and refused writes.
    const std::vector<ErrorLine>& errorLines() const { return m_errorLines; }

private:
    void handleLine(const std::string& line, char end);
    size_t escapePaths();
    void readLines(size_t upTo);

    // Each path that would split a line, as ffmpeg prints it and as it is written instead.
    std::vector<std::pair<std::string, std::string>> m_paths;

    Emit m_emit;
    std::string m_pending;
    std::string m_lastProgress;
    std::string m_summary;
    int m_writeError = 0;
    std::vector<ErrorLine> m_errorLines;

    // ffmpeg's count of the packets it read of each input stream, its lost ones still zero.
    std::vector<StreamDamage> m_decoded;
    std::vector<long long> m_framesDecoded;  // by m_decoded's entries; -1 where not decoded
    std::map<std::pair<int, int>, long long> m_failedPackets;  // by input and stream
    std::vector<std::string> m_decodeErrors;
    ToldStreams m_told;
};

}  // namespace encwork
