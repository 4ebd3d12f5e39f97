// The desktop's light or dark preference through the settings portal, on a
// private bus of our own with a stand-in portal that answers as the real
// one does (the value wrapped in two variants).
#include "platform/ScreenMetrics.h"
#include "platform/SystemTheme.h"

#include "PrivateBus.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QtTest>

namespace {

class Portal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // Atomic because colorScheme writes it on the test thread and Read loads it on the service
    // thread.
    QAtomicInt scheme;

public slots:
    QDBusVariant Read(const QString &space, const QString &key)
    {
        // Any other setting is answered with an empty string, so a caller that asks for the wrong
        // name gets no number.
        if (space != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QString());
        // The number leaves as an unsigned 32-bit integer: for scheme 1 the reply is a variant
        // holding a variant holding uint32 1.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(quint32(scheme.loadAcquire()))));
    }
};

} // namespace

using Answer = std::optional<quint32>;
// Lets the optional travel through the data table's columns and QFETCH.
Q_DECLARE_METATYPE(Answer)

class TestSystemTheme : public QObject
{
    Q_OBJECT

private:
    PrivateBus m_bus;
    QString m_address;
    Portal m_portal;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void colorScheme_data();
    void colorScheme();
    void noPortal();
    void screenWithoutDisplay();
};

void TestSystemTheme::initTestCase()
{
    if (!m_bus.Start())
        QSKIP("dbus-daemon is not installed");
    m_address = m_bus.Address();
    // The portal answers on its own thread while the caller blocks.
    m_portal.moveToThread(m_bus.ServiceThread());
    // colorScheme and cleanupTestCase find this connection again by the name "portal".
    QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("portal"));
    QVERIFY(service.isConnected());
    // Only the object is registered here. The service name is taken by colorScheme for each row,
    // which leaves noPortal a bus without a portal.
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &m_portal,
                                   QDBusConnection::ExportAllSlots));
}

void TestSystemTheme::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
    // An object can only be moved away by the thread it lives in, so the move runs on the service
    // thread. The blocking call makes sure it is done before the portal is destroyed.
    QMetaObject::invokeMethod(&m_portal, [this] { m_portal.moveToThread(qApp->thread()); },
                              Qt::BlockingQueuedConnection);
}

void TestSystemTheme::colorScheme_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<Answer>("appsUseLightTheme");
    QTest::newRow("no preference") << 0 << Answer();
    // Answer(0) holds a value, "not light", and so differs from the empty answer of the rows for 0
    // and 3.
    QTest::newRow("prefers dark") << 1 << Answer(0);
    QTest::newRow("prefers light") << 2 << Answer(1);
    QTest::newRow("unknown value") << 3 << Answer();
}

void TestSystemTheme::colorScheme()
{
    QFETCH(int, scheme);
    QFETCH(Answer, appsUseLightTheme);
    QDBusConnection service(QStringLiteral("portal"));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    m_portal.scheme = scheme;
    QCOMPARE(platform::AppsUseLightTheme(m_address), appsUseLightTheme);
    // The same row also checks the bare conversion, without a bus.
    QCOMPARE(platform::AppsUseLightThemeFromColorScheme(quint32(scheme)), appsUseLightTheme);
    // Given back because noPortal runs next and needs a bus on which nobody owns the name.
    service.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

void TestSystemTheme::noPortal()
{
    // Were the portal reached after all, the answer would be 1 and not empty.
    m_portal.scheme = 2;
    QCOMPARE(platform::AppsUseLightTheme(m_address), Answer());
    QCOMPARE(platform::AppsUseLightTheme(QStringLiteral("unix:path=/nonexistent/bus")), Answer());
}

void TestSystemTheme::screenWithoutDisplay()
{
    // qgetenv gives an empty array for an unset variable too, so only this flag tells whether to
    // restore or to unset it.
    const bool hadDisplay = qEnvironmentVariableIsSet("DISPLAY");
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":1999");
    const platform::ScreenMetrics metrics = platform::ReadScreenMetrics();
    if (hadDisplay)
        qputenv("DISPLAY", display);
    else
        qunsetenv("DISPLAY");
    // The values reported when no display can be opened.
    QCOMPARE(metrics.dpi, 96);
    QCOMPARE(metrics.workWidth, 1920);
    QCOMPARE(metrics.workHeight, 1040);
}

QTEST_GUILESS_MAIN(TestSystemTheme)
#include "tst_system_theme.moc"
