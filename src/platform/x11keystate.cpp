#include "platform/x11keystate.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <array>
#include <cstring>

// X11 headers come last: their macros (None, Bool, KeyPress...) clash with Qt's names.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

namespace tockbell {

namespace {

constexpr std::uint8_t kGenericEvent = 35; // XCB_GE_GENERIC
constexpr std::int16_t kDownNow = static_cast<std::int16_t>(0x8000);
constexpr std::int16_t kPressedSince = 1;

// The leading part of a raw key event as xcb hands it to the native event filter; everything
// read here lies in the first 32 bytes, which xcb keeps in place for generic events.
struct RawKeyEvent {
    std::uint8_t responseType;
    std::uint8_t extension;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint16_t eventType;
    std::uint16_t deviceId;
    std::uint32_t time;
    std::uint32_t detail;
    std::uint16_t sourceId;
    std::uint16_t valuatorsLen;
    std::uint32_t flags;
};
static_assert(sizeof(RawKeyEvent) == 28);

enum Key { Control, Shift, F1, KeyCount };

int keyIndex(int virtualKey)
{
    switch (virtualKey) {
    case VK_CONTROL:
        return Control;
    case VK_SHIFT:
        return Shift;
    case VK_F1:
        return F1;
    default:
        return -1;
    }
}

// XISelectEvents keeps one mask per client, so the instances share the selection.
int watchers = 0;

Display *appDisplay()
{
    auto *app = qGuiApp;
    if (!app)
        return nullptr;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

// Xlib answers a request on a broken connection by exiting the process, so it is checked first.
bool connectionBroken()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    return !connection || xcb_connection_has_error(connection) != 0;
}

} // namespace

struct X11KeyState::Impl final : QAbstractNativeEventFilter {
    X11KeyState *q = nullptr;
    Display *display = nullptr;
    int xiOpcode = 0;
    // Keycode -> Key, or -1 for the keys we ignore.
    std::array<std::int8_t, 256> keyOfCode{};
    std::array<bool, 256> codeDown{};
    std::array<bool, KeyCount> pressedSince{};
    bool watching = false;
    bool filterInstalled = false;

    // The display is Qt's; once the application or its connection is gone it must not be used.
    bool displayAlive() const { return display && appDisplay() == display && !connectionBroken(); }

    void mapKey(KeySym sym, Key key)
    {
        const KeyCode code = XKeysymToKeycode(display, sym);
        if (code != 0)
            keyOfCode[code] = static_cast<std::int8_t>(key);
    }

    bool isDown(int key) const
    {
        for (std::size_t code = 0; code < keyOfCode.size(); ++code) {
            if (keyOfCode[code] == key && codeDown[code])
                return true;
        }
        return false;
    }

    void select(bool on)
    {
        std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
        if (on) {
            XISetMask(bits.data(), XI_RawKeyPress);
            XISetMask(bits.data(), XI_RawKeyRelease);
        }
        XIEventMask mask;
        mask.deviceid = XIAllMasterDevices;
        mask.mask_len = on ? static_cast<int>(bits.size()) : 0;
        mask.mask = bits.data();
        XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    }

    void seed()
    {
        char keys[32] = {};
        XQueryKeymap(display, keys);
        for (std::size_t code = 0; code < keyOfCode.size(); ++code) {
            if (keyOfCode[code] >= 0)
                codeDown[code] = (keys[code / 8] >> (code % 8)) & 1;
        }
    }

    void setFilter(bool on)
    {
        if (on == filterInstalled)
            return;
        if (auto *app = QCoreApplication::instance()) {
            if (on)
                app->installNativeEventFilter(this);
            else
                app->removeNativeEventFilter(this);
        }
        filterInstalled = on;
    }

    void forget()
    {
        codeDown.fill(false);
        pressedSince.fill(false);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (!watching || eventType != "xcb_generic_event_t")
            return false;
        RawKeyEvent ev;
        std::memcpy(&ev, message, sizeof ev);
        if ((ev.responseType & 0x7f) != kGenericEvent || ev.extension != xiOpcode)
            return false;
        if (ev.eventType != XI_RawKeyPress && ev.eventType != XI_RawKeyRelease)
            return false;
        if (ev.detail >= keyOfCode.size() || keyOfCode[ev.detail] < 0)
            return false;
        const int key = keyOfCode[ev.detail];
        if (ev.eventType == XI_RawKeyRelease) {
            codeDown[ev.detail] = false;
            return false;
        }
        const bool wasDown = codeDown[ev.detail];
        codeDown[ev.detail] = true;
        pressedSince[key] = true;
        // Auto-repeat sends more presses of a held key; the caller only needs the first.
        if (!wasDown)
            emit q->keyActivity();
        return false;
    }
};

std::unique_ptr<X11KeyState> X11KeyState::create(QObject *parent)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    Display *display = appDisplay();
    if (!display || connectionBroken())
        return nullptr;
    int opcode = 0;
    int firstEvent = 0;
    int firstError = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError))
        return nullptr;
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2 ||
        (major == 2 && minor < 2))
        return nullptr;

    std::unique_ptr<X11KeyState> state(new X11KeyState(parent));
    Impl &d = *state->d;
    d.display = display;
    d.xiOpcode = opcode;
    d.mapKey(XK_Control_L, Control);
    d.mapKey(XK_Control_R, Control);
    d.mapKey(XK_Shift_L, Shift);
    d.mapKey(XK_Shift_R, Shift);
    d.mapKey(XK_F1, F1);
    return state;
}

X11KeyState::X11KeyState(QObject *parent) : KeyState(parent), d(std::make_unique<Impl>())
{
    d->q = this;
    d->keyOfCode.fill(-1);
}

X11KeyState::~X11KeyState()
{
    setWatching(false);
    d->setFilter(false);
}

void X11KeyState::setWatching(bool on)
{
    if (on == d->watching)
        return;
    d->forget();
    const bool alive = d->displayAlive();
    if (on && !alive)
        return;
    d->watching = on;
    d->setFilter(on);
    watchers += on ? 1 : -1;
    if (!alive)
        return;
    if (watchers == (on ? 1 : 0))
        d->select(on);
    if (on)
        d->seed();
    XFlush(d->display);
}

// While not watching nothing is known about the keys, so every key reads as up.
std::int16_t X11KeyState::keyState(int virtualKey)
{
    const int key = keyIndex(virtualKey);
    if (key < 0 || !d->watching)
        return 0;
    std::int16_t state = 0;
    if (d->isDown(key))
        state |= kDownNow;
    if (d->pressedSince[key])
        state |= kPressedSince;
    d->pressedSince[key] = false;
    return state;
}

} // namespace tockbell
