#pragma once

// How a taken output name is numbered: the number goes before the last "." of the file
// name. Plain C++: the converter numbers the names it gives and the encoder numbers the
// name it had to leave, both from here.

#include <string>

namespace outputnumbering {

// The first number the encoder tries when its output name was taken while the job ran;
// the converter sets it to the list's count of rows, where its own numbering starts.
inline constexpr char kFirstNumberVariable[] = "ZELMO_OUTPUT_FIRST_NUMBER";

inline std::string numbered(const std::string& path, long number)
{
    const auto slash = path.find_last_of('/');
    const auto nameStart = slash == std::string::npos ? 0 : slash + 1;
    auto dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart)
        dot = path.size();
    return path.substr(0, dot) + std::to_string(number) + path.substr(dot);
}

}  // namespace outputnumbering
