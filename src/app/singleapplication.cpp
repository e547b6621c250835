#include "app/singleapplication.h"

#include <QDebug>
#include <QTimer>

#include <cstring>

namespace {

constexpr char kNoMessage = '0';
constexpr char kMessageWaiting = '1';

}  // namespace

SingleApplication::SingleApplication(int& argc, char** argv, const QString& key)
    : QApplication(argc, argv)
{
    m_segment.setKey(key);

    // A segment can outlive a crashed instance on Linux. Attaching and detaching
    // once removes it when no live process holds it any more.
    if (m_segment.attach())
        m_segment.detach();

    if (m_segment.attach()) {
        m_otherInstanceRunning = true;
        return;
    }

    if (!m_segment.create(kSegmentSize)) {
        qDebug("Unable to create single instance.");
        return;
    }

    m_segment.lock();
    static_cast<char*>(m_segment.data())[0] = kNoMessage;
    m_segment.unlock();

    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, &SingleApplication::checkForMessage);
    poll->start(kPollIntervalMs);
}

SingleApplication::~SingleApplication() = default;

bool SingleApplication::postMessage(const QString& message)
{
    if (!m_otherInstanceRunning)
        return false;

    QByteArray bytes(1, kMessageWaiting);
    bytes += message.toUtf8();
    bytes += '\0';

    m_segment.lock();
    const qsizetype size = m_segment.size();
    std::memcpy(m_segment.data(), bytes.constData(), std::min(size, bytes.size()));
    m_segment.unlock();
    return true;
}

void SingleApplication::checkForMessage()
{
    m_segment.lock();
    const QByteArray content(static_cast<const char*>(m_segment.constData()), m_segment.size());
    m_segment.unlock();

    if (content.isEmpty() || content.at(0) == kNoMessage)
        return;

    QByteArray text = content.mid(1);
    const qsizetype end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    emit messageAvailable(QString::fromUtf8(text));

    m_segment.lock();
    static_cast<char*>(m_segment.data())[0] = kNoMessage;
    m_segment.unlock();
}
