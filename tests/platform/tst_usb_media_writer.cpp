// The stick writer on loop devices over sparse images (root; skipped
// otherwise), each shown as a USB stick by a made-up sysfs entry carrying
// the loop's own device number. A written stick is checked by fdisk,
// fsck.fat on the partition node parted made, mdir and mcopy, and booted by
// OVMF in qemu from USB storage. Every refusal leaves the image as it was;
// a failing tool ends the writing with the step's sentence.
#include "VolumeIds.h"
#include "platform/UsbMediaWriter.h"

#include "BootMediaFixtures.h"
#include "CloneLoopDevices.h"

#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

namespace {

// 64 bits wide, so that sizes derived from it do not overflow an int.
constexpr qint64 kMiB = qint64(1) << 20;
// 9 GiB is 9,663,676,416 bytes. That is above the 8,193 MiB limit named in the refusal rows, and
// it is the "9.00 GB" of the row for a replaced stick.
constexpr qint64 kStickBytes = qint64(9) << 30;

// A sparse image on a loop device, shown as a USB stick.
struct Stick
{
    // A failure on the way returns early and leaves the loop unset or without a node, as a
    // constructor has no result to give. Each test therefore checks Ready() before it uses the
    // stick.
    explicit Stick(qint64 bytes = kStickBytes, bool usb = true, bool removable = true)
        : sys(dir.filePath(QStringLiteral("sys")))
    {
        image = dir.filePath(QStringLiteral("stick.img"));
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
            return;
        // Old contents at both ends, which the erase must remove.
        file.write(QByteArray(4096, 'S'));
        // The last 4096 bytes lie in the last MiB, which writesBootableStick later expects to hold
        // only zeros.
        file.seek(bytes - 4096);
        file.write(QByteArray(4096, 'E'));
        file.close();
        loop = std::make_unique<bootmedia::WritableLoop>(image);
        if (loop->Node().isEmpty())
            return;
        // The entry is filled with the same serial and size as `listed` below, so an unchanged
        // stick matches its listing. The two flags let a row present the disk as not USB or not
        // removable.
        bootmedia::AddLoopAsStick(sys, loop->Node(), bytes, serial, usb, removable);
        environment.sysRoot = sys.Root();
        listed.node = loop->Node();
        listed.serial = serial;
        listed.sizeBytes = bytes;
    }
    bool Ready() const { return loop && !loop->Node().isEmpty(); }

    // Declared first because `sys` is built from its path. Members are destroyed in reverse order,
    // so the folder also outlasts the loop device that stands on the image in it.
    QTemporaryDir dir;
    QString image;
    QString serial = QStringLiteral("4C530001230518114325");
    fakes::FakeSysfs sys;
    std::unique_ptr<bootmedia::WritableLoop> loop;
    platform::UsbWriterEnvironment environment;
    // The disk as a list of drives would have given it. The tests hand this, or a changed copy, to
    // Reidentify.
    platform::UsbDiskIdentity listed;
};

// The steps in the order the preparation run takes them; the first
// sentence, or empty.
QString WriteAll(platform::UsbMediaWriter &writer, const platform::UsbDiskIdentity &listed, const QString &media)
{
    // Has to come first: until a drive is identified, Clean and Partition refuse with "no drive
    // was identified". Each later step runs only while the error is still empty, so the first
    // failing step decides the sentence.
    QString error = writer.Reidentify(listed);
    if (error.isEmpty())
        error = writer.Clean();
    if (error.isEmpty())
        error = writer.Partition();
    if (error.isEmpty())
        error = writer.Format(QStringLiteral("RECOVERY"));
    if (error.isEmpty())
        error = writer.CopyMedia(media);
    if (error.isEmpty())
        error = writer.FlushAndVerify(media);
    return error;
}

// The real programs, but for one that "fails".
class FailingRunner final : public platform::ProcessRunner
{
public:
    explicit FailingRunner(QString failing) : m_failing(std::move(failing)) {}
    platform::ProcessResult Run(const QString &program, const QStringList &arguments, int timeoutMs) override
    {
        // Compared by file name alone, so "parted" matches whether the writer names the program
        // bare or with its full path.
        if (QFileInfo(program).fileName() != m_failing)
            return m_real.Run(program, arguments, timeoutMs);
        platform::ProcessResult result;
        // The program counts as started and ended in time; only its exit code is bad. This keeps
        // the case apart from a missing tool and from a timeout.
        result.started = result.finished = true;
        result.exitCode = 1;
        // Two lines, because the expected sentences quote only the first: "(made-up failure)".
        result.standardError = "made-up failure\nsecond line\n";
        return result;
    }

private:
    QString m_failing;
    platform::LinuxProcessRunner m_real;
};

// A file that cannot be opened reads as empty.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives fewer bytes than asked where the image ends early, and none when it cannot be opened, so a
// comparison with a block of full length fails in both cases.
QByteArray ImageBytes(const QString &image, qint64 offset, qint64 bytes)
{
    QFile file(image);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return {};
    return file.read(bytes);
}

} // namespace

class TestUsbMediaWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writesBootableStick();
    void firmwareBootsStick();
    void refusesBeforeWriting_data();
    void refusesBeforeWriting();
    void failedToolNamesStep_data();
    void failedToolNamesStep();
    void noRightsRefused();

private:
    // Holds the media folder for the whole run; the tests share it and only read from it.
    QTemporaryDir m_dir;
    QString m_media;
};

// Set in the unprivileged copy that noRightsRefused starts.
QString RightsProbeNode()
{
    // Empty in a normal run. A value means that this process is the copy without rights, and it
    // names the node to probe.
    return qEnvironmentVariable("SX_RIGHTS_PROBE_NODE");
}

void TestUsbMediaWriter::initTestCase()
{
    // The copy has no root rights. Without this return the root check below would skip the whole
    // run, and the parent would not find the PASS line it looks for.
    if (!RightsProbeNode().isEmpty())
        return;
    if (!bootmedia::RunningAsRoot())
        QSKIP("writing to loop devices needs root");
    QString why;
    bool notHere = false;
    // Two ways to fail: `notHere` skips the tests, while an empty result without it is a real
    // failure and shows the reason.
    m_media = bootmedia::MakeMediaFolder(m_dir.filePath(QStringLiteral("media")), &why, &notHere);
    if (notHere)
        QSKIP(qPrintable(why));
    QVERIFY2(!m_media.isEmpty(), qPrintable(why));
    // 3 x 1,048,576 + 123 = 3,145,851 bytes, which is no multiple of a 512-byte sector, so the
    // copy has to get a partly filled last sector right.
    QByteArray image(3 * int(kMiB) + 123, '\0');
    // The fixed seed gives the same bytes in each run, and random content makes a lost or
    // misplaced block show. fillRange counts 32-bit words: 3,145,851 / 4 = 786,462 words cover all
    // but the last three bytes, which stay zero.
    QRandomGenerator(166).fillRange(reinterpret_cast<quint32 *>(image.data()), image.size() / 4);
    QFile wim(m_media + QStringLiteral("/sources/boot.wim"));
    QVERIFY(wim.open(QIODevice::WriteOnly) && wim.write(image) == image.size());
    QFile manager(m_media + QStringLiteral("/bootmgr.efi"));
    QVERIFY(manager.open(QIODevice::WriteOnly) && manager.write(image.left(100000)) == 100000);
}

