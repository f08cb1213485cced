#include "platform/desktop/instancelockfile.h"
#include "platform/desktop/mdlgeneral.h"
#include "support/environment.h"
#include "tools/reliability.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tockbell;
using tockbell::test::folderEntries;

namespace {

const char *const kShellTexts[] = {
    "$(touch x)", "`touch x`", "a;b",         "a|b && touch x", "it's \"quoted\"",    "new\nline",
    "-x --help",  "$HOME ~ *", "#hash?query", "back\\slash",    "файл со звуком.wav",
};

struct Recorder {
    std::vector<QUrl> urls;
    UrlOpener opener()
    {
        return [this](const QUrl &url) {
            urls.push_back(url);
            return true;
        };
    }
};

TEST(OutsideText, AFilePathIsHandedOverAsThatFileAndRunsNothing)
{
    QTemporaryDir dir;
    for (const char *name : kShellTexts) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
        file.close();
    }
    const QStringList before = folderEntries(dir.path());
    const QString oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const char *name : kShellTexts) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        // Relative too, as a path typed without its folder would be.
        for (const QString &given : {path, QString::fromUtf8(name)}) {
            Recorder recorder;
            EXPECT_TRUE(OpenDocument(given, nullptr, recorder.opener())) << name;
            ASSERT_EQ(recorder.urls.size(), 1u) << name;
            EXPECT_TRUE(recorder.urls[0].isLocalFile()) << name;
            EXPECT_EQ(recorder.urls[0].toLocalFile().toStdString(), path.toStdString());
        }
    }
    QDir::setCurrent(oldCurrent);
    EXPECT_EQ(folderEntries(dir.path()), before) << "nothing was created by running a text";
}

TEST(OutsideText, AMailLinkIsHandedOverAsThatLink)
{
    QTemporaryDir dir;
    const QString oldCurrent = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    for (const char *text : kShellTexts) {
        const QString link = QStringLiteral("mailto:someone@example.org?subject=") +
                             QString::fromUtf8(text) + QStringLiteral("&body=") +
                             QString::fromUtf8(text);
        Recorder recorder;
        EXPECT_TRUE(OpenDocument(link, nullptr, recorder.opener())) << text;
        ASSERT_EQ(recorder.urls.size(), 1u) << text;
        const QUrl &url = recorder.urls[0];
        EXPECT_EQ(url.scheme(), QStringLiteral("mailto")) << text;
        EXPECT_FALSE(url.isLocalFile()) << text;
        // Only quoted for the URL, never changed.
        EXPECT_EQ(QUrl::fromPercentEncoding(url.toEncoded()).toStdString(), link.toStdString());
    }
    QDir::setCurrent(oldCurrent);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{});
}

// A folder the user alone may enter, read and write.
::testing::AssertionResult isPrivateFolder(const QString &folder)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return ::testing::AssertionFailure() << folder.toStdString() << " is no folder";
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0)
        return ::testing::AssertionFailure()
               << folder.toStdString() << " has owner " << st.st_uid << " and mode "
               << QString::number(st.st_mode & 07777, 8).toStdString();
    return ::testing::AssertionSuccess();
}

QString userName()
{
    const passwd *user = ::getpwuid(::geteuid());
    return user ? QString::fromLocal8Bit(user->pw_name) : QString();
}

// Without XDG_RUNTIME_DIR Qt falls back to a folder inside the shared temporary folder; the
// lock must end up in a private folder there, never in the shared folder itself.
TEST(RuntimeFolder, WithoutXdgRuntimeDirTheLockIsInAPrivateFolder)
{
    QTemporaryDir shared;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    Environment environment;
    environment.set("XDG_RUNTIME_DIR", std::nullopt);
    environment.set("TMPDIR", QFile::encodeName(shared.path()));

    const QString lock = InstanceLockFile::defaultLockPath();
    const QString folder = QFileInfo(lock).absolutePath();
    EXPECT_NE(QDir(folder), QDir(shared.path())) << lock.toStdString();
    EXPECT_TRUE(isPrivateFolder(folder));
    InstanceLockFile instance(lock);
    EXPECT_EQ(instance.tryLock(), InstanceLockFile::State::Held);
}

// Anyone can create the fallback folder's name in the shared folder first. Then it is not the
// user's and must not be used: neither it, nor the file system's root, nor giving up.
TEST(RuntimeFolder, AFallbackFolderTakenByAnotherUserIsNotUsed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a folder that belongs to another user takes root";
    const passwd *nobody = ::getpwnam("nobody");
    if (!nobody)
        GTEST_SKIP() << "there is no user nobody to own the folder";
    QTemporaryDir shared;
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    const QString taken = shared.filePath("runtime-" + userName());
    ASSERT_TRUE(QDir().mkdir(taken));
    ASSERT_EQ(::chown(QFile::encodeName(taken).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(taken).constData(), 0777), 0);
    Environment environment;
    environment.set("XDG_RUNTIME_DIR", std::nullopt);
    environment.set("TMPDIR", QFile::encodeName(shared.path()));

    const QString lock = InstanceLockFile::defaultLockPath();
    const QString folder = QFileInfo(lock).absolutePath();
    EXPECT_FALSE(lock.startsWith(taken)) << lock.toStdString();
    // Checked before any lock is taken, so that a wrong path creates nothing anywhere.
    ASSERT_TRUE(isPrivateFolder(folder)) << "lock path " << lock.toStdString();
    InstanceLockFile instance(lock);
    EXPECT_EQ(instance.tryLock(), InstanceLockFile::State::Held);
}

} // namespace
