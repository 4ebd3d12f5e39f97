// Storage arrivals and removals from the kernel's device events: datagrams
// in the kernel's form (as `udevadm monitor --kernel --property` shows
// them) counted by the rules, and a real event of a loop device.
#include "platform/DeviceWatcher.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

#include <unistd.h>

namespace {

// "ACTION@DEVPATH", then the fields, each ended by NUL.
QByteArray Datagram(const QByteArray &header, const QList<QByteArray> &fields)
{
    // The header gets its own NUL, so "add@/x" with the field "A=1" becomes the bytes add@/x, NUL,
    // A=1, NUL. The last field is closed as well, which the cut datagrams below rely on.
    QByteArray out = header;
    out.append('\0');
    for (const QByteArray &field : fields) {
        out.append(field);
        out.append('\0');
    }
    return out;
}

// Waits up to 30 seconds and returns the trimmed standard output. `code` receives the exit code,
// or -1 if the program crashed.
QByteArray Run(const QString &program, const QStringList &arguments, int *code)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(30000);
    *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput().trimmed();
}

} // namespace

// The table test feeds bytes straight into HandleDatagram and needs no rights. The loop device
// test goes through the kernel socket and skips itself where that is impossible.
class TestDeviceWatcher : public QObject
{
    Q_OBJECT
private slots:
    void datagrams_data();
    void datagrams();
    void kernelEventOfLoopDevice();
};

void TestDeviceWatcher::datagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<quint32>("sender");
    QTest::addColumn<QString>("reported"); // empty: not counted

    const QByteArray diskPath = "/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
    const QList<QByteArray> diskAdd{"ACTION=add", "DEVPATH=" + diskPath, "SUBSYSTEM=block", "MAJOR=8", "MINOR=16",
                                    "DEVNAME=sdb", "DEVTYPE=disk", "DISKSEQ=12", "SEQNUM=5021"};
    QTest::newRow("disk added") << Datagram("add@" + diskPath, diskAdd) << 0u << "sdb";
    // Copies the fields of the added disk and replaces the first one, so the two rows differ in
    // the action alone. The header passed below names the same action.
    QList<QByteArray> diskRemove = diskAdd;
    diskRemove[0] = "ACTION=remove";
    QTest::newRow("disk removed") << Datagram("remove@" + diskPath, diskRemove) << 0u << "sdb";
    QTest::newRow("partition added")
        << Datagram("add@" + diskPath + "/sdb1",
                    {"ACTION=add", "DEVPATH=" + diskPath + "/sdb1", "SUBSYSTEM=block", "DEVNAME=sdb1",
                     "DEVTYPE=partition", "PARTN=1", "SEQNUM=5022"})
        << 0u << "sdb1";
    QTest::newRow("loop device attached: change only")
        << Datagram("change@/devices/virtual/block/loop3",
                    {"ACTION=change", "DEVPATH=/devices/virtual/block/loop3", "SUBSYSTEM=block", "DEVNAME=loop3",
                     "DEVTYPE=disk", "SEQNUM=5030"})
        << 0u << "";
    // A change event counts here because DISK_MEDIA_CHANGE=1 is present. The loop3 row above is a
    // change without that field and reports nothing.
    QTest::newRow("card reader: medium inserted")
        << Datagram("change@/devices/pci0000:00/usb1/1-4/host7/target7:0:0/7:0:0:0/block/sdc",
                    {"ACTION=change", "DEVPATH=/devices/pci0000:00/usb1/1-4/host7/target7:0:0/7:0:0:0/block/sdc",
                     "SUBSYSTEM=block", "DISK_MEDIA_CHANGE=1", "DEVNAME=sdc", "DEVTYPE=disk", "SEQNUM=5040"})
        << 0u << "sdc";
    // The device arrives over USB with a plain add, but its subsystem is input, so it must not
    // count as storage.
    QTest::newRow("USB mouse")
        << Datagram("add@/devices/pci0000:00/usb1/1-2/1-2:1.0/0003:046D:C077.0004/input/input20",
                    {"ACTION=add", "DEVPATH=/devices/pci0000:00/usb1/1-2/1-2:1.0/0003:046D:C077.0004/input/input20",
                     "SUBSYSTEM=input", "PRODUCT=3/46d/c077/111", "NAME=\"Logitech USB Optical Mouse\"",
                     "SEQNUM=5050"})
        << 0u << "";
    // Cut inside SUBSYSTEM=block: that field has no NUL and is skipped.
    const QByteArray whole = Datagram("add@" + diskPath, diskAdd);
    // The cut leaves "SUBSYSTEM=bl": ten characters up to the equals sign and two of the value.
    QTest::newRow("cut before its block field")
        << whole.left(whole.indexOf("SUBSYSTEM=block") + 12) << 0u << "";
    // Here the cut falls just behind the NUL of SUBSYSTEM=block, so that field is complete.
    // DEVNAME is gone with the rest, and sdb comes from the last part of the header's path.
    QTest::newRow("cut after its block field") << whole.left(whole.indexOf("MAJOR=8")) << 0u << "sdb";
    // A field without an equals sign and one without a key are passed over, and the fields after
    // them still count.
    QTest::newRow("field without =")
        << Datagram("add@" + diskPath, {"ACTION=add", "garbage", "SUBSYSTEM=block", "=block", "DEVNAME=sdb"})
        << 0u << "sdb";
    // The fields are the same as for the added disk; the missing @ alone is enough to drop the
    // datagram.
    QTest::newRow("header without @") << Datagram("add " + diskPath, diskAdd) << 0u << "";
    QTest::newRow("empty") << QByteArray() << 0u << "";
    // Netlink messages from the kernel carry sender id 0. The same bytes with another id report
    // nothing.
    QTest::newRow("sent by a process, not the kernel") << Datagram("add@" + diskPath, diskAdd) << 4242u << "";
    QTest::newRow("no name: the path's last part")
        << Datagram("add@/devices/virtual/block/ram0", {"ACTION=add", "SUBSYSTEM=block"}) << 0u << "ram0";
}