void TestUsbMediaWriter::writesBootableStick()
{
    Stick stick;
    QVERIFY(stick.Ready());
    platform::LinuxProcessRunner runner;
    platform::UsbMediaWriter writer(runner, stick.environment);
    QVERIFY(writer.IsMediaCreationAvailable(m_media, stick.listed.node).available);
    const QString error = WriteAll(writer, stick.listed, m_media);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // One primary partition, active, type c, from sector 2048, 8 GiB long.
    const QString table = RunProgram(QStringLiteral("fdisk"), {QStringLiteral("-l"), stick.image});
    // Sectors are 512 bytes: 2048 of them are the 1 MiB in front of the partition, and 16,777,216
    // are 8 GiB. The star is the active flag. MultilineOption lets ^ match at the start of each
    // row and not just at the start of the output.
    const QRegularExpression row(QStringLiteral("^\\S+1\\s+\\*\\s+2048\\s+\\d+\\s+16777216\\s+\\S+\\s+c\\s"),
                                 QRegularExpression::MultilineOption);
    QVERIFY2(row.match(table).hasMatch(), qPrintable(table));
    // Rows of partitions begin with the image's name and a number, such as "stick.img1"; a second
    // partition would make the count 2.
    QCOMPARE(table.count(QRegularExpression(QStringLiteral("^\\S+img\\d\\s"), QRegularExpression::MultilineOption)), 1);
    QVERIFY(table.contains(QStringLiteral("Disklabel type: dos")));
    // The old end of the disk is gone.
    QVERIFY(ImageBytes(stick.image, kStickBytes - kMiB, kMiB) == QByteArray(int(kMiB), '\0'));

    // parted told the kernel of the partition: fsck.fat reads it there.
    int code = -1;
    QString errors;
    // With -n fsck.fat only reads, so the check cannot repair what it is meant to judge.
    // Partitions of a loop device are named with a "p": the first one of /dev/loop0 is
    // /dev/loop0p1.
    const QString check = RunProgram(QStringLiteral("fsck.fat"), {QStringLiteral("-n"), stick.listed.node + QStringLiteral("p1")},
                                     &code, &errors);
    QVERIFY2(code == 0, qPrintable(check + errors));

    // mtools opens the image file itself, 1 MiB in, where the partition starts at sector 2048.
    // This does not depend on the kernel's partition node.
    const QString listing = RunProgram(QStringLiteral("mdir"), {QStringLiteral("-/"), QStringLiteral("-i"),
                                                                stick.image + QStringLiteral("@@1M"), QStringLiteral("::/")});
    QVERIFY2(listing.contains(QStringLiteral("RECOVERY")), qPrintable(listing));
    // mdir pads the name to eight characters and puts a space before the extension: "boot" gets
    // four blanks and the space, which makes the five in "boot     wim".
    for (const char *name : {"BOOTX64  EFI", "boot     wim", "bootmgr  efi", "readme   txt"})
        QVERIFY2(listing.contains(QLatin1String(name)), name);
    for (const char *file : {"sources/boot.wim", "EFI/BOOT/BOOTX64.EFI", "bootmgr.efi", "boot/readme.txt"}) {
        // The target "-" sends the file to standard output, so it is compared byte for byte
        // without a temporary copy.
        const QByteArray copied = RunProgramBytes(
            QStringLiteral("mcopy"), {QStringLiteral("-i"), stick.image + QStringLiteral("@@1M"),
                                      QStringLiteral("::/") + QLatin1String(file), QStringLiteral("-")});
        QVERIFY2(copied == FileBytes(m_media + QLatin1Char('/') + QLatin1String(file)), file);
    }
}

void TestUsbMediaWriter::firmwareBootsStick()
{
    const QString qemu = QStandardPaths::findExecutable(QStringLiteral("qemu-system-x86_64"));
    const QString firmware = QStringLiteral("/usr/share/ovmf/OVMF.fd");
    if (qemu.isEmpty() || !QFileInfo::exists(firmware))
        QSKIP("qemu-system-x86_64 or OVMF is not installed");
    Stick stick;
    QVERIFY(stick.Ready());
    platform::LinuxProcessRunner runner;
    platform::UsbMediaWriter writer(runner, stick.environment);
    const QString error = WriteAll(writer, stick.listed, m_media);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The loop device is let go before qemu opens the image file itself.
    stick.loop->Detach();

    // The loader prints its marker on the serial line and switches off.
    const QString serial = stick.dir.filePath(QStringLiteral("serial.log"));
    int code = -1;
    QString errors;
    // The stick is the only drive given, and without a network card the firmware cannot boot from
    // the network instead. Software emulation (tcg) needs no KVM on the host, and -no-reboot makes
    // a reset end qemu rather than start the boot again.
    RunProgram(qemu,
               {QStringLiteral("-machine"), QStringLiteral("q35,accel=tcg"), QStringLiteral("-m"), QStringLiteral("256"),
                QStringLiteral("-bios"), firmware, QStringLiteral("-display"), QStringLiteral("none"),
                QStringLiteral("-serial"), QStringLiteral("file:") + serial, QStringLiteral("-no-reboot"),
                QStringLiteral("-nic"), QStringLiteral("none"), QStringLiteral("-device"), QStringLiteral("qemu-xhci"),
                QStringLiteral("-drive"),
                QStringLiteral("if=none,id=stick,format=raw,readonly=on,file=") + stick.image,
                QStringLiteral("-device"), QStringLiteral("usb-storage,drive=stick")},
               &code, &errors);
    QVERIFY2(code == 0, qPrintable(errors));
    // On failure the last 400 bytes of the serial log are shown, which is where the firmware
    // stopped.
    QVERIFY2(FileBytes(serial).contains("BOOTWRIGHT-MEDIA-BOOTED"), FileBytes(serial).right(400).constData());
}

