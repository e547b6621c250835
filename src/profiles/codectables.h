#pragma once

#include <QString>
#include <QStringList>

// Codec display texts of the profiles, mapped to what the encoder is given after
// "-vcodec" and "-acodec". Keys match whole and case-sensitively.
namespace CodecTables {

inline constexpr char kX264Preset[] = "x264/libx264-veryfast.ffpreset";
inline constexpr char kXvid[] = "Xvid";
inline constexpr char kMpeg1[] = "MPEG-1";
inline constexpr char kH263[] = "H.263";

// The options that follow "-vcodec"; empty for a text the table does not know.
QStringList videoCodecArgs(const QString& displayText);
// "Xvid" jobs are always given the 4:3 aspect along with the codec.
bool videoCodecForcesAspect(const QString& displayText);
// The name after "-acodec"; empty for a text the table does not know.
QString audioCodecName(const QString& displayText);

QStringList videoCodecKeys();
QStringList audioCodecKeys();

}  // namespace CodecTables
