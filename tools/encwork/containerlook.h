#pragma once

#include <string>

namespace encwork {

// A look at a file's own header, in this process and without libav, for the containers
// sources mostly come in (MP4 and QuickTime, Matroska and WebM, AVI, MPEG transport and
// program streams): true when it declares a picture stream of its own, which no cover
// question can change. False when it declares none, when the container is another or when
// the look cannot tell (libav takes a chapter's pictures in MP4 for covers): libav answers.
bool showsPictureOfItsOwn(const std::string& path);

}  // namespace encwork
