#pragma once

// The lines in which the encoder tells the converter how a job ended, beyond its exit
// status. Plain C++: the encoder writes them and the converter reads them from here.
// Each is one line of its own; the texts after the prefixes are plain words without any
// path, so that no file name can be taken for a progress or summary token.

#include <string>

namespace jobverdict {

// Every line the encoder writes in its own name starts so; the verdicts below too.
inline constexpr char kOwnPrefix[] = "encwork:";
// Why a job failed, once, as the last line a failed job writes.
inline constexpr char kFailedPrefix[] = "encwork: failed: ";
// What a job that ended well still wants the user to know (a damaged source).
inline constexpr char kNotePrefix[] = "encwork: note: ";
// The job's file was written under another name than the one it was given, as the given
// name was taken while the job ran; the full path follows, written with escapedPath.
inline constexpr char kWrittenAsPrefix[] = "encwork: written as: ";
// The reason a job that was stopped gives after kFailedPrefix.
inline constexpr char kStoppedWords[] = "the conversion was stopped";

namespace detail {

constexpr bool ownLine(const char* text)
{
    for (const char* own = kOwnPrefix; *own; ++own, ++text) {
        if (*text != *own)
            return false;
    }
    return true;
}

}  // namespace detail

static_assert(detail::ownLine(kFailedPrefix) && detail::ownLine(kNotePrefix) && detail::ownLine(kWrittenAsPrefix),
              "passedOn keeps every verdict line the encoder's own");

// A character that would break a line apart or do worse on a terminal.
inline bool isControl(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
}

// A line the encoder passes on from elsewhere (ffmpeg quoting a source's tags): one that
// would read as the encoder's own is marked as ffmpeg's, so that no file can speak for it.
inline std::string passedOn(const std::string& line)
{
    const auto text = line.find_first_not_of(" \t");
    if (text == std::string::npos || line.compare(text, sizeof kOwnPrefix - 1, kOwnPrefix) != 0)
        return line;
    return "ffmpeg: " + line;
}

namespace detail {

inline std::string escaped(const std::string& text, bool doubleBackslashes)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isControl(c)) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else if (c == '\\' && doubleBackslashes) {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace detail

// Text for one line of the encoder's report: each control character a path brought in
// (a line feed would start a line of its own) becomes \xHH (two hex digits).
inline std::string oneLine(const std::string& text)
{
    return detail::escaped(text, false);
}

// A path as one line, as oneLine writes it but with each backslash doubled, so that the
// path reads back whole.
inline std::string escapedPath(const std::string& path)
{
    return detail::escaped(path, true);
}

// The path escapedPath wrote; any other backslash stays as it stands.
inline std::string unescapedPath(const std::string& text)
{
    auto hexValue = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::string path;
    path.reserve(text.size());
    for (std::string::size_type i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            path += '\\';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x'
                   && hexValue(text[i + 2]) >= 0 && hexValue(text[i + 3]) >= 0) {
            path += static_cast<char>(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
            i += 3;
        } else {
            path += text[i];
        }
    }
    return path;
}

}  // namespace jobverdict
