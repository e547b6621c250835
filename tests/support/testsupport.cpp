#include "support/testsupport.h"

#include "platform/partialoutput.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSettings>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <unistd.h>
#include <xcb/xcb.h>

namespace testsupport {

void waitForDisplay()
{
    constexpr int kAttempts = 100;
    constexpr useconds_t kPauseUs = 100000;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const bool connected = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        if (connected)
            return;
        usleep(kPauseUs);
    }
}

QString stageDir()
{
    return QStringLiteral(ZELMO_STAGE_DIR);
}

StageCopy::StageCopy()
{
    runCommand("cp", {"-a", stageDir() + "/.", m_dir.path()});
}

bool StageCopy::remove(const QString& rel) const
{
    const QString target = filePath(rel);
    if (QFileInfo(target).isDir())
        return QDir(target).removeRecursively();
    return QFile::remove(target);
}

ProgramRun::ProgramRun(const QString& programFolder, const QString& workingFolder,
                       const QString& instanceKey, const QProcessEnvironment& extraEnv)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ZELMO_INSTANCE_KEY", instanceKey);
    for (const QString& key : extraEnv.keys())
        env.insert(key, extraEnv.value(key));
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(workingFolder);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(programFolder + "/Zelmo MTS Converter", {});
    m_process.waitForStarted(10000);
}

ProgramRun::~ProgramRun()
{
    kill();
}

bool ProgramRun::waitForExit(int timeoutMs)
{
    if (!running())
        return true;
    return m_process.waitForFinished(timeoutMs);
}

QString ProgramRun::output() const
{
    return QString::fromLocal8Bit(const_cast<QProcess&>(m_process).readAll());
}

void ProgramRun::kill()
{
    if (running()) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString uniqueInstanceKey()
{
    return "zelmo-test-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

namespace {

// Window ids of pid whose name is exactly title. A search that meets another test's
// window as it is destroyed dies of an X error, whose message would read as ids: it
// is asked again.
QStringList windowsOf(qint64 pid, const QString& title)
{
    static const QRegularExpression windowId(QStringLiteral("^\\d+$"));
    constexpr int kSearches = 20;
    for (int search = 0; search < kSearches; ++search) {
        QString out;
        runCommand("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid),
                               "--name", "^" + QRegularExpression::escape(title) + "$"},
                   &out, 10000);
        QStringList ids = out.split('\n', Qt::SkipEmptyParts);
        for (QString& id : ids)
            id = id.trimmed();
        if (std::all_of(ids.cbegin(), ids.cend(),
                        [](const QString& id) { return windowId.match(id).hasMatch(); }))
            return ids;
        QThread::msleep(20);
    }
    return {};
}

}  // namespace

bool waitForWindow(qint64 pid, const QString& title, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (!windowsOf(pid, title).isEmpty())
            return true;
        QThread::msleep(100);
    }
    return false;
}

bool pressKeyInWindow(qint64 pid, const QString& title, const QString& key, int timeoutMs)
{
    // A freshly mapped window may not take keys yet; press again until it is gone.
    // One empty search proves nothing: tests running side by side share the display,
    // and a search that meets another test's window as it is destroyed finds nothing.
    constexpr int kEmptySearchesForGone = 3;
    QElapsedTimer clock;
    clock.start();
    bool pressed = false;
    int emptySearches = 0;
    while (clock.elapsed() < timeoutMs) {
        const QStringList ids = windowsOf(pid, title);
        if (ids.isEmpty()) {
            if (pressed && ++emptySearches >= kEmptySearchesForGone)
                return true;
            QThread::msleep(100);
            continue;
        }
        emptySearches = 0;
        const QString id = ids.last();
        runCommand("xdotool", {"windowfocus", "--sync", id}, nullptr, 3000);
        pressed = runCommand("xdotool", {"key", key}, nullptr, 3000) == 0 || pressed;
        QThread::msleep(300);
    }
    return false;
}

