#include "platform/singleinstance.h"

#include <QDir>
#include <QStandardPaths>

namespace tockbell {

SingleInstance::SingleInstance(const QString &lockPath)
    : m_lock(std::make_unique<QLockFile>(lockPath))
{
    // Only a dead owner makes the lock stale; a live one keeps it however long it runs.
    m_lock->setStaleLockTime(0);
}

bool SingleInstance::tryAcquire()
{
    return m_lock->tryLock(0);
}

QString SingleInstance::defaultLockPath()
{
    // The runtime folder is the user's own (mode 0700), never a shared one such as /tmp.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QDir().mkpath(dir);
    return dir + QStringLiteral("/tockbell.lock");
}

}  // namespace tockbell
