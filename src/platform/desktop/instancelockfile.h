#pragma once

#include "platform/desktop/posixfile.h"

#include <QString>

namespace tockbell {

// The lock file by which every earlier build of the program keeps a second copy away: an
// advisory lock (flock) on a file in a folder of the user's own, held for the life of the
// process. The kernel drops the lock when its holder dies, however it dies.
class InstanceLockFile {
public:
    enum class State {
        Held,
        // Another live process holds it.
        Busy,
        // Not a lock of ours (a link, a folder, another user's file, a folder others may
        // enter); errorText() says why.
        Unusable,
    };

    explicit InstanceLockFile(const QString &path);
    InstanceLockFile(const InstanceLockFile &) = delete;
    InstanceLockFile &operator=(const InstanceLockFile &) = delete;

    State tryLock();
    QString path() const { return m_path; }
    QString errorText() const { return m_error; }

    // In $XDG_RUNTIME_DIR; without a usable one, the fallback below.
    static QString defaultLockPath();
    // In a private folder (0700) under the user's cache folder, made when missing.
    static QString fallbackLockPath();

private:
    QString m_path;
    QString m_error;
    UniqueFd m_fd;
};

} // namespace tockbell
