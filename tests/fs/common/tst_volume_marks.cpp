// The marks a kept scan stores of its volume (label, serial number or UUID,
// size), read from volumes the file systems' own tools made
// (make_volume_marks.sh) and checked against blkid, fsstat, dump.exfat,
// dumpe2fs and btrfs inspect-internal; their stored form, also of a file
// written before marks were kept; and what a damaged volume gives.
#include "disk/DriveRecords.h"
#include "fs/common/VolumeMarks.h"

#include "ProgramOutput.h"
#include "TestPaths.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

QByteArray Head(const QString &path, int bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

QMap<QString, QString> Oracle(const QString &path)
{
    QMap<QString, QString> values;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : file.readAll().split('\n')) {
            const int at = line.indexOf('=');
            if (at > 0)
                values.insert(QString::fromUtf8(line.left(at)), QString::fromUtf8(line.mid(at + 1)));
        }
    }
    return values;
}

// The serial or UUID as the oracle writes it, from the stored bytes.
QString OracleSerial(quint8 kind, const QByteArray &serial)
{
    QByteArray shown = serial;
    // FAT, exFAT and NTFS keep their serial little-endian; blkid shows it
    // from its highest byte, FAT's and exFAT's split in two halves.
    if (kind == FileSysFat || kind == FileSysExFat || kind == FileSysNtfs)
        std::reverse(shown.begin(), shown.end());
    QString hex = QString::fromLatin1(shown.toHex());
    if (kind == FileSysFat || kind == FileSysExFat)
        return hex.toUpper().insert(4, QLatin1Char('-'));
    if (kind == FileSysNtfs)
        return hex.toUpper();
    if (kind == FileSysHfsPlus)
        return hex;
    for (int at : {8, 13, 18, 23})
        hex.insert(at, QLatin1Char('-'));
    return hex;
}

} // namespace

