#include "codectables.h"

#include <vector>

namespace CodecTables {

namespace {

struct VideoRow
{
    const char* key;
    QStringList options;
};

struct AudioRow
{
    const char* key;
    const char* name;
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

const AudioRow AudioCodecTable[] = {
    {"mp3", "libmp3lame"},
    {"MP3", "libmp3lame"},
    {"MPEG-4 AAC", "libfaac"},
    {"libfaac", "libfaac"},
    {"mpeg4aac", "libfaac"},
    {"AAC", "libfaac"},
    {"mp2", "mp2"},
    {"ac3", "ac3"},
    {"pcm_s16le", "pcm_s16le"},
    {"pcm_s16be", "pcm_s16be"},
    {"pcm_alaw", "pcm_alaw"},
    {"pcm_mulaw", "pcm_mulaw"},
    {"pcm_s8", "pcm_s8"},
    {"pcm_u8", "pcm_u8"},
    {"adpcm_ms", "adpcm_ms"},
    {"adpcm_ima_wav", "adpcm_ima_wav"},
    {"Windows Media Audio V7", "wmav1"},
    {"Windows Media Audio V8", "wmav2"},
    {"libamr_nb", "libopencore_amrnb"},
    {"flac", "flac"},
    {"AMR", "libopencore_amrnb"},
    {"amr", "libopencore_amrnb"},
};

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
    for (const AudioRow& row : AudioCodecTable) {
        if (displayText == QLatin1String(row.key))
            return QString::fromLatin1(row.name);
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
    for (const AudioRow& row : AudioCodecTable)
        keys << QString::fromLatin1(row.key);
    return keys;
}

}  // namespace CodecTables
