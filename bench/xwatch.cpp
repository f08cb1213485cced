// tockbell-xwatch: runs a command and prints when a matching window becomes viewable, timed from
// X events rather than polling. Used by scripts/bench.
//
//   tockbell-xwatch [--size WxH] [--name TEXT | --name-prefix TEXT] [--pid PID | --child-pid]
//                   [--inside WINDOW] [--start-key KEYSYM] [--timeout SECONDS] [--log FILE]
//                   [--verbose] [-- COMMAND ARGS...]
//
// Prints one line of key=value pairs: the matched window, the child's pid, the realtime instant
// of the match (realtime_ns), the milliseconds from the start to the match (ms), where the
// start is the fork of COMMAND or the first raw press of --start-key when given, and those
// from the fork (fork_ms). Exits 1 on a timeout. The command keeps running after the match;
// its output goes to --log or /dev/null. --verbose prints every X event to stderr.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct Options {
    int width = -1;
    int height = -1;
    std::string name;
    bool namePrefix = false;
    long pid = -1;
    bool childPid = false;
    Window inside = 0;
    std::string startKey;
    double timeout = 10;
    std::string log = "/dev/null";
    bool verbose = false;
    std::vector<char *> command;
};

std::int64_t nowNs(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

[[noreturn]] void usage(const char *why)
{
    std::fprintf(stderr, "tockbell-xwatch: %s\n", why);
    std::exit(2);
}

Options parse(int argc, char **argv)
{
    Options o;
    int i = 1;
    auto value = [&](const char *flag) -> const char * {
        if (i + 1 >= argc)
            usage((std::string(flag) + " needs a value").c_str());
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size") {
            if (std::sscanf(value("--size"), "%dx%d", &o.width, &o.height) != 2)
                usage("--size takes WxH");
        } else if (a == "--name") {
            o.name = value("--name");
        } else if (a == "--name-prefix") {
            o.name = value("--name-prefix");
            o.namePrefix = true;
        } else if (a == "--pid") {
            o.pid = std::strtol(value("--pid"), nullptr, 10);
        } else if (a == "--child-pid") {
            o.childPid = true;
        } else if (a == "--inside") {
            o.inside = Window(std::strtoul(value("--inside"), nullptr, 0));
        } else if (a == "--start-key") {
            o.startKey = value("--start-key");
        } else if (a == "--timeout") {
            o.timeout = std::strtod(value("--timeout"), nullptr);
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--log") {
            o.log = value("--log");
        } else if (a == "--") {
            for (++i; i < argc; ++i)
                o.command.push_back(argv[i]);
            break;
        } else {
            usage(("unknown argument " + a).c_str());
        }
    }
    if (o.childPid && o.command.empty())
        usage("--child-pid needs a command");
    o.command.push_back(nullptr);
    return o;
}

class Watcher {
public:
    Watcher(Display *dpy, const Options &o) : m_dpy(dpy), m_o(o)
    {
        m_root = DefaultRootWindow(dpy);
        m_netWmPid = XInternAtom(dpy, "_NET_WM_PID", False);
        m_netWmName = XInternAtom(dpy, "_NET_WM_NAME", False);
        m_utf8 = XInternAtom(dpy, "UTF8_STRING", False);
        XSelectInput(dpy, m_root, SubstructureNotifyMask);
        // Icons are mapped inside sockets of the tray; their maps come as the tray's substructure.
        if (o.inside) {
            XSelectInput(dpy, o.inside, SubstructureNotifyMask);
            Window rootRet, parent, *children = nullptr;
            unsigned n = 0;
            if (XQueryTree(dpy, o.inside, &rootRet, &parent, &children, &n)) {
                for (unsigned k = 0; k < n; ++k)
                    XSelectInput(dpy, children[k], SubstructureNotifyMask | StructureNotifyMask);
                XFree(children);
            }
        }
    }

    void setPid(long pid) { m_pid = pid; }

    // A window to follow: its own map and reparent events from now on.
    void track(Window w)
    {
        if (!m_tracked.insert(w).second)
            return;
        XSelectInput(m_dpy, w, StructureNotifyMask | PropertyChangeMask);
    }

