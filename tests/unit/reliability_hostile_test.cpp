#include "app/program.h"
#include "message/frmmessage.h"
#include "platform/desktop/pulsesoundplayer.h"
#include "platform/storage/inifile.h"
#include "platform/storage/settingsstore.h"
#include "settings/settingsrecord.h"
#include "support/fakes.h"
#include "tools/reliability.h"
#include "tray/frmtray.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace tockbell;
using tockbell::test::FakeWallTimer;
using tockbell::test::folderEntries;
using tockbell::test::ProgramFixture;
using tockbell::test::Watchdog;

namespace {

using Values = std::vector<std::pair<const char *, QString>>;

// The store as the defaults wrote it, with some [General] values replaced.
QByteArray storeWith(const QByteArray &store, const Values &values)
{
    std::optional<IniDocument> document = IniDocument::parse(store);
    if (!document)
        return {};
    for (const auto &[key, value] : values)
        document->setValue(kSectionGeneral, QString::fromLatin1(key), value);
    return document->toBytes();
}

QString repeatedTo(const QString &piece, qsizetype size)
{
    QString text;
    text.reserve(size + piece.size());
    while (text.size() < size)
        text += piece;
    text.truncate(size);
    return text;
}

constexpr qsizetype kMiB = 1024 * 1024;

// Shows the notification from the tray as the menu does, then closes it with Esc, which saves.
void showAndDismiss(ProgramFixture &fx, Program &program, const std::string &what)
{
    Watchdog watchdog(what);
    program.tray().MnuShowMessage_Click();
    ASSERT_TRUE(program.messageForm().isVisible()) << what;
    EXPECT_FALSE(program.messageForm().grab().isNull()) << what;
    EXPECT_TRUE(fx.messageBox.shown.empty())
        << what << ": " << fx.messageBox.shown[0].text.toStdString();
    EXPECT_EQ(fx.process.ended, 0) << what;
    QTest::keyClick(&program.messageForm(), Qt::Key_Escape);
    EXPECT_FALSE(program.messageForm().isVisible()) << what;
    EXPECT_TRUE(program.tray().isLoaded()) << what;
}

TEST(HostileValues, TextsShowCloseAndAreKeptExactly)
{
    const QString controls =
        QString::fromUtf8("\x01\x02\x07\x08\x1b[31mred\x1b[0m\x7f\t|\r|\n|\v|\f|") + QChar(0x85) +
        QChar(0x2028) + QChar(0xFEFF) + QChar(0xFFFF);
    const QString rightToLeft = QString::fromUtf8("\u202Eשלום עולם\u202C مرحبا بالعالم \u200F"
                                                  "\u2067abc\u2069 \u202Bمن اليمين\u202C");
    const struct {
        const char *name;
        Values values;
    } cases[] = {
        {"1 MiB caption and message, in words",
         {{"CaptionString", repeatedTo(QStringLiteral("Заголовок "), kMiB)},
          {"MessageString", repeatedTo(QStringLiteral("Длинный текст сообщения "), kMiB)}}},
        {"1 MiB caption and message without a break",
         {{"CaptionString", QString(kMiB, QChar(u'Щ'))}, {"MessageString", QString(kMiB, u'W')}}},
        {"control characters", {{"CaptionString", controls}, {"MessageString", controls}}},
        {"right-to-left text", {{"CaptionString", rightToLeft}, {"MessageString", rightToLeft}}},
        {"lone surrogate halves",
         {{"CaptionString", QString(QChar(0xD800)) + QChar(u'x') + QChar(0xDC00)},
          {"MessageString", QString(2000, QChar(0xD83D))}}},
    };
    for (const auto &c : cases) {
        ProgramFixture fx;
        fx.startWithDefaults();
        fx.writeStore(storeWith(fx.readStore(), c.values));
        QElapsedTimer time;
        time.start();
        showAndDismiss(fx, fx.program(), c.name);
        std::printf("%s: shown and closed in %lld ms\n", c.name,
                    static_cast<long long>(time.elapsed()));

        // What the user typed comes back from the store as it was, after the save on Esc.
        const std::optional<IniDocument> stored = IniDocument::parse(fx.readStore());
        ASSERT_TRUE(stored) << c.name;
        for (const auto &[key, value] : c.values) {
            const std::optional<QString> kept = stored->value(kSectionGeneral, key);
            ASSERT_TRUE(kept) << c.name << ": " << key;
            // A text that is no valid UTF-16 cannot be stored as UTF-8; it need only survive.
            if (value.isValidUtf16()) {
                EXPECT_TRUE(*kept == value) << c.name << ": " << key << " changed";
            }
        }
    }
}

TEST(HostileValues, ExtremePositionsShowCloseAndSurviveTheRoundTrip)
{
    const char *positions[] = {"-1e30", "3.4e38", "-3.4e38", "1e-45"};
    for (const char *position : positions) {
        for (const char *key : {"FormTop", "FormLeft"}) {
            const std::string what = std::string(key) + '=' + position;
            ProgramFixture fx;
            fx.startWithDefaults();
            fx.writeStore(storeWith(fx.readStore(), {{key, QString::fromLatin1(position)}}));
            showAndDismiss(fx, fx.program(), what);
            const std::optional<IniDocument> first = IniDocument::parse(fx.readStore());
            ASSERT_TRUE(first) << what;
            const std::optional<QString> saved = first->value(kSectionGeneral, key);
            ASSERT_TRUE(saved) << what;
            bool number = false;
            saved->toDouble(&number);
            EXPECT_TRUE(number) << what << ": saved as " << saved->toStdString();

            // The value written back on Esc loads again without the failure path, and the
            // notification closed where it came up stores the same place once more.
            showAndDismiss(fx, fx.program(), what + ", saved and shown again");
            const std::optional<IniDocument> second = IniDocument::parse(fx.readStore());
            ASSERT_TRUE(second) << what;
            EXPECT_EQ(second->value(kSectionGeneral, key), saved)
                << what << ": first saved as " << saved->toStdString();
        }
    }
}

TEST(HostileValues, InvalidUtf8EndsInTheFailurePathWithABackup)
{
    ProgramFixture fx;
    fx.startWithDefaults();
    QByteArray bad = fx.readStore();
    const qsizetype at = bad.indexOf("CaptionString=") + 14;
    ASSERT_GT(at, 14);
    bad.insert(at, "\xC3\x28 \xFF\xFE \xED\xA0\x80 \xF4\x90\x80\x80 \xC0\xAF");
    fx.writeStore(bad);
    {
        Watchdog watchdog("a store of invalid UTF-8");
        fx.program().tray().MnuShowMessage_Click();
    }
    EXPECT_FALSE(fx.program().messageForm().isVisible());
    ASSERT_EQ(fx.messageBox.shown.size(), 1u);
    EXPECT_TRUE(fx.messageBox.shown[0].text.startsWith(
        QStringLiteral("Возникла ошибка при чтении настроек")));
    EXPECT_EQ(fx.process.ended, 1);

    const QString folder = QFileInfo(fx.storePath()).absolutePath();
    const QStringList entries = folderEntries(folder);
    ASSERT_EQ(entries.size(), 2) << entries.join(' ').toStdString();
    EXPECT_EQ(entries[0], "Tockbell.ini");
    ASSERT_TRUE(entries[1].startsWith("Tockbell.ini.bad-")) << entries[1].toStdString();
    QFile backup(folder + '/' + entries[1]);
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_EQ(backup.readAll(), bad) << "the backup holds the file byte for byte";
    const std::optional<IniDocument> fresh = IniDocument::parse(fx.readStore());
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->value(kSectionGeneral, "CaptionString"), QStringLiteral("Текст в заголовке"));
}

