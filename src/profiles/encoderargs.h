#pragma once

#include <QString>
#include <QStringList>

struct ProbeInfo;

// The encoder argument list of a job: "-i" and its input, "-y", the video and audio
// options, and the output path last. Options are edited in place: an option is the
// first element equal to its word and its value the element after it.
namespace EncoderArgs {

// The current texts of the output combos that the list is built from.
struct Choices
{
    QString vsize, vbitrate, vframeRate, vaspect, vcodec;
    QString acodec;
    QString asampleRate, abitrate, achannels;
    bool hasSampleRate = false;  // a current item, even one with empty text
    bool hasAudioBitrate = false;
};

// Position of the option word, or -1; a word never counts as the list's last
// element, which is the output path.
int optionIndex(const QStringList& args, const QString& word);
// Replaces the option's value; false (and nothing changed) when it is missing.
bool replaceValue(QStringList& args, const QString& word, const QString& value);
// Inserts word and value directly after "-y"; a list without "-y" stays as it is.
void insertAfterY(QStringList& args, const QString& word, const QString& value);
// Replaces the value, or inserts the pair after "-y".
void setOption(QStringList& args, const QString& word, const QString& value);
// Removes word and value; false when the option is missing.
bool removeOption(QStringList& args, const QString& word);
// The element after "-i", or empty.
QString inputPath(const QStringList& args);
// The values after "-s" and "-b", or empty.
QString frameSize(const QStringList& args);
QString videoBitrate(const QStringList& args);

// "Mono" 1, "Stereo" 2, "5.1" 6; empty for any other text.
QString channelCount(const QString& channelText);

// The input of a build: the probed file while one is being added, else the row's own.
QString buildInputPath(const ProbeInfo& probe, const QStringList& previousArgs);

// A fresh list from the combos, without anything carried over.
QStringList build(const Choices& choices, const QString& input, const QString& sourceSize,
                  const QString& outputPath);
// Brings a rebuilt list the trim group and crop pairs of the row's previous list.
void carryOver(QStringList& args, const QStringList& previousArgs);

// Setting edits of a job's list; each returns nothing and never splits a pair.
void applyFrameSize(QStringList& args, const QString& choice, const QString& sourceSize);
void applyFrameRate(QStringList& args, const QString& value);
// "default" (index 0) and no choice (-1) take an earlier "-aspect" out.
void applyAspect(QStringList& args, int index, const QString& text);
// Swaps the codec options after "-vcodec"; false when the list has none ("-vn").
bool applyVideoCodec(QStringList& args, const QStringList& codecOptions);
void applyVideoBitrate(QStringList& args, const QString& text);
// Sets the value after "-acodec"; a list without it stays as it is.
void applyAudioCodec(QStringList& args, const QString& name);
void applySampleRate(QStringList& args, const QString& text);
// A missing "-ab" goes right after the audio codec name.
void applyAudioBitrate(QStringList& args, const QString& text);
void applyChannels(QStringList& args, const QString& channelText);

// Output facts kept on the row for display and the size estimate.
QString outputSize(const QString& vsizeText, const QString& sourceSize);
QString outputFrameRate(const QString& vframeRateText, const QString& sourceFrameRate);
QString outputVideoBitrate(const QString& vbitrateText, const QString& sourceBitrate);
QString outputAudioBitrate(const QString& abitrateText);

}  // namespace EncoderArgs
