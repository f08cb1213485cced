#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace tockbell {

// One running instance per user: a lock file in the user's runtime folder, held for the life
// of the process. A lock left by a killed process is taken over.
class SingleInstance {
public:
    explicit SingleInstance(const QString &lockPath = defaultLockPath());
    // False when another live instance holds the lock.
    bool tryAcquire();
    static QString defaultLockPath();

private:
    std::unique_ptr<QLockFile> m_lock;
};

}  // namespace tockbell
