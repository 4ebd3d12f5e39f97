// Which kernel device events the drive list answers, and how a stream of
// them becomes refreshes: datagrams in the kernel's form fed to a
// DeviceWatcher, weighed against a sysfs tree the test writes, and a storm
// of 10 to 20 events a second like the one loop devices of other tests make.
#include "disk/DriveRefreshGate.h"
#include "platform/DeviceWatcher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Listed = QHash<QString, DriveRefreshGate::ListedDisk>;

// "ACTION@DEVPATH", then the fields, each ended by NUL.
QByteArray Datagram(const QByteArray &action, const QByteArray &devpath, const QList<QByteArray> &extra)
{
    QByteArray out = action + '@' + devpath;
    out.append('\0');
    QList<QByteArray> fields{"ACTION=" + action, "DEVPATH=" + devpath, "SUBSYSTEM=block",
                             "DEVNAME=" + devpath.mid(devpath.lastIndexOf('/') + 1)};
    fields += extra;
    for (const QByteArray &field : fields) {
        out.append(field);
        out.append('\0');
    }
    return out;
}

QByteArray Disk(const QByteArray &action, const QByteArray &name, const QList<QByteArray> &extra = {})
{
    return Datagram(action, "/devices/virtual/block/" + name, QList<QByteArray>{"DEVTYPE=disk"} + extra);
}

QByteArray Partition(const QByteArray &action, const QByteArray &disk, const QByteArray &part)
{
    return Datagram(action, "/devices/virtual/block/" + disk + "/" + part, {"DEVTYPE=partition"});
}

// A sysfs tree: block/<name>/size (512-byte units), diskseq and, for a loop
// device, loop/backing_file while a file is attached.
class SysTree
{
public:
    QString Root() const { return m_dir.path(); }
    void Put(const QString &name, qint64 sectors, quint64 sequence, const QString &backing = QString())
    {
        const QString dir = m_dir.filePath(QStringLiteral("block/") + name);
        QDir().mkpath(dir + QStringLiteral("/loop"));
        Write(dir + QStringLiteral("/size"), QByteArray::number(sectors));
        Write(dir + QStringLiteral("/diskseq"), QByteArray::number(sequence));
        if (backing.isEmpty())
            QFile::remove(dir + QStringLiteral("/loop/backing_file"));
        else
            Write(dir + QStringLiteral("/loop/backing_file"), backing.toUtf8());
    }

private:
    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes + '\n');
    }
    QTemporaryDir m_dir;
};

// Feeds a watcher's datagrams into a gate, as the program wires them.
struct Wired
{
    explicit Wired(const QString &sysRoot) : gate(nullptr, sysRoot)
    {
        watcher.Close(); // the machine's own events stay out
        QObject::connect(&watcher, &platform::DeviceWatcher::BlockChanged, &gate, &DriveRefreshGate::OnBlockEvent);
    }
    void Feed(const QByteArray &datagram) { watcher.HandleDatagram(datagram.constData(), datagram.size(), 0); }

    platform::DeviceWatcher watcher;
    DriveRefreshGate gate;
};

} // namespace

class TestDriveRefreshGate : public QObject
{
    Q_OBJECT
private slots:
    void counts_data();
    void counts();
    void settledEventsGiveOneRefresh();
    void stormOfLoopDevices();
    void eventsDuringARefreshGiveOneMore();
    void refreshEndedWithoutRunIsHarmless();
};

