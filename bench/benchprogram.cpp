#include "benchprogram.h"

#include "app/stylexp.h"
#include "platform/desktop/memorypolicy.h"
#include "platform/desktop/walltimer.h"
#include "platform/desktop/x11keystate.h"
#include "platform/storage/settingsstore.h"
#include "shared/programicon.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTime>
#include <QWidget>
#include <QWindow>
#include <dirent.h>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>

namespace tockbell::bench {

BenchProgram::BenchProgram(const QString &messageTime)
{
    m_keys = X11KeyState::create();
    if (!m_keys)
        m_keys = std::make_unique<NullKeyState>();
    m_services.clock = &m_clock;
    m_services.messageBox = &m_messageBox;
    m_services.process = &m_process;
    m_services.sound = &m_sound;
    m_services.keys = m_keys.get();
    m_services.openUrl = [](const QUrl &) { return true; };

    m_storePath = m_dir.path() + QStringLiteral("/Tockbell/Tockbell.ini");
    m_program = std::make_unique<Program>(m_services, std::make_unique<SettingsStore>(m_storePath),
                                          std::make_unique<RealtimeWallTimer>());
    // The first read finds no store and writes the defaults, as the very first start does.
    m_program->loadSettings();
    if (!setStoreValue(QStringLiteral("MessageTime"), messageTime))
        return;
    m_messageBox.count = 0;
    m_ok = m_program->loadSettings();
}

bool BenchProgram::setStoreValue(const QString &key, const QString &value)
{
    QFile file(m_storePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    const QString prefix = key + QLatin1Char('=');
    for (QString &line : lines) {
        if (line.startsWith(prefix))
            line = prefix + value;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(lines.join(QLatin1Char('\n')).toUtf8()) >= 0 && file.flush();
}

BenchProgram::~BenchProgram() = default;

QString timeNeverReached()
{
    return QTime::currentTime().addSecs(12 * 3600).toString(QStringLiteral("HH:mm:ss"));
}

void setUpAsMain()
{
    returnLargeBlocksWhenFreed();
    QApplication::setApplicationName(QStringLiteral("Tockbell"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(programIcon());
    InitXPStyles();
}

void BenchProgram::goResident()
{
    m_program->ProcessCommandLine(QString());
}

MemorySample sampleMemory()
{
    MemorySample s;
    std::ifstream in("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        long kib = 0;
        fields >> key >> kib;
        if (key == "Rss:")
            s.rssKib = kib;
        else if (key == "Pss:")
            s.pssKib = kib;
        else if (key == "Private_Clean:")
            s.privateKib += kib;
        else if (key == "Private_Dirty:") {
            s.privateKib += kib;
            s.privateDirtyKib = kib;
        }
    }
    const struct mallinfo2 heap = mallinfo2();
    s.heapInUse = long(heap.uordblks + heap.hblkhd);
    return s;
}

int openFileCount()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(dir);
    // The listing's own descriptor is not the program's.
    return count - 1;
}

int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool trayIconExposed()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
    }
    return false;
}

} // namespace tockbell::bench
