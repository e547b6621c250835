#pragma once

// The entry the suspend helper prints for each encoder: "PID", a blank, the process id
// right-aligned in a field of kPidField characters, then the program name, e.g.
// "PID   12345encwork". The pause code reads the id from the nine characters before the
// name, which this layout fills with the id for every Linux id (up to seven digits).
// Plain C++: the helper is built without Qt.
namespace suspendlist {

inline constexpr char kPidTag[] = "PID ";
inline constexpr int kPidField = 7;
inline constexpr int kWindowBeforeName = 9;

}  // namespace suspendlist