bool pointerTo(const QPoint& global)
{
    return runCommand("xdotool", {"mousemove", "--sync", QString::number(global.x()),
                                  QString::number(global.y())},
                      nullptr, 5000) == 0;
}

bool pointerButton(int button, bool down)
{
    return runCommand("xdotool", {down ? "mousedown" : "mouseup", QString::number(button)},
                      nullptr, 5000) == 0;
}

bool clickAt(const QPoint& global, int button)
{
    return pointerTo(global) && pointerButton(button, true) && pointerButton(button, false);
}

QPoint sliderHandleAt(const QSlider& slider, int value)
{
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = slider.orientation();
    if (slider.orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    option.tickPosition = slider.tickPosition();
    option.tickInterval = slider.tickInterval();
    option.upsideDown = slider.invertedAppearance();
    const QStyle* style = slider.style();
    const QRect groove =
        style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, &slider);
    const QRect handle =
        style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider);
    // The slider's own mapping from the handle's left edge to a value, turned round.
    const int span = groove.width() - handle.width();
    const int left = groove.x() + QStyle::sliderPositionFromValue(slider.minimum(),
                                                                  slider.maximum(), value, span);
    return slider.mapToGlobal(QPoint(left + handle.width() / 2, handle.center().y()));
}

std::shared_ptr<bool> onNextModal(std::function<void(QWidget*)> action, int timeoutMs)
{
    auto done = std::make_shared<bool>(false);
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [=]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            *done = true;
            action(modal);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
    return done;
}

std::shared_ptr<bool> answerNextModal(const QString& buttonText, int timeoutMs)
{
    return onNextModal(
        [buttonText](QWidget* modal) {
            for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
                if (button->text().remove('&') == buttonText) {
                    button->click();
                    return;
                }
            }
        },
        timeoutMs);
}

std::shared_ptr<bool> answerFolderDialog(const QString& folder, QString* caption)
{
    return onNextModal([=](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return;
        *caption = dialog->windowTitle();
        if (folder.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(folder);
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog keeps its override protected
    });
}

void useScratchHome(const QTemporaryDir& home)
{
    QDir(home.path()).mkpath("Documents");
    QDir(home.path()).mkpath("Desktop");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("SDL_AUDIODRIVER", "dummy");
}

void spin(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

bool spinUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return pred();
}

bool makeJoinedClips(const QString& path, const QList<double>& seconds)
{
    constexpr int kColours = int(std::size(kJoinedClipColours));
    if (seconds.size() > kColours)
        return false;
    QFile joined(path);
    if (!joined.open(QIODevice::WriteOnly))
        return false;
    for (int i = 0; i < seconds.size(); ++i) {
        const QString part = path + QString(".part%1.ts").arg(i);
        const QString duration = QString("duration=%1").arg(seconds[i]);
        const int made = runCommand(
            "ffmpeg",
            {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             QString("color=c=%1:size=160x120:rate=25:").arg(kJoinedClipColours[i]) + duration,
             "-f", "lavfi", "-i",
             QString("sine=frequency=%1:sample_rate=48000:").arg(300 + 100 * i) + duration,
             "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-g", "25", "-c:a",
             "ac3", "-f", "mpegts", part});
        QFile file(part);
        if (made != 0 || !file.open(QIODevice::ReadOnly))
            return false;
        joined.write(file.readAll());
        file.remove();
    }
    return joined.error() == QFileDevice::NoError;
}

bool tagRotation(const QString& clip, const QString& tagged, int rotateTag)
{
    return runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", clip, "-c",
                                 "copy", "-metadata:s:v:0", "rotate=" + QString::number(rotateTag),
                                 tagged}) == 0;
}

QImage pictureAt(const QString& media, double t)
{
    QTemporaryFile png(QDir::tempPath() + "/pictureXXXXXX.png");
    if (!png.open())
        return {};
    png.close();
    runCommand("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-i", media, "-ss",
                          QString::number(t), "-frames:v", "1", png.fileName()});
    return QImage(png.fileName()).convertToFormat(QImage::Format_RGB32);
}

