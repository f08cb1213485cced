// The hot key through the desktop portal, against a mock portal (python-dbusmock with the
// template in tests/support) on a private D-Bus daemon.
#include "dialogs/frmsettings.h"
#include "message/frmmessage.h"
#include "platform/desktop/portalshortcut.h"
#include "platform/widgets/checkbox.h"
#include "platform/widgets/label.h"
#include "support/fakes.h"
#include "support/trayfixture.h"
#include "tray/frmtray.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tockbell;
using tockbell::test::ProgramFixture;
using tockbell::test::TrayFixture;

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
constexpr int kWaitMs = 10000;

QString templatePath()
{
    return QFileInfo(QStringLiteral(__FILE__))
        .dir()
        .absoluteFilePath(QStringLiteral("../support/globalshortcuts_portal.py"));
}

// A D-Bus daemon of the test's own, with no service files: nothing is activated on demand, so
// "no portal" means none, whatever this machine has installed.
class PrivateBus {
public:
    PrivateBus()
    {
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<auth>EXTERNAL</auth><policy context=\"default\">"
                                  "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                  "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                  "</busconfig>\n")
                       .arg(m_dir.path())
                       .toUtf8());
        file.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(kWaitMs))
            return;
        if (!QTest::qWaitFor([this] { return m_daemon.canReadLine(); }, kWaitMs))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        if (m_address.isEmpty())
            return;
        m_name = QStringLiteral("portal-test-%1").arg(++s_connections);
        m_bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_address, m_name));
    }

    ~PrivateBus()
    {
        stopPortal();
        if (m_bus)
            QDBusConnection::disconnectFromBus(m_name);
        m_daemon.kill();
        m_daemon.waitForFinished(kWaitMs);
    }

    bool ready() const { return m_bus && m_bus->isConnected(); }
    QString setupError() const
    {
        return QStringLiteral("no private dbus-daemon (Debian package dbus): ") +
               m_daemon.errorString();
    }
    QDBusConnection &bus() { return *m_bus; }

    // Starts the mock portal with the template's parameters; empty when it is on the bus.
    QString startPortal(const QJsonObject &parameters = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        m_portal.setProcessEnvironment(env);
        m_portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_portal.setStandardOutputFile(QProcess::nullDevice());
        // Debian's own interpreter: python3-dbusmock lives in its dist-packages.
        m_portal.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("-t"), templatePath(),
             QStringLiteral("-p"),
             QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact))});
        if (!m_portal.waitForStarted(kWaitMs))
            return QStringLiteral("python3 did not start: ") + m_portal.errorString();
        const bool up = QTest::qWaitFor(
            [this] {
                return m_portal.state() != QProcess::Running ||
                       m_bus->interface()->isServiceRegistered(kPortalService).value();
            },
            kWaitMs);
        if (!up || m_portal.state() != QProcess::Running)
            return QStringLiteral("the mock portal did not come up (Debian package "
                                  "python3-dbusmock)");
        return {};
    }

    void stopPortal()
    {
        if (m_portal.state() == QProcess::NotRunning)
            return;
        m_portal.terminate();
        m_portal.waitForFinished(kWaitMs);
    }

    QDBusMessage mock(const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Mock"), method);
        call.setArguments(arguments);
        return m_bus->call(call);
    }

    QJsonArray requests()
    {
        const QDBusMessage reply = mock(QStringLiteral("Requests"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return QJsonDocument::fromJson(reply.arguments().first().toString().toUtf8()).array();
    }

    // The portal reports the shortcut pressed; delivered once the event loop runs.
    void press(const QString &id = QString::fromLatin1(PortalShortcut::kShortcutId))
    {
        mock(QStringLiteral("Activate"), {id});
    }

private:
    static inline int s_connections = 0;
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_portal;
    QString m_address;
    QString m_name;
    std::unique_ptr<QDBusConnection> m_bus;
};

#define REQUIRE_BUS(b) ASSERT_TRUE((b).ready()) << (b).setupError().toStdString()

bool waitFor(const QSignalSpy &spy, int count = 1)
{
    return QTest::qWaitFor([&] { return spy.count() >= count; }, kWaitMs);
}

QJsonArray variant(const char *type, const QString &value)
{
    return QJsonArray{QString::fromLatin1(type), value};
}

TEST(PortalShortcut, CreatesOneSessionAndBindsTheOneShortcut)
{
    PrivateBus b;
    REQUIRE_BUS(b);
    ASSERT_EQ(b.startPortal().toStdString(), "");

    PortalShortcut shortcut;
    QSignalSpy bound(&shortcut, &PortalShortcut::bound);
    shortcut.start(b.bus());
    EXPECT_EQ(shortcut.state(), PortalShortcut::State::Starting) << "start() does not wait";
    ASSERT_TRUE(waitFor(bound)) << shortcut.reason().toStdString();
    EXPECT_EQ(shortcut.state(), PortalShortcut::State::Bound);

    const QJsonArray requests = b.requests();
    ASSERT_EQ(requests.size(), 2);
    const QJsonObject create = requests[0].toObject();
    const QJsonObject bind = requests[1].toObject();
    EXPECT_EQ(create[QStringLiteral("method")].toString(), QStringLiteral("CreateSession"));
    EXPECT_EQ(bind[QStringLiteral("method")].toString(), QStringLiteral("BindShortcuts"));

    const QJsonObject createOptions = create[QStringLiteral("options")].toObject();
    const QJsonArray handleToken = createOptions[QStringLiteral("handle_token")].toArray();
    const QJsonArray sessionToken = createOptions[QStringLiteral("session_handle_token")].toArray();
    EXPECT_EQ(handleToken[0].toString(), QStringLiteral("String"));
    EXPECT_FALSE(handleToken[1].toString().isEmpty());
    EXPECT_EQ(sessionToken[0].toString(), QStringLiteral("String"));
    EXPECT_TRUE(shortcut.sessionHandle().endsWith(QLatin1Char('/') + sessionToken[1].toString()))
        << shortcut.sessionHandle().toStdString();

    EXPECT_EQ(bind[QStringLiteral("session_handle")].toString(), shortcut.sessionHandle());
    EXPECT_EQ(bind[QStringLiteral("session_handle_type")].toString(), QStringLiteral("ObjectPath"));
    EXPECT_EQ(bind[QStringLiteral("parent_window")].toString(), QString());
    const QJsonArray expectedShortcuts{
        QJsonArray{QStringLiteral("open-settings"),
                   QJsonObject{{QStringLiteral("description"),
                                variant("String", QStringLiteral("Открыть настройки"))},
                               {QStringLiteral("preferred_trigger"),
                                variant("String", QStringLiteral("CTRL+SHIFT+F1"))}}}};
    EXPECT_EQ(bind[QStringLiteral("shortcuts")].toArray(), expectedShortcuts);
    const QJsonArray bindToken =
        bind[QStringLiteral("options")].toObject()[QStringLiteral("handle_token")].toArray();
    EXPECT_EQ(bindToken[0].toString(), QStringLiteral("String"));
    EXPECT_NE(bindToken[1].toString(), handleToken[1].toString()) << "one token per request";

    // Only its own shortcut of its own session counts.
    QSignalSpy activated(&shortcut, &GlobalShortcut::activated);
    b.press(QStringLiteral("something-else"));
    b.press();
    ASSERT_TRUE(waitFor(activated));
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(b.requests().size(), 2) << "the session is kept, nothing is asked again";
}

TEST(PortalShortcut, ActivatedOpensTheSettingsOnlyWhileIdleWithTheHotKeyOn)
{
    enum class Before { Idle, SettingsOpen, MessageOpen };
    struct Case {
        const char *name;
        int useHotKeys;
        Before before;
        bool opens;
    };
    const Case cases[] = {
        {"idle", 1, Before::Idle, true},
        {"idle, greyed check box", 2, Before::Idle, true},
        {"hot key off", 0, Before::Idle, false},
        {"settings already open", 1, Before::SettingsOpen, false},
        {"notification open", 1, Before::MessageOpen, false},
    };

    PrivateBus b;
    REQUIRE_BUS(b);
    ASSERT_EQ(b.startPortal().toStdString(), "");
    PortalShortcut portal;
    QSignalSpy bound(&portal, &PortalShortcut::bound);
    portal.start(b.bus());
    ASSERT_TRUE(waitFor(bound)) << portal.reason().toStdString();
    QSignalSpy activated(&portal, &GlobalShortcut::activated);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TrayFixture fx;
        QObject::connect(&portal, &GlobalShortcut::activated, &fx.shortcut,
                         &GlobalShortcut::activated);
        fx.program().settings().holders.CHotKeys->setValue(c.useHotKeys);
        if (c.before == Before::SettingsOpen) {
            fx.tray().MnuOpenSettings_Click();
            // An edit the dialog holds unsaved: opening it again would read the store over it.
            fx.program().settings().holders.LMessageTime->setCaption(QStringLiteral("07:08:09"));
        }
        if (c.before == Before::MessageOpen)
            fx.tray().MnuShowMessage_Click();

        const int before = activated.count();
        b.press();
        ASSERT_TRUE(waitFor(activated, before + 1));

        EXPECT_EQ(fx.settingsShown(), c.opens || c.before == Before::SettingsOpen);
        EXPECT_EQ(fx.tray().isLoaded(), c.before == Before::Idle && !c.opens);
        if (c.before == Before::SettingsOpen) {
            EXPECT_EQ(fx.scheduledTime(), QStringLiteral("07:08:09"));
        }
        if (c.before == Before::MessageOpen) {
            EXPECT_TRUE(fx.messageShown());
        }
        QObject::disconnect(&portal, nullptr, &fx.shortcut, nullptr);
    }
}

