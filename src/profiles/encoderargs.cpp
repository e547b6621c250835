#include "encoderargs.h"

#include "codectables.h"
#include "conversion/probeinfo.h"

namespace EncoderArgs {

namespace {

const QString kInput = QStringLiteral("-i");
const QString kOverwrite = QStringLiteral("-y");
const QString kSize = QStringLiteral("-s");
const QString kVideoBitrate = QStringLiteral("-b");
const QString kFrameRate = QStringLiteral("-r");
const QString kAspect = QStringLiteral("-aspect");
const QString kVideoCodec = QStringLiteral("-vcodec");
const QString kNoVideo = QStringLiteral("-vn");
const QString kAudioCodec = QStringLiteral("-acodec");
const QString kSampleRate = QStringLiteral("-ar");
const QString kAudioBitrate = QStringLiteral("-ab");
const QString kChannels = QStringLiteral("-ac");
const QString kTrimStart = QStringLiteral("-ss");
const QString kAuto = QStringLiteral("Auto");
const QString kDefaultAspect = QStringLiteral("default");
const QString kX264 = QStringLiteral("libx264");

// The trim group ("-ss", start, "-t", length) leads the list when present.
constexpr int kTrimGroupLength = 4;
// Frame-rate items end in "fps".
constexpr int kFrameRateUnitLength = 3;

const char* const kCropWords[] = {"-cropleft", "-croptop", "-cropright", "-cropbottom"};

// The text before the first occurrence of mark, or all of it.
QString before(const QString& text, const QString& mark)
{
    const int at = text.indexOf(mark);
    return at < 0 ? text : text.left(at);
}

}  // namespace

int optionIndex(const QStringList& args, const QString& word)
{
    const int at = args.indexOf(word);
    return at >= 0 && at + 1 < args.size() ? at : -1;
}

bool replaceValue(QStringList& args, const QString& word, const QString& value)
{
    const int at = optionIndex(args, word);
    if (at < 0)
        return false;
    args[at + 1] = value;
    return true;
}

void insertAfterY(QStringList& args, const QString& word, const QString& value)
{
    const int y = optionIndex(args, kOverwrite);
    if (y < 0)
        return;
    args.insert(y + 1, word);
    args.insert(y + 2, value);
}

void setOption(QStringList& args, const QString& word, const QString& value)
{
    if (!replaceValue(args, word, value))
        insertAfterY(args, word, value);
}

bool removeOption(QStringList& args, const QString& word)
{
    const int at = optionIndex(args, word);
    if (at < 0)
        return false;
    args.remove(at, 2);
    return true;
}

QString inputPath(const QStringList& args)
{
    const int at = optionIndex(args, kInput);
    return at < 0 ? QString() : args.at(at + 1);
}

QString frameSize(const QStringList& args)
{
    const int at = optionIndex(args, kSize);
    return at < 0 ? QString() : args.at(at + 1);
}

QString videoBitrate(const QStringList& args)
{
    const int at = optionIndex(args, kVideoBitrate);
    return at < 0 ? QString() : args.at(at + 1);
}

QString channelCount(const QString& channelText)
{
    if (channelText == QLatin1String("Mono"))
        return QStringLiteral("1");
    if (channelText == QLatin1String("Stereo"))
        return QStringLiteral("2");
    if (channelText == QLatin1String("5.1"))
        return QStringLiteral("6");
    return {};
}

QString buildInputPath(const ProbeInfo& probe, const QStringList& previousArgs)
{
    if (probe.inputFormat.isEmpty())
        return inputPath(previousArgs);
    return probe.inputFolder + probe.fileName;
}

QStringList build(const Choices& c, const QString& input, const QString& sourceSize,
                  const QString& outputPath)
{
    QStringList args{kInput, input, kOverwrite};
    if (c.vsize == kAuto)
        args << kSize << sourceSize;
    else if (!c.vsize.isEmpty())
        args << kSize << c.vsize;
    // "Auto" goes to the encoder as it is; it drops the option itself.
    if (!c.vbitrate.isEmpty())
        args << kVideoBitrate << c.vbitrate;
    if (c.vframeRate != kAuto && !c.vframeRate.isEmpty()) {
        QString rate = c.vframeRate;
        if (rate.size() >= kFrameRateUnitLength)
            rate.chop(kFrameRateUnitLength);
        args << kFrameRate << rate;
    }
    if (c.vaspect != kDefaultAspect && !c.vaspect.isEmpty())
        args << kAspect << c.vaspect;
    if (c.vcodec.isEmpty())
        args << kNoVideo;
    else
        args << kVideoCodec << CodecTables::videoCodecArgs(c.vcodec);
    args << kAudioCodec << CodecTables::audioCodecName(c.acodec);
    if (c.hasSampleRate)
        args << kSampleRate << c.asampleRate;
    if (c.hasAudioBitrate)
        args << kAudioBitrate << c.abitrate;
    const QString channels = channelCount(c.achannels);
    if (!channels.isEmpty())
        args << kChannels << channels;
    args << outputPath;
    return args;
}

void carryOver(QStringList& args, const QStringList& previousArgs)
{
    if (previousArgs.contains(kTrimStart) && previousArgs.size() >= kTrimGroupLength)
        args = previousArgs.mid(0, kTrimGroupLength) + args;
    for (const char* word : kCropWords) {
        const int from = optionIndex(previousArgs, QLatin1String(word));
        const int y = optionIndex(args, kOverwrite);
        if (from < 0 || y < 0)
            continue;
        args.insert(y, previousArgs.at(from));
        args.insert(y + 1, previousArgs.at(from + 1));
    }
}

void applyFrameSize(QStringList& args, const QString& choice, const QString& sourceSize)
{
    if (choice == kAuto)
        replaceValue(args, kSize, sourceSize);  // without "-s" the source size is kept
    else
        setOption(args, kSize, choice);
}

void applyFrameRate(QStringList& args, const QString& value)
{
    setOption(args, kFrameRate, value);
}

void applyAspect(QStringList& args, int index, const QString& text)
{
    if (index > 0)
        setOption(args, kAspect, text);
    else
        removeOption(args, kAspect);
}

bool applyVideoCodec(QStringList& args, const QStringList& codecOptions)
{
    const int codec = optionIndex(args, kVideoCodec);
    if (codec < 0)
        return false;
    const int p = codec + 1;
    // Only an x264 block spans several elements; for the others the first element
    // stands for the codec.
    if (args.at(p) == kX264) {
        const int audio = args.indexOf(kAudioCodec, p);
        if (audio > p)
            args.remove(p, audio - p);
    } else if (args.at(p) != kAudioCodec) {
        args.removeAt(p);
    }
    if (!codecOptions.isEmpty()) {
        if (codecOptions.first() == kX264) {
            for (int k = 0; k < codecOptions.size(); ++k)
                args.insert(p + k, codecOptions.at(k));
        } else {
            args.insert(p, codecOptions.first());
        }
    }
    return true;
}

void applyVideoBitrate(QStringList& args, const QString& text)
{
    if (!text.isEmpty())
        setOption(args, kVideoBitrate, text);
}

void applyAudioCodec(QStringList& args, const QString& name)
{
    replaceValue(args, kAudioCodec, name);
}

void applySampleRate(QStringList& args, const QString& text)
{
    setOption(args, kSampleRate, text);
}

void applyAudioBitrate(QStringList& args, const QString& text)
{
    if (replaceValue(args, kAudioBitrate, text))
        return;
    const int codec = optionIndex(args, kAudioCodec);
    if (codec < 0)
        return;
    args.insert(codec + 2, kAudioBitrate);
    args.insert(codec + 3, text);
}

void applyChannels(QStringList& args, const QString& channelText)
{
    const QString count = channelCount(channelText);
    // Other texts have no channel count; the encoder keeps the source's.
    if (!count.isEmpty())
        setOption(args, kChannels, count);
}

QString outputSize(const QString& vsizeText, const QString& sourceSize)
{
    return vsizeText == kAuto ? sourceSize : vsizeText;
}

QString outputFrameRate(const QString& vframeRateText, const QString& sourceFrameRate)
{
    return vframeRateText == kAuto ? sourceFrameRate
                                   : before(vframeRateText, QStringLiteral("fps"));
}

QString outputVideoBitrate(const QString& vbitrateText, const QString& sourceBitrate)
{
    return vbitrateText == kAuto ? sourceBitrate : before(vbitrateText, QStringLiteral("K"));
}

QString outputAudioBitrate(const QString& abitrateText)
{
    return abitrateText == kAuto ? QStringLiteral("64") : before(abitrateText, QStringLiteral("K"));
}

}  // namespace EncoderArgs
