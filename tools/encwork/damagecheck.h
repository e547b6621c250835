#pragma once

#include <functional>
#include <string>
#include <vector>

namespace encwork {

struct JobPlan;
struct Source;

// How much of one input stream of a job could not be decoded.
struct StreamDamage
{
    int input = 0;          // ffmpeg's number of the input file
    int stream = 0;         // the stream's index in that file
    bool picture = false;   // else sound
    long long packets = 0;  // packets the count covers
    long long lost = 0;     // of them, those that could not be decoded
};

// What a source's damage means for a job that ffmpeg finished.
struct DamageVerdict
{
    std::string failure;  // why the job fails; empty when it stands
    std::string note;     // what the finished job lost of its source; empty when nothing
};

// Judges the counts: a stream of which more than a quarter was lost fails the job, and
// any loss is told. Texts name no file: they reach the converter's log as they are.
DamageVerdict judgeDamage(const std::vector<StreamDamage>& counts);

// Counts one stream of media again within the job's span; false when it cannot.
using SpanRecount = std::function<bool(const Source& media, StreamDamage& count)>;

// ffmpeg counts from where it started reading, which for a trim lies before the span: it
// decodes from the key frame before the start, and damage there is none of the job's. So
// for a trimmed job each damaged stream of an input read with the span is counted again
// within the span; ffmpeg's own count stands for the rest.
DamageVerdict judgeDamage(std::vector<StreamDamage> counts, const JobPlan& plan, const SpanRecount& recount);

}  // namespace encwork
