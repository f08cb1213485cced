#pragma once

#include "app/program.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/globalshortcut.h"
#include "platform/desktop/keystate.h"
#include "platform/desktop/processcontrol.h"
#include "platform/desktop/services.h"
#include "platform/desktop/soundservice.h"
#include "platform/desktop/walltimer.h"
#include "platform/widgets/messagebox.h"

#include <QTemporaryDir>
#include <QUrl>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tockbell::test {

class FakeClock final : public Clock {
public:
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &now) { m_now = now; }
    void setTime(const QString &hhmmss, int ms = 0);
    void advanceMs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now = QDateTime(QDate(2026, 12, 24), QTime(9, 0, 0));
};

class FakeMessageBox final : public MessageBoxService {
public:
    struct Shown {
        QString text;
        QString title;
    };
    void warning(const QString &text, const QString &title) override;
    std::vector<Shown> shown;
    // Runs while the box is "up", for checks of what was already done when it appeared.
    std::function<void()> whileShown;
};

class FakeProcess final : public ProcessControl {
public:
    void endProcess() override { ++ended; }
    int ended = 0;
};

class FakeSound final : public SoundService {
public:
    struct Request {
        std::optional<QString> file;
        unsigned flags;
    };
    void sndPlaySound(const std::optional<QString> &file, unsigned flags) override
    {
        requests.push_back({file, flags});
    }
    std::vector<Request> requests;
};

class FakeKeyState final : public KeyState {
public:
    void setWatching(bool on) override { watching = on; }
    std::int16_t keyState(int virtualKey) override;
    // Presses (true) or releases a key and tells the watcher, as the desktop would.
    void press(int virtualKey);
    void release(int virtualKey);

    bool watching = false;
    std::map<int, bool> down;
    std::vector<int> queried;
};

// The desktop's own hot key; press() is the desktop reporting it.
class FakeGlobalShortcut final : public GlobalShortcut {
public:
    void press() { emit activated(); }
};

class FakeWallTimer final : public WallTimer {
public:
    void armAt(const QDateTime &instant) override { armed = instant; }
    void disarm() override;
    // The timer's instant has come (the caller sets the clock first). As in the event loop, what
    // the handlers posted is delivered once they have returned.
    void fire();
    // The wall clock was set, or the time zone changed; delivered as fire() is.
    void stepClock();
    std::optional<QDateTime> armed;
    // A handler stopped the timer while the timer was still telling it (reentrance).
    bool disarmedWhileTelling = false;

private:
    void tell(void (WallTimer::*signal)());
    bool m_telling = false;
};

// A whole program over fakes, with its store in a temporary folder.
class ProgramFixture {
public:
    ProgramFixture();
    ~ProgramFixture();

    Program &program() { return *m_program; }
    QString storePath() const;
    // Writes the store file as given.
    void writeStore(const QByteArray &bytes);
    QByteArray readStore() const;
    // Loads the defaults through the failure path, then clears what that recorded.
    void startWithDefaults();

    FakeClock clock;
    FakeMessageBox messageBox;
    FakeProcess process;
    FakeSound sound;
    FakeKeyState keys;
    FakeGlobalShortcut shortcut;
    FakeWallTimer *wallTimer = nullptr;
    std::vector<QUrl> openedUrls;
    Services services;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Program> m_program;
};

} // namespace tockbell::test
