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
    EXPECT_TRUE(sendToRunningInstance(channel.path, InstanceRequest::OpenSettings));
    ASSERT_TRUE(channel.received.wait(5000));
    EXPECT_TRUE(sendToRunningInstance(channel.path, InstanceRequest::ShowMessage));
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
    EXPECT_TRUE(sendToRunningInstance(channel.path, InstanceRequest::OpenSettings));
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
    EXPECT_TRUE(sendToRunningInstance(channel.path, InstanceRequest::ShowMessage));
    EXPECT_TRUE(channel.received.wait(5000));
    EXPECT_EQ(channel.requests(), std::vector{InstanceRequest::ShowMessage});
    EXPECT_LE(channel.listener.connectionCount(), kMax);
    for (int fd : idle)
        ::close(fd);
}

TEST(InstanceChannel, NobodyListeningMeansTheRequestIsNotDelivered)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tockbell.socket");
    EXPECT_FALSE(sendToRunningInstance(path, InstanceRequest::OpenSettings));
    // What a killed instance leaves behind: a socket nobody listens on.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, QFile::encodeName(path).constData());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    EXPECT_FALSE(sendToRunningInstance(path, InstanceRequest::OpenSettings));
    // The next instance takes that socket's place.
    InstanceListener listener;
    QSignalSpy received(&listener, &InstanceListener::requestReceived);
    ASSERT_TRUE(listener.listen(path)) << listener.errorText().toStdString();
    EXPECT_TRUE(sendToRunningInstance(path, InstanceRequest::OpenSettings));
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
    EXPECT_FALSE(sendToRunningInstance(tooLong, InstanceRequest::OpenSettings));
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
    EXPECT_TRUE(sendToRunningInstance(path, InstanceRequest::OpenSettings));
}

} // namespace
