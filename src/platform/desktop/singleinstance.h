#pragma once

#include "platform/desktop/instancelockfile.h"
#include "platform/desktop/localsocket.h"
#include "platform/desktop/posixfile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tockbell {

// Where one user's running instance is found.
struct InstancePlaces {
    // A name in the abstract socket namespace; empty for none.
    QByteArray name;
    // The lock files, in the order every start takes them. Asked for only when needed: finding
    // them may create the runtime folder, and Qt complains on stderr about a wrong one.
    std::function<QStringList()> lockFiles;

    // The name "tockbell-<user id>"; the lock files in $XDG_RUNTIME_DIR and in the cache folder.
    static InstancePlaces forUser();
};

// One resident per user. The resident listens under a name made of the user id alone, so every
// start finds it whatever its environment, and no file removed or changed can hide it; a start
// that finds the name held by a process of the same user is a second start. The resident also
// holds the lock files that earlier builds take, so that neither kind runs beside the other.
// When another user holds the name (anyone may take any name), the lock files alone decide.
class SingleInstance {
public:
    enum class Result {
        Acquired,
        // Another live instance of this user runs.
        Running,
        // The name was not usable and no lock file could be taken; errorText() says why.
        Failed,
    };

    explicit SingleInstance(InstancePlaces places = InstancePlaces::forUser());
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    Result tryAcquire();
    QString errorText() const { return m_error; }
    // Why the name was not used (another user holds it, it did not answer); empty when it was.
    QString warningText() const { return m_warning; }
    // Acquired: the socket listening under the name, for the channel; none without the name.
    // Connections made meanwhile wait in its queue.
    UniqueFd takeNameSocket() { return std::move(m_nameSocket); }
    // Acquired: the lock files held.
    QStringList heldLockFiles() const;
    // Running: where the running instance takes requests, in the order to try them.
    QList<LocalAddress> runningAddresses() const { return m_running; }

    // How long a start waits for the name's holder to answer before it goes by the lock files.
    static constexpr int kAnswerBoundMs = 1000;
    // How long the name's new holder lets an instance that is ending release a lock file.
    static constexpr int kLockGraceMs = 300;

private:
    enum class NameState { Held, Running, Unusable, Retry };
    NameState claimName(Deadline deadline);
    Result takeLockFiles();

    InstancePlaces m_places;
    UniqueFd m_nameSocket;
    bool m_holdsName = false;
    std::vector<std::unique_ptr<InstanceLockFile>> m_locks;
    QList<LocalAddress> m_running;
    QString m_error;
    QString m_warning;
};

} // namespace tockbell