class TestVolumeMarks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_skip;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        int code = -1;
        QString error;
        RunProgram(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_volume_marks.sh")), m_dir.path()}, &code,
                   &error);
        if (code == 77)
            m_skip = error.trimmed();
        else
            QVERIFY2(code == 0, qPrintable(error));
    }

    void matchTheOutsideReaders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint8>("kind");
        QTest::addColumn<bool>("label"); // the volume keeps its label where the marks are read
        QTest::newRow("FAT32") << "fat32" << quint8(FileSysFat) << true;
        QTest::newRow("FAT16") << "fat16" << quint8(FileSysFat) << true;
        QTest::newRow("exFAT") << "exfat" << quint8(FileSysExFat) << false;
        QTest::newRow("NTFS") << "ntfs" << quint8(FileSysNtfs) << false;
        QTest::newRow("ext4") << "ext4" << quint8(FileSysExt) << true;
        QTest::newRow("BTRFS") << "btrfs" << quint8(FileSysBtrfs) << true;
        QTest::newRow("classic HFS") << "hfs" << quint8(FileSysHfs) << true;
        QTest::newRow("HFS+ (macOS)") << "hfsplus" << quint8(FileSysHfsPlus) << false;
        QTest::newRow("APFS container") << "apfs" << quint8(FileSysApfs) << false;
    }
    void matchTheOutsideReaders()
    {
        QFETCH(QString, name);
        QFETCH(quint8, kind);
        QFETCH(bool, label);
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        const QString image = m_dir.filePath(name + QStringLiteral(".img"));
        const QMap<QString, QString> oracle = Oracle(m_dir.filePath(name + QStringLiteral(".oracle")));
        const VolumeMarks marks = ParseVolumeMarks(kind, Head(image, VolumeMarksSpan(kind)));
        QVERIFY(marks.known);
        QCOMPARE(marks.fileSysKind, kind);
        QCOMPARE(QString::fromUtf8(marks.label), label ? oracle.value(QStringLiteral("LABEL")) : QString());
        if (!oracle.value(QStringLiteral("UUID")).isEmpty())
            QCOMPARE(OracleSerial(kind, marks.serial), oracle.value(QStringLiteral("UUID")));
        if (!oracle.value(QStringLiteral("BYTES")).isEmpty())
            QCOMPARE(marks.bytes, oracle.value(QStringLiteral("BYTES")).toULongLong());
        else
            QVERIFY(marks.bytes > 0 && marks.bytes <= quint64(QFile(image).size()));

        // Stored and read back as the file keeps them.
        QByteArray stored(kVolumeMarksBytes, '\x5A');
        WriteVolumeMarks(stored.data(), marks);
        QCOMPARE(ReadVolumeMarks(stored.constData()), marks);
        QVERIFY(MayBeKeptVolume(marks, marks));
    }

    // A volume alike in every mark but one is another; marks that are not
    // known on either side leave it to the layout.
    void keptVolumeTold_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("mayBe");
        QTest::newRow("the same") << "" << true;
        QTest::newRow("another label") << "label" << false;
        QTest::newRow("another serial") << "serial" << false;
        QTest::newRow("another size") << "bytes" << false;
        QTest::newRow("another kind") << "kind" << false;
        QTest::newRow("kept before marks were") << "old" << true;
        QTest::newRow("found volume's records damaged") << "damaged" << true;
    }
    void keptVolumeTold()
    {
        QFETCH(QString, change);
        QFETCH(bool, mayBe);
        VolumeMarks kept;
        kept.known = true;
        kept.fileSysKind = FileSysFat;
        kept.label = "KEPTFAT32";
        kept.serial = QByteArray::fromHex("CDAB3412");
        kept.bytes = 64 << 20;
        VolumeMarks found = kept;
        if (change == QLatin1String("label"))
            found.label = "TOURFAT";
        else if (change == QLatin1String("serial"))
            found.serial = QByteArray::fromHex("CDAB3413");
        else if (change == QLatin1String("bytes"))
            found.bytes += 512;
        else if (change == QLatin1String("kind"))
            found.fileSysKind = FileSysExFat;
        else if (change == QLatin1String("damaged"))
            found = VolumeMarks{};
        // A file written before: the header's bytes there are zeros.
        if (change == QLatin1String("old"))
            kept = ReadVolumeMarks(QByteArray(kVolumeMarksBytes, '\0').constData());
        QCOMPARE(MayBeKeptVolume(kept, found), mayBe);
    }

    // Where a FAT32 volume was kept, another file system is another volume
    // (not one whose records are damaged); bytes without any records leave
    // it to the layout.
    void anotherFileSystemThere_data()
    {
        QTest::addColumn<QString>("name"); // an image of make_volume_marks.sh; empty: zeros
        QTest::addColumn<bool>("mayBe");
        QTest::newRow("the kept volume") << "fat32" << true;
        QTest::newRow("NTFS") << "ntfs" << false;
        QTest::newRow("ext4") << "ext4" << false;
        QTest::newRow("BTRFS") << "btrfs" << false;
        QTest::newRow("APFS") << "apfs" << false;
        QTest::newRow("nothing readable") << "" << true;
    }
    void anotherFileSystemThere()
    {
        QFETCH(QString, name);
        QFETCH(bool, mayBe);
        if (!m_skip.isEmpty())
            QSKIP(qPrintable(m_skip));
        const VolumeMarks kept = ParseVolumeMarks(FileSysFat, Head(m_dir.filePath(QStringLiteral("fat32.img")), 512));
        const QByteArray head = name.isEmpty() ? QByteArray(VolumeMarksHeadSpan(), '\0')
                                               : Head(m_dir.filePath(name + QStringLiteral(".img")), VolumeMarksHeadSpan());
        const VolumeMarks found = FoundVolumeMarks(FileSysFat, head);
        QCOMPARE(found.known, !name.isEmpty());
        QCOMPARE(MayBeKeptVolume(kept, found), mayBe);
    }

    // Bytes that do not hold a volume's records give marks that are not
    // known, whatever their length; stored bytes of another form too.
    void damaged_data()
    {
        QTest::addColumn<quint8>("kind");
        QTest::addColumn<QByteArray>("head");
        QByteArray fat(512, '\0');
        fat[510] = char(0x55);
        fat[511] = char(0xAA);
        fat[0x0B] = 0x00;
        fat[0x0C] = 0x03; // 768-byte sectors
        QTest::newRow("FAT of no sector size") << quint8(FileSysFat) << fat;
        QTest::newRow("FAT cut short") << quint8(FileSysFat) << QByteArray(300, '\x29');
        QByteArray ext(2048, '\0');
        ext[1024 + 0x38] = char(0x53);
        ext[1024 + 0x39] = char(0xEF);
        ext[1024 + 0x18] = char(40); // blocks of 2^50 KiB
        QTest::newRow("ext of an impossible block size") << quint8(FileSysExt) << ext;
        QTest::newRow("BTRFS cut inside the superblock") << quint8(FileSysBtrfs) << QByteArray(0x10100, '\0');
        QByteArray apfs(4096, '\0');
        apfs.replace(32, 4, "NXSB");
        QTest::newRow("APFS of block size 0") << quint8(FileSysApfs) << apfs;
        QTest::newRow("a kind without marks") << quint8(FileSysUdf) << QByteArray(4096, '\xFF');
    }
    void damaged()
    {
        QFETCH(quint8, kind);
        QFETCH(QByteArray, head);
        QVERIFY(!ParseVolumeMarks(kind, head).known);
        for (int cut = 0; cut <= head.size(); cut += 97)
            QVERIFY(!ParseVolumeMarks(kind, head.left(cut)).known);
        QByteArray stored(kVolumeMarksBytes, '\0');
        stored[0] = 1;
        stored[1] = char(FileSysFat);
        stored[2] = char(65); // a label longer than its room
        QVERIFY(!ReadVolumeMarks(stored.constData()).known);
    }
};

QTEST_GUILESS_MAIN(TestVolumeMarks)
#include "tst_volume_marks.moc"