double meanGreyDifference(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    return sum / (double(a.width()) * a.height());
}

bool makeClip(Clip kind, const QString& path, double seconds)
{
    const QString length = QString::number(seconds);
    QStringList args = {"-hide_banner", "-loglevel", "error", "-y"};
    switch (kind) {
    case Clip::VideoWithAudio:
    case Clip::Keyframed:
        args << "-f" << "lavfi" << "-i" << "testsrc=size=320x240:rate=25:duration=" + length
             << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=44100:duration=" + length
             << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt" << "yuv420p"
             << "-c:a" << "aac" << "-b:a" << "128k" << "-shortest";
        if (kind == Clip::Keyframed)
            args << "-g" << "5";
        args << path;
        break;
    case Clip::Ac3TsMono:
    case Clip::Ac3TsStereo:
    case Clip::Ac3Ts51: {
        const struct
        {
            int channels;
            const char* layout;
            const char* rate;
        } shape = kind == Clip::Ac3TsMono     ? decltype(shape){1, "mono", "32000"}
                  : kind == Clip::Ac3TsStereo ? decltype(shape){2, "stereo", "48000"}
                                              : decltype(shape){6, "5.1", "48000"};
        QStringList tones;
        for (int c = 0; c < shape.channels; ++c)
            tones << "sin(2*PI*440*t)*0.5";
        args << "-f" << "lavfi" << "-i"
             << QString("aevalsrc=%1:s=%2:c=%3:d=%4")
                    .arg(tones.join('|'), shape.rate, shape.layout, length)
             << "-c:a" << "ac3" << "-b:a" << "192k" << "-f" << "mpegts" << path;
        break;
    }
    case Clip::CameraTs:
        args << "-f" << "lavfi" << "-i" << "testsrc=size=320x240:rate=25:duration=" + length
             << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000:duration=" + length
             << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt" << "yuv420p"
             << "-g" << "100000" << "-keyint_min" << "100000" << "-sc_threshold" << "0"
             << "-c:a" << "ac3" << "-f" << "mpegts" << path;
        break;
    case Clip::Bordered: {
        const int b = kBorderPixels;
        args << "-f" << "lavfi" << "-i"
             << QString("color=c=gray:size=320x240:rate=25:duration=%1,"
                        "drawbox=x=0:y=0:w=iw:h=%2:color=red:t=fill,"
                        "drawbox=x=iw-%2:y=0:w=%2:h=ih:color=lime:t=fill,"
                        "drawbox=x=0:y=ih-%2:w=iw:h=%2:color=blue:t=fill,"
                        "drawbox=x=0:y=0:w=%2:h=ih:color=yellow:t=fill").arg(length).arg(b)
             << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=44100:duration=" + length
             << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt" << "yuv420p"
             << "-c:a" << "aac" << "-shortest" << path;
        break;
    }
    case Clip::Wide16x9:
        args << "-f" << "lavfi" << "-i" << "testsrc=size=640x360:rate=30:duration=" + length
             << "-f" << "lavfi" << "-i" << "sine=frequency=660:sample_rate=48000:duration=" + length
             << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt" << "yuv420p"
             << "-aspect" << "16:9" << "-c:a" << "aac" << "-ac" << "2" << "-shortest" << path;
        break;
    case Clip::Mp3:
        args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=44100:duration=" + length
             << "-c:a" << "libmp3lame" << "-b:a" << "128k" << path;
        break;
    case Clip::CoveredSong:
        args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=44100:duration=" + length
             << "-f" << "lavfi" << "-i" << "testsrc=size=300x300:duration=1" << "-map" << "0" << "-map" << "1"
             << "-frames:v" << "1" << "-c:v" << "png" << "-disposition:v" << "attached_pic" << "-c:a"
             << (path.endsWith(".mp3", Qt::CaseInsensitive) ? "libmp3lame" : "aac") << path;
        break;
    case Clip::Wav:
        args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=22050:duration=" + length
             << "-c:a" << "pcm_s16le" << path;
        break;
    case Clip::TextAsMp4: {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("This is a plain text file, not a movie.\n");
        return true;
    }
    case Clip::Truncated: {
        const QString full = path + ".full.mp4";
        if (!makeClip(Clip::VideoWithAudio, full, seconds))
            return false;
        QFile in(full);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray bytes = in.readAll();
        in.close();
        QFile::remove(full);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        out.write(bytes.left(bytes.size() / 2));
        return true;
    }
    }
    return runCommand("ffmpeg", args) == 0 && QFileInfo(path).size() > 0;
}

