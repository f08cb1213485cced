#include "platform/desktop/singleinstance.h"

#include "platform/desktop/instancechannel.h"

#include <cerrno>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace tockbell {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

QString describe(const LocalAddress &address, int error)
{
    return address.text() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

InstancePlaces InstancePlaces::forUser()
{
    InstancePlaces places;
    places.name = "tockbell-" + QByteArray::number(qulonglong(::geteuid()));
    // The cache folder's lock last: starts whose runtime folders differ still meet there.
    places.lockFiles = [] {
        return QStringList{InstanceLockFile::defaultLockPath(),
                           InstanceLockFile::fallbackLockPath()};
    };
    return places;
}

SingleInstance::SingleInstance(InstancePlaces places) : m_places(std::move(places)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Result SingleInstance::tryAcquire()
{
    if (m_holdsName || !m_locks.empty())
        return Result::Acquired;
    m_error.clear();
    m_warning.clear();
    m_running.clear();
    const Deadline deadline = steady_clock::now() + milliseconds(kAnswerBoundMs);
    while (!m_places.name.isEmpty()) {
        const NameState state = claimName(deadline);
        if (state == NameState::Running)
            return Result::Running;
        if (state != NameState::Retry)
            break;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return takeLockFiles();
}

SingleInstance::NameState SingleInstance::claimName(Deadline deadline)
{
    const LocalAddress address = LocalAddress::abstractName(m_places.name);
    sockaddr_un raw{};
    socklen_t size = 0;
    UniqueFd fd = localStreamSocket();
    if (!fd || !address.fill(raw, size)) {
        m_warning = describe(address, fd ? ENAMETOOLONG : errno);
        return NameState::Unusable;
    }
    if (::bind(fd.get(), reinterpret_cast<const sockaddr *>(&raw), size) == 0) {
        if (::listen(fd.get(), SOMAXCONN) != 0) {
            m_warning = describe(address, errno);
            return NameState::Unusable;
        }
        m_nameSocket = std::move(fd);
        m_holdsName = true;
        return NameState::Held;
    }
    if (errno != EADDRINUSE) {
        m_warning = describe(address, errno);
        return NameState::Unusable;
    }
    switch (connectLocal(fd.get(), address, deadline)) {
    case ConnectOutcome::Connected: {
        const std::optional<uid_t> uid = peerUid(fd.get());
        if (uid && *uid == ::geteuid()) {
            m_running = {address};
            return NameState::Running;
        }
        m_warning = QStringLiteral("%1 is held by user id %2, not by this user")
                        .arg(address.text(), uid ? QString::number(*uid) : QStringLiteral("?"));
        return NameState::Unusable;
    }
    case ConnectOutcome::Refused:
        // Its holder is between bind and listen, or has just ended.
        if (steady_clock::now() < deadline)
            return NameState::Retry;
        m_warning =
            address.text() + QStringLiteral(" is held by a socket that takes no connections");
        return NameState::Unusable;
    case ConnectOutcome::NoRoom:
        m_warning =
            address.text() + QStringLiteral(" did not answer within %1 ms").arg(kAnswerBoundMs);
        return NameState::Unusable;
    case ConnectOutcome::Failed:
        break;
    }
    m_warning = describe(address, errno);
    return NameState::Unusable;
}

SingleInstance::Result SingleInstance::takeLockFiles()
{
    QStringList paths = m_places.lockFiles ? m_places.lockFiles() : QStringList();
    // A second lock of the same file would be refused to this very process.
    paths.removeDuplicates();
    QStringList unusable;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        auto lock = std::make_unique<InstanceLockFile>(paths[i]);
        InstanceLockFile::State state = lock->tryLock();
        // Next to the name, a busy lock file is an older build's, or that of an instance that
        // is ending right now and has let the name go a moment before its lock files.
        const Deadline grace = steady_clock::now() + milliseconds(kLockGraceMs);
        while (state == InstanceLockFile::State::Busy && m_holdsName &&
               steady_clock::now() < grace) {
            std::this_thread::sleep_for(milliseconds(10));
            state = lock->tryLock();
        }
        if (state == InstanceLockFile::State::Busy) {
            // Its holder listens beside it; a build of today beside the later ones too.
            for (qsizetype j = i; j < paths.size(); ++j)
                m_running << LocalAddress::file(instanceChannelPath(paths[j]));
            m_locks.clear();
            m_nameSocket.reset();
            m_holdsName = false;
            return Result::Running;
        }
        if (state == InstanceLockFile::State::Held)
            m_locks.push_back(std::move(lock));
        else
            unusable << lock->errorText();
    }
    if (m_holdsName || !m_locks.empty())
        return Result::Acquired;
    m_error = unusable.isEmpty() ? QStringLiteral("no lock file to take") : unusable.join("; ");
    return Result::Failed;
}

QStringList SingleInstance::heldLockFiles() const
{
    QStringList paths;
    for (const auto &lock : m_locks)
        paths << lock->path();
    return paths;
}

} // namespace tockbell
