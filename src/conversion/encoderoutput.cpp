#include "conversion/encoderoutput.h"

#include "conversion/probeinfo.h"
#include "platform/jobverdict.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <utility>

namespace encoderoutput {

namespace {

// The text after position at, or the whole text when the token was not found.
QString from(const QString& text, qsizetype at, qsizetype skip = 0)
{
    return at < 0 ? text : text.mid(at + skip);
}

// The text before position at, or the whole text when the token was not found.
QString upTo(const QString& text, qsizetype at)
{
    return at < 0 ? text : text.left(at);
}

// Empty where the two make no ratio (a picture of unknown size reads "0x0").
QString ratioText(const QString& a, const QString& b)
{
    const double ratio = a.toDouble() / b.toDouble();
    return std::isfinite(ratio) && ratio > 0.0 ? QString::number(ratio, 'f', 3) : QString();
}

struct Duration
{
    static void read(const QString& text, qsizetype at, ProbeResult& r)
    {
        const QString field = text.mid(at).left(kDurationWindow).right(kDurationFieldLength);
        r.hasDuration = true;
        if (!isClockField(field)) {
            r.duration = QLatin1String(kUnknownDuration);
            r.durationSeconds = QStringLiteral("0");
            r.durationTenths = QStringLiteral("0");
            return;
        }
        const qsizetype dot = field.lastIndexOf(QLatin1Char('.'));
        r.duration = upTo(field, dot);
        const int seconds = field.mid(0, 2).toInt() * 3600 + field.mid(3, 2).toInt() * 60
            + field.mid(6, 2).toInt();
        const int tenths = field.right(1).toInt();
        r.durationSeconds = QString::number(seconds);
        r.durationTenths = QString::number(seconds + tenths / 10.0, 'g', 6);
    }

