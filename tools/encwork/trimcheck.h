#pragma once

#include "avsscript.h"
#include "jobplan.h"

#include <functional>
#include <map>
#include <string>

namespace encwork {

inline constexpr char kTrimPastEnd[] = "the trim starts after the end of the source";

// Reads a time of the classic list: seconds, or minutes:seconds, or hours:minutes:seconds,
// the last part with decimals. False for text that is no usable time: anything else, and
// a time beyond any recording (a typo, or a number that overflows on the way to ffmpeg).
bool readListTime(const std::string& text, double& seconds);

// The trim of the list's "-ss" and "-t" values, from its options by word; a length of 0 runs
// to the end. False, with words in error, for a value that is no usable time.
bool readTrim(const std::map<std::string, std::string>& options, TimeWindow& trim, std::string& error);

// Why the plan's span holds nothing of its sources; empty when it may hold something or the
// sources' lengths are unknown. lister runs ffprobe and gives what it printed, empty when it
// failed; it is asked only for a trimmed job, and never of a pipe, which only the job reads.
std::string spanPastEnd(const JobPlan& plan, const std::function<std::string(const Args&)>& lister);

}  // namespace encwork