TEST(PortalShortcut, OnePressSeenByBothPathsOpensTheDialogOnce)
{
    for (const bool portalFirst : {false, true}) {
        SCOPED_TRACE(portalFirst ? "portal first" : "X11 keys first");
        TrayFixture fx;
        const auto x11 = [&fx] {
            fx.keys.press(VK_CONTROL);
            fx.keys.press(VK_SHIFT);
            fx.keys.press(VK_F1);
        };
        if (portalFirst)
            fx.shortcut.press();
        else
            x11();
        ASSERT_TRUE(fx.settingsShown());
        fx.program().settings().holders.LMessageTime->setCaption(QStringLiteral("07:08:09"));
        if (portalFirst)
            x11();
        else
            fx.shortcut.press();
        EXPECT_EQ(fx.scheduledTime(), QStringLiteral("07:08:09")) << "not opened a second time";
        EXPECT_FALSE(fx.tray().isLoaded());
    }
}

TEST(PortalShortcut, AnUnavailablePortalSaysWhyOnceAndActivatesNothing)
{
    enum class After { Nothing, PortalQuits, SessionCloses };
    struct Case {
        const char *name;
        bool portal;
        QJsonObject parameters;
        After after;
        const char *reason;
    };
    const Case cases[] = {
        {"no portal on the bus",
         false,
         {},
         After::Nothing,
         "no desktop portal \\(org.freedesktop.portal.Desktop\\) on the session bus"},
        {"portal without GlobalShortcuts",
         true,
         {{"version", 0}},
         After::Nothing,
         "the desktop portal has no GlobalShortcuts interface"},
        {"session call refused",
         true,
         {{"session_error", "org.freedesktop.DBus.Error.AccessDenied"}},
         After::Nothing,
         "the desktop portal refused a shortcut session \\(org.freedesktop.DBus.Error."
         "AccessDenied: "},
        {"session refused",
         true,
         {{"session_response", 2}},
         After::Nothing,
         "the desktop refused a shortcut session \\(ended by the desktop\\)"},
        {"binding cancelled",
         true,
         {{"bind_response", 1}},
         After::Nothing,
         "the desktop did not bind Ctrl\\+Shift\\+F1 \\(cancelled by the user\\)"},
        {"shortcut left out",
         true,
         {{"bind_drop", true}},
         After::Nothing,
         "the desktop left Ctrl\\+Shift\\+F1 out of the shortcuts it bound"},
        {"portal goes away",
         true,
         {},
         After::PortalQuits,
         "the desktop portal left the session bus"},
        {"session closed",
         true,
         {},
         After::SessionCloses,
         "the desktop portal closed the shortcut session"},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PrivateBus b;
        REQUIRE_BUS(b);
        if (c.portal) {
            ASSERT_EQ(b.startPortal(c.parameters).toStdString(), "");
        }

        PortalShortcut shortcut;
        QSignalSpy bound(&shortcut, &PortalShortcut::bound);
        QSignalSpy unavailable(&shortcut, &PortalShortcut::unavailable);
        QSignalSpy activated(&shortcut, &GlobalShortcut::activated);
        shortcut.start(b.bus());
        if (c.after != After::Nothing) {
            ASSERT_TRUE(waitFor(bound));
            if (c.after == After::PortalQuits)
                b.stopPortal();
            else
                b.mock(QStringLiteral("CloseSession"));
        }
        ASSERT_TRUE(waitFor(unavailable));
        EXPECT_EQ(shortcut.state(), PortalShortcut::State::Unavailable);
        EXPECT_TRUE(
            QRegularExpression(QString::fromLatin1(c.reason)).match(shortcut.reason()).hasMatch())
            << shortcut.reason().toStdString();

        if (c.portal && c.after != After::PortalQuits) {
            b.press();
            QCoreApplication::processEvents();
        }
        b.stopPortal();
        QTest::qWait(0);
        EXPECT_EQ(activated.count(), 0);
        EXPECT_EQ(unavailable.count(), 1) << "one reason, given once";
    }
}

TEST(PortalShortcut, TheSessionTypeDecidesWhetherThePortalIsAskedAtAll)
{
    struct Case {
        const char *waylandDisplay;
        const char *sessionType;
        bool portal;
    };
    const Case cases[] = {
        {"", "x11", false},
        {"", "", false},
        {"wayland-0", "", true},
        {"", "wayland", true},
    };
    const QByteArray savedDisplay = qgetenv("WAYLAND_DISPLAY");
    const QByteArray savedType = qgetenv("XDG_SESSION_TYPE");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.waylandDisplay) + "/" + c.sessionType);
        qputenv("WAYLAND_DISPLAY", c.waylandDisplay);
        qputenv("XDG_SESSION_TYPE", c.sessionType);
        // Destroyed before the event loop runs again, so the portal is never called here.
        const std::unique_ptr<GlobalShortcut> shortcut = createSessionShortcut();
        EXPECT_EQ(shortcut != nullptr, c.portal);
    }
    qputenv("WAYLAND_DISPLAY", savedDisplay);
    qputenv("XDG_SESSION_TYPE", savedType);
}

} // namespace