void TestUsbMediaWriter::refusesBeforeWriting_data()
{
    // The name of the one thing that differs in the row; refusesBeforeWriting picks its
    // preparation by it.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("sentence"); // part of the refusal

    QTest::newRow("serial changed") << "serial" << "its serial number changed";
    QTest::newRow("size changed") << "size" << "its size changed";
    QTest::newRow("not behind USB") << "sata" << "is not a removable USB drive";
    QTest::newRow("not removable") << "fixed" << "is not a removable USB drive";
    QTest::newRow("smaller than 8,193 MiB") << "small"
                                            << "The selected USB drive is smaller than the 8 GB the recovery drive needs.";
    QTest::newRow("partition mounted") << "mounted" << "is mounted at";
    QTest::newRow("partition held by another program") << "held" << "is in use by another program";
    QTest::newRow("holds the running system") << "root" << "holds the running system";
    QTest::newRow("another disk's node") << "node" << "its device number changed";
    // Serial, size and device number as listed: only the device tells.
    QTest::newRow("a stick of the same make and size in its place")
        << "replaced" << "is no longer there: %1 now holds another disk (9.00 GB, SanDisk Cruzer Blade, serial %2) "
                         "that was attached since it was chosen. Nothing was written.";
    // The words "not available: " are put in front by the test. They mark the rows that are
    // refused by the availability check and not by Reidentify.
    QTest::newRow("media folder without UEFI loader") << "media"
                                                      << "not available: the media folder";
    QTest::newRow("tool missing") << "tool" << "not available: the program parted is not installed.";
}

