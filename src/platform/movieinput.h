#pragma once

// Opening a file with libav where camera clips joined end to end are one movie: the
// preview and the edit helper open it the same way, so both see the clips in a row on
// one time line. Header only: the edit helper links libav and the clips' description
// but not the program's library.

#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include "platform/joinedclips.h"

namespace movieinput {

// avformat_open_input of the file, or of its clips in a row when it holds two or more;
// the same result. The input may be prepared by the caller (its interrupt callback).
inline int open(AVFormatContext** input, const std::string& path)
{
    const std::vector<joinedclips::Clip> clips = joinedclips::clipsOf(path);
    if (clips.size() < 2)
        return avformat_open_input(input, path.c_str(), nullptr, nullptr);
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : joinedclips::openOptions())
        av_dict_set(&options, key.c_str(), value.c_str(), 0);
    const int opened = avformat_open_input(input, joinedclips::movieUrl(path, clips).c_str(),
                                           av_find_input_format(joinedclips::kDemuxer), &options);
    av_dict_free(&options);
    return opened;
}

}  // namespace movieinput
