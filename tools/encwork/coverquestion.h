#pragma once

#include "mediacheck.h"

#include <string>

namespace encwork {

// For media whose only picture is a cover (a song's attached picture, in whatever
// container): how long it lasts in seconds, 0 when unknown. Negative for any other media,
// and for a pipe, which only the job may read.
//
// Every job that keeps a picture asks, so the answer costs as little as it can: a file whose
// own header shows a picture of its own is answered from that look alone. Else libav reads
// the container's header (its streams' packets only where the header cannot tell), loaded
// here once for the check after the job too; where it does not load, ffprobe through lister.
double coverLength(const std::string& media, const Lister& lister);

// The pictures libav alone finds in a file's header, the look at it aside: the answer the look
// must never contradict. Neither when libav cannot open the file or cannot be loaded.
struct LibavPictures
{
    bool own = false;    // a picture stream of its own
    bool cover = false;  // an attached picture
};
LibavPictures libavPictures(const std::string& path);

// ffprobe's arguments that tell whether media's only picture is a cover, and its length.
Args coverFactsArgs(const std::string& media);
// From that listing: the media's length in seconds (0 when unknown) when its only picture is
// a cover; negative when it has a picture of its own or none at all.
double coverLengthOf(const std::string& listing);

}  // namespace encwork
