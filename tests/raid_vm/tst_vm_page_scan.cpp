// The partition page's entries through the developer tools, over the images
// of tests/fixtures/make_vm_partition_images.sh: list_drives --vm prints
// them as mmls lists the raw disk, and scan_image --vm --volume scans and
// saves a volume entry with the bytes icat reads from the raw disk.
#include "VmPartitionImages.h"
#include "ListingOracle.h"
#include "ProgramOutput.h"

#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TstVmPageScan : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        bool missing = false;
        const QString error =
            MakeVmPartitionImages(m_dir.path(), {"qemu-img", "mmls", "fls", "icat", "mkfs.btrfs", "mcopy"}, &missing);
        if (missing)
            QSKIP(qPrintable(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // The entry lines: the disk, then one volume per mmls partition with its
    // start, length and end.
    void entriesAsMmlsListsThem()
    {
        int code = -1;
        const QString out = RunProgram(qEnvironmentVariable("SX_LIST_DRIVES"), {"--vm", Path("mbr.vdi")}, &code);
        QCOMPARE(code, 0);
        QStringList entries = out.split('\n').filter(QRegularExpression("^entry\t"));
        QVERIFY(!out.contains("corrupt"));
        QCOMPARE(entries.value(0), QStringLiteral("entry\t0\t0\tdisk\t96.00 MB\t1\t196608"));
        entries.removeFirst();
        const QRegularExpression row("^\\d+:\\s+\\d+:\\d+\\s+(\\d+)\\s+\\d+\\s+(\\d+)\\s", QRegularExpression::MultilineOption);
        QStringList expected;
        int n = 0;
        for (auto it = row.globalMatch(RunProgram("mmls", {Path("mbr.raw")})); it.hasNext(); ++n) {
            const auto m = it.next();
            const qint64 start = m.captured(1).toLongLong(), length = m.captured(2).toLongLong();
            expected << QStringLiteral("%1|VDI-Vol %2|%3|%4|%5").arg(n + 1).arg(n).arg(start).arg(length).arg(start + length);
        }
        QCOMPARE(expected.size(), 5);
        QStringList listed;
        for (const QString &e : entries) {
            const QStringList f = e.split('\t');
            listed << QStringList{f.value(1), f.value(3), f.value(6), f.value(7), f.value(8)}.join('|');
        }
        QCOMPARE(listed, expected);
    }

    // Volume 2 of the VMDK (the NTFS primary) saved: every file as icat
    // reads it from the raw disk.
    void savedAsIcatReadsThem()
    {
        const QString out = Path("saved");
        int code = -1;
        QString error;
        const QString report = RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"),
                                          {"--vm", Path("mbr.vmdk"), "--volume", "2", "--fs", "ntfs", "--mode", "quick",
                                           "--save", out},
                                          &code, &error);
        QVERIFY2(code == 0, qPrintable(error));
        QVERIFY2(report.contains("failed=0"), qPrintable(report));
        const QString listing = RunProgram("fls", {"-o", "75776", Path("mbr.raw")});
        const auto sha = [](const QByteArray &bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex(); };
        int compared = 0;
        for (const char *name : {"movie.bin", "grain.bin", "note.txt"}) {
            const auto m = QRegularExpression(QStringLiteral("r/r (\\d+-\\d+-\\d+):\\s+") + name).match(listing);
            QVERIFY2(m.hasMatch(), qPrintable(listing));
            const QByteArray original = RunProgramBytes("icat", {"-o", "75776", Path("mbr.raw"), m.captured(1)});
            QFile saved(out + "/#Root/" + name);
            QVERIFY2(saved.open(QIODevice::ReadOnly), qPrintable(saved.fileName()));
            QCOMPARE(sha(saved.readAll()), sha(original));
            ++compared;
        }
        QCOMPARE(compared, 3);
    }

    // One disk with every file system the drive list knows, as each format:
    // one entry per partition mmls lists on the raw disk, with its start and
    // length, named as the drive list names the file system.
    void everyTypeListed_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("VMDK") << "every.vmdk" << "VMDK-Vol ";
        QTest::newRow("VDI") << "every.vdi" << "VDI-Vol ";
        QTest::newRow("VHD") << "every.vhd" << "VHD-Vol ";
        QTest::newRow("VHDX") << "every.vhdx" << "VHDX-Vol ";
    }
    void everyTypeListed()
    {
        QFETCH(QString, image);
        QFETCH(QString, prefix);
        int code = -1;
        const QString out = RunProgram(qEnvironmentVariable("SX_LIST_DRIVES"), {"--vm", Path(image)}, &code);
        QCOMPARE(code, 0);
        QVERIFY(!out.contains("corrupt"));
        const QStringList names{"FAT32", "exFAT", "NTFS", "EXTx", "BTRFS", "HFS+", "APFS", "BitLocker"};
        const QRegularExpression row("^\\d+:\\s+\\d+\\s+(\\d+)\\s+\\d+\\s+(\\d+)\\s", QRegularExpression::MultilineOption);
        QStringList expected;
        int n = 0;
        for (auto it = row.globalMatch(RunProgram("mmls", {Path("every.raw")})); it.hasNext(); ++n) {
            const auto m = it.next();
            // The APFS entry is the container's volume, by the name pstat gives it.
            const QString name = n == 6 ? QStringLiteral("apfs_test") : prefix + QString::number(n);
            expected << QStringList{name, QString::number(m.captured(1).toLongLong()),
                                    QString::number(m.captured(2).toLongLong()), names.value(n)}
                            .join('|');
        }
        QCOMPARE(expected.size(), names.size());
        QStringList listed;
        for (const QString &e : out.split('\n').filter(QRegularExpression("^entry\t"))) {
            const QStringList f = e.split('\t');
            if (f.value(3) != QLatin1String("disk"))
                listed << QStringList{f.value(3), f.value(6), f.value(7), f.value(10)}.join('|');
        }
        QCOMPARE(listed, expected);
    }

    // The volumes of the VHDX scanned as the page's Scan scans them: the
    // files fls lists of the raw disk (BTRFS, which fls does not read: the
    // files the fixture wrote), with their sizes. The APFS container is read
    // through the virtual disk too (it was read from the machine's own disk).
    void everyTypeScanned_data()
    {
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("fs");
        QTest::addColumn<QString>("offset"); // empty: the fixture's files
        QTest::addColumn<QStringList>("flsOptions");
        QTest::newRow("FAT32") << "1" << "fat" << "2048" << QStringList{};
        QTest::newRow("ext4") << "4" << "ext" << "108544" << QStringList{};
        QTest::newRow("BTRFS") << "5" << "btrfs" << "" << QStringList{};
        QTest::newRow("HFS+") << "6" << "hfs" << "182272" << QStringList{};
        // The container's volume superblock at block 107 (its README).
        QTest::newRow("APFS") << "7" << "apfs" << "190464" << QStringList{"-P", "apfs", "-B", "107"};
    }
    void everyTypeScanned()
    {
        QFETCH(QString, volume);
        QFETCH(QString, fs);
        QFETCH(QString, offset);
        QFETCH(QStringList, flsOptions);
        Listing expected;
        if (offset.isEmpty()) {
            for (const char *name : {"movie.bin", "grain.bin", "note.txt"})
                expected.insert(name, QStringLiteral("0\t%1").arg(QFileInfo(Path(QStringLiteral("files/") + name)).size()));
        } else {
            const Listing oracle = FlsBodyListing(
                RunProgram("fls", QStringList{"-r", "-p", "-m", "/", "-o", offset} + flsOptions + QStringList{Path("every.raw")}),
                false);
            for (auto it = oracle.begin(); it != oracle.end(); ++it) {
                if (!it.value().endsWith("\t-") && !it.key().startsWith('.') && !it.key().startsWith('^')
                    && !it.key().contains(" -> ") && !it.key().contains("(Volume Label Entry)") && !it.key().startsWith("lost+found")
                    && it.value().startsWith('0')
                    // The APFS reader lists no empty file (tst_apfs_scan_image).
                    && !(fs == QLatin1String("apfs") && it.value() == QLatin1String("0\t0")))
                    expected.insert(it.key(), it.value());
            }
        }
        QVERIFY(!expected.isEmpty());
        int code = -1;
        QString error;
        const QString out = RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"),
                                       {"--vm", Path("every.vhdx"), "--volume", volume, "--fs", fs, "--mode", "quick"},
                                       &code, &error);
        QVERIFY2(code == 0, qPrintable(error));
        const Listing scanned = ScanImageListing(out, false);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(scanned.value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1: expected %2, scan %3\n%4").arg(it.key(), it.value(), scanned.value(it.key()), out)));
    }

    void unknownVolume()
    {
        int code = -1;
        QString error;
        RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"),
                   {"--vm", Path("mbr.vmdk"), "--volume", "9", "--fs", "ntfs", "--mode", "quick"}, &code, &error);
        QCOMPARE(code, 2);
        QVERIFY2(error.contains("no volume entry 9"), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TstVmPageScan)
#include "tst_vm_page_scan.moc"
