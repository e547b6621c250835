#pragma once

// How a taken output name is numbered: the number goes before the last "." of the file
// name. Plain C++: the converter numbers the names it gives and the encoder numbers the
// name it had to leave, both from here.

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>

namespace outputnumbering {

// The first number the encoder tries when its output name was taken while the job ran;
// the converter sets it to the list's count of rows, where its own numbering starts.
inline constexpr char kFirstNumberVariable[] = "ZELMO_OUTPUT_FIRST_NUMBER";

// The first number as the variable gives it: a whole number from 0 to the largest long.
// Anything else (a word, a sign, a number beyond long) is ignored for the default, so a job
// whose name was taken still ends with its file under a numbered name.
inline long firstNumberFrom(const char* text, long fallback = 1)
{
    if (!text || *text < '0' || *text > '9')
        return fallback;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text, &end, 10);
    return errno == ERANGE || *end != '\0' ? fallback : number;
}

// How many numbers from first on may be tried, at most most: never one past the largest long.
inline long numbersToTry(long first, long most)
{
    const long left = std::numeric_limits<long>::max() - first;
    return left < most ? left + 1 : most;
}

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
