#include "app/mdlmain.h"

#include "app/program.h"
#include "app/stylexp.h"
#include "buildinfo.h"
#include "platform/desktop/clock.h"
#include "platform/desktop/displaycheck.h"
#include "platform/desktop/instancechannel.h"
#include "platform/desktop/memorypolicy.h"
#include "platform/desktop/portalshortcut.h"
#include "platform/desktop/processcontrol.h"
#include "platform/desktop/pulsesoundplayer.h"
#include "platform/desktop/singleinstance.h"
#include "platform/desktop/walltimer.h"
#include "platform/desktop/x11keystate.h"
#include "platform/storage/settingsstore.h"
#include "platform/widgets/messagebox.h"
#include "shared/programicon.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QSystemTrayIcon>
#include <QTranslator>
#include <cstdio>
#include <list>
#include <memory>
#include <optional>

namespace tockbell {
namespace {

void printLine(const QString &line)
{
    std::fprintf(stderr, "tockbell: %s\n", line.toLocal8Bit().constData());
}

// Says why the user's name was not used, and what takes its place.
void reportUnusableName(const SingleInstance &instance, SingleInstance::Result result)
{
    if (instance.warningText().isEmpty())
        return;
    switch (result) {
    case SingleInstance::Result::Acquired:
        printLine(instance.warningText() +
                  QStringLiteral("; this copy goes by its lock files instead (%1), and a later "
                                 "start reaches it beside them.")
                      .arg(instance.heldLockFiles().join(QStringLiteral(", "))));
        break;
    case SingleInstance::Result::Running:
        printLine(instance.warningText() +
                  QStringLiteral("; the copy that runs was found by its lock file."));
        break;
    case SingleInstance::Result::Failed:
        printLine(instance.warningText() + QStringLiteral(", and no lock file is usable."));
        break;
    }
}

// A later start reaches this one under the user's name, or beside a lock file it holds (as
// older builds, and starts that do not see the name, look there).
std::list<InstanceListener> listenForLaterStarts(SingleInstance &instance, Program &program)
{
    std::list<InstanceListener> listeners;
    QStringList failures;
    if (UniqueFd name = instance.takeNameSocket())
        listeners.emplace_back().adopt(std::move(name));
    for (const QString &lock : instance.heldLockFiles()) {
        if (!listeners.emplace_back().listen(instanceChannelPath(lock))) {
            failures << listeners.back().errorText();
            listeners.pop_back();
        }
    }
    if (listeners.empty())
        printLine(QStringLiteral("a second `tockbell /SET` or `tockbell /MES` cannot reach "
                                 "this instance (%1).")
                      .arg(failures.join(QStringLiteral("; "))));
    for (InstanceListener &listener : listeners)
        QObject::connect(
            &listener, &InstanceListener::requestReceived,
            [&program](InstanceRequest request) { program.secondStartRequest(request); });
    return listeners;
}

} // namespace

QString argumentText(int argc, char *argv[])
{
    QStringList parts;
    for (int i = 1; i < argc; ++i)
        parts << QString::fromLocal8Bit(argv[i]);
    return parts.join(QLatin1Char(' '));
}

int Main(int argc, char *argv[])
{
    const QString arguments = argumentText(argc, argv);

    SingleInstance instance;
    const SingleInstance::Result result = instance.tryAcquire();
    reportUnusableName(instance, result);
    switch (result) {
    case SingleInstance::Result::Acquired:
        break;
    case SingleInstance::Result::Running:
        // Silent, whatever comes of it: an instance of an older build may not listen.
        if (const std::optional<InstanceRequest> request = recognisedSwitch(arguments))
            sendToRunningInstance(instance.runningAddresses(), *request);
        return 0;
    case SingleInstance::Result::Failed:
        std::fprintf(stderr,
                     "tockbell: cannot take the lock that keeps a second copy from starting "
                     "(%s). Remove or fix that file, then start Токбелл again.\n",
                     instance.errorText().toLocal8Bit().constData());
        return 1;
    }

    returnLargeBlocksWhenFreed();
    const QString noDisplay = choosePlatform();
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", noDisplay.toLocal8Bit().constData());
        return 1;
    }
    // The whole command line is the program's own: Qt must not act on "-platform", "-reverse"
    // or "-style" in it, so it sees the program's name only.
    char fallbackName[] = "tockbell";
    int qtArgc = 1;
    char *qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("Tockbell"));
    // Wayland compositors find the menu entry (its name and icon) for a window by this id.
    QApplication::setDesktopFileName(QStringLiteral("io.github.tockbell.Tockbell"));
    QApplication::setApplicationVersion(QString::fromLatin1(buildinfo::kVersionText));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(programIcon());
    // The program speaks Russian; so should Qt's own colour, font and file dialogs.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);
    InitXPStyles();

    SystemClock clock;
    QtMessageBoxService messageBox;
    RealProcessControl process;
    PulseSoundPlayer sound;
    std::unique_ptr<KeyState> keys = X11KeyState::create();
    if (!keys)
        keys = std::make_unique<NullKeyState>();
    // Wayland sessions only; the X11 path above stays for keys an X window sees.
    const std::unique_ptr<GlobalShortcut> shortcut = createSessionShortcut();

    Services services;
    services.clock = &clock;
    services.messageBox = &messageBox;
    services.process = &process;
    services.sound = &sound;
    services.keys = keys.get();
    services.shortcut = shortcut.get();
    services.openUrl = desktopUrlOpener();

    Program program(services, std::make_unique<SettingsStore>(),
                    std::make_unique<RealtimeWallTimer>());
    if (!program.loadSettings())
        return 0;
    program.ProcessCommandLine(arguments);
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        std::fprintf(stderr, "tockbell: the desktop has no notification area yet; the icon appears "
                             "as soon as one starts. Until then open the settings with "
                             "Ctrl+Shift+F1 or by running `tockbell /SET`.\n");

    // Only once start-up has settled: what a later start sent meanwhile waits until now, and is
    // dropped with the process when the first-run box or the unknown-switch box ends it.
    const std::list<InstanceListener> listeners = listenForLaterStarts(instance, program);
    return app.exec();
}

} // namespace tockbell
