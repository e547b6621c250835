#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

// Rules of a conversion run that need no window.
namespace RunRules {

// The list as the encoder receives it for one job; the row's stored list stays as it
// is, so these edits are made again at every start. editParams are the row's edit
// list (saturation, brightness, contrast, input, script, watermark picture) and
// watermarkBytes the size of that picture (0 when there is none).
QStringList startedArgs(QStringList args, const QStringList& editParams, qint64 watermarkBytes);

// Total progress in percent; a job whose length already counts as done adds nothing.
int totalPercent(int progressSeconds, int doneSeconds, int totalSeconds);

// "Total progress:  ..%     Elapsed Time:  ..     Remaining Time:  .." from the elapsed
// milliseconds and the seconds done out of the run's total.
QString progressText(int percent, qint64 elapsedMs, int doneSeconds, int totalSeconds);

// A write failure stops the run when less than this is free for the user.
inline constexpr qint64 kDiskFullBytes = 5120;
// freeBytes < 0: the query failed, and the run goes on.
bool isDiskFull(qint64 freeBytes);

// What a row's status cell says when the pointer rests on it: "clip.mp4: " and the words.
QString rowStatusText(const QString& fileName, const QString& words);
// Why a job failed: the encoder's own words, or what its end shows when it said none.
QString failureWords(const QString& encoderWords, bool startFailed, bool crashed, int exitCode);
// A job that ended well but lost some of its source.
QString noteWords(const QString& encoderWords);
// The words of a run stopped by a full disk.
inline constexpr char kDiskFullWords[] = "the disk is full";

// The check-all box from the number of rows and of checked rows.
Qt::CheckState checkAllState(int rows, int checkedRows);

// The list's context menu treats rows as this high, from the viewport's top.
inline constexpr int kMenuRowHeight = 22;
bool inRowZone(int y, int rows);

// The encoder's process id read from the suspend helper's list as the pause has always
// read it: the nine characters before the first program name. Empty when none.
QString pidFromSuspendList(const QString& text, const QString& program);
// The same read at every entry in turn, keeping the first id equal to ownPid: another
// encoder of the same user (another window, a script) is never suspended. With
// ownPid <= 0 the first entry's id is taken.
QString encoderPidFromSuspendList(const QString& text, const QString& program, qint64 ownPid);

}  // namespace RunRules
