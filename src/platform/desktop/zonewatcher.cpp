#include "platform/desktop/zonewatcher.h"

#include "platform/desktop/posixfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <sys/inotify.h>
#include <unistd.h>

namespace tockbell {
namespace {

// On the file the name leads to. Not IN_MODIFY: a file being copied over is read only once it
// is whole, never as a broken zone half-way.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
// On the folder, for the name itself: another file or link renamed onto it, or made anew.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;

} // namespace

struct ZoneWatcher::Impl {
    QByteArray file;
    QByteArray name;
    UniqueFd fd;
    int folderWatch = -1;
    int fileWatch = -1;
    QSocketNotifier *notifier = nullptr;
};

ZoneWatcher::ZoneWatcher(const QString &zoneFile, QObject *parent)
    : QObject(parent), d(std::make_unique<Impl>())
{
    const QFileInfo info(zoneFile);
    d->file = QFile::encodeName(info.absoluteFilePath());
    d->name = QFile::encodeName(info.fileName());
    d->fd.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!d->fd)
        return;
    d->folderWatch =
        ::inotify_add_watch(d->fd.get(), QFile::encodeName(info.absolutePath()), kFolderEvents);
    if (d->folderWatch < 0) {
        d->fd.reset();
        return;
    }
    watchFile();
    d->notifier = new QSocketNotifier(d->fd.get(), QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, &ZoneWatcher::onReadable);
}

ZoneWatcher::~ZoneWatcher() = default;

bool ZoneWatcher::isWatching() const
{
    return bool(d->fd);
}

// The name may lead somewhere new: the watch follows it there (inotify follows links).
void ZoneWatcher::watchFile()
{
    const int watch = ::inotify_add_watch(d->fd.get(), d->file.constData(), kFileEvents);
    if (d->fileWatch >= 0 && d->fileWatch != watch)
        ::inotify_rm_watch(d->fd.get(), d->fileWatch);
    d->fileWatch = watch;
}

void ZoneWatcher::onReadable()
{
    bool zoneTouched = false;
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
        const ssize_t n = ::read(d->fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW)
                zoneTouched = true;
            else if (event->wd == d->fileWatch)
                zoneTouched = true;
            else if (event->wd == d->folderWatch && event->len > 0 &&
                     std::strcmp(event->name, d->name.constData()) == 0)
                zoneTouched = true;
        }
    }
    if (!zoneTouched)
        return;
    watchFile();
    ::tzset();
    emit changed();
}

} // namespace tockbell
