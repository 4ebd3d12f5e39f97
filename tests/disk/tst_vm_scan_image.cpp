// The developer tools over VMDK, VDI, VHD, VHDX and QCOW2 images of qemu-img
// (tests/fixtures/make_vm_images.sh): list_drives --vm lists the partitions
// sfdisk wrote, and scan_image --vm scans and saves the FAT32 and NTFS
// volumes of the virtual disk with the originals' sha256.
#include "FixtureRun.h"
#include "ProgramOutput.h"

#include <QDir>
#include <QDirIterator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Runs two command-line programs as separate processes on images built once per run and compares
// what they print and save with independent references. initTestCase fills the temporary folder
// m_dir that the tests share; they only add to it, so neither test depends on the other. One test
// checks a program's partition lines against sfdisk's dump of the raw disk. The other has files
// saved out of a volume and compares their checksums with the source files. The paths of both
// programs come from environment variables, which must be set before the run.
class TstVmScanImage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // QSKIP or QFAIL here keeps the data rows from running, so a machine without the tools
        // reports a skip instead of a row of failures.
        if (QStandardPaths::findExecutable(QStringLiteral("qemu-img")).isEmpty())
            QSKIP("qemu-img (package qemu-utils) makes the images");
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_vm_images.sh"), {m_dir.path()}, 120000, &error)) {
            // A script error that mentions "missing" counts as an absent prerequisite and skips;
            // other script errors fail the run.
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
    }

    void partitionsAsSfdiskWroteThem_data()
    {
        QTest::addColumn<QString>("image");
        // The text expected after the disk size on the first output line, such as "vdi 2" in "vm,
        // 100663296, vdi 2" with tabs between the fields.
        QTest::addColumn<QString>("kind");
        QTest::newRow("monolithicSparse") << "monolithicSparse/disk.vmdk" << "monolithicSparse";
        QTest::newRow("twoGbMaxExtentFlat") << "twoGbMaxExtentFlat/disk.vmdk" << "twoGbMaxExtentFlat";
        QTest::newRow("static VDI") << "vdi/static.vdi" << "vdi 2";
        QTest::newRow("dynamic VHD") << "vhd/dynamic.vhd" << "vhd 3";
        QTest::newRow("streamOptimized") << "streamOptimized/disk.vmdk" << "streamOptimized";
        QTest::newRow("QCOW2, zstd") << "qcow2/disk.qcow2" << "qcow2 3 zstd";
    }

    void partitionsAsSfdiskWroteThem()
    {
        QFETCH(QString, image);
        QFETCH(QString, kind);
        // Starting at -1 means a run that leaves the code untouched cannot pass as success.
        int code = -1;
        const QString listed = RunProgram(qEnvironmentVariable("SX_LIST_DRIVES"), {QStringLiteral("--vm"), Path(image)}, &code);
        QCOMPARE(code, 0);
        // sfdisk's own dump of the raw disk: "start=  2048, size= 81920, type=c".
        QStringList expected{QStringLiteral("vm\t100663296\t") + kind};
        const QString dump = RunProgram(QStringLiteral("sfdisk"), {QStringLiteral("-d"), Path(QStringLiteral("disk.raw"))});
        // The \s* takes up sfdisk's column padding. The sample line above gives 2048, 81920 and c,
        // and so the expected fields partition, 2048, 81920 and 2.
        const QRegularExpression entry(QStringLiteral("start=\\s*(\\d+), size=\\s*(\\d+), type=(\\w+)"));
        for (auto it = entry.globalMatch(dump); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            expected << QStringLiteral("partition\t%1\t%2\t%3")
                            .arg(m.captured(1), m.captured(2), m.captured(3) == QLatin1String("c") ? "2" : "7");
        }
        // One disk line plus two partitions. Without this check, an empty or unparsed sfdisk dump
        // would leave only the disk line to compare.
        QCOMPARE(expected.size(), 3);
        // The partition page's entries follow (tests/raid_vm).
        QStringList lines = listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Removing the entry lines keeps the order of the rest, and the comparison below depends
        // on that order as well as on the text.
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const QString &l) { return l.startsWith(QLatin1String("entry\t")); }),
                    lines.end());
        QCOMPARE(lines, expected);
    }

    void savedFilesEqualOriginals_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("fs");
        // First sector of the volume, kept as text because it goes straight onto the command line.
        // The FAT32 partition starts at 2048 and has 81920 sectors, so the NTFS one starts at 2048
        // + 81920 = 83968.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("files");
        const QStringList fat{"PHOTO.BIN", "GRAIN.BIN", "NOTE.TXT"};
        const QStringList ntfs{"movie.bin", "grain.bin", "note.txt"};
        QTest::newRow("FAT32 of monolithicSparse") << "monolithicSparse/disk.vmdk" << "fat" << "2048" << fat;
        QTest::newRow("NTFS of twoGbMaxExtentSparse") << "twoGbMaxExtentSparse/disk.vmdk" << "ntfs" << "83968" << ntfs;
        QTest::newRow("NTFS of monolithicFlat") << "monolithicFlat/disk.vmdk" << "ntfs" << "83968" << ntfs;
        QTest::newRow("FAT32 of a dynamic VHDX") << "vhdx/dynamic.vhdx" << "fat" << "2048" << fat;
        QTest::newRow("NTFS of a dynamic VDI") << "vdi/dynamic.vdi" << "ntfs" << "83968" << ntfs;
        QTest::newRow("FAT32 of a dynamic VHD") << "vhd/dynamic.vhd" << "fat" << "2048" << fat;
        QTest::newRow("NTFS of streamOptimized") << "streamOptimized/disk.vmdk" << "ntfs" << "83968" << ntfs;
        QTest::newRow("FAT32 of a zstd QCOW2") << "qcow2/disk.qcow2" << "fat" << "2048" << fat;
    }

    void savedFilesEqualOriginals()
    {
        QFETCH(QString, image);
        QFETCH(QString, fs);
        QFETCH(QString, start);
        QFETCH(QStringList, files);
        // Each row saves into its own folder, for example saved-FAT32_of_monolithicSparse, so
        // files left by an earlier row cannot satisfy the checks below.
        const QString out = Path(QStringLiteral("saved-") + QString(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        int code = -1;
        QString error;
        const QString report = RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"),
                                          {QStringLiteral("--fs"), fs, QStringLiteral("--mode"), QStringLiteral("quick"),
                                           QStringLiteral("--vm"), Path(image), QStringLiteral("--start"), start,
                                           QStringLiteral("--save"), out},
                                          &code, &error);
        QVERIFY2(code == 0, qPrintable(error));
        QVERIFY2(report.contains(QLatin1String("failed=0")), qPrintable(report));
        for (const QString &name : files) {
            const QString saved = out + QStringLiteral("/#Root/") + name;
            // The originals have lower-case names, so PHOTO.BIN from the FAT32 volume is compared
            // with files/photo.bin.
            const QString original = Path(QStringLiteral("files/") + name.toLower());
            const auto sha = [](const QString &p) {
                // sha256sum prints the digest and then the path; only the digest is kept, since
                // the two paths differ.
                return RunProgram(QStringLiteral("sha256sum"), {p}).section(QLatin1Char(' '), 0, 0);
            };
            // Checked before hashing, so that an unsaved file is reported by its path and not as
            // an unexplained checksum mismatch.
            QVERIFY2(QFile::exists(saved), qPrintable(saved));
            QCOMPARE(sha(saved), sha(original));
        }
    }
};

QTEST_GUILESS_MAIN(TstVmScanImage)
#include "tst_vm_scan_image.moc"
