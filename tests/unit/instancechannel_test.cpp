#include "platform/desktop/instancechannel.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace tockbell;

Q_DECLARE_METATYPE(tockbell::InstanceRequest)

namespace {

// A client socket connected to path (blocking: the test is the only one waiting on it).
int connectTo(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void sendAll(int fd, const QByteArray &bytes)
{
    ASSERT_EQ(::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL),
              ssize_t(bytes.size()));
}

// True once the listener has closed its end of fd.
bool closedByListener(int fd)
{
    char byte = 0;
    const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
    // A close with bytes left unread reaches this side as a reset.
    return got == 0 || (got < 0 && errno == ECONNRESET);
}

// A socket listening under a name of its own, as a start that took the user's name holds it.
UniqueFd listenUnder(const QByteArray &name)
{
    sockaddr_un raw{};
    socklen_t size = 0;
    UniqueFd fd = localStreamSocket();
    if (!LocalAddress::abstractName(name).fill(raw, size) ||
        ::bind(fd.get(), reinterpret_cast<const sockaddr *>(&raw), size) != 0 ||
        ::listen(fd.get(), 16) != 0)
        return UniqueFd();
    return fd;
}

QByteArray uniqueName()
{
    static int counter = 0;
    return "tockbell-channel-test-" + QByteArray::number(qint64(::getpid())) + '-' +
           QByteArray::number(++counter);
}

// Becomes user nobody in a child process; false where that takes rights this test lacks.
bool becomeNobody()
{
    const passwd *nobody = ::getpwnam("nobody");
    return ::geteuid() == 0 && nobody && ::setgid(nobody->pw_gid) == 0 &&
           ::setuid(nobody->pw_uid) == 0;
}

struct Channel {
    Channel() { EXPECT_TRUE(listener.listen(path)) << listener.errorText().toStdString(); }
    QTemporaryDir dir;
    QString path = instanceChannelPath(dir.filePath("tockbell.lock"));
    InstanceListener listener;
    QSignalSpy received{&listener, &InstanceListener::requestReceived};

    std::vector<InstanceRequest> requests() const
    {
        std::vector<InstanceRequest> out;
        for (const QList<QVariant> &args : received)
            out.push_back(args.at(0).value<InstanceRequest>());
        return out;
    }
    LocalAddress address() const { return LocalAddress::file(path); }
};

// True once the listener has read everything written to fd so far: the kernel counts what the
// other end has not taken yet.
bool readByListener(int fd)
{
    int unread = 0;
    return ::ioctl(fd, SIOCOUTQ, &unread) == 0 && unread == 0;
}

// What the listener has queued so far (it queues a request before it drops the connection).
void deliverQueued()
{
    QCoreApplication::sendPostedEvents();
}

TEST(InstanceChannel, TheSocketSitsBesideTheLockAndOnlyTheUserReachesIt)
{
    Channel channel;
    EXPECT_EQ(channel.path, channel.dir.filePath("tockbell.socket"));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(channel.path).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(InstanceChannel, EachOfTheTwoWordsArrives)
{
    Channel channel;
    EXPECT_TRUE(sendToRunningInstance(channel.address(), InstanceRequest::OpenSettings));
    ASSERT_TRUE(channel.received.wait(5000));
    EXPECT_TRUE(sendToRunningInstance(channel.address(), InstanceRequest::ShowMessage));
    ASSERT_TRUE(QTest::qWaitFor([&] { return channel.received.size() == 2; }));
    EXPECT_EQ(channel.requests(),
              (std::vector{InstanceRequest::OpenSettings, InstanceRequest::ShowMessage}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return channel.listener.connectionCount() == 0; }));
}

TEST(InstanceChannel, ALineWrittenInPiecesCounts)
{
    Channel channel;
    const int fd = connectTo(channel.path);
    ASSERT_GE(fd, 0);
    for (const char *piece : {"/M", "E"}) {
        sendAll(fd, piece);
        ASSERT_TRUE(QTest::qWaitFor([&] { return readByListener(fd); })) << piece;
        deliverQueued();
        EXPECT_TRUE(channel.requests().empty()) << piece;
    }
    sendAll(fd, "S\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return channel.received.size() == 1; }));
    EXPECT_EQ(channel.requests(), std::vector{InstanceRequest::ShowMessage});
    EXPECT_TRUE(QTest::qWaitFor([&] { return closedByListener(fd); }));
    ::close(fd);
}

TEST(InstanceChannel, AnythingButTheTwoLinesIsDropped)
{
    const QByteArray cases[] = {
        "/set\n",
        "/SET",
        "/SE",
        "/SETTINGS\n",
        "/XYZ\n",
        " /SET\n",
        "/SET\r\n",
        "SET\n",
        "\n",
        QByteArray("/SE\0T\n", 6),
        QByteArray(100000, 'x'),
    };
    Channel channel;
    for (const QByteArray &bytes : cases) {
        const int fd = connectTo(channel.path);
        ASSERT_GE(fd, 0);
        (void)::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(fd, SHUT_WR);
        EXPECT_TRUE(QTest::qWaitFor([&] { return closedByListener(fd); })) << bytes.left(20).data();
        ::close(fd);
    }
    deliverQueued();
    EXPECT_TRUE(channel.requests().empty());
    EXPECT_EQ(channel.listener.connectionCount(), 0);
    // And the channel still works.
    EXPECT_TRUE(sendToRunningInstance(channel.address(), InstanceRequest::OpenSettings));
    EXPECT_TRUE(channel.received.wait(5000));
}

TEST(InstanceChannel, ASilentClientIsDroppedAfterAWhile)
{
    Channel channel;
    const int silent = connectTo(channel.path);
    const int halfway = connectTo(channel.path);
    ASSERT_GE(silent, 0);
    ASSERT_GE(halfway, 0);
    sendAll(halfway, "/SE");
    ASSERT_TRUE(QTest::qWaitFor([&] { return channel.listener.connectionCount() == 2; }));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return closedByListener(silent) && closedByListener(halfway); },
                        InstanceListener::kSilenceMs * 5));
    EXPECT_EQ(channel.listener.connectionCount(), 0);
    EXPECT_TRUE(channel.requests().empty());
    ::close(silent);
    ::close(halfway);
}

