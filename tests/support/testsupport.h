#pragma once

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>

class QSlider;

namespace testsupport {

// Waits (boundedly) until the X display accepts a connection: under a burst of test
// processes the virtual server can refuse one for a moment, and QApplication aborts.
void waitForDisplay();

QString stageDir();

// A private copy of the run folder, so a test may change files and run the
// program there without touching other tests.
class StageCopy
{
public:
    StageCopy();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& rel) const { return m_dir.filePath(rel); }
    bool remove(const QString& rel) const;  // file or folder

private:
    QTemporaryDir m_dir;
};

// The staged program started as a separate process.
class ProgramRun
{
public:
    // Runs the program found in programFolder with workingFolder as current directory.
    ProgramRun(const QString& programFolder, const QString& workingFolder,
               const QString& instanceKey, const QProcessEnvironment& extraEnv = {});
    ~ProgramRun();

    QProcess& process() { return m_process; }
    qint64 pid() const { return m_process.processId(); }
    bool waitForExit(int timeoutMs);
    int exitCode() const { return m_process.exitCode(); }
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    QString output() const;
    void kill();

private:
    QProcess m_process;
};

// A unique single-instance key per test keeps parallel tests apart.
QString uniqueInstanceKey();

// X11 top-level windows of a process, by title; polls until found or timeout.
bool waitForWindow(qint64 pid, const QString& title, int timeoutMs);
// Presses a key in the window of that title belonging to pid (xdotool) until
// the window is gone; false when it never went. The key goes through the keyboard
// focus, so a test that uses it must run alone on its display.
bool pressKeyInWindow(qint64 pid, const QString& title, const QString& key,
                      int timeoutMs = 10000);

// The display's pointer, moved and pressed through the X server (xdotool) as a hand
// moves it: the program meets the events as it meets real ones, grabs and modal
// windows included. What it points at must not be covered by another window.
bool pointerTo(const QPoint& global);
// button 1 is the left one, 2 the middle one.
bool pointerButton(int button, bool down);
bool clickAt(const QPoint& global, int button = 1);
// Where on the screen the middle of the slider's handle stands at value: a press on
// the handle and a move to the point of another value drag it there.
QPoint sliderHandleAt(const QSlider& slider, int value);

// Runs action on the next modal widget that appears (polling), within timeoutMs.
// The returned flag tells afterwards whether the action ran.
std::shared_ptr<bool> onNextModal(std::function<void(QWidget*)> action, int timeoutMs = 10000);
// Clicks the button labelled text in the next modal dialog or message box.
std::shared_ptr<bool> answerNextModal(const QString& buttonText, int timeoutMs = 10000);

// Answers the next folder dialog with folder (an empty folder cancels it) and
// reports the dialog's caption.
std::shared_ptr<bool> answerFolderDialog(const QString& folder, QString* caption);

// For programs outside the test command (benchmarks): home becomes a private HOME
// with Documents and Desktop, and the window runs on X with SDL's silent audio.
void useScratchHome(const QTemporaryDir& home);

// Lets events run for ms milliseconds.
void spin(int ms);
// Spins until pred() holds or timeoutMs has passed; returns pred().
bool spinUntil(const std::function<bool()>& pred, int timeoutMs);

// Media made with the system's ffmpeg at test time.
// Keyframed: VideoWithAudio with a keyframe every 5 pictures, for seeking.
// Ac3Ts*: a 440 Hz tone in every channel, AC3 in MPEG-TS at 48 kHz (mono 32 kHz).
// CameraTs: a camera's H.264 and AC3 in MPEG-TS with one key frame, at its start.
// Bordered: a grey 320x240 picture in borders of kBorderPixels, red at the top, green at
// the right, blue at the bottom and yellow at the left, with a tone.
enum class Clip {
    VideoWithAudio, Wide16x9, Mp3, Wav, TextAsMp4, Truncated, Keyframed,
    Ac3TsMono, Ac3TsStereo, Ac3Ts51, CameraTs, Bordered,
    CoveredSong,  // sound with its cover as an attached picture: MP3, else MP4 by the path's ending
};
inline constexpr int kBorderPixels = 16;
// Writes the clip to path; seconds is the length of real media clips.
bool makeClip(Clip kind, const QString& path, double seconds = 2.0);
// Camera clips of the given lengths joined end to end into path, as cat joins them: each
// a transport stream of H.264 and AC-3 whose times start again, clip i in
// kJoinedClipColours[i] with a tone of its own.
inline const char* const kJoinedClipColours[] = {"red", "blue", "green", "yellow"};
bool makeJoinedClips(const QString& path, const QList<double>& seconds);
// A copy of a clip whose picture carries a phone's turn, as ffmpeg's "rotate" tag sets it.
bool tagRotation(const QString& clip, const QString& tagged, int rotateTag);
// The picture of a media file at second t as ffmpeg decodes it from the file's start, in
// RGB32; null when there is none.
QImage pictureAt(const QString& media, double t);
// The mean difference of two pictures' grey levels; 255 when their sizes differ.
double meanGreyDifference(const QImage& a, const QImage& b);

// One value of an INI file, read as the program writes it.
QVariant iniValue(const QString& file, const QString& key);

// One-letter state of a process (R, S, T, ...); empty when there is no such process.
QString processState(qint64 pid);
// Every process of a process group, its leader included.
QList<qint64> processGroupMembers(qint64 group);
// Whether each of pids is stopped (there is one at least).
bool allStopped(const QList<qint64>& pids);
// The hidden partial files of jobs in a folder.
QStringList partialFilesIn(const QString& folder);

// Whether the kernel woke pid's stopped process group (SIGHUP, then SIGCONT) when pid's
// parent died: it does unless the process that took pid in shares its session, as a
// subreaper may. True when pid is gone.
bool heldGroupWokenByParentDeath(qint64 pid);

// The pictures of media that start from..to seconds in, damaged in place so that none of
// them decodes; false when there was none.
bool damagePictures(const QString& media, double from, double to);

// Seconds from a stream's first packet to the end of its last ("a:0", "v:0"), by ffprobe;
// 0 without packets.
double streamSeconds(const QString& file, const QString& stream);

// Runs a command and returns its exit status (-1 when it cannot start).
int runCommand(const QString& program, const QStringList& args, QString* output = nullptr,
               int timeoutMs = 60000, const QString& workingFolder = {});

}  // namespace testsupport
