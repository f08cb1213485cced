#include "platform/desktop/walltimer.h"

#include "platform/desktop/posixfile.h"
#include "platform/desktop/zonewatcher.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstdint>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tockbell {

struct RealtimeWallTimer::Impl {
    UniqueFd fd;
    QSocketNotifier *notifier = nullptr;
    // Used only when no timerfd can be had: then steps of the clock are not noticed.
    QTimer *fallback = nullptr;
};

RealtimeWallTimer::RealtimeWallTimer(QObject *parent) : WallTimer(parent), d(new Impl)
{
    d->fd.reset(::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC));
    if (d->fd) {
        d->notifier = new QSocketNotifier(d->fd.get(), QSocketNotifier::Read, this);
        d->notifier->setEnabled(false);
        connect(d->notifier, &QSocketNotifier::activated, this, &RealtimeWallTimer::onReadable);
    } else {
        d->fallback = new QTimer(this);
        d->fallback->setSingleShot(true);
        d->fallback->setTimerType(Qt::PreciseTimer);
        connect(d->fallback, &QTimer::timeout, this, &WallTimer::fired);
    }
    connect(new ZoneWatcher(ZoneWatcher::systemZoneFile(), this), &ZoneWatcher::changed, this,
            &WallTimer::clockChanged);
}

RealtimeWallTimer::~RealtimeWallTimer() = default;

void RealtimeWallTimer::armAt(const QDateTime &instant)
{
    const qint64 ms = instant.toMSecsSinceEpoch();
    if (!d->fd) {
        d->fallback->start(int(
            qBound(qint64(0), ms - QDateTime::currentMSecsSinceEpoch(), qint64(24 * 3600 * 1000))));
        return;
    }
    itimerspec spec{};
    spec.it_value.tv_sec = ms / 1000;
    spec.it_value.tv_nsec = (ms % 1000) * 1000000;
    if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
        spec.it_value.tv_nsec = 1; // zero would disarm
    ::timerfd_settime(d->fd.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
    d->notifier->setEnabled(true);
}

void RealtimeWallTimer::disarm()
{
    if (!d->fd) {
        d->fallback->stop();
        return;
    }
    itimerspec spec{};
    ::timerfd_settime(d->fd.get(), 0, &spec, nullptr);
    d->notifier->setEnabled(false);
}

void RealtimeWallTimer::onReadable()
{
    std::uint64_t expirations = 0;
    const ssize_t n = ::read(d->fd.get(), &expirations, sizeof expirations);
    d->notifier->setEnabled(false);
    if (n < 0 && errno == ECANCELED) {
        emit clockChanged();
        return;
    }
    if (n == sizeof expirations)
        emit fired();
}

} // namespace tockbell
