#pragma once

// How a stored picture is turned to be shown upright. Phones keep portrait video as a
// landscape picture and put the turn in the stream's display matrix. FFmpeg gives that turn
// as a counter-clockwise angle; everything here speaks of the clockwise quarter turn that
// makes the picture upright. Plain C++: the encoder shares it.

#include <cmath>

namespace displayrotation {

// The clockwise turn, 0, 90, 180 or 270, for a display matrix's counter-clockwise angle
// (NaN or an angle between quarter turns rounds to the nearest one).
inline int clockwiseDegrees(double counterClockwise)
{
    if (!std::isfinite(counterClockwise))
        return 0;
    const long quarters = std::lround(-counterClockwise / 90.0);
    return int(((quarters % 4) + 4) % 4) * 90;
}

// A picture turned by a quarter either way shows its height as its width.
inline bool swapsSides(int clockwise)
{
    return clockwise == 90 || clockwise == 270;
}

}  // namespace displayrotation