void TestUsbMediaWriter::refusesBeforeWriting()
{
    QFETCH(QString, change);
    QFETCH(QString, sentence);
    const bool small = change == QLatin1String("small");
    // 8192 MiB is just one MiB short of the 8,193 that are needed. The two flags are true except
    // in the rows "sata" and "fixed".
    Stick stick(small ? (qint64(8192) << 20) : kStickBytes, change != QLatin1String("sata"),
                change != QLatin1String("fixed"));
    QVERIFY(stick.Ready());
    // A copy, so a row can falsify what was listed while `stick.listed` still names the real
    // device for the preparations.
    platform::UsbDiskIdentity listed = stick.listed;
    QString media = m_media;
    // Serves two rows: as a media folder with nothing in it, and as a tool folder without tools.
    QTemporaryDir empty;

    // Declared after the stick and therefore destroyed before it: the partition is unmounted
    // before the loop device and the folder go, also when a failed check returns early.
    struct Unmount
    {
        QString point;
        ~Unmount()
        {
            if (!point.isEmpty())
                QProcess::execute(QStringLiteral("umount"), {point});
        }
    } unmount;
    // Closes the descriptor before the stick is torn down, for the same reason.
    struct Held
    {
        int fd = -1;
        ~Held()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } held;
    std::unique_ptr<bootmedia::WritableLoop> other;
    if (change == QLatin1String("serial")) {
        // Differs from the stick's serial in the last digit only.
        listed.serial = QStringLiteral("4C530001230518114326");
    } else if (change == QLatin1String("size")) {
        // One 512-byte sector less is enough to count as another size.
        listed.sizeBytes -= 512;
    } else if (change == QLatin1String("mounted") || change == QLatin1String("held")) {
        // Both rows need a real partition, so that there is a node "p1" to mount or to hold open.
        QCOMPARE(QProcess::execute(QStringLiteral("parted"), {QStringLiteral("-s"), stick.listed.node, QStringLiteral("mklabel"),
                                                               QStringLiteral("msdos"), QStringLiteral("mkpart"),
                                                               QStringLiteral("primary"), QStringLiteral("1MiB"),
                                                               QStringLiteral("64MiB")}),
                 0);
        const QString partition = stick.listed.node + QStringLiteral("p1");
        if (change == QLatin1String("held")) {
            // Another program holds the partition exclusively.
            held.fd = ::open(QFile::encodeName(partition).constData(), O_RDONLY | O_EXCL | O_CLOEXEC);
            QVERIFY(held.fd >= 0);
        } else {
            QCOMPARE(QProcess::execute(QStringLiteral("mkfs.ext4"),
                                       QStringList{QStringLiteral("-q"), QStringLiteral("-L"), QStringLiteral("sxstickpart")}
                                           + ExtVolumeIds(QStringLiteral("tst_usb_media_writer partition ") + stick.dir.path()) + QStringList{partition}),
                     0);
            const QString point = stick.dir.filePath(QStringLiteral("mnt"));
            QDir().mkpath(point);
            // Read-only and without replaying the journal, so the mount itself does not change the
            // image while its digests are compared.
            QCOMPARE(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("ro,noload"), partition, point}),
                     0);
            // Set only once the mount has succeeded, so the destructor never unmounts a folder
            // that was not mounted.
            unmount.point = point;
        }
    } else if (change == QLatin1String("root")) {
        const QString mountInfo = stick.dir.filePath(QStringLiteral("mountinfo"));
        QFile file(mountInfo);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One line in the format of /proc/self/mountinfo: the stick's own device number, mounted
        // at "/".
        file.write("22 1 " + bootmedia::DeviceNumber(stick.listed.node).toLatin1() + " / / rw,relatime shared:1 - ext4 " +
                   stick.listed.node.toLatin1() + " rw\n");
        // Closing writes the buffered line out before the writer reads the table.
        file.close();
        stick.environment.mountInfoPath = mountInfo;
    } else if (change == QLatin1String("node")) {
        // The listed name now leads to another loop device.
        QTemporaryDir otherDir;
        const QString otherImage = stick.dir.filePath(QStringLiteral("other.img"));
        QFile file(otherImage);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(kStickBytes));
        file.close();
        other = std::make_unique<bootmedia::WritableLoop>(otherImage);
        QVERIFY(!other->Node().isEmpty());
        // The path ends in the stick's own loop name, so by name it is still the listed disk; only
        // the device number behind it is that of the other loop.
        listed.node = stick.dir.filePath(stick.loop->Name());
        // With -a, cp makes a node with the same device number and does not read the 9 GiB behind
        // it.
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), other->Node(), listed.node}), 0);
    } else if (change == QLatin1String("replaced")) {
        // The list took the device; then the stick is pulled and another
        // put in under the same node.
        listed.device = platform::IdentityOfDeviceNode(listed.node, stick.environment.sysRoot);
        // The row is about telling two devices apart by identity, so it means nothing without a
        // known one.
        QVERIFY(listed.device.IsKnown());
        const QString otherImage = stick.dir.filePath(QStringLiteral("other.img"));
        QFile file(otherImage);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(kStickBytes));
        file.close();
        stick.loop->Detach();
        // The node has to be free before the second image can take it.
        QVERIFY(LoopDetached(listed.node));
        // Asks for that very node. If another process got there first, the node comes back empty
        // and the row is skipped, as nothing was shown either way.
        other = std::make_unique<bootmedia::WritableLoop>(otherImage, listed.node);
        if (other->Node().isEmpty())
            QSKIP("the loop device was taken by another test meanwhile");
        // The node and serial are known only at run time, so the %1 and %2 of the data row are
        // filled in here.
        sentence = sentence.arg(listed.node, stick.serial);
    } else if (change == QLatin1String("media")) {
        media = empty.path();
    } else if (change == QLatin1String("tool")) {
        stick.environment.toolFolders = QStringList{empty.path()};
    }
    // Taken after the preparations, because parted and mkfs.ext4 write to the image themselves.
    // From here on a difference could only come from the writer's calls.
    const QByteArray before = bootmedia::SparseDigest(stick.image);
    QVERIFY(!before.isEmpty());

    platform::LinuxProcessRunner runner;
    platform::UsbMediaWriter writer(runner, stick.environment);
    const QByteArray path = qgetenv("PATH");
    // The environment's tool folders already point to the empty folder; PATH has to as well, or
    // parted could still be found there. It is restored right after the one call that needs it.
    if (change == QLatin1String("tool"))
        qputenv("PATH", empty.path().toLocal8Bit());
    const platform::MediaCreationAvailability availability = writer.IsMediaCreationAvailable(media, listed.node);
    qputenv("PATH", path);
    // Reidentify is asked only when the availability check has let the disk pass, so each row
    // shows the first refusal a user would meet.
    QString refusal = availability.available ? writer.Reidentify(listed)
                                             : QStringLiteral("not available: ") + availability.reason;
    QVERIFY2(refusal.contains(sentence), qPrintable(refusal));
    // Unidentified, no step writes.
    QVERIFY(writer.Clean().contains(QStringLiteral("no drive was identified")));
    QVERIFY(writer.Partition().contains(QStringLiteral("no drive was identified")));
    QCOMPARE(bootmedia::SparseDigest(stick.image), before);
}

