#pragma once

#include <QString>
#include <QStringList>

// The fixed list of device categories and their output formats. Nothing changes it
// at run time; the main window and the settings dialog offer it in the same order.
namespace ProfileCatalogue {

struct DeviceCategory
{
    int index;
    const char* name;
    int formatCount;
};

struct FormatEntry
{
    int categoryIndex;
    int formatIndex;
    const char* displayName;
    const char* profileFile;  // inside the "profile" folder
    const char* outputWord;   // upper case; its lower-case form is the output extension
};

constexpr int kCategoryCount = 15;
constexpr int kFormatCount = 144;
constexpr int kGeneralVideo = 0;
constexpr int kGeneralAudio = 1;
constexpr int kIPod = 4;

const DeviceCategory* categories();      // kCategoryCount rows, index order
const FormatEntry* formats();            // kFormatCount rows, category then format order

// Key of a format: format index + 100 x category index.
inline int formatCode(int categoryIndex, int formatIndex)
{
    return formatIndex + 100 * categoryIndex;
}

QStringList categoryNames();
// -1 for a text that names no category (compared whole and case-sensitively).
int categoryIndexOf(const QString& name);
// Display names of a category in format-index order; empty outside 0 to 14.
QStringList formatNames(int categoryIndex);
int formatCount(int categoryIndex);
// The entry of a code, or nullptr when the code names none.
const FormatEntry* entryFor(int formatCode);
// Every distinct profile file name, in catalogue order.
QStringList profileFiles();

// The picture under "images/" for a category; the iPod picture follows its format.
QString devicePicture(int categoryIndex, int formatIndex);
// Every picture name devicePicture can give.
QStringList devicePictures();

}  // namespace ProfileCatalogue

namespace ProfileCatalogue {

// A row moved to another category keeps its format index when the category has it,
// else takes the category's first format.
inline int formatIndexIn(int categoryIndex, int formatIndex)
{
    return formatIndex >= 0 && formatIndex < formatCount(categoryIndex) ? formatIndex : 0;
}

}  // namespace ProfileCatalogue

namespace ProfileCatalogue {

// The aspect choices of every category but "General Audio", which offers none.
QStringList aspectChoices();
// The aspect an "Xvid" job always takes.
constexpr int kAspect4x3 = 1;

}  // namespace ProfileCatalogue
