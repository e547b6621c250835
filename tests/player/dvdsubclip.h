// A clip with DVD bitmap subtitles, made at test time: white boxes encoded by
// libavcodec's DVD subtitle encoder, joined by ffmpeg to a plain grey picture with a
// tone in one Matroska file.
#pragma once

#include <QString>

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

// Apart from one another, so a test can tell which subtitle is blended.
inline constexpr Box kBoxes[] = {
    {0.5, 1.0, 20, 20, 60, 40},
    {1.5, 2.0, 130, 100, 60, 40},
    {2.5, 3.0, 240, 180, 60, 40},
};

// Writes the clip to path (.mkv); on failure says why in error.
bool make(const QString& path, QString* error);

}  // namespace dvdsubclip
