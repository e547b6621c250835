#include "sourcereading.h"

#include "platform/mpegstream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace encwork {

Source sourceFor(const std::string& path)
{
    return {path, joinedclips::clipsOf(path)};
}

Args openArgs(const Source& source)
{
    if (source.movie()) {
        Args args = {"-f", joinedclips::kDemuxer};
        for (const auto& [key, value] : joinedclips::openOptions())
            args.insert(args.end(), {"-" + key, value});
        return args;
    }
    if (source.byteEnd > 0)
        return {"-protocol_whitelist", "file,subfile"};
    return {};
}

std::string inputName(const Source& source)
{
    if (source.movie())
        return joinedclips::movieUrl(source.path, source.clips);
    // The option list ends at ",,:", so the name that follows may hold anything.
    if (source.byteEnd > 0)
        return "subfile,,start," + std::to_string(source.byteStart) + ",end," + std::to_string(source.byteEnd)
            + ",,:file:" + source.path;
    return "file:" + source.path;
}

Args inputArgs(const Source& source)
{
    Args args = openArgs(source);
    args.insert(args.end(), {"-i", inputName(source)});
    return args;
}

std::string asFileListing(const std::string& listing, const Source& movie)
{
    struct stat st {};
    unsigned char head[5] = {};
    const int fd = open(movie.path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool read = fd >= 0 && fstat(fd, &st) == 0 && pread(fd, head, sizeof head, 0) == ssize_t(sizeof head);
    if (fd >= 0)
        close(fd);
    const std::string container = read && mpegstream::startsWithPack(mpegstream::Bytes(head, head + sizeof head))
        ? "mpeg"
        : "mpegts";
    std::string out = listing;
    const auto swap = [&](const std::string& from, const std::string& to) {
        const auto at = out.find(from);
        if (at != std::string::npos)
            out.replace(at, from.size(), to);
    };
    swap("format_name=" + std::string(joinedclips::kDemuxer) + "\n", "format_name=" + container + "\n");
    if (read)
        swap("size=N/A\n", "size=" + std::to_string(st.st_size) + "\n");
    swap("bit_rate=N/A\n", "");
    return out;
}

bool listingSeeks(const Source& source)
{
    return !source.movie();
}

double seekInMovie(const Source& movie, double seconds,
                   const std::function<double(const Source& clip, double seconds)>& seekIn)
{
    double clipStart = 0.0;
    for (size_t i = 0; i < movie.clips.size(); ++i) {
        const joinedclips::Clip& clip = movie.clips[i];
        if (seconds < clipStart + clip.length || i + 1 == movie.clips.size()) {
            const double found = seekIn(Source{movie.path, {}, clip.byteStart, clip.byteEnd}, seconds - clipStart);
            return found < 0.0 ? found : clipStart + found;
        }
        clipStart += clip.length;
    }
    return seconds;
}

}  // namespace encwork
