#pragma once

#include <string>

namespace encwork {

// A look at a file's own header, in this process and without libav, for the containers
// sources mostly come in (MP4 and QuickTime, Matroska and WebM, AVI, MPEG transport and
// program streams): true when it declares a picture stream of its own, which no cover
// question can change. False when it declares none, when the container is another or when
// the look cannot tell (libav takes a chapter's pictures in MP4 for covers): libav answers.
bool showsPictureOfItsOwn(const std::string& path);

// Whether path is an MPEG transport or program stream: containers whose header tells no
// picture's size, so that ffmpeg leaves out a picture that starts after its first look.
bool isMpegStream(const std::string& path);

// Where the picture of an MPEG transport or program stream starts, in seconds after the first
// time the file tells; negative when none starts within a minute and a half of it, and for any
// other file. Only the file's start is read, up to that time.
double mpegPictureStart(const std::string& path);

}  // namespace encwork
