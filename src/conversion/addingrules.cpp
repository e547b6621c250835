#include "conversion/addingrules.h"

#include <algorithm>

#include "profiles/outputname.h"

namespace AddingRules {

namespace {

const char* const kExcludedExtensions[] = {
    "avs", "ifo", "ppm", "gif", "docx", "txt", "dll", "exe",
    "",    "rar", "lib", "css", "qss", "jpg", "bmp", "png",
};

const char* const kFilterLines[] = {
    "All Files (*.*)",
    "Videos (*.asf *.avi *.mov *.mp4 *.wmv *.flv *.mpg *.ts *.rmvb *.rm *.dat *.vob *.3gp)",
    "Audios (*.mp3 *.mp2 *.ac3 *.wma *.wav *.m4a *.flac)",
    "High Definition Video Files (*.ts *.mts *.m2ts)",
    "MPEG2 Video Files (*.mpg *.mpeg)",
    "MPEG4 Video Files (*.mp4 *.m4v)",
    "AVI Files (*.avi)",
    "Advanced Systems Format Files (*.asf)",
    "Advance Media Video (*.amv)",
    "Flash Video Format Files (*.flv)",
    "Quick Time Files (*.mov)",
    "Real Media Files (*.rm *.rmvb)",
    "VCD Video Files (*.dat)",
    "DVD Video Files (*.vob)",
    "3GP Video Files (*.3gp *.3gp2)",
    "Windows Media Video Files (*.wmv *.asf)",
    "Matroska Video Files (*.mkv)",
    "JVC Recorded MOD Video Files (*.mod)",
    "TOD Video Files (*.tod)",
};

}  // namespace

QString extensionOf(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1);
}

bool isExcludedExtension(const QString& extension)
{
    const QString lower = extension.toLower();
    for (const char* excluded : kExcludedExtensions) {
        if (lower == QLatin1String(excluded))
            return true;
    }
    return false;
}

bool holdsControlCharacter(const QString& path)
{
    return std::any_of(path.begin(), path.end(),
                       [](QChar c) { return c.category() == QChar::Other_Control; });
}

bool isUnsafePath(const QString& path)
{
    return path.contains(QLatin1Char('"')) || holdsControlCharacter(path);
}

bool isUsableOutputFolder(const QString& folder)
{
    return !holdsControlCharacter(folder);
}

bool liesBesideOutput(const QString& written, const QString& settledOutput)
{
    const QString folder = OutputName::folderOf(settledOutput);
    if (!written.startsWith(folder))
        return false;
    const QString name = written.mid(folder.size());
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !holdsControlCharacter(name);
}

QString outputFolderOf(const QString& folderLine)
{
    if (folderLine.isEmpty() || folderLine.endsWith(QLatin1Char('/')))
        return folderLine;
    return folderLine + QLatin1Char('/');
}

QString numbered(const QString& name, int number)
{
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        dot = name.size();
    return name.left(dot) + QString::number(number) + name.mid(dot);
}

QString textBefore(const QString& text, QChar letter)
{
    const qsizetype at = text.indexOf(letter);
    return at < 0 ? text : text.left(at);
}

QString outputNameFor(const QString& fileName, const QString& formatWord, int rowCount)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString name = fileName.left(dot + 1) + formatWord.toLower();
    return name == fileName ? numbered(name, rowCount) : name;
}

QString listOutputName(const QString& name, const QString& inputPath,
                       const QString& outputFolder, const QList<ListedRow>& rows)
{
    const int count = int(rows.size());
    QString result = name;
    for (const ListedRow& row : rows) {
        if (row.outputName == name) {
            result = numbered(name, count);
            break;
        }
    }
    QStringList taken{inputPath};
    for (const ListedRow& row : rows)
        taken << row.inputPath << row.outputPath;
    return OutputName::fileNameOf(OutputName::unique(outputFolder + result, taken, count));
}

QStringList openFilesFilterLines()
{
    QStringList lines;
    for (const char* line : kFilterLines)
        lines << QString::fromLatin1(line);
    return lines;
}

QString openFilesFilter()
{
    return openFilesFilterLines().join(QLatin1Char('\n'));
}

}  // namespace AddingRules
