#include "artgen.h"

namespace artgen {

std::vector<Picture> devicePictures()
{
    return {};
}

}  // namespace artgen
