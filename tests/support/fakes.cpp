#include "support/fakes.h"

#include "platform/storage/settingsstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace tockbell::test {

void FakeClock::setTime(const QString &hhmmss, int ms)
{
    const QTime t = QTime::fromString(hhmmss, QStringLiteral("HH:mm:ss")).addMSecs(ms);
    m_now = QDateTime(m_now.date(), t);
}

void FakeMessageBox::warning(const QString &text, const QString &title)
{
    shown.push_back({text, title});
    if (whileShown)
        whileShown();
}

std::int16_t FakeKeyState::keyState(int virtualKey)
{
    queried.push_back(virtualKey);
    const auto it = down.find(virtualKey);
    return (it != down.end() && it->second) ? std::int16_t(0x8000) : std::int16_t(0);
}

void FakeKeyState::press(int virtualKey)
{
    down[virtualKey] = true;
    if (watching)
        emit keyActivity();
}

void FakeKeyState::release(int virtualKey)
{
    down[virtualKey] = false;
}

void FakeWallTimer::disarm()
{
    armed.reset();
    if (m_telling)
        disarmedWhileTelling = true;
}

void FakeWallTimer::fire()
{
    armed.reset();
    tell(&WallTimer::fired);
}

void FakeWallTimer::stepClock()
{
    tell(&WallTimer::clockChanged);
}

void FakeWallTimer::tell(void (WallTimer::*signal)())
{
    m_telling = true;
    (this->*signal)();
    m_telling = false;
    QCoreApplication::sendPostedEvents();
}

ProgramFixture::ProgramFixture()
{
    services.clock = &clock;
    services.messageBox = &messageBox;
    services.process = &process;
    services.sound = &sound;
    services.keys = &keys;
    services.shortcut = &shortcut;
    services.openUrl = [this](const QUrl &url) {
        openedUrls.push_back(url);
        return true;
    };
    auto timer = std::make_unique<FakeWallTimer>();
    wallTimer = timer.get();
    m_program = std::make_unique<Program>(services, std::make_unique<SettingsStore>(storePath()),
                                          std::move(timer));
}

ProgramFixture::~ProgramFixture() = default;

QString ProgramFixture::storePath() const
{
    return m_dir.path() + QStringLiteral("/Tockbell/Tockbell.ini");
}

void ProgramFixture::writeStore(const QByteArray &bytes)
{
    QDir().mkpath(m_dir.path() + QStringLiteral("/Tockbell"));
    QFile file(storePath());
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

QByteArray ProgramFixture::readStore() const
{
    QFile file(storePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void ProgramFixture::startWithDefaults()
{
    m_program->loadSettings();
    messageBox.shown.clear();
    process.ended = 0;
}

} // namespace tockbell::test
