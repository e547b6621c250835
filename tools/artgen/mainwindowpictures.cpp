#include "artgen.h"

namespace artgen {

std::vector<Picture> mainWindowPictures()
{
    return {};
}

}  // namespace artgen
