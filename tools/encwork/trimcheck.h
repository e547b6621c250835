#pragma once

#include "avsscript.h"

#include <map>
#include <string>

namespace encwork {

// A trim leaves nothing to convert: a span of no length, or one within which the sources
// carry no packet. Only the job can tell the latter: the length a source's header states may
// fall short of what it holds.
inline constexpr char kTrimPastEnd[] = "the trim starts after the end of the source";

// Reads a time of the classic list: seconds, or minutes:seconds, or hours:minutes:seconds,
// the last part with decimals. False for text that is no usable time: anything else, and
// a time beyond any recording (a typo, or a number that overflows on the way to ffmpeg).
// Forms only ffmpeg reads, a sign ("+5") or a unit ("5s", "500ms"), are refused on purpose:
// the converter never writes them, and ffmpeg is given encwork's own reading of the time.
bool readListTime(const std::string& text, double& seconds);

// The trim of the list's "-ss" and "-t" values, from its options by word; a length of 0 runs
// to the end. False, with words in error, for a value that is no usable time.
bool readTrim(const std::map<std::string, std::string>& options, TimeWindow& trim, std::string& error);

}  // namespace encwork