void TestUsbMediaWriter::failedToolNamesStep_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("sentence");
    // The first column is a program's file name, as FailingRunner compares it. The sentence is
    // complete here, since the test compares it as a whole.
    QTest::newRow("parted") << "parted"
                            << "Partitioning the USB drive failed: parted ended with exit code 1 (made-up failure).";
    QTest::newRow("mkfs.vfat") << "mkfs.vfat"
                               << "Formatting the USB drive failed: mkfs.vfat ended with exit code 1 (made-up failure).";
    QTest::newRow("mcopy") << "mcopy"
                           << "Copying the boot files onto the USB drive failed: mcopy ended with exit code 1 "
                              "(made-up failure).";
}

void TestUsbMediaWriter::failedToolNamesStep()
{
    QFETCH(QString, tool);
    QFETCH(QString, sentence);
    Stick stick;
    QVERIFY(stick.Ready());
    FailingRunner runner(tool);
    platform::UsbMediaWriter writer(runner, stick.environment);
    // The steps before the failing one run with the real programs on the loop device, and WriteAll
    // stops at the first sentence. The result therefore names the failing step and nothing after
    // it.
    QCOMPARE(WriteAll(writer, stick.listed, m_media), sentence);
}

// A user without write access to the stick's node is told so before
// anything is downloaded or opened: the check runs in a copy of this test
// started as "nobody".
void TestUsbMediaWriter::noRightsRefused()
{
    // This branch runs in the unprivileged copy. It returns before the part below, which would
    // start yet another copy.
    if (!RightsProbeNode().isEmpty()) {
        platform::LinuxProcessRunner runner;
        // No made-up environment here: the writer gets its default one, and the refusal has to
        // come from the rights on the node.
        platform::UsbMediaWriter writer(runner);
        const platform::MediaCreationAvailability availability =
            writer.IsMediaCreationAvailable(qEnvironmentVariable("SX_RIGHTS_PROBE_MEDIA"), RightsProbeNode());
        QVERIFY(!availability.available);
        QCOMPARE(availability.reason,
                 QStringLiteral("Administrator (root) rights are needed to write to %1.").arg(RightsProbeNode()));
        return;
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        QSKIP("setpriv is not installed");
    Stick stick;
    QVERIFY(stick.Ready());
    // A media folder "nobody" may read.
    QTemporaryDir shared;
    // QTemporaryDir makes a folder for its owner alone. Another user needs the read right to list
    // it and the execute right to enter it.
    QVERIFY(QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                     QFile::ReadOther | QFile::ExeOther));
    QVERIFY(QDir().mkpath(shared.filePath(QStringLiteral("EFI/BOOT"))));
    QVERIFY(QFile::copy(m_media + QStringLiteral("/EFI/BOOT/BOOTX64.EFI"), shared.filePath(QStringLiteral("EFI/BOOT/BOOTX64.EFI"))));
    // The capital X adds the execute right to folders, and to files only if they already have one.
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a+rX"), shared.path()});
    const QByteArray before = bootmedia::SparseDigest(stick.image);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // These two variables are all that tells the copy which role it has and what to probe.
    environment.insert(QStringLiteral("SX_RIGHTS_PROBE_NODE"), stick.listed.node);
    environment.insert(QStringLiteral("SX_RIGHTS_PROBE_MEDIA"), shared.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // 65534 is the usual number of "nobody". The extra groups are dropped too, since membership in
    // a group that may write to disks would defeat the test. The last argument makes the copy run
    // this one test function.
    child.start(setpriv, {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                          QCoreApplication::applicationFilePath(), QStringLiteral("noRightsRefused")});
    QVERIFY(child.waitForFinished(-1));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    // A skipped test also ends with exit code 0, so the line that reports the pass is looked for
    // as well.
    QVERIFY2(output.contains("PASS   : TestUsbMediaWriter::noRightsRefused()"), output.constData());
    QCOMPARE(bootmedia::SparseDigest(stick.image), before);
}

QTEST_GUILESS_MAIN(TestUsbMediaWriter)
#include "tst_usb_media_writer.moc"
