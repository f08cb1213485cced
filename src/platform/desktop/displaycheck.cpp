#include "platform/desktop/displaycheck.h"

#include "platform/desktop/posixfile.h"

#include <QDir>
#include <QLibraryInfo>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <xcb/xcb.h>

namespace tockbell {
namespace {

// Qt aborts when the platform it was told to use cannot start, so a Wayland session is only
// taken when its compositor answers and Qt has a plugin for it.
bool hasWaylandPlugin(const QString &pluginFolder)
{
    return !QDir(pluginFolder)
                .entryList({QStringLiteral("libqwayland*.so")}, QDir::Files)
                .isEmpty();
}

bool compositorAnswers(const QByteArray &name)
{
    QByteArray path = name;
    if (!path.startsWith('/'))
        path = qgetenv("XDG_RUNTIME_DIR") + '/' + name;
    sockaddr_un address{};
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return fd && ::connect(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
}

// A bare xcb connection: Xlib's would also build its tables of screens and visuals, only to
// throw them away before Qt opens its own.
bool x11DisplayOpens(const QByteArray &name)
{
    xcb_connection_t *connection = xcb_connect(name.constData(), nullptr);
    const bool opens = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opens;
}

} // namespace

QString choosePlatform()
{
    return choosePlatform(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                          QStringLiteral("/platforms"));
}

QString choosePlatform(const QString &pluginFolder)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return {};
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray waylandName = qgetenv("WAYLAND_DISPLAY");
    if (!display.isEmpty() && x11DisplayOpens(display)) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return {};
    }
    if (!waylandName.isEmpty()) {
        const bool compositor = compositorAnswers(waylandName);
        const bool plugin = hasWaylandPlugin(pluginFolder);
        if (compositor && plugin)
            return {};
        const QString noX = display.isEmpty()
                                ? QStringLiteral(" (DISPLAY is not set)")
                                : QStringLiteral(" at DISPLAY=") + QString::fromLocal8Bit(display);
        // The compositor runs: what is missing is Qt's side of it.
        if (compositor)
            return QStringLiteral(
                       "tockbell: the Wayland compositor at WAYLAND_DISPLAY=%1 answers, but Qt's "
                       "Wayland platform plugin is not installed (Debian package qt6-wayland), and "
                       "no X server is reachable%2. Install qt6-wayland, or run Токбелл through "
                       "XWayland: QT_QPA_PLATFORM=xcb DISPLAY=:0 tockbell (with the display "
                       "number XWayland uses in place of :0).")
                .arg(QString::fromLocal8Bit(waylandName), noX);
        return QStringLiteral("tockbell: cannot connect to the Wayland compositor at "
                              "WAYLAND_DISPLAY=%1, and no X server is reachable%2.")
            .arg(QString::fromLocal8Bit(waylandName), noX);
    }
    if (display.isEmpty())
        return QStringLiteral("tockbell: no graphical session: neither DISPLAY nor "
                              "WAYLAND_DISPLAY is set. Start Токбелл from a desktop session.");
    return QStringLiteral("tockbell: cannot connect to the X server at DISPLAY=%1.")
        .arg(QString::fromLocal8Bit(display));
}

} // namespace tockbell
