#pragma once

// The lines in which the encoder tells the converter how a job ended, beyond its exit
// status. Plain C++: the encoder writes them and the converter reads them from here.
// Each is one line of its own; the texts after the prefixes are plain words without any
// path, so that no file name can be taken for a progress or summary token.

namespace jobverdict {

// Why a job failed, once, as the last line a failed job writes.
inline constexpr char kFailedPrefix[] = "encwork: failed: ";
// What a job that ended well still wants the user to know (a damaged source).
inline constexpr char kNotePrefix[] = "encwork: note: ";
// The job's file was written under another name than the one it was given, as the given
// name was taken while the job ran; the full path follows.
inline constexpr char kWrittenAsPrefix[] = "encwork: written as: ";

}  // namespace jobverdict
