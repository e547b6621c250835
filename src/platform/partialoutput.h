#pragma once

// Where a conversion writes until it has succeeded: a hidden file beside the output, named
// after the output and the encoder's pid and ending in a word no player takes for media.
// Beside the output, so that the final move is a rename on one file system. Plain C++ and
// POSIX: the encoder and the converter both derive the name from here.

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace partialoutput {

inline constexpr char kSuffix[] = ".encwork-part";
// Leaves room for the dot, a pid and the suffix within a file name's 255 bytes.
inline constexpr std::string::size_type kNameBytes = 200;

// The file the job really writes: a link to a file is followed, so the link itself stays.
inline std::string writtenPath(const std::string& output)
{
    struct stat st {};
    if (lstat(output.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(output.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
    }
    return output;
}

inline std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "." + the output's name (cut at a character boundary when long) + ".": every partial file
// of that output starts so; the pid and the suffix follow.
inline std::string namePrefix(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > kNameBytes) {
        auto cut = kNameBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return "." + name + ".";
}

inline std::string partialPath(const std::string& output, long pid)
{
    const std::string written = writtenPath(output);
    const std::string folder = folderOf(written);
    return (folder == "/" ? folder : folder + "/") + namePrefix(written) + std::to_string(pid)
           + kSuffix;
}

// The pid in a folder entry that is a partial file of the output with this name prefix;
// -1 when the entry is something else.
inline long partialPid(const std::string& entry, const std::string& prefix)
{
    const std::string suffix = kSuffix;
    if (entry.size() <= prefix.size() + suffix.size() || entry.compare(0, prefix.size(), prefix) != 0
        || entry.compare(entry.size() - suffix.size(), suffix.size(), suffix) != 0)
        return -1;
    const std::string digits =
        entry.substr(prefix.size(), entry.size() - prefix.size() - suffix.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atol(digits.c_str());
}

}  // namespace partialoutput
