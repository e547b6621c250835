#include "profiledocument.h"

#include <QComboBox>
#include <QDomDocument>
#include <QFile>

namespace ProfileDocument {

namespace {

// Frame-rate items end in a unit ("fps") that their default leaves out.
constexpr int kFrameRateUnitLength = 3;

enum class Match { Substring, FrameRate };

QStringList splitItems(const QString& items)
{
    // Pieces are kept as written: an empty piece is an empty choice.
    return items.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

ProfileChoice listChoice(const QDomNode& source, const QString& element, Match match)
{
    ProfileChoice choice;
    const QDomNode parameter = source.namedItem(element);
    const QString items = parameter.toElement().attribute(QStringLiteral("items"));
    if (items.isEmpty())
        return choice;
    const QString wanted = parameter.firstChild().nodeValue();
    choice.items = splitItems(items);
    choice.current = 0;
    for (int k = 0; k < choice.items.size(); ++k) {
        QString tested = choice.items.at(k);
        const bool last = k == choice.items.size() - 1;
        if (match == Match::FrameRate && !last && tested.size() >= kFrameRateUnitLength)
            tested.chop(kFrameRateUnitLength);
        if (tested.contains(wanted))
            choice.current = k;
    }
    return choice;
}

ProfileChoice channelChoice(const QDomNode& source)
{
    ProfileChoice choice;
    const QDomNode parameter = source.namedItem(QStringLiteral("channels"));
    const QString items = parameter.toElement().attribute(QStringLiteral("items"));
    if (items.isEmpty())
        return choice;
    const QString wanted = parameter.firstChild().nodeValue();
    choice.items = splitItems(items);
    choice.current = 0;
    if (choice.items.size() >= 2) {
        // The default picks by position; "5.1" with two items names no item.
        if (wanted == QLatin1String("2"))
            choice.current = 1;
        else if (wanted == QLatin1String("5.1"))
            choice.current = choice.items.size() > 2 ? 2 : -1;
    }
    return choice;
}

// Fills the codec choice and returns the node whose parameters apply (null for none).
QDomNode codecChoice(const QDomNode& codec, ProfileChoice* choice, int* index)
{
    const QDomNodeList children = codec.childNodes();
    const int n = children.length();
    const QString wanted = codec.toElement().attribute(QStringLiteral("default"));
    choice->items = {codec.namedItem(QStringLiteral("preset")).toElement().attribute(
        QStringLiteral("name"))};
    choice->current = 0;
    // Stepping from element to element: a non-element child and all after it give
    // empty names.
    QDomElement child = codec.firstChild().nextSibling().toElement();
    for (int k = 1; k < n; ++k) {
        const QString name = child.attribute(QStringLiteral("name"));
        choice->items << name;
        if (name == wanted)
            choice->current = k;
        child = child.nextSibling().toElement();
    }
    *index = choice->current;
    if (n == 1)
        return codec.namedItem(QStringLiteral("preset"));
    if (n >= 2)
        return children.item(*index);
    return {};
}

void fill(QComboBox* combo, const ProfileChoice& choice)
{
    if (!combo)
        return;
    combo->clear();
    combo->addItems(choice.items);
    combo->setCurrentIndex(choice.current);
}

}  // namespace

bool parse(const QByteArray& xml, ProfileChoices* out)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return false;
    const QDomElement root = document.documentElement();

    const QDomNode vcodec = root.namedItem(QStringLiteral("vcodec"));
    const QDomNode video = codecChoice(vcodec, &out->vcodec, &out->vcodecIndex);
    out->vsize = listChoice(video, QStringLiteral("size"), Match::Substring);
    out->vbitrate = listChoice(video, QStringLiteral("bitrate"), Match::Substring);
    out->vframeRate = listChoice(video, QStringLiteral("frame_rate"), Match::FrameRate);

    const QDomNode acodec = root.namedItem(QStringLiteral("acodec"));
    const QDomNode audio = codecChoice(acodec, &out->acodec, &out->acodecIndex);
    out->asampleRate = listChoice(audio, QStringLiteral("sample_rate"), Match::Substring);
    out->abitrate = listChoice(audio, QStringLiteral("bitrate"), Match::Substring);
    out->achannels = channelChoice(audio);
    return true;
}

bool read(const QString& fileName, ProfileChoices* out)
{
    QFile file(QLatin1String(kProfileFolder) + QLatin1Char('/') + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return parse(file.readAll(), out);
}

void load(const QString& fileName, const ProfileCombos& combos, int* vcodecIndex,
          int* acodecIndex)
{
    for (QComboBox* combo : {combos.vcodec, combos.vsize, combos.vbitrate, combos.vframeRate,
                             combos.acodec, combos.abitrate, combos.asampleRate,
                             combos.achannels}) {
        if (combo)
            combo->clear();
    }
    ProfileChoices choices;
    if (!read(fileName, &choices))
        return;
    fill(combos.vcodec, choices.vcodec);
    fill(combos.vsize, choices.vsize);
    fill(combos.vbitrate, choices.vbitrate);
    fill(combos.vframeRate, choices.vframeRate);
    fill(combos.acodec, choices.acodec);
    fill(combos.asampleRate, choices.asampleRate);
    fill(combos.abitrate, choices.abitrate);
    fill(combos.achannels, choices.achannels);
    if (vcodecIndex)
        *vcodecIndex = choices.vcodecIndex;
    if (acodecIndex)
        *acodecIndex = choices.acodecIndex;
}

}  // namespace ProfileDocument