QString processState(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || close + 2 >= text.size() ? QString() : QString(QChar(text.at(close + 2)));
}

bool allStopped(const QList<qint64>& pids)
{
    for (qint64 pid : pids) {
        if (processState(pid) != "T")
            return false;
    }
    return !pids.isEmpty();
}

QStringList partialFilesIn(const QString& folder)
{
    return QDir(folder).entryList({QString("*") + partialoutput::kSuffix},
                                  QDir::Files | QDir::Hidden | QDir::System);
}

namespace {

// The parent, process group and session of a process, from /proc; empty when it is gone.
QList<qint64> parentGroupAndSession(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // After the name: state, parent, group, session.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 4)
        return {};
    return {fields[1].toLongLong(), fields[2].toLongLong(), fields[3].toLongLong()};
}

}  // namespace

bool heldGroupWokenByParentDeath(qint64 pid)
{
    const QList<qint64> held = parentGroupAndSession(pid);
    if (held.isEmpty())
        return true;
    const QList<qint64> reaper = parentGroupAndSession(held[0]);
    return reaper.isEmpty() || reaper[2] != held[2] || reaper[1] == held[1];
}

QList<qint64> processGroupMembers(qint64 group)
{
    QList<qint64> members;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && getpgid(pid_t(pid)) == pid_t(group))
            members << pid;
    }
    return members;
}

QVariant iniValue(const QString& file, const QString& key)
{
    QSettings settings(file, QSettings::IniFormat);
    return settings.value(key);
}

double streamSeconds(const QString& file, const QString& stream)
{
    QString text;
    runCommand("ffprobe", {"-v", "error", "-select_streams", stream, "-show_entries",
                                        "packet=pts_time,duration_time", "-of", "csv=p=0", file},
                            &text);
    double first = -1, last = 0;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(',');
        if (fields.isEmpty() || fields[0] == "N/A")
            continue;
        const double pts = fields[0].toDouble();
        if (first < 0 || pts < first)
            first = pts;
        last = std::max(last, pts + (fields.size() > 1 ? fields[1].toDouble() : 0.0));
    }
    return first < 0 ? 0 : last - first;
}

int runCommand(const QString& program, const QStringList& args, QString* output, int timeoutMs,
               const QString& workingFolder)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, args);
    if (!process.waitForStarted(10000))
        return -1;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool damagePictures(const QString& media, double from, double to)
{
    QString listing;
    if (runCommand("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                               "packet=pts_time,pos,size", "-of", "compact=p=0", media},
                   &listing) != 0)
        return false;
    QFile file(media);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    int damaged = 0;
    for (const QString& line : listing.split('\n', Qt::SkipEmptyParts)) {
        QMap<QString, QString> packet;
        for (const QString& field : line.split('|')) {
            const qsizetype eq = field.indexOf('=');
            packet.insert(field.left(eq), field.mid(eq + 1));
        }
        const double at = packet.value("pts_time").toDouble();
        if (at < from || at >= to)
            continue;
        file.seek(packet.value("pos").toLongLong());
        QByteArray bytes = file.read(packet.value("size").toLongLong());
        for (qsizetype i = 0; i < bytes.size(); i += 7)
            bytes[i] = char(bytes[i] ^ 0x5A);
        file.seek(packet.value("pos").toLongLong());
        file.write(bytes);
        ++damaged;
    }
    return damaged > 0;
}

}  // namespace testsupport
