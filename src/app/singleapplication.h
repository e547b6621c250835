#pragma once

#include <QApplication>
#include <QSharedMemory>

// The application object, guarded so that only one instance runs. A later start
// writes one message into a shared segment, which the first instance polls.
// Segment layout: byte 0 is the marker ('0' = nothing waiting), then the message
// in UTF-8 up to a NUL byte.
class SingleApplication : public QApplication
{
    Q_OBJECT

public:
    SingleApplication(int& argc, char** argv, const QString& key);
    ~SingleApplication() override;

    bool otherInstanceRunning() const { return m_otherInstanceRunning; }
    bool postMessage(const QString& message);

    // Size requested for the segment: Linux reports exactly what was asked for,
    // and a single byte would leave no room for any message.
    static constexpr int kSegmentSize = 4096;
    static constexpr int kPollIntervalMs = 1000;

signals:
    void messageAvailable(QString message);

public slots:
    void checkForMessage();

private:
    bool m_otherInstanceRunning = false;
    QSharedMemory m_segment;
};
