#include "damagecheck.h"

#include "jobplan.h"

namespace encwork {

namespace {

// A stream of which more than a quarter of the packets failed to decode has lost too much
// to count as converted; a stream of a few packets is not judged.
constexpr long long kMostLostShare = 1;
constexpr long long kWholeShare = 4;
constexpr long long kLeastPacketsJudged = 20;

constexpr char kDamaged[] = "the source is damaged: ";
constexpr char kNotDecoded[] = " could not be decoded";
constexpr char kRestConverted[] = "; the rest was converted";

bool lostTooMuch(const StreamDamage& count)
{
    return count.packets >= kLeastPacketsJudged && count.lost * kWholeShare > count.packets * kMostLostShare;
}

// "100 of 193 pictures of stream #0:0"
std::string lossText(const StreamDamage& count)
{
    return std::to_string(count.lost) + " of " + std::to_string(count.packets)
        + (count.picture ? " pictures" : " pieces of sound") + " of stream #" + std::to_string(count.input)
        + ":" + std::to_string(count.stream);
}

}  // namespace

DamageVerdict judgeDamage(const std::vector<StreamDamage>& counts)
{
    std::string losses;
    bool fails = false;
    for (const StreamDamage& count : counts) {
        if (count.lost <= 0)
            continue;
        losses += (losses.empty() ? "" : " and ") + lossText(count);
        fails = fails || lostTooMuch(count);
    }
    DamageVerdict verdict;
    if (losses.empty())
        return verdict;
    const std::string said = kDamaged + losses + kNotDecoded;
    if (fails)
        verdict.failure = said;
    else
        verdict.note = said + kRestConverted;
    return verdict;
}

DamageVerdict judgeDamage(std::vector<StreamDamage> counts, const JobPlan& plan, const SpanRecount& recount)
{
    const bool wholeSpan = plan.wholeSpan();
    for (StreamDamage& count : counts) {
        const bool readWithSpan = count.input >= 0 && size_t(count.input) < plan.inputs.size()
            && plan.inputs[size_t(count.input)].withSpan;
        if (count.lost <= 0 || wholeSpan || !readWithSpan || !recount)
            continue;
        StreamDamage within = count;
        if (recount(plan.inputs[size_t(count.input)].source(), within))
            count = within;
    }
    return judgeDamage(counts);
}

}  // namespace encwork
