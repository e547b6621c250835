#pragma once

namespace platform {

// Names a program that replaces the power-off command; every test sets it to a recorder.
inline constexpr char kPowerOffCommandEnv[] = "ZELMO_POWEROFF_COMMAND";

// Asks the system to power the computer off and returns at once; false when the
// request could not even be started. What the system then does is its own affair.
bool requestPowerOff();

}  // namespace platform