void TestDeviceWatcher::datagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(quint32, sender);
    QFETCH(QString, reported);
    platform::DeviceWatcher watcher;
    QSignalSpy changes(&watcher, &platform::DeviceWatcher::StorageChanged);
    // The bytes right after the datagram are not part of it.
    QByteArray buffer = datagram + QByteArray("SUBSYSTEM=block\0ACTION=add\0", 27);
    // The size passed is that of the datagram, not of the buffer, so the 27 extra bytes lie
    // directly behind the end. The empty row gets a valid pointer with length 0.
    watcher.HandleDatagram(buffer.constData(), datagram.size(), sender);
    if (reported.isEmpty()) {
        QCOMPARE(changes.count(), 0);
    } else {
        // Exactly one signal per datagram, with the device name as its first argument.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).toString(), reported);
    }
}

void TestDeviceWatcher::kernelEventOfLoopDevice()
{
    // Missing rights, a missing socket or no free loop device say nothing about the watcher, so
    // these cases skip the test and do not fail it.
    if (::geteuid() != 0)
        QSKIP("attaching a loop device needs root");
    platform::DeviceWatcher watcher;
    if (!watcher.IsListening())
        QSKIP("this system gives no kernel device-event socket");
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("disk.img"));
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(1024 * 1024));
    file.close();
    int code = -1;
    // losetup takes the first free loop device (-f) and prints its node (--show), for example
    // /dev/loop3. An empty answer is treated as a failure too, since the later steps need the
    // name.
    const QString node = QString::fromLocal8Bit(
        Run(QStringLiteral("losetup"), {QStringLiteral("--show"), QStringLiteral("-f"), image}, &code));
    if (code != 0 || node.isEmpty())
        QSKIP("no loop device could be attached");
    // Detached however the test ends.
    const std::unique_ptr<void, std::function<void(void *)>> detach(reinterpret_cast<void *>(1), [&](void *) {
        // unique_ptr does not call its deleter for a null pointer, so the pointer holds the dummy
        // value 1, which is never dereferenced.
        int ignored = 0;
        Run(QStringLiteral("losetup"), {QStringLiteral("-d"), node}, &ignored);
    });
    // "/dev/loop3" becomes "loop3", the form that the signal carries and that sysfs uses.
    const QString name = node.mid(node.lastIndexOf(QLatin1Char('/')) + 1);
    // The spy must be connected before the event is triggered, or a quick signal could be missed.
    QSignalSpy changes(&watcher, &platform::DeviceWatcher::StorageChanged);
    // Attaching a loop device sends a change event, which the rules do not count. Writing "add" to
    // its uevent file makes the kernel send an add event for the same device.
    QFile trigger(QStringLiteral("/sys/class/block/%1/uevent").arg(name));
    const bool triggered = trigger.open(QIODevice::WriteOnly) && trigger.write("add") == 3;
    // QFile buffers small writes, so closing it pushes the word out to the kernel before the wait
    // starts.
    trigger.close();
    QVERIFY2(triggered, "the device's uevent file could not be written");
    // Other tests attach loop devices too: wait for this device's event.
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(changes.cbegin(), changes.cend(),
                                         [&](const QList<QVariant> &args) { return args.at(0).toString() == name; }),
                             2000);
}

QTEST_GUILESS_MAIN(TestDeviceWatcher)
#include "tst_device_watcher.moc"
