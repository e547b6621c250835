#pragma once

#include <QString>
#include <QStringList>

// Where a job writes its output.
namespace OutputName {

// The folder of a path up to and including its last "/"; empty without one.
QString folderOf(const QString& path);
// The text after the last "/", or all of it.
QString fileNameOf(const QString& path);

// An output path with its extension replaced by the lower-case format word.
QString withFormat(const QString& outputPath, const QString& formatWord);

// The path itself when it is free; otherwise the row count, then the numbers after it,
// inserted before the last "." until the path is free. Taken paths are every row's input
// and every other row's output: no job may write over a file that some job reads or
// writes. Nor over anything the user has: a path under which anything stands on disk (a
// file, a folder, a link, even a broken one) is never free.
QString unique(const QString& path, const QStringList& takenPaths, int rowCount);

// The output path moved into folder, keeping its file name.
QString redirect(const QString& outputPath, const QString& folder);

}  // namespace OutputName