TEST(InstanceChannel, TooManyConnectionsDropTheOldestAndARequestStillGetsThrough)
{
    constexpr int kMax = InstanceListener::kMaxConnections;
    constexpr int kExtra = 3;
    Channel channel;
    std::vector<int> idle;
    for (int i = 0; i < kMax + kExtra; ++i) {
        idle.push_back(connectTo(channel.path));
        ASSERT_GE(idle.back(), 0);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return channel.listener.connectionCount() == std::min(i + 1, kMax); }));
    }
    for (int i = 0; i < kExtra; ++i)
        EXPECT_TRUE(QTest::qWaitFor([&] { return closedByListener(idle[size_t(i)]); })) << i;
    for (int i = kExtra; i < kMax + kExtra; ++i)
        EXPECT_FALSE(closedByListener(idle[size_t(i)])) << i;
    EXPECT_TRUE(sendToRunningInstance(channel.address(), InstanceRequest::ShowMessage));
    EXPECT_TRUE(channel.received.wait(5000));
    EXPECT_EQ(channel.requests(), std::vector{InstanceRequest::ShowMessage});
    EXPECT_LE(channel.listener.connectionCount(), kMax);
    for (int fd : idle)
        ::close(fd);
}

// The user's name is a socket that already listens when the listener takes it over: what a
// later start sent meanwhile counts then.
TEST(InstanceChannel, UnderTheUsersNameWhatWaitedInTheQueueCounts)
{
    const QByteArray name = uniqueName();
    UniqueFd listening = listenUnder(name);
    ASSERT_TRUE(listening);
    const LocalAddress address = LocalAddress::abstractName(name);
    EXPECT_TRUE(sendToRunningInstance(address, InstanceRequest::ShowMessage));
    InstanceListener listener;
    QSignalSpy received(&listener, &InstanceListener::requestReceived);
    listener.adopt(std::move(listening));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }));
    EXPECT_TRUE(sendToRunningInstance(address, InstanceRequest::OpenSettings));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }));
    EXPECT_EQ(received.at(0).at(0).value<InstanceRequest>(), InstanceRequest::ShowMessage);
    EXPECT_EQ(received.at(1).at(0).value<InstanceRequest>(), InstanceRequest::OpenSettings);
}

TEST(InstanceChannel, ARequestGoesToTheFirstAddressThatTakesIt)
{
    QTemporaryDir dir;
    const QByteArray name = uniqueName();
    InstanceListener listener;
    QSignalSpy received(&listener, &InstanceListener::requestReceived);
    listener.adopt(listenUnder(name));
    EXPECT_TRUE(sendToRunningInstance(
        {LocalAddress::file(dir.filePath("nobody.socket")), LocalAddress::abstractName(name)},
        InstanceRequest::OpenSettings));
    EXPECT_TRUE(received.wait(5000));
    EXPECT_FALSE(sendToRunningInstance(QList<LocalAddress>{}, InstanceRequest::OpenSettings));
}

