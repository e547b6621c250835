#include "outputinfo.h"

#include <QTreeWidgetItem>

#include "catalogue.h"
#include "conversion/fileitem.h"

using namespace FileItemRoles;

namespace {

QString fact(const QTreeWidgetItem& row, int role)
{
    return row.data(OriginalColumn, role).toString();
}

// The audio codec slot stores encoder names; two of them read better as words.
QString audioCodecWord(const QString& value)
{
    if (value == QLatin1String("libmp3lame"))
        return QStringLiteral("mp3");
    if (value == QLatin1String("libfaac"))
        return QStringLiteral("AAC");
    return value;
}

}  // namespace

OutputInfoTexts OutputInfoTexts::forRow(const QTreeWidgetItem& row, int deviceCategory)
{
    OutputInfoTexts texts;
    texts.audioCodec = audioCodecWord(fact(row, OutputAudioCodecRole));
    texts.outputFormat = fact(row, OutputFormatRole);
    if (deviceCategory == ProfileCatalogue::kGeneralAudio)
        return texts;
    texts.frameRate = fact(row, OutputFrameRateRole) + QLatin1String("fps");
    texts.videoCodec = fact(row, OutputVideoCodecRole);
    texts.videoSize = fact(row, OutputSizeRole);
    texts.videoBitrate = fact(row, OutputVideoBitrateRole) + QLatin1String("kbps");
    return texts;
}