    // Looks at every followed window; returns the first that matches and is viewable.
    Window check()
    {
        for (Window w : m_tracked) {
            if (matches(w))
                return w;
        }
        return 0;
    }

    void handle(const XEvent &ev)
    {
        if (m_o.verbose)
            std::fprintf(stderr, "%.3f event %d window 0x%lx\n",
                         double(nowNs(CLOCK_MONOTONIC)) / 1e6, ev.type, ev.xany.window);
        switch (ev.type) {
        case CreateNotify:
            track(ev.xcreatewindow.window);
            if (m_o.inside && ev.xcreatewindow.parent == m_o.inside)
                XSelectInput(m_dpy, ev.xcreatewindow.window,
                             SubstructureNotifyMask | StructureNotifyMask);
            break;
        case ReparentNotify:
            track(ev.xreparent.window);
            break;
        case MapNotify:
            track(ev.xmap.window);
            break;
        default:
            break;
        }
    }

private:
    bool viewable(Window w, int &width, int &height)
    {
        XWindowAttributes attr;
        if (!XGetWindowAttributes(m_dpy, w, &attr))
            return false;
        width = attr.width;
        height = attr.height;
        return attr.map_state == IsViewable;
    }

    long windowPid(Window w)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(m_dpy, w, m_netWmPid, 0, 1, False, XA_CARDINAL, &type, &format,
                               &count, &after, &data) == Success &&
            data && count == 1 && format == 32)
            pid = long(*reinterpret_cast<unsigned long *>(data));
        if (data)
            XFree(data);
        return pid;
    }

    std::string windowName(Window w)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        std::string name;
        if (XGetWindowProperty(m_dpy, w, m_netWmName, 0, 1024, False, m_utf8, &type, &format,
                               &count, &after, &data) == Success &&
            data && format == 8)
            name.assign(reinterpret_cast<char *>(data), count);
        if (data)
            XFree(data);
        if (name.empty()) {
            char *legacy = nullptr;
            if (XFetchName(m_dpy, w, &legacy) && legacy) {
                name = legacy;
                XFree(legacy);
            }
        }
        return name;
    }

    bool isInside(Window w)
    {
        Window cur = w;
        while (cur && cur != m_root) {
            Window rootRet, parent, *children = nullptr;
            unsigned n = 0;
            if (!XQueryTree(m_dpy, cur, &rootRet, &parent, &children, &n))
                return false;
            if (children)
                XFree(children);
            if (parent == m_o.inside)
                return true;
            cur = parent;
        }
        return false;
    }

    bool matches(Window w)
    {
        int width = 0, height = 0;
        if (!viewable(w, width, height))
            return false;

        if (m_o.width >= 0 && (width != m_o.width || height != m_o.height))
            return false;
        const long wantPid = m_o.childPid ? m_pid : m_o.pid;
        if (wantPid >= 0 && windowPid(w) != wantPid)
            return false;
        if (!m_o.name.empty()) {
            const std::string name = windowName(w);
            if (m_o.namePrefix ? name.rfind(m_o.name, 0) != 0 : name != m_o.name)
                return false;
        }
        if (m_o.inside && !isInside(w))
            return false;
        return true;
    }

    Display *m_dpy;
    const Options &m_o;
    Window m_root;
    Atom m_netWmPid, m_netWmName, m_utf8;
    long m_pid = -1;
    std::set<Window> m_tracked;
};

// Windows vanish between an event and the look at them; that is no error here.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

int xiOpcode = -1;

void selectRawKeys(Display *dpy)
{
    int event, error;
    if (!XQueryExtension(dpy, "XInputExtension", &xiOpcode, &event, &error))
        usage("the server has no XInput extension");
    int major = 2, minor = 0;
    if (XIQueryVersion(dpy, &major, &minor) != Success)
        usage("the server has no XInput 2");
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(dpy, DefaultRootWindow(dpy), &mask, 1);
}

