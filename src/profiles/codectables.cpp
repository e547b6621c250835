#include "codectables.h"

#include "audiocodectable.h"

#include <vector>

namespace CodecTables {

namespace {

struct VideoRow
{
    const char* key;
    QStringList options;
};

const std::vector<VideoRow>& VideoCodecTable()
{
    static const std::vector<VideoRow> table = {
        {"H.264/MPEG-4 AVC", {"libx264", "-fpre", kX264Preset, "-threads", "0"}},
        {"MPEG-4", {"mpeg4"}},
        {"Microsoft MPEG-4", {"msmpeg4"}},
        {"Microsoft MPEG-4 v1", {"msmpeg4v1"}},
        {"Microsoft MPEG-4 v2", {"msmpeg4v2"}},
        {kMpeg1, {"mpeg1video"}},
        {"MPEG-2", {"mpeg2video"}},
        {"wmv1", {"wmv1"}},
        {"wmv2", {"wmv2"}},
        {"wmv3", {"wmv2"}},  // the encoder has no wmv3
        {kH263, {"h263"}},
        {"H.263P", {"h263p"}},
        {"Motion JPEG", {"mjpeg"}},
        {kXvid, {"libxvid", "-threads", "8"}},
        {"FLV", {"flv"}},
    };
    return table;
}

}  // namespace

QStringList videoCodecArgs(const QString& displayText)
{
    for (const VideoRow& row : VideoCodecTable()) {
        if (displayText == QLatin1String(row.key))
            return row.options;
    }
    return {};
}

bool videoCodecForcesAspect(const QString& displayText)
{
    return displayText == QLatin1String(kXvid);
}

QString audioCodecName(const QString& displayText)
{
    for (const audiocodectable::AudioCodec& codec : audiocodectable::kAudioCodecs) {
        for (const char* text : codec.texts) {
            if (text && displayText == QLatin1String(text))
                return QString::fromLatin1(codec.classic);
        }
    }
    return {};
}

QStringList videoCodecKeys()
{
    QStringList keys;
    for (const VideoRow& row : VideoCodecTable())
        keys << QString::fromLatin1(row.key);
    return keys;
}

QStringList audioCodecKeys()
{
    QStringList keys;
    for (const audiocodectable::AudioCodec& codec : audiocodectable::kAudioCodecs) {
        for (const char* text : codec.texts) {
            if (text)
                keys << QString::fromLatin1(text);
        }
    }
    return keys;
}

}  // namespace CodecTables
