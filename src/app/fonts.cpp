#include "app/fonts.h"

#include <QApplication>
#include <QFont>

namespace fonts {

namespace {

// Song/Ming is the face the rich texts were written in; its Latin half is as narrow
// as the designed one and it covers Chinese and Japanese names. The sans faces of
// the design become the condensed cut: the full-width one cuts 71-pixel captions.
constexpr char kSongFace[] = "AR PL UMing CN";
constexpr char kSansFace[] = "DejaVu Sans Condensed";
constexpr char kSerifFace[] = "DejaVu Serif Condensed";

struct FaceMapping
{
    const char* designed;
    QStringList installed;
};

const QList<FaceMapping>& faceMappings()
{
    static const QList<FaceMapping> mappings = {
        {"宋体", {kSongFace}},
        {"SimSun", {kSongFace}},
        {"System", {kSansFace, kSongFace}},
        {"Calibri", {kSansFace, kSongFace}},
        {"Times New Roman", {kSerifFace, kSongFace}},
    };
    return mappings;
}

}  // namespace

QStringList installedFacesFor(const QString& designedFamily)
{
    for (const FaceMapping& mapping : faceMappings())
        if (designedFamily.compare(QString::fromUtf8(mapping.designed), Qt::CaseInsensitive) == 0)
            return mapping.installed;
    return {};
}

QString defaultFace()
{
    return kSansFace;
}

void mapDesignedFonts()
{
    for (const FaceMapping& mapping : faceMappings())
        QFont::insertSubstitutions(QString::fromUtf8(mapping.designed), mapping.installed);
    // Names in scripts the default face lacks fall back to the Song face.
    QFont::insertSubstitutions(defaultFace(), {kSongFace});
    QFont font(defaultFace(), kDefaultPointSize);
    QApplication::setFont(font);
}

}  // namespace fonts
