#pragma once

#include <QString>

// Estimated output size of a job from its length and output bitrates.
struct SizeEstimate
{
    QString storedMB;    // megabytes with three decimals, as the row keeps it
    QString columnText;  // the Size column: "82.6MB", "0.9GB"; never rounded up

    // Texts are read as numbers; a text that is no number counts as 0.
    static SizeEstimate compute(const QString& durationSeconds, const QString& videoKbps,
                                const QString& audioKbps);
};
