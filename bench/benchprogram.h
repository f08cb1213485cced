#pragma once

#include "app/program.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/keystate.h"
#include "platform/desktop/processcontrol.h"
#include "platform/desktop/services.h"
#include "platform/desktop/soundservice.h"
#include "platform/widgets/messagebox.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace tockbell::bench {

// A whole program as main() builds it, with the store in a temporary folder; warnings and the
// end of the process are counted instead of shown or done, so a measurement runs on.
class BenchProgram {
public:
    // messageTime is written into the store before the settings are read.
    explicit BenchProgram(const QString &messageTime);
    ~BenchProgram();

    Program &program() { return *m_program; }
    // The program as `tockbell` without arguments leaves it: resident in the tray.
    void goResident();
    // Writes one value of the General section into the store file; the next reading of the
    // settings takes it. False when the file could not be rewritten.
    bool setStoreValue(const QString &key, const QString &value);
    bool ok() const { return m_ok; }
    int warnings() const { return m_messageBox.count; }

private:
    struct CountingMessageBox final : MessageBoxService {
        void warning(const QString &, const QString &) override { ++count; }
        int count = 0;
    };
    struct KeepRunning final : ProcessControl {
        void endProcess() override {}
    };
    struct Silent final : SoundService {
        void sndPlaySound(const std::optional<QString> &, unsigned) override {}
    };

    QTemporaryDir m_dir;
    QString m_storePath;
    SystemClock m_clock;
    CountingMessageBox m_messageBox;
    KeepRunning m_process;
    Silent m_sound;
    std::unique_ptr<KeyState> m_keys;
    Services m_services;
    std::unique_ptr<Program> m_program;
    bool m_ok = false;
};

// A time of day in the stored form, twelve hours from now: the schedule never fires during a
// run, and every comparison with it goes to the end of the strings.
QString timeNeverReached();

// What main() sets up around the program: the application's name, icon and style, and how
// freed memory goes back. Call right after making the QApplication.
void setUpAsMain();

// Resident memory of this process, from /proc/self/smaps_rollup, in KiB.
struct MemorySample {
    long rssKib = 0;
    long pssKib = 0;
    long privateKib = 0;
    // Clean private pages are mostly library code that no other process happens to map, so
    // they come and go with the rest of the machine; dirty ones are the process's own.
    long privateDirtyKib = 0;
    // Bytes handed out by malloc and not freed, big blocks of their own included: tells a leak
    // from a heap that keeps its pages.
    long heapInUse = 0;
};
MemorySample sampleMemory();

// Open file descriptors and threads of this process.
int openFileCount();
int threadCount();

// Runs the event loop until done() holds or the time is up; false on time-out.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000);
// Whether Qt's icon in an XEmbed tray has been docked and is shown.
bool trayIconExposed();

} // namespace tockbell::bench
