#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "encoderargs.h"
#include "profiledocument.h"

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;
struct ProbeInfo;

// The eleven setting combos, in the order of a row's setting indexes.
struct SettingCombos
{
    QComboBox* device = nullptr;
    QComboBox* format = nullptr;
    QComboBox* vcodec = nullptr;
    QComboBox* vsize = nullptr;
    QComboBox* vbitrate = nullptr;
    QComboBox* vframeRate = nullptr;
    QComboBox* vaspect = nullptr;
    QComboBox* acodec = nullptr;
    QComboBox* asampleRate = nullptr;
    QComboBox* abitrate = nullptr;
    QComboBox* achannels = nullptr;

    ProfileCombos profileCombos() const;
    EncoderArgs::Choices choices() const;
    // A category's format was chosen: the aspect list anew, and the video choices
    // only where the category has video.
    void showVideoChoicesFor(int category) const;
};

// What the first script of a row names besides its media.
struct ScriptContext
{
    QString folder;  // where scripts are numbered
    QString pluginPath, importPath, headerPath;
};

// A row's job as the setting combos edit it. Every function leaves the row alone when
// a list it needs is missing an entry or an option.
namespace JobRow {

enum SettingEntry {
    DeviceEntry, FormatEntry, VcodecEntry, VSizeEntry, VBitrateEntry, VframeRateEntry,
    VaspectEntry, AcodecEntry, ASamplerateEntry, ABitrateEntry, AChannelsEntry,
    SettingEntryCount
};

QStringList encoderArgs(const QTreeWidgetItem& row);
QStringList settingIndexes(const QTreeWidgetItem& row);
void setSettingIndex(QTreeWidgetItem& row, SettingEntry entry, int index);

// Builds or rebuilds the row's list from the combos. A first build (a row without
// edit list) takes input and output folder from the probe record and writes the
// first script; a rebuild keeps the row's input and output folder and carries over
// its trim and crop. afterCodecLookup runs between the codec lookup and the
// carry-over, where the "Xvid" aspect edit of the current row belongs.
void build(QTreeWidgetItem& row, const SettingCombos& combos, const ProbeInfo& probe,
           const ScriptContext& script, const std::function<void()>& afterCodecLookup = {});

// Every row of the list, as the output rules below read them.
QList<const QTreeWidgetItem*> rowsOf(const QTreeWidget* tree);

// The output path a format change gives the row, never equal to an input of the list
// or another row's output.
QString renamedOutput(const QTreeWidgetItem& row, const QString& formatWord,
                      const QList<const QTreeWidgetItem*>& allRows);

// The output path the row's job may write now: its own, unless something stands on disk
// under it or another row reads or writes it; then the next free number.
QString freeOutput(const QTreeWidgetItem& row, const QList<const QTreeWidgetItem*>& allRows);

// Output format, codecs, frame rate, size, video bitrate and the size estimate, as a
// format or category change leaves them.
void writeOutputFacts(QTreeWidgetItem& row, const SettingCombos& combos,
                      const QString& outputFormat);
void writeSizeEstimate(QTreeWidgetItem& row);

// The setting combos' edits of one row; index is the chosen item.
void applyFrameSize(QTreeWidgetItem& row, const SettingCombos& combos, int index);
void applyFrameRate(QTreeWidgetItem& row, const SettingCombos& combos, int index);
void applyAspect(QTreeWidgetItem& row, const SettingCombos& combos);
void applyVideoCodec(QTreeWidgetItem& row, const SettingCombos& combos, int index);
void applyVideoBitrate(QTreeWidgetItem& row, const SettingCombos& combos);
void applyAudioCodec(QTreeWidgetItem& row, const SettingCombos& combos, int index);
void applySampleRate(QTreeWidgetItem& row, const SettingCombos& combos, int index);
void applyAudioBitrate(QTreeWidgetItem& row, const SettingCombos& combos, int index);
void applyChannels(QTreeWidgetItem& row, const SettingCombos& combos, int index);

// The browse: the row's output moves into folder under the same name, unless that
// lands on an input of the list or another row's output; the name column follows.
void redirectOutput(QTreeWidgetItem& row, const QString& folder,
                    const QList<const QTreeWidgetItem*>& allRows);

}  // namespace JobRow
