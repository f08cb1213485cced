#include "platform/singleinstance.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tockbell;

namespace {

// Runs the lock attempt in a child process, as a second start of the program would.
bool childAcquires(const QString &path)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        SingleInstance other(path);
        ::_exit(other.tryAcquire() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SingleInstance, ASecondProcessIsRefusedWhileTheFirstRuns)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tockbell.lock");
    SingleInstance first(path);
    ASSERT_TRUE(first.tryAcquire());
    EXPECT_FALSE(childAcquires(path));
}

TEST(SingleInstance, TheLockOfAKilledProcessIsTakenOver)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tockbell.lock");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        SingleInstance holder(path);
        const char ok = holder.tryAcquire() ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    EXPECT_FALSE(childAcquires(path));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    SingleInstance next(path);
    EXPECT_TRUE(next.tryAcquire());
}

TEST(SingleInstance, TheLockLivesInTheUsersRuntimeFolder)
{
    const QString path = SingleInstance::defaultLockPath();
    EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR"))) << path.toStdString();
}

} // namespace
