#include "jobrow.h"

#include <QComboBox>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include "avsscript.h"
#include "catalogue.h"
#include "codectables.h"
#include "conversion/fileitem.h"
#include "conversion/probeinfo.h"
#include "conversion/sizeestimate.h"
#include "outputname.h"

using namespace FileItemRoles;

namespace {

QString textOf(const QComboBox* combo)
{
    return combo ? combo->currentText() : QString();
}

int indexOf(const QComboBox* combo)
{
    return combo ? combo->currentIndex() : -1;
}

QStringList itemsOf(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; combo && i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

QString fact(const QTreeWidgetItem& row, int role)
{
    return row.data(OriginalColumn, role).toString();
}

void setFact(QTreeWidgetItem& row, int role, const QString& value)
{
    row.setData(OriginalColumn, role, value);
}

void setArgs(QTreeWidgetItem& row, const QStringList& args)
{
    row.setData(NameColumn, EncoderArgsRole, args);
}

// Edit list entries.
enum { SaturationEntry, BrightnessEntry, ContrastEntry, InputEntry, ScriptEntry, PictureEntry };

}  // namespace

ProfileCombos SettingCombos::profileCombos() const
{
    return {vcodec, vsize, vbitrate, vframeRate, acodec, asampleRate, abitrate, achannels};
}

void SettingCombos::showVideoChoicesFor(int category) const
{
    vaspect->clear();
    const bool video = category != ProfileCatalogue::kGeneralAudio;
    if (video)
        vaspect->addItems(ProfileCatalogue::aspectChoices());
    for (QComboBox* combo : {vaspect, vbitrate, vcodec, vframeRate, vsize})
        combo->setEnabled(video);
}

EncoderArgs::Choices SettingCombos::choices() const
{
    EncoderArgs::Choices c;
    c.vsize = textOf(vsize);
    c.vbitrate = textOf(vbitrate);
    c.vframeRate = textOf(vframeRate);
    c.vaspect = textOf(vaspect);
    c.vcodec = textOf(vcodec);
    c.acodec = textOf(acodec);
    c.asampleRate = textOf(asampleRate);
    c.hasSampleRate = indexOf(asampleRate) >= 0;
    c.abitrate = textOf(abitrate);
    c.hasAudioBitrate = indexOf(abitrate) >= 0;
    c.achannels = textOf(achannels);
    return c;
}

namespace JobRow {

QStringList encoderArgs(const QTreeWidgetItem& row)
{
    return row.data(NameColumn, EncoderArgsRole).toStringList();
}

QStringList settingIndexes(const QTreeWidgetItem& row)
{
    return row.data(NameColumn, SettingIndexesRole).toStringList();
}

void setSettingIndex(QTreeWidgetItem& row, SettingEntry entry, int index)
{
    QStringList indexes = settingIndexes(row);
    if (entry >= indexes.size())
        return;
    indexes[entry] = QString::number(index);
    row.setData(NameColumn, SettingIndexesRole, indexes);
}

void build(QTreeWidgetItem& row, const SettingCombos& combos, const ProbeInfo& probe,
           const ScriptContext& script, const std::function<void()>& afterCodecLookup)
{
    const QStringList before = encoderArgs(row);
    const bool firstBuild = row.data(NameColumn, EditParamsRole).toStringList().isEmpty();
    const QString input = EncoderArgs::buildInputPath(probe, before);
    // A rebuilt job stays in its own folder, also after a browse moved it.
    const QString folder = before.isEmpty() ? probe.outputFolder
                                            : OutputName::folderOf(before.last());
    QStringList args = EncoderArgs::build(combos.choices(), input, fact(row, SourceSizeRole),
                                          folder + probe.outputFileName);
    if (afterCodecLookup && CodecTables::videoCodecForcesAspect(textOf(combos.vcodec)))
        afterCodecLookup();
    // Read only now: the aspect edit above may have landed in this row's list.
    EncoderArgs::carryOver(args, encoderArgs(row));
    setArgs(row, args);

    QStringList indexes;
    for (const QComboBox* combo :
         {combos.device, combos.format, combos.vcodec, combos.vsize, combos.vbitrate,
          combos.vframeRate, combos.vaspect, combos.acodec, combos.asampleRate, combos.abitrate,
          combos.achannels})
        indexes << QString::number(indexOf(combo));
    row.setData(NameColumn, SettingIndexesRole, indexes);

    const std::pair<int, const QComboBox*> itemRoles[] = {
        {VcodecItemsRole, combos.vcodec},         {VSizeItemsRole, combos.vsize},
        {VBitrateItemsRole, combos.vbitrate},     {VframeRateItemsRole, combos.vframeRate},
        {VaspectItemsRole, combos.vaspect},       {AcodecItemsRole, combos.acodec},
        {ASamplerateItemsRole, combos.asampleRate}, {ABitrateItemsRole, combos.abitrate},
        {AChannelsItemsRole, combos.achannels},   {ProfileDetailsItemsRole, combos.format},
    };
    for (const auto& [role, combo] : itemRoles)
        row.setData(NameColumn, role, itemsOf(combo));

    if (!firstBuild)
        return;
    const QString jobInput = EncoderArgs::inputPath(args);
    AvsScript::FirstScriptValues values;
    values.pluginPath = script.pluginPath;
    values.importPath = script.importPath;
    values.headerPath = script.headerPath;
    values.inputPath = jobInput;
    values.sourceSize = fact(row, SourceSizeRole);
    values.displayAspect = fact(row, DisplayAspectRole);
    values.channelText = textOf(combos.achannels);
    values.sampleRate = textOf(combos.asampleRate);
    values.durationTenths = probe.durationTenths;
    const AvsScript::Paths paths = AvsScript::claimFirstScript(script.folder, values);
    row.setData(NameColumn, EditParamsRole,
                QStringList{"1", "0", "1", jobInput, paths.script, paths.picture});
}

namespace {

// Paths a row's output must not take: every input of the list, the row's own
// included, and the outputs of the other rows.
QStringList takenPaths(const QTreeWidgetItem& row, const QList<const QTreeWidgetItem*>& allRows)
{
    QStringList taken;
    for (const QTreeWidgetItem* other : allRows) {
        if (!other)
            continue;
        const QStringList otherArgs = encoderArgs(*other);
        taken << EncoderArgs::inputPath(otherArgs);
        if (other != &row && !otherArgs.isEmpty())
            taken << otherArgs.last();
    }
    return taken;
}

}  // namespace

QString renamedOutput(const QTreeWidgetItem& row, const QString& formatWord,
                      const QList<const QTreeWidgetItem*>& allRows)
{
    const QStringList args = encoderArgs(row);
    const QString wanted = OutputName::withFormat(args.value(args.size() - 1), formatWord);
    return OutputName::unique(wanted, takenPaths(row, allRows), allRows.size());
}

QList<const QTreeWidgetItem*> rowsOf(const QTreeWidget* tree)
{
    QList<const QTreeWidgetItem*> rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        rows << tree->topLevelItem(i);
    return rows;
}

QString freeOutput(const QTreeWidgetItem& row, const QList<const QTreeWidgetItem*>& allRows)
{
    const QStringList args = encoderArgs(row);
    return OutputName::unique(args.value(args.size() - 1), takenPaths(row, allRows),
                              allRows.size());
}

void writeOutputFacts(QTreeWidgetItem& row, const SettingCombos& combos,
                      const QString& outputFormat)
{
    setFact(row, OutputFormatRole, outputFormat);
    setFact(row, OutputVideoCodecRole, textOf(combos.vcodec));
    setFact(row, OutputAudioCodecRole, textOf(combos.acodec));
    setFact(row, OutputFrameRateRole,
            EncoderArgs::outputFrameRate(textOf(combos.vframeRate),
                                         fact(row, SourceFrameRateRole)));
    setFact(row, OutputSizeRole,
            EncoderArgs::outputSize(textOf(combos.vsize), fact(row, SourceSizeRole)));
    setFact(row, OutputVideoBitrateRole,
            EncoderArgs::outputVideoBitrate(textOf(combos.vbitrate), fact(row, SourceBitrateRole)));
    writeSizeEstimate(row);
}

void writeSizeEstimate(QTreeWidgetItem& row)
{
    const SizeEstimate estimate =
        SizeEstimate::compute(fact(row, DurationSecondsRole), fact(row, OutputVideoBitrateRole),
                              fact(row, OutputAudioBitrateRole));
    setFact(row, EstimatedSizeMBRole, estimate.storedMB);
    row.setText(SizeColumn, estimate.columnText);
}

void applyFrameSize(QTreeWidgetItem& row, const SettingCombos& combos, int index)
{
    setSettingIndex(row, VSizeEntry, index);
    const QString source = fact(row, SourceSizeRole);
    const QString choice = textOf(combos.vsize);
    QStringList args = encoderArgs(row);
    EncoderArgs::applyFrameSize(args, choice, source);
    setArgs(row, args);
    // A typed size is an item of the combo now; the row's list must name it too, or the
    // row shows an empty field when it is selected again.
    row.setData(NameColumn, VSizeItemsRole, itemsOf(combos.vsize));
    setFact(row, OutputSizeRole, EncoderArgs::outputSize(choice, source));
}

void applyFrameRate(QTreeWidgetItem& row, const SettingCombos& combos, int index)
{
    setSettingIndex(row, VframeRateEntry, index);
    const QString value =
        EncoderArgs::outputFrameRate(textOf(combos.vframeRate), fact(row, SourceFrameRateRole));
    QStringList args = encoderArgs(row);
    EncoderArgs::applyFrameRate(args, value);
    setArgs(row, args);
    setFact(row, OutputFrameRateRole, value);
}

void applyAspect(QTreeWidgetItem& row, const SettingCombos& combos)
{
    const int index = indexOf(combos.vaspect);
    setSettingIndex(row, VaspectEntry, index);
    QStringList args = encoderArgs(row);
    EncoderArgs::applyAspect(args, index, textOf(combos.vaspect));
    setArgs(row, args);
}

void applyVideoCodec(QTreeWidgetItem& row, const SettingCombos& combos, int index)
{
    setSettingIndex(row, VcodecEntry, index);
    QStringList args = encoderArgs(row);
    const QString codec = textOf(combos.vcodec);
    if (!EncoderArgs::applyVideoCodec(args, CodecTables::videoCodecArgs(codec)))
        return;  // an audio job has no codec block
    setArgs(row, args);
    setFact(row, OutputVideoCodecRole, codec);
}

void applyVideoBitrate(QTreeWidgetItem& row, const SettingCombos& combos)
{
    setSettingIndex(row, VBitrateEntry, indexOf(combos.vbitrate));
    const QString text = textOf(combos.vbitrate);
    QStringList args = encoderArgs(row);
    EncoderArgs::applyVideoBitrate(args, text);
    setArgs(row, args);
    row.setData(NameColumn, VBitrateItemsRole, itemsOf(combos.vbitrate));  // as for the size
    setFact(row, OutputVideoBitrateRole,
            EncoderArgs::outputVideoBitrate(text, fact(row, SourceBitrateRole)));
    writeSizeEstimate(row);
}

void applyAudioCodec(QTreeWidgetItem& row, const SettingCombos& combos, int index)
{
    setSettingIndex(row, AcodecEntry, index);
    const QString name = CodecTables::audioCodecName(textOf(combos.acodec));
    QStringList args = encoderArgs(row);
    EncoderArgs::applyAudioCodec(args, name);
    setArgs(row, args);
    setFact(row, OutputAudioCodecRole, name);
}

void applySampleRate(QTreeWidgetItem& row, const SettingCombos& combos, int index)
{
    setSettingIndex(row, ASamplerateEntry, index);
    QStringList args = encoderArgs(row);
    EncoderArgs::applySampleRate(args, textOf(combos.asampleRate));
    setArgs(row, args);
}

void applyAudioBitrate(QTreeWidgetItem& row, const SettingCombos& combos, int index)
{
    setSettingIndex(row, ABitrateEntry, index);
    const QString text = textOf(combos.abitrate);
    QStringList args = encoderArgs(row);
    EncoderArgs::applyAudioBitrate(args, text);
    setArgs(row, args);
    setFact(row, OutputAudioBitrateRole, EncoderArgs::outputAudioBitrate(text));
    writeSizeEstimate(row);
}

void applyChannels(QTreeWidgetItem& row, const SettingCombos& combos, int index)
{
    setSettingIndex(row, AChannelsEntry, index);
    QStringList args = encoderArgs(row);
    EncoderArgs::applyChannels(args, textOf(combos.achannels));
    setArgs(row, args);
}

void redirectOutput(QTreeWidgetItem& row, const QString& folder,
                    const QList<const QTreeWidgetItem*>& allRows)
{
    QStringList args = encoderArgs(row);
    if (args.isEmpty())
        return;
    // The job runs with "-y": a folder holding an input of the list must not make
    // this job write over it.
    args.last() = OutputName::unique(OutputName::redirect(args.last(), folder),
                                     takenPaths(row, allRows), allRows.size());
    setArgs(row, args);
    row.setText(OutputFileColumn, OutputName::fileNameOf(args.last()));
}

}  // namespace JobRow
