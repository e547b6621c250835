#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Rules of adding files that need no window: which files reach the encoder, which folders
// may take the outputs, and the name of a new row's output.
namespace AddingRules {

// The pause after each file's probe.
constexpr int kAfterProbePauseMs = 50;

// The extension as written in the name: the text after its last ".", empty without one.
QString extensionOf(const QString& fileName);

// Types never handed to the encoder, compared in lower case. The empty extension is
// among them, so a name without "." (a dropped folder, say) is turned away.
bool isExcludedExtension(const QString& extension);

// A control character (a line feed, a carriage return, any other) would split the path's
// line wherever a path is written one to a line: the encoder's reports, a script.
bool holdsControlCharacter(const QString& path);

// A quote or a control character cannot stand inside a script's quoted path.
bool isUnsafePath(const QString& path);

// An output folder the user may choose, or the settings file may name: one that
// holds no control character.
bool isUsableOutputFolder(const QString& folder);

// Whether a path the encoder says it wrote under lies in the folder of the row's settled
// output: the same folder, then one plain file name (no "/", not "." or "..", no control
// character). Anything else is not the row's to take.
bool liesBesideOutput(const QString& written, const QString& settledOutput);

// The output folder line with "/" appended unless it is empty or ends in one.
QString outputFolderOf(const QString& folderLine);

// name with number put in front of its last "." (at the end when it has none).
QString numbered(const QString& name, int number);

// The text before the first letter, or all of it (as "1500K" gives "1500").
QString textBefore(const QString& text, QChar letter);

// The input's name with the format word in lower case as extension; a name equal to the
// input's own (letter case counts) gets the row count.
QString outputNameFor(const QString& fileName, const QString& formatWord, int rowCount);

// What the list already holds that a new output must not clash with.
struct ListedRow
{
    QString outputName;  // the "Output File" text
    QString inputPath;
    QString outputPath;
};

// The name a new row's output gets among the rows listed: a name equal to a listed
// output name gets the row count once; then, compared as full paths, an output that
// would land on any listed input, on the new file itself, on another row's output or on
// anything that stands on disk is numbered until it is free.
QString listOutputName(const QString& name, const QString& inputPath,
                       const QString& outputFolder, const QList<ListedRow>& rows);

// The open dialog's filter lines, in the order the user sees them.
QStringList openFilesFilterLines();
QString openFilesFilter();  // joined by line feeds
inline constexpr char kOpenFilesCaption[] = "open files dialog";
inline constexpr char kOpenFilesSelectedFilter[] = "High Definition Video Files";

}  // namespace AddingRules
