// The partitions the clone hands to a kernel that reads no table, against
// partx's listing of the same image files: the clone fixtures' MBR and GPT
// disks and an MBR with an extended chain that sfdisk writes here, in 512-
// and 4096-byte sectors (the second on a loop device, as root); a looping
// chain ends.
#include "ProgramOutput.h"
#include "TestPaths.h"

#include "drive_monitor/tasks/ClonePartitionTable.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

TableReader FileReader(QFile &file)
{
    return [&file](qint64 offset, char *buffer, qint64 bytes) {
        return file.seek(offset) && file.read(buffer, bytes) == bytes;
    };
}

// "number start length" in bytes, as the reader lists them.
QStringList Listed(const QString &path, quint32 sectorBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot open")};
    QStringList out;
    for (const TablePartition &p : ReadPartitionTable(FileReader(file), sectorBytes, file.size()))
        out << QStringLiteral("%1 %2 %3").arg(p.number).arg(p.start).arg(p.length);
    out.sort();
    return out;
}

// partx's listing of a disk (its starts count 512-byte sectors on any
// disk) in the same form. An extended container is listed whole by partx
// but shown by the kernel as a stub of 1 KiB or one 4 KiB sector, which is
// what the clone hands over.
QString PartxText(const QString &node)
{
    return RunProgram(QStringLiteral("partx"), {QStringLiteral("-g"), QStringLiteral("-b"), QStringLiteral("-o"),
                                                QStringLiteral("NR,START,SIZE,TYPE"), node});
}

QStringList PartxListed(const QString &text, quint32 sectorBytes)
{
    QStringList out;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() != 4)
            continue;
        const bool extended = f[3] == QLatin1String("0x5") || f[3] == QLatin1String("0xf");
        out << QStringLiteral("%1 %2 %3")
                   .arg(f[0])
                   .arg(f[1].toLongLong() * 512)
                   .arg(extended ? qMax<qint64>(1024, sectorBytes) : f[2].toLongLong());
    }
    out.sort();
    return out;
}

} // namespace

class TestClonePartitionTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void againstPartx_data();
    void againstPartx();
    void loopingChain();

private:
    QTemporaryDir m_dir;
    QHash<QString, QString> m_partx; // partx's listing of an image written on a device
};

void TestClonePartitionTable::initTestCase()
{
    for (const char *tool : {"partx", "sfdisk", "sgdisk", "mkfs.ext4", "mkfs.vfat", "mcopy"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
    }
    QVERIFY(m_dir.isValid());
    int code = -1;
    QString error;
    RunProgram(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_clone_disks.sh")), m_dir.path()}, &code,
               &error);
    QVERIFY2(code == 0, qPrintable(error));
    // Extended chains in both sector sizes: two primaries, a container and
    // three logical partitions. sfdisk writes 4096-byte sectors only on a
    // device of that sector size: a loop device (root only), detached at
    // once; partx lists the table there too.
    for (int sector : {512, 4096}) {
        const QString image = m_dir.filePath(QStringLiteral("logical%1.img").arg(sector));
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(32 * 1024 * 1024));
        file.close();
        QString target = image;
        struct Detach
        {
            QString node;
            ~Detach()
            {
                if (!node.isEmpty())
                    RunProgram(QStringLiteral("losetup"), {QStringLiteral("-d"), node});
            }
        } detach;
        if (sector != 512) {
            if (::geteuid() != 0)
                continue;
            target = RunProgram(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"),
                                                            QStringLiteral("--sector-size"),
                                                            QString::number(sector), image})
                         .trimmed();
            QVERIFY(!target.isEmpty());
            detach.node = target;
        }
        const qint64 mib = 1024 * 1024 / sector;
        const QString script = QStringLiteral("label: dos\n"
                                              "start=%1, size=%2, type=83\n"
                                              "start=%3, size=%4, type=c\n"
                                              "start=%5, type=5\n"
                                              "size=%2, type=83\n"
                                              "size=%2, type=82\n"
                                              "type=83\n")
                                   .arg(mib)
                                   .arg(4 * mib)
                                   .arg(5 * mib)
                                   .arg(3 * mib)
                                   .arg(8 * mib);
        QProcess sfdisk;
        sfdisk.start(QStringLiteral("sfdisk"), {QStringLiteral("-q"), QStringLiteral("--no-reread"), target});
        QVERIFY(sfdisk.waitForStarted());
        sfdisk.write(script.toUtf8());
        sfdisk.closeWriteChannel();
        QVERIFY(sfdisk.waitForFinished(-1));
        QVERIFY2(sfdisk.exitCode() == 0, sfdisk.readAllStandardError().constData());
        m_partx.insert(QFileInfo(image).fileName(), PartxText(target));
    }
}

void TestClonePartitionTable::againstPartx_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("sectorBytes");
    QTest::addColumn<int>("count");

    QTest::newRow("MBR with one ext4 partition") << "mbr.img" << 512 << 1;
    QTest::newRow("GPT with an EFI partition") << "gpt.img" << 512 << 2;
    QTest::newRow("extended chain, 512-byte sectors") << "logical512.img" << 512 << 6;
    QTest::newRow("extended chain, 4096-byte sectors") << "logical4096.img" << 4096 << 6;
    QTest::newRow("a disk of bytes") << "blank32.img" << 512 << 0;
}

void TestClonePartitionTable::againstPartx()
{
    QFETCH(QString, image);
    QFETCH(int, sectorBytes);
    QFETCH(int, count);

    const QString path = m_dir.filePath(image);
    if (!QFile::exists(path))
        QSKIP("4096-byte sectors are written on a loop device, which needs root");
    const QStringList listed = Listed(path, quint32(sectorBytes));
    QCOMPARE(listed.size(), count);
    QCOMPARE(listed, PartxListed(m_partx.value(image, PartxText(path)), quint32(sectorBytes)));
}

void TestClonePartitionTable::loopingChain()
{
    // A chain whose second record names itself as the next one: two
    // logical partitions, then the walk ends.
    QByteArray disk(64 * 512, '\0');
    auto entry = [&disk](int sector, int index, quint8 type, quint32 start, quint32 count) {
        char *e = disk.data() + sector * 512 + 446 + 16 * index;
        e[4] = char(type);
        qToLittleEndian(start, e + 8);
        qToLittleEndian(count, e + 12);
        disk[sector * 512 + 510] = char(0x55);
        disk[sector * 512 + 511] = char(0xAA);
    };
    entry(0, 0, 0x05, 8, 56);  // the container at 8, its first record there
    entry(8, 0, 0x83, 2, 10);
    entry(8, 1, 0x05, 8, 56);  // the next record at 8 + 8
    entry(16, 0, 0x83, 2, 4);
    entry(16, 1, 0x05, 8, 56); // the record at 16 again: a loop
    const TableReader read = [&disk](qint64 offset, char *buffer, qint64 bytes) {
        if (offset < 0 || offset + bytes > disk.size())
            return false;
        std::memcpy(buffer, disk.constData() + offset, size_t(bytes));
        return true;
    };
    const std::vector<TablePartition> parts = ReadPartitionTable(read, 512, disk.size());
    QStringList got;
    for (const TablePartition &p : parts)
        got << QStringLiteral("%1 %2 %3").arg(p.number).arg(p.start / 512).arg(p.length / 512);
    QCOMPARE(got, (QStringList{"1 8 2", "5 10 10", "6 18 4"}));
}

QTEST_MAIN(TestClonePartitionTable)
#include "tst_clone_partition_table.moc"