void TestDriveRefreshGate::counts_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("counted");
    // Listed: loop3 (sequence 40, 8 MiB) and sdb. Present: loop3 (as
    // listed), loop4 with a file (not listed yet), loop5 without one, sdc
    // with a medium, ram0.
    QTest::newRow("listed loop device detached") << Disk("change", "loop3", {"DISK_MEDIA_CHANGE=1"}) << true;
    QTest::newRow("listed disk removed") << Disk("remove", "sdb") << true;
    QTest::newRow("partition added on a listed disk") << Partition("add", "loop3", "loop3p1") << true;
    QTest::newRow("partition removed from a listed disk") << Partition("remove", "sdb", "sdb1") << true;
    QTest::newRow("listed loop device, plain change, same device") << Disk("change", "loop3") << false;
    QTest::newRow("loop device attached, not listed yet") << Disk("change", "loop4") << true;
    QTest::newRow("partition of a loop device not listed yet") << Partition("add", "loop4", "loop4p1") << true;
    QTest::newRow("loop device without a file: medium change") << Disk("change", "loop5", {"DISK_MEDIA_CHANGE=1"})
                                                                << false;
    QTest::newRow("loop device without a file: plain change") << Disk("change", "loop5") << false;
    QTest::newRow("a device never listed removed") << Disk("remove", "loop9") << false;
    QTest::newRow("partition of a device never listed removed") << Partition("remove", "loop9", "loop9p1")
                                                                 << false;
    QTest::newRow("card reader, medium inserted") << Disk("change", "sdc", {"DISK_MEDIA_CHANGE=1"}) << true;
    QTest::newRow("disk added") << Disk("add", "sdc") << true;
    QTest::newRow("ram disk") << Disk("add", "ram0") << false;
    QByteArray net = Disk("add", "veth0");
    net.replace("SUBSYSTEM=block", "SUBSYSTEM=net");
    QTest::newRow("another subsystem") << net << false;
}

void TestDriveRefreshGate::counts()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, counted);
    SysTree sys;
    sys.Put(QStringLiteral("loop3"), 16384, 40, QStringLiteral("/tmp/a.img"));
    sys.Put(QStringLiteral("loop4"), 8192, 41, QStringLiteral("/tmp/b.img"));
    sys.Put(QStringLiteral("loop5"), 0, 42);
    sys.Put(QStringLiteral("sdc"), 62521344, 7);
    sys.Put(QStringLiteral("ram0"), 8192, 3);
    Wired wired(sys.Root());
    wired.gate.SetListed(Listed{{QStringLiteral("loop3"), {16384 * 512, 40}}, {QStringLiteral("sdb"), {1 << 30, 5}}});
    platform::BlockDeviceEvent seen;
    QObject::connect(&wired.watcher, &platform::DeviceWatcher::BlockChanged,
                     [&seen](const platform::BlockDeviceEvent &event) { seen = event; });
    wired.Feed(datagram);
    QCOMPARE(wired.gate.Pending(), counted);
    if (!seen.name.isEmpty())
        QCOMPARE(wired.gate.Counts(seen), counted);

    // The same listed loop device, detached and another file attached
    // under its number: another device now.
    if (QTest::currentDataTag() == QLatin1String("listed loop device, plain change, same device")) {
        sys.Put(QStringLiteral("loop3"), 16384, 57, QStringLiteral("/tmp/c.img"));
        wired.Feed(datagram);
        QVERIFY(wired.gate.Pending());
    }
}

void TestDriveRefreshGate::settledEventsGiveOneRefresh()
{
    SysTree sys;
    Wired wired(sys.Root());
    wired.gate.SetListed(Listed{{QStringLiteral("sdb"), {}}});
    wired.gate.SetTiming(150, 5000);
    QSignalSpy due(&wired.gate, &DriveRefreshGate::RefreshDue);
    // A stick's disk and its two partitions, one after the other.
    for (const QByteArray &d : {Disk("remove", "sdb"), Partition("remove", "sdb", "sdb1"),
                                Partition("remove", "sdb", "sdb2")})
        wired.Feed(d);
    QVERIFY(due.isEmpty());
    QTRY_COMPARE(due.count(), 1);
    wired.gate.RefreshEnded();
    QTest::qWait(400);
    QCOMPARE(due.count(), 1);
    QVERIFY(!wired.gate.Pending() && !wired.gate.Running());
}

