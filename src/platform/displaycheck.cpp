#include "platform/displaycheck.h"

#include <X11/Xlib.h>

namespace tockbell {
namespace {

bool x11DisplayOpens(const QByteArray &name)
{
    Display *display = XOpenDisplay(name.constData());
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

}  // namespace

QString choosePlatform()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return {};
    const QByteArray display = qgetenv("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (!display.isEmpty() && x11DisplayOpens(display)) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        return {};
    }
    if (wayland)
        return {};
    if (display.isEmpty())
        return QStringLiteral("tockbell: no graphical session: neither DISPLAY nor "
                              "WAYLAND_DISPLAY is set. Start Токбелл from a desktop session.");
    return QStringLiteral("tockbell: cannot connect to the X server at DISPLAY=%1.")
        .arg(QString::fromLocal8Bit(display));
}

}  // namespace tockbell
