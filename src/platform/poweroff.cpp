#include "platform/poweroff.h"

#include <QProcess>

namespace platform {

bool requestPowerOff()
{
    const QString replacement = qEnvironmentVariable(kPowerOffCommandEnv);
    if (!replacement.isEmpty())
        return QProcess::startDetached(replacement, {});
    return QProcess::startDetached(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
}

}  // namespace platform
