// A clip with DVD bitmap subtitles, made at test time: white boxes encoded by
// libavcodec's DVD subtitle encoder, joined by ffmpeg to a plain grey picture with a
// tone in one Matroska file.
#pragma once

#include <QString>

#include <vector>

namespace dvdsubclip {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 240;
inline constexpr double kSeconds = 3.5;

// One subtitle: a filled white rectangle shown from start to end (seconds).
struct Box
{
    double start;
    double end;
    int x;
    int y;
    int w;
    int h;
};

// Writes the clip, kSeconds long, with one subtitle a box to path (.mkv); on
// failure says why in error.
bool make(const QString& path, const std::vector<Box>& boxes, QString* error);

}  // namespace dvdsubclip
