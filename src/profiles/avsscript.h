#pragma once

#include <QString>
#include <QStringList>

// The per-row script that the encoder reads in place of the media file when a job
// carries edits. Scripts live in the application folder's "tmp" folder.
namespace AvsScript {

inline constexpr char kFolderName[] = "tmp";
inline constexpr char kUserParameters[] = "#User parameters";
inline constexpr int kFrameRate = 21;  // every script converts to this rate

struct Paths
{
    QString script;   // <folder>/avsifile<n>.avs
    QString picture;  // <folder>/avsifile<n>.png, the watermark picture
};

// What the first script of a row is made from.
struct FirstScriptValues
{
    QString pluginPath, importPath, headerPath;
    QString inputPath;
    QString sourceSize;      // "720x576"; empty for a file without video
    QString displayAspect;   // "1.333"
    QString channelText;     // the AChannels text
    QString sampleRate;      // the ASamplerate text
    QString durationTenths;  // "83.4"
};

// QCoreApplication::applicationDirPath() + "/tmp".
QString folder();
// The first number from 0 whose script name is free in folder; only scripts count.
Paths nextPaths(const QString& folder);
// The 25 lines of a row's first script, without line ends.
QStringList firstScriptLines(const FirstScriptValues& values);
// Paths go between double quotes unescaped: one holding a quote or a line break
// would change the script's meaning.
bool isQuotablePath(const QString& path);
// False for a picture whose size is not known ("0x0"): a script cannot hold it. A file
// without a picture (empty) has nothing to size.
bool knowsPictureSize(const QString& sourceSize);
// Creates the folder when missing and writes the script; false when a path cannot be
// quoted, the picture's size is not known or the file cannot be written. Never overwrites an existing file.
bool writeFirstScript(const QString& scriptPath, const FirstScriptValues& values);
// Writes a row's first script under the first free number in folder and gives its paths.
// Where another writer takes that number first (a second program in the same folder), the
// next free one is taken: a row never names a script it did not write. Where the script
// cannot be written for any other reason, the paths it would have had.
Paths claimFirstScript(const QString& folder, const FirstScriptValues& values);

// What the settings dialog's OK changes in a script's user-parameter block.
struct UserParameters
{
    QString outputSize;   // "1280x720"
    QString channelText;  // the AChannels text
    QString sampleRate;   // the ASamplerate text
};

// The width, height, channel and sample-rate lines after the first "#User parameters"
// line, each only where that line exists and its value is a whole number; every other
// line stays. False, with the lines untouched, when there is no marker.
bool patchUserParameterLines(QStringList& lines, const UserParameters& values);
// Rewrites an existing script whole with its block patched (UTF-8, LF). False, with
// the reason in error, when the script is missing, has no marker or cannot be
// written; the old script then stays as it was.
bool patchUserParameters(const QString& scriptPath, const UserParameters& values,
                         QString* error = nullptr);

}  // namespace AvsScript

// What a row's script is made from after an edit.
namespace AvsScript {

struct EditScriptValues
{
    FirstScriptValues base;     // paths, media, size, aspect, channel and sample rate texts
    QString cropLeft, cropTop, cropRight, cropBottom;  // as the row's list holds them
    QString saturation, brightness, contrast;          // the Tweak arguments
    QString watermarkPicture;  // empty: no watermark line
    QString trimStart, trimLength;
};

// The 26 lines of an edited script, 27 with the watermark line, without line ends.
QStringList editScriptLines(const EditScriptValues& values);
// Replaces the script whole and atomically; false when a path it quotes cannot be
// quoted or the file cannot be written, and the former script then stays.
bool writeEditScript(const QString& scriptPath, const EditScriptValues& values);

}  // namespace AvsScript