// With the real player: what is no sound file is refused at once, and nothing waits for it.
TEST(HostileValues, ASoundPathThatIsNoFileNeitherBlocksNorPlays)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("sound.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString paths[] = {dir.path(), fifo, QStringLiteral("/dev/zero")};
    for (const QString &path : paths) {
        const std::string what = "sound " + path.toStdString();
        ProgramFixture fx;
        fx.startWithDefaults();
        fx.writeStore(storeWith(fx.readStore(), {{"PlaySound", "1"}, {"SoundString", path}}));
        Watchdog watchdog(what);
        {
            PulseSoundPlayer player;
            Services services = fx.services;
            services.sound = &player;
            Program program(services, std::make_unique<SettingsStore>(fx.storePath()),
                            std::make_unique<FakeWallTimer>());
            ASSERT_TRUE(program.loadSettings()) << what;
            QElapsedTimer time;
            time.start();
            showAndDismiss(fx, program, what);
            while (player.isPlaying() && time.elapsed() < 10000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_FALSE(player.isPlaying()) << what << ": still busy after 10 s";
            std::printf("%s: refused after %lld ms\n", what.c_str(),
                        static_cast<long long>(time.elapsed()));
        }
        EXPECT_TRUE(fx.sound.requests.empty()) << "the fake was not used";
    }
}

} // namespace