    // hh:mm:ss.t: anything else (N/A) is a length the encoder does not know.
    static bool isClockField(const QString& field)
    {
        static const QRegularExpression clock(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d$"));
        return clock.match(field).hasMatch();
    }
};

struct OverallBitrate
{
    // Returns the text from the token on, empty when there is none.
    static QString read(const QString& text, ProbeResult& r)
    {
        const qsizetype at = text.indexOf(QLatin1String(kBitrateToken));
        if (at < 0)
            return {};
        const QString tail = text.mid(at);
        QString piece = tail.left(kBitrateWindow);
        piece = from(piece, piece.indexOf(QLatin1Char(':')), 1);
        piece = upTo(piece, piece.indexOf(QLatin1String(kKbitToken)));
        r.sourceBitrate = piece.simplified();
        return tail;
    }
};

struct VideoStream
{
    static void read(const QString& x, ProbeResult& r)
    {
        QString rate = x.left(kFrameRateWindow);
        rate = upTo(rate, rate.lastIndexOf(QLatin1String(kFrameRateToken)));
        rate = rate.right(kFrameRateTail).left(kFrameRateLength);
        rate = from(rate, rate.indexOf(QLatin1Char(',')), 1);
        r.sourceFrameRate = rate.simplified();

        const QString fields = from(x, x.indexOf(QLatin1String(kVideoCodecToken)), 2);
        r.sourceVideoCodec = upTo(fields, fields.indexOf(QLatin1Char(','))).simplified();

        // Skip the codec and the pixel format.
        QString size = from(fields, fields.indexOf(QLatin1Char(',')), 1);
        size = from(size, size.indexOf(QLatin1Char(',')), 1);
        const qsizetype bracket = size.indexOf(QLatin1Char('['));
        if (bracket >= 0) {
            QString dar = from(size, size.lastIndexOf(QLatin1String(kAspectToken)), 3);
            dar = upTo(dar, dar.indexOf(QLatin1Char(',')));
            dar.remove(QLatin1Char(']'));
            const qsizetype colon = dar.indexOf(QLatin1Char(':'));
            r.displayAspect = ratioText(upTo(dar, colon), colon < 0 ? QString() : dar.mid(colon + 1));
            size = size.left(bracket);
        } else {
            const QString dims = upTo(size, size.indexOf(QLatin1Char(',')));
            const qsizetype cross = dims.indexOf(QLatin1Char('x'));
            r.displayAspect = ratioText(upTo(dims, cross), cross < 0 ? QString() : dims.mid(cross + 1));
            size = upTo(size, size.indexOf(QLatin1Char(',')));
        }
        r.sourceSize = size.simplified();
    }
};

struct AudioStream
{
    // x starts at "Audio:"; whole is the entire banner for the fallback bitrate.
    static void read(const QString& x, const QString& whole, ProbeResult& r)
    {
        QString codec = upTo(x, x.indexOf(QLatin1Char(',')));
        codec = from(codec, codec.indexOf(QLatin1Char(':')), 1);
        r.sourceAudioCodec = codec.simplified();
        QString rate;
        if (x.contains(QLatin1String(kKbitToken))) {
            rate = x.left(x.indexOf(QLatin1String(kKbitToken)));
            rate = from(rate, rate.lastIndexOf(QLatin1Char(',')), 1);
        } else {
            // No rate of its own: the overall one of the duration line.
            rate = upTo(whole, whole.indexOf(QLatin1String(kKbitToken)));
            const qsizetype at = rate.lastIndexOf(QLatin1String(kOverallBitrateToken));
            rate = from(rate, at, int(sizeof kOverallBitrateToken) - 1);
        }
        r.sourceAudioBitrate = rate.simplified();
    }
};

}  // namespace

void ProbeResult::writeTo(ProbeInfo& info) const
{
    if (hasDuration) {
        info.duration = duration;
        info.durationSeconds = durationSeconds;
        info.durationTenths = durationTenths;
    }
    info.sourceBitrate = sourceBitrate;
    info.sourceSize = sourceSize;
    info.displayAspect = displayAspect;
    info.sourceVideoCodec = sourceVideoCodec;
    info.sourceFrameRate = sourceFrameRate;
    info.sourceAudioCodec = sourceAudioCodec;
    if (hasAudio)
        info.sourceAudioBitrate = sourceAudioBitrate;
}

ProbeResult parseProbe(const QString& text)
{
    ProbeResult r;
    const qsizetype durationAt = text.lastIndexOf(QLatin1String(kDurationToken));
    if (durationAt < 0)
        return r;
    Duration::read(text, durationAt, r);
    QString x = OverallBitrate::read(text, r);
    if (x.isEmpty())
        x = text.mid(durationAt);

    const qsizetype audioAt = text.lastIndexOf(QLatin1String(kAudioToken));
    const qsizetype videoAt = text.lastIndexOf(QLatin1String(kVideoToken));
    if (videoAt >= 0) {
        r.hasVideo = true;
        VideoStream::read(text.mid(videoAt), r);
        if (audioAt < 0)
            return r;
        r.hasAudio = true;
        AudioStream::read(text.mid(audioAt), text, r);
        return r;
    }
    if (audioAt < 0)
        return r;
    // Audio only: the first audio stream after the duration line.
    r.hasAudio = true;
    AudioStream::read(from(x, x.indexOf(QLatin1String(kAudioToken))), text, r);
    return r;
}

QString decodeChunk(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return QString::fromLocal8Bit(nul < 0 ? bytes : bytes.left(nul));
}

void ProbeOutputReader::append(const QByteArray& bytes)
{
    m_text += decodeChunk(bytes);
}

ProbeResult ProbeOutputReader::finish()
{
    const ProbeResult result = parseProbe(m_text);
    m_text.clear();
    return result;
}

int progressSeconds(const QString& chunk)
{
    const qsizetype at = chunk.lastIndexOf(QLatin1String(kTimeToken));
    if (at < 0)
        return 0;
    QString value = chunk.mid(at).left(kTimeWindow).right(kTimeTail);
    const qsizetype dot = value.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        value = value.left(dot + 3);
    bool ok = false;
    const double seconds = value.toDouble(&ok);
    return ok ? int(std::trunc(seconds)) : 0;
}

ConversionChunk classifyChunk(const QString& chunk)
{
    ConversionChunk c;
    c.text = chunk;
    static const std::pair<const char*, ConversionChunk::Kind> verdicts[] = {
        {jobverdict::kFailedPrefix, ConversionChunk::Failed},
        {jobverdict::kNotePrefix, ConversionChunk::Note},
        {jobverdict::kWrittenAsPrefix, ConversionChunk::WrittenAs},
    };
    for (const auto& [prefix, kind] : verdicts) {
        if (chunk.startsWith(QLatin1String(prefix))) {
            c.kind = kind;
            c.detail = chunk.mid(qsizetype(std::strlen(prefix)));
            while (c.detail.endsWith(QLatin1Char('\n')) || c.detail.endsWith(QLatin1Char('\r')))
                c.detail.chop(1);
            if (kind == ConversionChunk::WrittenAs)
                c.detail = QFile::decodeName(QByteArray::fromStdString(
                    jobverdict::unescapedPath(QFile::encodeName(c.detail).toStdString())));
            return c;
        }
    }
    if (chunk.contains(QLatin1String(kTimeToken))) {
        c.kind = ConversionChunk::Progress;
        c.progressSeconds = progressSeconds(chunk);
        c.jobEnded = true;
        for (const char* token : kSummaryTokens)
            c.jobEnded = c.jobEnded && chunk.contains(QLatin1String(token));
    } else if (chunk.contains(QLatin1String(kDecodeErrorToken))) {
        c.kind = ConversionChunk::DecodeError;
    } else if (chunk.contains(QLatin1String(kWriteFailureToken))) {
        c.kind = ConversionChunk::WriteFailure;
    } else if (chunk.contains(QLatin1String(kOverheadToken))) {
        c.kind = ConversionChunk::SummaryOnly;
    }
    return c;
}

QList<ConversionChunk> ConversionOutputReader::append(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    m_pending += nul < 0 ? bytes : bytes.left(nul);
    const qsizetype end = std::max(m_pending.lastIndexOf('\n'), m_pending.lastIndexOf('\r'));
    return end < 0 ? QList<ConversionChunk>() : take(end + 1);
}

QList<ConversionChunk> ConversionOutputReader::finish()
{
    return take(m_pending.size());
}

QList<ConversionChunk> ConversionOutputReader::take(qsizetype end)
{
    QStringList lines;
    qsizetype from = 0;
    while (from < end) {
        qsizetype stop = from;
        while (stop < end && m_pending[stop] != '\n' && m_pending[stop] != '\r')
            ++stop;
        lines << QString::fromLocal8Bit(m_pending.mid(from, std::min(stop + 1, end) - from));
        from = stop + 1;
    }
    m_pending.remove(0, end);

    QList<ConversionChunk> chunks;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString piece = lines[i];
        if (piece.contains(QLatin1String(kTimeToken)) && i + 1 < lines.size()
            && lines[i + 1].contains(QLatin1String(kOverheadToken)))
            piece += lines[++i];
        if (!piece.trimmed().isEmpty())
            chunks << classifyChunk(piece);
    }
    return chunks;
}

}  // namespace encoderoutput