// Anyone may take a name, and anyone may connect to one: a request is never written to a
// listener of another user, and one from another user is never taken.
TEST(InstanceChannel, NothingPassesBetweenUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a process of another user takes root to start";
    const QByteArray theirs = uniqueName();
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t listenerOfNobody = ::fork();
    if (listenerOfNobody == 0) {
        // Counts the bytes it is sent on its first connection.
        UniqueFd fd = becomeNobody() ? listenUnder(theirs) : UniqueFd();
        char ready = fd ? 'y' : 'n';
        (void)!::write(report[1], &ready, 1);
        pollfd entry{fd.get(), POLLIN, 0};
        ::poll(&entry, 1, -1);
        const UniqueFd connection(::accept4(fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
        char bytes[16];
        ssize_t got = 0, total = 0;
        while ((got = ::read(connection.get(), bytes, sizeof bytes)) > 0)
            total += got;
        const char count = char('0' + std::min<ssize_t>(total, 9));
        (void)!::write(report[1], &count, 1);
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(report[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    EXPECT_FALSE(
        sendToRunningInstance(LocalAddress::abstractName(theirs), InstanceRequest::OpenSettings));
    ASSERT_EQ(::read(report[0], &byte, 1), 1);
    EXPECT_EQ(byte, '0') << "bytes the other user's process received";
    ::waitpid(listenerOfNobody, nullptr, 0);

    const QByteArray ours = uniqueName();
    InstanceListener listener;
    QSignalSpy received(&listener, &InstanceListener::requestReceived);
    listener.adopt(listenUnder(ours));
    const pid_t clientOfNobody = ::fork();
    if (clientOfNobody == 0) {
        // Sends both lines, then waits for the listener to close the connection.
        const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un raw{};
        socklen_t size = 0;
        const bool sent =
            becomeNobody() && LocalAddress::abstractName(ours).fill(raw, size) &&
            ::connect(fd.get(), reinterpret_cast<const sockaddr *>(&raw), size) == 0 &&
            ::send(fd.get(), "/SET\n/MES\n", 10, MSG_NOSIGNAL) == 10;
        char rest;
        while (sent && ::read(fd.get(), &rest, 1) > 0) {
        }
        ::_exit(sent ? 0 : 1);
    }
    int status = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ::waitpid(clientOfNobody, &status, WNOHANG) == clientOfNobody; }));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user's client";
    deliverQueued();
    EXPECT_EQ(received.size(), 0);
    EXPECT_EQ(listener.connectionCount(), 0);
    EXPECT_TRUE(
        sendToRunningInstance(LocalAddress::abstractName(ours), InstanceRequest::ShowMessage));
    EXPECT_TRUE(received.wait(5000));
}

TEST(InstanceChannel, NobodyListeningMeansTheRequestIsNotDelivered)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tockbell.socket");
    EXPECT_FALSE(sendToRunningInstance(LocalAddress::file(path), InstanceRequest::OpenSettings));
    // What a killed instance leaves behind: a socket nobody listens on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, QFile::encodeName(path).constData());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    EXPECT_FALSE(sendToRunningInstance(LocalAddress::file(path), InstanceRequest::OpenSettings));
    // The next instance takes that socket's place.
    InstanceListener listener;
    QSignalSpy received(&listener, &InstanceListener::requestReceived);
    ASSERT_TRUE(listener.listen(path)) << listener.errorText().toStdString();
    EXPECT_TRUE(sendToRunningInstance(LocalAddress::file(path), InstanceRequest::OpenSettings));
    EXPECT_TRUE(received.wait(5000));
}

TEST(InstanceChannel, SomethingElseAtThePathIsLeftAloneAndRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tockbell.socket");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();
    InstanceListener listener;
    EXPECT_FALSE(listener.listen(path));
    EXPECT_TRUE(listener.errorText().contains(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "keep me");

    const QString tooLong = dir.filePath(QString(120, QLatin1Char('s')));
    EXPECT_FALSE(listener.listen(tooLong));
    EXPECT_FALSE(listener.errorText().isEmpty());
    EXPECT_FALSE(sendToRunningInstance(LocalAddress::file(tooLong), InstanceRequest::OpenSettings));
}

TEST(InstanceChannel, TheListenerRemovesItsSocketButNoOtherOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tockbell.socket");
    {
        InstanceListener listener;
        ASSERT_TRUE(listener.listen(path));
    }
    EXPECT_FALSE(QFile::exists(path));
    // An instance that lost its socket to a later one leaves that one in place when it goes.
    InstanceListener next;
    {
        InstanceListener old;
        ASSERT_TRUE(old.listen(path));
        ASSERT_TRUE(next.listen(path));
    }
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(sendToRunningInstance(LocalAddress::file(path), InstanceRequest::OpenSettings));
}

} // namespace
