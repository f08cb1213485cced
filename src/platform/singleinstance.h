#pragma once

#include <QString>

namespace tockbell {

// One running instance per user: an advisory lock (flock) on a file in the user's runtime
// folder, held for the life of the process. The kernel drops the lock when its holder dies,
// however it dies, so a killed instance never blocks the next start.
class SingleInstance {
public:
    explicit SingleInstance(const QString &lockPath = defaultLockPath());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False when another live instance holds the lock. A lock file that cannot be opened at
    // all does not keep the program from starting.
    bool tryAcquire();

    // In $XDG_RUNTIME_DIR; without one, in a folder of the user's own (mode 0700), never in a
    // folder that others can write to.
    static QString defaultLockPath();

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace tockbell