pid_t spawn(const Options &o)
{
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        std::exit(2);
    }
    if (pid == 0) {
        const int out = open(o.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (in >= 0)
            dup2(in, 0);
        execvp(o.command[0], o.command.data());
        _exit(127);
    }
    return pid;
}

} // namespace

int main(int argc, char **argv)
{
    const Options o = parse(argc, argv);
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy)
        usage("cannot open the display");
    fcntl(ConnectionNumber(dpy), F_SETFD, FD_CLOEXEC);
    XSetErrorHandler(ignoreErrors);
    signal(SIGCHLD, SIG_DFL);

    Watcher watcher(dpy, o);
    KeyCode startCode = 0;
    if (!o.startKey.empty()) {
        const KeySym sym = XStringToKeysym(o.startKey.c_str());
        startCode = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy, sym);
        if (!startCode)
            usage("--start-key names no key of this keyboard");
        selectRawKeys(dpy);
    }
    // The selections are in force once the server has answered.
    XSync(dpy, False);

    std::int64_t startNs = -1;
    std::int64_t forkNs = -1;
    long childPid = -1;
    if (o.command[0]) {
        forkNs = nowNs(CLOCK_MONOTONIC);
        childPid = spawn(o);
        watcher.setPid(childPid);
        if (startCode == 0)
            startNs = forkNs;
    } else if (startCode == 0) {
        startNs = nowNs(CLOCK_MONOTONIC);
    }

    const std::int64_t deadline = nowNs(CLOCK_MONOTONIC) + std::int64_t(o.timeout * 1e9);
    Window found = 0;
    const char *via = "event";
    // When the event that completed the match was read; the looks at the windows that follow
    // take round trips of their own and are not part of the delay.
    std::int64_t eventMono = 0, eventReal = 0;
    while (!found && nowNs(CLOCK_MONOTONIC) < deadline) {
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            eventMono = nowNs(CLOCK_MONOTONIC);
            eventReal = nowNs(CLOCK_REALTIME);
            if (startCode && ev.type == GenericEvent && ev.xcookie.extension == xiOpcode &&
                XGetEventData(dpy, &ev.xcookie)) {
                const auto *raw = static_cast<const XIRawEvent *>(ev.xcookie.data);
                if (ev.xcookie.evtype == XI_RawKeyPress && raw->detail == startCode && startNs < 0)
                    startNs = nowNs(CLOCK_MONOTONIC);
                XFreeEventData(dpy, &ev.xcookie);
                continue;
            }
            watcher.handle(ev);
        }
        if (startNs >= 0 && (found = watcher.check()))
            break;
        // The replies to those looks may have brought events into Xlib's queue, where poll()
        // would not see them.
        if (XEventsQueued(dpy, QueuedAlready) > 0)
            continue;
        const std::int64_t left = deadline - nowNs(CLOCK_MONOTONIC);
        if (left <= 0)
            break;
        pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
        // A window mapped before we followed it sends nothing more; a slow look catches it.
        const int ready = poll(&pfd, 1, int(std::min<std::int64_t>(left / 1000000 + 1, 50)));
        if (ready == 0 && startNs >= 0) {
            eventMono = nowNs(CLOCK_MONOTONIC);
            eventReal = nowNs(CLOCK_REALTIME);
            if ((found = watcher.check())) {
                via = "poll";
                break;
            }
        }
    }
    const std::int64_t mono = eventMono ? eventMono : nowNs(CLOCK_MONOTONIC);
    const std::int64_t real = eventReal ? eventReal : nowNs(CLOCK_REALTIME);
    if (!found) {
        std::printf("window=none pid=%ld timeout=1\n", childPid);
        return 1;
    }
    std::printf("window=0x%lx pid=%ld realtime_ns=%lld ms=%.3f fork_ms=%.3f via=%s\n", found,
                childPid, static_cast<long long>(real), double(mono - startNs) / 1e6,
                forkNs < 0 ? -1.0 : double(mono - forkNs) / 1e6, via);
    std::fflush(stdout);
    XCloseDisplay(dpy);
    return 0;
}