// Loop devices attached and detached without a pause, 16 events a second,
// as other tests on the machine do: the events that count (a loop device
// of the list taken away and put back, partitions coming and going) keep
// coming, the others (devices never listed) never start a refresh. Each
// refresh takes 300 ms. Never two at once; while the storm lasts one at
// least every longest wait; one more once it is over, then quiet.
void TestDriveRefreshGate::stormOfLoopDevices()
{
    SysTree sys;
    sys.Put(QStringLiteral("loop3"), 16384, 40, QStringLiteral("/tmp/a.img"));
    sys.Put(QStringLiteral("loop7"), 0, 70);
    Wired wired(sys.Root());
    wired.gate.SetListed(Listed{{QStringLiteral("loop3"), {16384 * 512, 40}}});
    const int settleMs = 200, longestMs = 1000, refreshMs = 300, stormMs = 3000;
    wired.gate.SetTiming(settleMs, longestMs);

    bool running = false;
    int refreshes = 0, overlaps = 0;
    QElapsedTimer clock;
    QList<qint64> starts;
    QObject::connect(&wired.gate, &DriveRefreshGate::RefreshDue, [&] {
        overlaps += running ? 1 : 0;
        running = true;
        ++refreshes;
        starts << clock.elapsed();
        QTimer::singleShot(refreshMs, &wired.gate, [&] {
            running = false;
            wired.gate.RefreshEnded();
        });
    });

    const QList<QByteArray> counted{Disk("change", "loop3", {"DISK_MEDIA_CHANGE=1"}),
                                    Partition("add", "loop3", "loop3p1"), Partition("remove", "loop3", "loop3p1")};
    const QList<QByteArray> ignored{Disk("change", "loop7"), Disk("change", "loop7", {"DISK_MEDIA_CHANGE=1"}),
                                    Partition("remove", "loop8", "loop8p1"), Disk("remove", "loop8")};
    clock.start();
    int fed = 0;
    QTimer storm;
    QObject::connect(&storm, &QTimer::timeout, [&] {
        const QList<QByteArray> &kind = fed % 2 ? ignored : counted;
        wired.Feed(kind.at((fed / 2) % kind.size()));
        ++fed;
        if (clock.elapsed() >= stormMs)
            storm.stop();
    });
    storm.start(1000 / 16);
    QTRY_VERIFY_WITH_TIMEOUT(!storm.isActive(), stormMs + 5000);
    const int duringStorm = refreshes;
    QTRY_VERIFY_WITH_TIMEOUT(!running && !wired.gate.Pending(), longestMs + refreshMs + 2000);
    QTest::qWait(settleMs + refreshMs + 200);

    const QString seen = QStringLiteral("%1 events, refreshes at %2 ms").arg(fed).arg([&] {
        QStringList ms;
        for (qint64 at : starts)
            ms << QString::number(at);
        return ms.join(QStringLiteral(", "));
    }());
    QVERIFY2(overlaps == 0, qPrintable(seen));
    // Without the gate every counted event (half of them) would have been
    // a refresh of its own.
    QVERIFY2(duringStorm >= stormMs / (longestMs + refreshMs) && duringStorm <= stormMs / longestMs + 1,
             qPrintable(seen));
    QVERIFY2(refreshes <= duringStorm + 1, qPrintable(seen));
    QVERIFY2(fed >= 40, qPrintable(seen));
    // The last events are answered: a refresh began after the storm's end.
    QVERIFY2(!starts.isEmpty() && starts.last() >= stormMs - longestMs, qPrintable(seen));
}

void TestDriveRefreshGate::eventsDuringARefreshGiveOneMore()
{
    SysTree sys;
    Wired wired(sys.Root());
    wired.gate.SetListed(Listed{{QStringLiteral("sdb"), {}}});
    wired.gate.SetTiming(50, 400);
    QSignalSpy due(&wired.gate, &DriveRefreshGate::RefreshDue);
    wired.Feed(Disk("remove", "sdb"));
    QTRY_COMPARE(due.count(), 1);
    // Three more while it runs: one refresh waits behind it, none beside.
    for (int i = 0; i < 3; ++i)
        wired.Feed(Partition("remove", "sdb", "sdb1"));
    QTest::qWait(500);
    QCOMPARE(due.count(), 1);
    QVERIFY(wired.gate.Running() && wired.gate.Pending());
    wired.gate.RefreshEnded();
    QCOMPARE(due.count(), 2);
    wired.gate.RefreshEnded();
    QTest::qWait(200);
    QCOMPARE(due.count(), 2);
}

void TestDriveRefreshGate::refreshEndedWithoutRunIsHarmless()
{
    SysTree sys;
    Wired wired(sys.Root());
    QSignalSpy due(&wired.gate, &DriveRefreshGate::RefreshDue);
    wired.gate.RefreshEnded();
    wired.gate.Repeat();
    wired.gate.SetTiming(10, 20);
    QTRY_COMPARE(due.count(), 1);
    // Its owner ends it at once when there was nothing to refresh.
    QVERIFY(wired.gate.Running());
    wired.gate.RefreshEnded();
    QVERIFY(!wired.gate.Running() && !wired.gate.Pending());
}

QTEST_GUILESS_MAIN(TestDriveRefreshGate)
#include "tst_drive_refresh_gate.moc"
