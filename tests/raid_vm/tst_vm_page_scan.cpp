// The partition page's entries through the developer tools, over the images
// of tests/fixtures/make_vm_partition_images.sh: list_drives --vm prints
// them as mmls lists the raw disk, and scan_image --vm --volume scans and
// saves a volume entry with the bytes icat reads from the raw disk.
#include "VmPartitionImages.h"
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
        const QString error = MakeVmPartitionImages(m_dir.path(), {"qemu-img", "mmls", "fls", "icat"}, &missing);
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
