// The virtual-machine partition page over disks of sfdisk, sgdisk, mkfs.*
// and make_ldm.py turned into VMDK, VDI, VHD and VHDX images by qemu-img
// (tests/fixtures/make_vm_partition_images.sh): its rows against mmls of the
// raw disks, the entries' geometry against fsstat -o, the APFS volume
// against pstat, the images against qemu-img convert -O raw; the failure
// messages, the selection, a BitLocker volume unlocked on the page, Back, a
// second mount, and a picture per theme.
#include "VmPartitionImages.h"
#include "FixtureRun.h"
#include "ProgramOutput.h"
#include "tests/ui/main/MainTestSupport.h"
#include "tests/ui/main/ModalAnswer.h"

#include "core/GlobalApp.h"
#include "core/ScrollBarStyleSheet.h"
#include "core/StartupChoices.h"
#include "disk/DriveList.h"
#include "disk/DrivePurge.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "disk/VirtualMachineDisk.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "raid_vm/VirtualMachineDriveWindow.h"
#include "raid_vm/engine/VmImageDrives.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/setup/BitlockerDlg.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

namespace {

// Every text of a dialog's labels and text areas.
QString DialogTexts(QWidget *dialog)
{
    // Labels come first and text areas after them, whatever their place on screen, so callers look
    // for a phrase with contains() rather than compare the whole text.
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    for (QTextEdit *edit : dialog->findChildren<QTextEdit *>())
        texts << edit->toPlainText();
    return texts.join(QLatin1Char('\n'));
}

// One partition as mmls prints it: start and length in sectors, type the MBR type byte. A type
// alone does not settle the file system, since 0x07 stands for NTFS and exFAT alike.
struct MmlsRow
{
    qint64 start;
    qint64 length;
    int type;
};

// The partitions of mmls, in its order (by start).
QList<MmlsRow> MmlsPartitions(const QString &raw)
{
    QList<MmlsRow> rows;
    // Only rows with a numeric slot pair such as 000:001 and a type such as (0x0c) match, which
    // leaves out the table and unallocated rows of mmls. The end column is matched but not
    // captured, so the three captures are start, length and type. The multiline option lets ^
    // match at each line of the output.
    const QRegularExpression line(QStringLiteral("^\\d+:\\s+\\d+:\\d+\\s+(\\d+)\\s+\\d+\\s+(\\d+)\\s.*\\(0x([0-9a-f]+)\\)"),
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(RunProgram(QStringLiteral("mmls"), {raw})); it.hasNext();) {
        const auto m = it.next();
        // The capture leaves out the 0x, so it is read in base 16: "0c" gives 12, which the tests
        // compare as 0x0c.
        rows << MmlsRow{m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toInt(nullptr, 16)};
    }
    return rows;
}

// The start is in sectors, the unit that -o takes, so a record's StartSector or a row of mmls can
// be passed as it is.
QString Fsstat(const QString &raw, qint64 start)
{
    return RunProgram(QStringLiteral("fsstat"), {QStringLiteral("-o"), QString::number(start), raw});
}

// The first and last sector of a "name: a - b" line of fsstat.
QPair<qint64, qint64> Range(const QString &text, const QString &name)
{
    // The names hold asterisks, as in "* FAT 0", which would be read as quantifiers if not
    // escaped. The pattern is not anchored, so the first place in the text where the name is
    // followed by a colon and a range wins.
    const QRegularExpression re(QRegularExpression::escape(name) + QStringLiteral(":\\s*(\\d+)\\s*-\\s*(\\d+)"));
    const auto m = re.match(text);
    // A line that is not found gives -1 for both ends, which no sector number can be. The LL
    // suffix gives both branches the same pair type.
    return m.hasMatch() ? qMakePair(m.captured(1).toLongLong(), m.captured(2).toLongLong()) : qMakePair(-1LL, -1LL);
}

// The colon must follow the name directly, so "First Cluster of MFT" does not pick up the "First
// Cluster of MFT Mirror" line. A missing value gives -1.
qint64 Number(const QString &text, const QString &name)
{
    const auto m = QRegularExpression(QRegularExpression::escape(name) + QStringLiteral(":\\s*(\\d+)")).match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// The volumes come in the order of the drive list, and the tests rely on entry i belonging to
// child row i of the disk row. The pointers lead into gApp.DriveList itself, so fetch them again
// after each load instead of keeping them.
QList<const Drive *> ImageVolumes()
{
    QList<const Drive *> volumes;
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        if (IsVmImageVolume(*d))
            volumes << d;
    return volumes;
}

// Counts the disk entry as well as its volumes: an image with two volumes gives 3, and 0 means
// that nothing of an image is left in the list.
int ImageEntryCount()
{
    int n = 0;
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        n += IsVmImageDisk(*d) || IsVmImageVolume(*d);
    return n;
}

} // namespace

// The images are made once in initTestCase and shared by all tests. Most tests drive the single
// page m_page through Load(), while scanFromTheDiskRow and themedWindow build a main window and
// use its own page. Selection, theme, image type and scan flags live in gApp, so a test that
// changes them has to put them back for the next one.
class TstVmDrivePage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Both pointers stay null until the images are made, because initTestCase may skip before it
    // creates anything.
    MainWindowEnvironment *m_env = nullptr;
    VirtualMachineDriveWindow *m_page = nullptr;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Mounts `image` the way the image page does and loads it; the texts of
    // the message the load showed (empty when none).
    QString Load(const QString &image)
    {
        // The answer is set up before the load, since a modal message opened inside
        // LoadImagePartitions would otherwise hold the test there. It reads the texts first and
        // closes the dialog afterwards.
        QString seen;
        AnswerNextModal(
            [&seen](QWidget *dialog) {
                seen = DialogTexts(dialog);
                dialog->close();
            },
            2000);
        const QString path = Path(image);
        // The order matters: the image kind is set, the page is reset for it, the path is given,
        // and only then are the partitions loaded. The tests on a main window keep the same order
        // and set the kind by hand, 1 for a .vmdk and 2 for a .vdi.
        gApp.VmImageType = VmImageKindOf(path);
        m_page->ResetForImage();
        m_page->SetImagePath(path);
        m_page->LoadImagePartitions();
        // A load without a message leaves the answer waiting. It holds a reference to the local
        // `seen`, so it must be dropped before this function returns.
        CancelPendingAnswers();
        return seen;
    }

    // Null when the tree is empty, as after a file that does not open. The item belongs to the
    // tree and is gone once the tree is cleared, so each test asks for it after its own load.
    QTreeWidgetItem *DiskRow() const { return m_page->DriveTree()->topLevelItem(0); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Tells a missing tool, which skips the tests, from images that could not be made, which
        // is a failure.
        bool missing = false;
        const QString error = MakeVmPartitionImages(m_dir.path(), {"qemu-img", "mmls", "fsstat"}, &missing);
        if (missing)
            QSKIP(qPrintable(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_env = new MainWindowEnvironment;
        ScrollBarStyleSheet composer; // the themes' list and scroll-bar sheets
        // Taken out again in cleanupTestCase; install and removal belong together.
        InstallApfsVolumeProber();
        gApp.Theme = ThemeDark;
        // Created last, when the environment, the style sheets, the prober and the theme are in
        // place.
        m_page = new VirtualMachineDriveWindow;
    }
    void cleanupTestCase()
    {
        // Taken down from the user to the base: the page, then the drive entries, then the
        // partition records, and the environment at the end. Deleting a null pointer does nothing,
        // so this also holds when initTestCase stopped early.
        delete m_page;
        PurgeDriveList(DrivePurge::ScannedSource);
        FreeVmPartitionRecords();
        RemoveApfsVolumeProber();
        gApp.VmImageMode = 0;
        delete m_env;
    }
    // Runs after each data row, also when a failed check has left the test early, so neither a
    // waiting dialog answer nor a raised scan flag reaches the next test.
    void cleanup()
    {
        CancelPendingAnswers();
        gApp.ScanRunning = 0;
    }

    // Each image holds its raw disk.
    void imagesHoldTheRawDisks_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("raw");
        // The raw disk's name comes from the image's: "mbr-stream.vmdk" is cut at the dot to
        // "mbr-stream", then at the dash to "mbr", and becomes "mbr.raw". The dynamic disk is the
        // exception, as its source lies in the ldm folder.
        for (const char *image : {"mbr.vmdk", "mbr.vdi", "mbr.vhd", "mbr.vhdx", "mbr-stream.vmdk", "mbr.qcow2", "gpt.vmdk",
                                  "ldm.vmdk"})
            QTest::newRow(image) << image << (QString::fromLatin1(image).startsWith("ldm") ? "ldm/mbr_d1.img"
                                              : QString::fromLatin1(image).section('.', 0, 0).section('-', 0, 0) + ".raw");
    }
    void imagesHoldTheRawDisks()
    {
        QFETCH(QString, image);
        QFETCH(QString, raw);
        const QString out = Path(QStringLiteral("back.raw"));
        // A failed comparison returns before the removal at the end, so a file left by an earlier
        // row is cleared here too.
        QFile::remove(out);
        // Starts at -1 so that only an exit code of 0 that was really stored passes the check.
        int code = -1;
        RunProgram(QStringLiteral("qemu-img"), {"convert", "-O", "raw", Path(image), out}, &code);
        QCOMPARE(code, 0);
        // A dynamic VHD keeps its CHS-rounded size: the raw disk is its head.
        QFile::resize(out, QFileInfo(Path(raw)).size());
        // sha256sum prints the digest and then the file name. Only the digest is kept, because the
        // two names always differ.
        const auto sha = [](const QString &p) { return RunProgram("sha256sum", {p}).section(' ', 0, 0); };
        QCOMPARE(sha(out), sha(Path(raw)));
        QFile::remove(out);
    }

    // The MBR disk in every format: the disk row, then primary 1, primary 2
    // and logicals 1 to 3 as mmls lists them, named from 0 on.
    void rowsAsMmlsListsThem_data()
    {
        // The three leading blanks in the type column are part of the cell's text and are compared
        // with it. The prefix ends in a blank, to which the test adds the volume's number.
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("disk");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("VMDK sparse") << "mbr.vmdk" << "VMware" << "   Virtual Disk" << "VMDK-Vol ";
        QTest::newRow("VMDK flat") << "mbr-flat.vmdk" << "VMware" << "   Virtual Disk" << "VMDK-Vol ";
        QTest::newRow("VDI") << "mbr.vdi" << "VirtualBox" << "   Virtual Disk - Dynamic" << "VDI-Vol ";
        QTest::newRow("VHD") << "mbr.vhd" << "VirtualPC" << "   Virtual Disk - Dynamic" << "VHD-Vol ";
        QTest::newRow("VMDK streamOptimized") << "mbr-stream.vmdk" << "VMware" << "   Virtual Disk" << "VMDK-Vol ";
        QTest::newRow("QCOW2 with a snapshot")
            << "mbr.qcow2" << "QEMU" << "   Virtual Disk - 1 internal snapshot (the current state is read)" << "QCOW2-Vol ";
    }
    void rowsAsMmlsListsThem()
    {
        QFETCH(QString, image);
        QFETCH(QString, disk);
        QFETCH(QString, type);
        QFETCH(QString, prefix);
        QCOMPARE(Load(image), QString());
        const QString raw = Path(QStringLiteral("mbr.raw"));
        const QList<MmlsRow> rows = MmlsPartitions(raw);
        // Also guards the parsing: if the pattern matched nothing, the loop below would have no
        // rows to check and would prove nothing.
        QCOMPARE(rows.size(), 5);
        QCOMPARE(m_page->DriveTree()->topLevelItemCount(), 1);
        QTreeWidgetItem *top = DiskRow();
        QCOMPARE(top->text(0), disk);
        QCOMPARE(top->text(2), type);
        QCOMPARE(top->text(3), QStringLiteral("   Physical Disk"));
        QCOMPARE(top->text(4), QStringLiteral("   --"));
        // 196608 sectors of 512 bytes are 100,663,296 bytes, which is 96 times 1,048,576. The
        // blanks around the figure belong to the cell.
        QCOMPARE(top->text(5), QStringLiteral("   96.00 MB "));
        QCOMPARE(top->text(6), QStringLiteral("20"));
        // Only the start of the tooltip is compared; what follows "of 20" is left open.
        if (image.endsWith(QLatin1String(".qcow2")))
            QVERIFY2(top->toolTip(2).startsWith(QLatin1String("Snapshot 1 \"installed\" of 20")), qPrintable(top->toolTip(2)));
        QVERIFY(top->isExpanded());
        QCOMPARE(top->childCount(), rows.size());
        const QList<const Drive *> volumes = ImageVolumes();
        // Must hold before the loop, which indexes the entries, the child rows and the rows of
        // mmls with the same i.
        QCOMPARE(volumes.size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const VolumeRecord &v = *volumes[i]->Volume();
            QTreeWidgetItem *row = top->child(i);
            // The name counts from 0 and the number column from 1, so the first row reads
            // "VMDK-Vol 0" and "1".
            QCOMPARE(row->text(0), prefix + QString::number(i));
            QCOMPARE(row->text(1), QString::number(i + 1));
            QCOMPARE(v.StartSector, rows[i].start);
            QCOMPARE(v.SectorCount, rows[i].length);
            // EndSector is the first sector behind the partition, not its last one: 2048 + 73728 =
            // 75776, where the next partition begins.
            QCOMPARE(v.EndSector, rows[i].start + rows[i].length);
            QCOMPARE(v.VirtualVolumeMark, quint8(10));
            QString fs;
            // Turns the type byte into the name that the page shows. A type not listed leaves the
            // name empty, and the comparison with a named row then fails.
            switch (rows[i].type) {
            case 0x0c: fs = "FAT32"; break;
            case 0x06: fs = "FAT"; break;
            case 0x83: fs = "EXTx"; break;
            case 0x07:
                // 0x07 is shared by NTFS and exFAT, so fsstat has to look into the volume itself
                // to tell them apart.
                fs = Fsstat(raw, rows[i].start).contains("File System Type: exFAT") ? "exFAT" : "NTFS";
                break;
            }
            QCOMPARE(row->text(4), QStringLiteral("   ") + fs);
            // QCOMPARE needs the same type on both sides, hence the cast of the enumerator to the
            // type of Kind.
            QCOMPARE(volumes[i]->Kind, quint8(rows[i].type == 0x83 ? DriveKindLinuxVolume : DriveKindVolume));
            // Every row has its type, the Linux one too.
            QCOMPARE(row->text(2), QStringLiteral("   Partition"));
            QCOMPARE(row->text(6), QStringLiteral("10"));
        }
    }

    // The geometry of each volume entry of the MBR disk, as fsstat reads it.
    void geometryAsFsstatReadsIt()
    {
        QCOMPARE(Load(QStringLiteral("mbr.vmdk")), QString());
        const QString raw = Path(QStringLiteral("mbr.raw"));
        // Counts the volumes that were really compared. A file system name that fits no branch
        // would otherwise pass unnoticed.
        int checked = 0;
        for (const Drive *d : ImageVolumes()) {
            const VolumeRecord &v = *d->Volume();
            const QString info = Fsstat(raw, v.StartSector);
            // fsstat gives the cluster size in bytes and the records keep sectors: 4096 bytes
            // become 8.
            const qint64 clusterSectors = Number(info, "Cluster Size") / 512;
            if (v.GetFsName() == "FAT32" || v.GetFsName() == "FAT") {
                // The reserved area starts at sector 0 and the range includes its last sector, so
                // "0 - 31" means 32 reserved sectors.
                QCOMPARE(qint64(v.ReservedSectors), Range(info, "* Reserved").second + 1);
                const auto fat = Range(info, "* FAT 0");
                // Both ends of a range belong to it, hence the + 1: a FAT from 32 to 599 is 568
                // sectors long.
                QCOMPARE(qint64(v.FatSectors), fat.second - fat.first + 1);
                QCOMPARE(qint64(v.ClusterSectors), clusterSectors);
                if (v.GetFsName() == "FAT32") {
                    // FAT32 keeps its root directory in an ordinary cluster chain, here from
                    // cluster 2, so the fixed root area of the older FATs is 0.
                    QCOMPARE(v.RootCluster, 2u);
                    QCOMPARE(v.RootEntries, quint16(0));
                } else {
                    const auto root = Range(info, "* Root Directory");
                    // RootEntries is compared with the length of the root directory in sectors,
                    // not with a number of entries. For example, 512 entries of 32 bytes fill
                    // 16384 bytes, which makes 32 sectors.
                    QCOMPARE(qint64(v.RootEntries), root.second - root.first + 1);
                }
                ++checked;
            } else if (v.GetFsName() == "exFAT") {
                const auto fat = Range(info, "* FAT 1");
                // In exFAT the FAT need not follow the boot region directly, so the record's
                // reserved count is the sector at which the first FAT starts.
                QCOMPARE(qint64(v.ReservedSectors), fat.first);
                QCOMPARE(qint64(v.FatSectors), fat.second - fat.first + 1);
                QCOMPARE(qint64(v.ClusterSectors), clusterSectors);
                // The root directory's first sector, as a cluster of the heap.
                const qint64 heap = Range(info, "** Cluster Heap").first;
                // Clusters are numbered from 2 at the start of the heap. With a heap at sector
                // 4096, a root directory at 4160 and 8 sectors per cluster, this is 64 / 8 + 2 =
                // 10.
                QCOMPARE(qint64(v.RootCluster), (Range(info, "*** Root Directory").first - heap) / clusterSectors + 2);
                ++checked;
            } else if (v.GetFsName() == "NTFS") {
                QCOMPARE(qint64(v.NtfsClusterSectors), clusterSectors);
                // fsstat gives clusters and the record sectors, both counted from the start of the
                // volume: cluster 4 with 8 sectors each is sector 32. The partition's start is not
                // part of the value.
                QCOMPARE(v.MftSector, Number(info, "First Cluster of MFT") * clusterSectors);
                QCOMPARE(v.MftMirrSector, Number(info, "First Cluster of MFT Mirror") * clusterSectors);
                ++checked;
            }
        }
        // Four of the five volumes have a branch above; the Linux one has none.
        QCOMPARE(checked, 4);
    }

    // The cases around the tables, sizes and headers, as the user sees them:
    // the disk row's size and type, the volume rows (name, file system,
    // sectors), the message.
    void edgeCases_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("diskSize");
        QTest::addColumn<QString>("diskType");
        QTest::addColumn<QStringList>("rows"); // name, file system, start, count
        QTest::addColumn<QString>("message");
        // The first four volumes of the MBR disk. The logical ones begin 2048 sectors behind the
        // end of the volume before: 75776 + 32768 = 108544, and the next one starts at 110592.
        const QStringList mbrFour{"VMDK-Vol 0|FAT32|2048|73728", "VMDK-Vol 1|NTFS|75776|32768",
                                  "VMDK-Vol 2|exFAT|110592|16384", "VMDK-Vol 3|EXTx|129024|16384"};
        // The fifth volume of the MBR disk is absent, as the chain turns back before reaching it,
        // and no message is expected.
        QTest::newRow("a looping chain keeps the partitions met before")
            << "loop.vmdk" << "96.00 MB" << "Virtual Disk" << mbrFour << "";
        // The type column calls the file invalid, yet its partitions are read and listed and no
        // message comes up.
        QTest::newRow("VDI image type 3") << "vdi3.vdi" << "96.00 MB" << "Virtual Disk - Invalid File"
                                          << QStringList{"VDI-Vol 0|FAT32|2048|73728", "VDI-Vol 1|NTFS|75776|32768",
                                                         "VDI-Vol 2|exFAT|110592|16384", "VDI-Vol 3|EXTx|129024|16384",
                                                         "VDI-Vol 4|FAT|147456|16384"}
                                          << "";
        // The same walk as the other formats: the ext partition too.
        QTest::newRow("VHDX lists what the VDI lists")
            << "mbr.vhdx" << "96.00 MB" << "Virtual Disk - Dynamic"
            << QStringList{"VHDX-Vol 0|FAT32|2048|73728", "VHDX-Vol 1|NTFS|75776|32768", "VHDX-Vol 2|exFAT|110592|16384",
                           "VHDX-Vol 3|EXTx|129024|16384", "VHDX-Vol 4|FAT|147456|16384"}
            << "";
        // The block holding the NTFS partition's start lies past the file:
        // the other volumes are listed and the page says what is missing.
        QTest::newRow("VHDX whose BAT points past its end")
            << "badbat.vhdx" << "128.00 MB" << "Virtual Disk - Dynamic - 8 MB missing"
            << QStringList{"VHDX-Vol 0|FAT32|2048|73728", "VHDX-Vol 1|exFAT|75776|16384", "VHDX-Vol 2|EXTx|108544|24576",
                           "VHDX-Vol 3|BTRFS|133120|49152", "VHDX-Vol 4|HFS+|182272|8112", "apfs_test|APFS|190464|8112",
                           "VHDX-Vol 6|BitLocker|198656|16384"}
            << "8 MB of this virtual disk lie outside its file and cannot be read.";
        // The title gives the last sector, the row the count: 2048 + 4194304 - 1 = 4196351. The
        // count alone makes exactly 2 GiB.
        QTest::newRow("VHDX GPT 2048-4196351") << "big.vhdx" << "2.00 GB" << "Virtual Disk - Dynamic"
                                               << QStringList{"VHDX-Vol 0|FAT32|2048|4194304"} << "";
        // The EFI partition uses up no number, so the first volume listed is number 0. The APFS
        // row carries the name of its volume instead of a numbered one.
        QTest::newRow("GPT: FAT32 and the APFS volume, not the EFI partition")
            << "gpt.vmdk" << "64.00 MB" << "Virtual Disk"
            << QStringList{"VMDK-Vol 0|FAT32|10240|73728", "apfs_test|APFS|83968|8112"} << "";
        // Expected for images in which no partition is found. Their list of rows is empty, but the
        // disk row is still there.
        const QString corrupt = "Corrupt Virtual Machine image.";
        QTest::newRow("dynamic disk without its private header")
            << "noprivhead.vmdk" << "64.00 MB" << "Virtual Disk" << QStringList() << corrupt;
        QTest::newRow("no table") << "none.vdi" << "16.00 MB" << "Virtual Disk - Dynamic" << QStringList() << corrupt;
        // Together with the next row this pins the change of unit. 1,073,741,824 bytes are exactly
        // 1 GiB and are shown in GB. One sector less is still below the limit, so it stays in MB,
        // and 1023.9995 is rounded up to 1024.00.
        QTest::newRow("1,073,741,824 bytes") << "gib.vmdk" << "1.00 GB" << "Virtual Disk" << QStringList() << corrupt;
        QTest::newRow("1,073,741,312 bytes") << "gib512.vmdk" << "1024.00 MB" << "Virtual Disk" << QStringList() << corrupt;
    }
    void edgeCases()
    {
        QFETCH(QString, image);
        QFETCH(QString, diskSize);
        QFETCH(QString, diskType);
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        const QString seen = Load(image);
        // Works both ways: a row without an expected message fails if any dialog with text
        // appears.
        QVERIFY2(message.isEmpty() ? seen.isEmpty() : seen.contains(message), qPrintable(seen));
        // Each kind of message has its own advice. Without partitions the user is sent to the
        // search on the disk, while with missing blocks the volumes listed stay usable.
        if (message.startsWith("Corrupt"))
            QVERIFY(seen.contains("Select virtual disk and click 'Scan' to search for lost partitions."));
        else if (!message.isEmpty())
            QVERIFY(seen.contains("The volumes listed can still be scanned."));
        // The disk row is there even when no partition was found, since it is what the user
        // selects to search for lost ones.
        QCOMPARE(m_page->DriveTree()->topLevelItemCount(), 1);
        QTreeWidgetItem *top = DiskRow();
        QCOMPARE(top->text(5), QStringLiteral("   ") + diskSize + QLatin1Char(' '));
        QCOMPARE(top->text(2), QStringLiteral("   ") + diskType);
        QStringList listed;
        for (int i = 0; i < top->childCount(); ++i) {
            // value() gives null for an index past the end, so a row without an entry fails the
            // check below instead of reading outside the list.
            const Drive *d = ImageVolumes().value(i);
            QVERIFY(d);
            // Joins what the row shows with what its entry holds, as in "VMDK-Vol
            // 0|FAT32|2048|73728". Trimming takes off the leading blanks of the file system
            // column.
            listed << QStringList{top->child(i)->text(0), top->child(i)->text(4).trimmed(),
                                  QString::number(d->Volume()->StartSector), QString::number(d->Volume()->SectorCount)}
                          .join('|');
        }
        // One comparison covers number, order, names and geometry of the rows.
        QCOMPARE(listed, rows);
    }

    // A disk whose files end before its data: a FLAT extent line claiming
    // 2048 sectors more than its file holds, a VDI whose last 4 MiB of
    // blocks were cut off. The disk row says how much is missing (the
    // bytes added to the line, the bytes cut); a whole image says nothing.
    void missingBytesShown_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<qint64>("missing");
        // 2048 sectors of 512 bytes are 1,048,576 bytes.
        QTest::newRow("VMDK extent past its file") << "long-flat.vmdk" << qint64(2048 * 512);
        // 4 << 20 is 4,194,304 bytes.
        QTest::newRow("VDI cut short") << "cut.vdi" << qint64(4 << 20);
        QTest::newRow("whole VDI") << "mbr.vdi" << qint64(0);
    }
    void missingBytesShown()
    {
        QFETCH(QString, image);
        QFETCH(qint64, missing);
        // The two damaged images are made here from whole ones under names of their own, so the
        // originals stay as they are for the other tests.
        if (image == QLatin1String("long-flat.vmdk")) {
            QFile flat(Path(QStringLiteral("mbr-flat.vmdk")));
            QVERIFY(flat.open(QIODevice::ReadOnly));
            QString text = QString::fromLatin1(flat.readAll());
            const QRegularExpression line(QStringLiteral("RW (\\d+) FLAT"));
            const QRegularExpressionMatch m = line.match(text);
            QVERIFY(m.hasMatch());
            // Only the number of sectors in the extent line changes: 196608 would become 198656.
            // The line still names the same data file, which is now shorter than the descriptor
            // claims.
            text.replace(m.capturedStart(1), m.capturedLength(1), QString::number(m.captured(1).toLongLong() + 2048));
            QFile longer(Path(image));
            QVERIFY(longer.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The file object goes out of scope at the end of this block, which writes out and
            // closes the descriptor before the page opens it.
            longer.write(text.toLatin1());
        } else if (image == QLatin1String("cut.vdi")) {
            // QFile::copy does not overwrite an existing file, so an earlier copy has to go first.
            QFile::remove(Path(image));
            QVERIFY(QFile::copy(Path(QStringLiteral("mbr.vdi")), Path(image)));
            QVERIFY(QFile::resize(Path(image), QFileInfo(Path(image)).size() - missing));
        }
        // The page also says it at once, as for any disk its files cut short.
        const QString seen = Load(image);
        // Each check below compares a condition with missing > 0, so the same lines require the
        // notice for a damaged disk and its absence for the whole one.
        QCOMPARE(seen.contains(QStringLiteral("of this virtual disk lie outside its file")), missing > 0);
        QCOMPARE(seen.isEmpty(), missing == 0);
        // The exact number of bytes, which the rounded size in the type column could not prove.
        QCOMPARE(m_page->MissingBytes(), missing);
        QTreeWidgetItem *top = DiskRow();
        QVERIFY(top);
        const QString said = GlobalApp::FormatSize(quint64(missing)) + QStringLiteral(" missing");
        QCOMPARE(top->text(2).endsWith(said), missing > 0);
        // The tooltip gives the bytes ungrouped by unit but with the separators of the locale,
        // such as 1,048,576 in US English.
        QCOMPARE(top->toolTip(2).contains(QLocale().toString(missing) + QStringLiteral(" bytes")), missing > 0);
    }

    // The APFS entry: the container's partition, the volume as pstat names it.
    void apfsVolumeAsPstatNamesIt()
    {
        // Asked for here and not in initTestCase, because only this test needs pstat; the others
        // run without it.
        if (QStandardPaths::findExecutable(QStringLiteral("pstat")).isEmpty())
            QSKIP("pstat (package sleuthkit) names the APFS volumes");
        QCOMPARE(Load(QStringLiteral("gpt.vmdk")), QString());
        // The second volume of this image, after the FAT32 one. value() gives null if it was not
        // listed.
        const Drive *apfs = ImageVolumes().value(1);
        QVERIFY(apfs);
        const VolumeRecord &v = *apfs->Volume();
        QCOMPARE(apfs->Kind, quint8(DriveKindApfsVolume));
        // pstat takes the start of the partition that holds the container, which is the very
        // sector stored in the volume's entry.
        const QString pool = RunProgram("pstat", {"-o", QString::number(v.StartSector), Path("gpt.raw")});
        QVERIFY2(QRegularExpression(QStringLiteral("Name \\(Role\\): ") + QRegularExpression::escape(v.GetShortName()) + " \\(")
                     .match(pool)
                     .hasMatch(),
                 qPrintable(pool));
        QCOMPARE(v.GetLabel(), QStringLiteral("APFS Disk"));
        QCOMPARE(v.FileSysKind, quint8(FileSysApfs));
        QCOMPARE(v.FsCode, quint8(16));
        QCOMPARE(v.ApfsVolume, quint8(1));
        QCOMPARE(v.VirtualVolumeMark, quint8(10));
        // 8112 is the sector count of the container's partition, as in the GPT row of edgeCases.
        QCOMPARE(v.GetSizeText(), FormatSizeString(1, 8112));
    }

    // The dynamic disk's volumes that lie on it (simple and spanned ones of
    // its own disk record), as ldmtool shows the database: the first
    // extent's start behind the disk's data start, the volume's size.
    void dynamicVolumesAsLdmtoolShowsThem()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("ldmtool")).isEmpty())
            QSKIP("ldmtool shows the dynamic-disk database");
        const QStringList device{"-d", Path("ldm/mbr_d1.img")};
        // Output that is not JSON gives an empty object, whose values read as 0 or as empty lists.
        // The check for two expected volumes below keeps such a result from passing.
        const auto show = [&device](const QStringList &what) {
            return QJsonDocument::fromJson(RunProgram("ldmtool", device + QStringList{"show"} + what).toUtf8()).object();
        };
        const QJsonArray groups = QJsonDocument::fromJson(RunProgram("ldmtool", device + QStringList{"scan"}).toUtf8()).array();
        QCOMPARE(groups.size(), 1);
        const QString group = groups[0].toString();
        // JSON numbers arrive as double, which holds whole numbers exactly up to 2^53, far more
        // than the sectors of these disks.
        const qint64 dataStart = qint64(show({"disk", group, "Disk1"}).value("data-start").toDouble());
        QStringList expected;
        for (const QJsonValue &name : show({"diskgroup", group}).value("volumes").toArray()) {
            const QJsonObject volume = show({"volume", group, name.toString()});
            const QJsonArray parts = volume.value("partitions").toArray();
            // The dash in the prefix keeps names such as Disk10 out. all_of is also true for an
            // empty list, so the condition below asks for isEmpty() separately.
            const bool own = std::all_of(parts.begin(), parts.end(), [](const QJsonValue &p) {
                return p.toString().startsWith(QLatin1String("Disk1-"));
            });
            const QString type = volume.value("type").toString();
            if (!own || parts.isEmpty() || (type != "simple" && type != "spanned"))
                continue;
            // The database counts a partition's start from the beginning of the disk's data area.
            // With a data start of 63 and a start of 128, the volume begins at sector 191 of the
            // disk.
            const qint64 start = qint64(show({"partition", group, parts[0].toString()}).value("start").toDouble());
            expected << QStringLiteral("%1|%2").arg(dataStart + start).arg(qint64(volume.value("size").toDouble()));
        }
        // Makes sure that ldmtool delivered something to compare; two empty lists would be equal
        // as well.
        QCOMPARE(expected.size(), 2);
        QCOMPARE(Load(QStringLiteral("ldm.vmdk")), QString());
        QStringList listed;
        for (const Drive *d : ImageVolumes())
            listed << QStringLiteral("%1|%2").arg(d->Volume()->StartSector).arg(d->Volume()->SectorCount);
        // The order counts too: the page must list the volumes as the database does.
        QCOMPARE(listed, expected);
        QCOMPARE(DiskRow()->child(0)->text(0), QStringLiteral("VMDK-Vol 0"));
    }

    // Files that do not open: the message, no row and no entry.
    void invalidFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("text as VMDK") << "text.vmdk" << QByteArray("not a virtual disk\n");
        QTest::newRow("VDI without its signature") << "bad.vdi" << QByteArray(4096, 'x');
        QTest::newRow("VHDX without its header") << "bad.vhdx" << QByteArray(65536, '\0');
    }
    void invalidFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFile f(Path(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closed at once so that all bytes are in the file before the page reads it.
        f.close();
        // A good image is loaded first, so the empty tree and list at the end show that the failed
        // load also removed what stood there before.
        Load(QStringLiteral("mbr.vmdk"));
        const QString seen = Load(name);
        QVERIFY2(seen.contains("Invalid File"), qPrintable(seen));
        QVERIFY(seen.contains("Invalid or corrupted virtual machine image. Select a valid image to recover data."));
        QCOMPARE(m_page->DriveTree()->topLevelItemCount(), 0);
        // No disk entry either, unlike an image that opens but holds no partitions.
        QCOMPARE(ImageEntryCount(), 0);
    }

    // A file the reader refuses for a reason it can name says it.
    void encryptedQcow2Refused()
    {
        // As in invalidFiles, something must be on the page for the refusal to clear.
        Load(QStringLiteral("mbr.vmdk"));
        const QString seen = Load(QStringLiteral("enc.qcow2"));
        QVERIFY2(seen.contains("enc.qcow2 is encrypted (LUKS); encrypted images are not read."), qPrintable(seen));
        QCOMPARE(m_page->DriveTree()->topLevelItemCount(), 0);
        QCOMPARE(ImageEntryCount(), 0);
    }

    // A click selects the row's entry; Scan asks for one when none is
    // selected; clicks while a scan runs change nothing; coming back from
    // the volume search clears the choice.
    void selection()
    {
        Load(QStringLiteral("mbr.vmdk"));
        // Loading an image selects nothing by itself.
        QVERIFY(!gApp.SelectedDrive);
        QString seen;
        // IsPartitionSelected opens its message when nothing is chosen, so the answer has to be
        // waiting before the call.
        AnswerNextModal([&seen](QWidget *dialog) {
            seen = DialogTexts(dialog);
            dialog->close();
        });
        QVERIFY(!m_page->IsPartitionSelected());
        QVERIFY2(seen.contains("Choose a partition to scan for data."), qPrintable(seen));

        QTreeWidgetItem *top = DiskRow();
        MyTreeWidget *tree = m_page->DriveTree();
        // Scrolls first, because a row outside the visible area has no point that a click could
        // hit. The rectangle is in the viewport's coordinates, so the click goes to the viewport
        // and not to the tree.
        const auto click = [tree](QTreeWidgetItem *item) {
            tree->scrollToItem(item);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        };
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        click(top->child(1));
        QVERIFY(gApp.SelectedDrive);
        QCOMPARE(gApp.SelectedDrive->Volume()->GetShortName(), QStringLiteral("VMDK-Vol 1"));
        QCOMPARE(gApp.SelectedDrive->Volume()->GetFsName(), QStringLiteral("NTFS"));
        QVERIFY(m_page->IsPartitionSelected());
        click(top->child(3));
        QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindLinuxVolume));

        // The click on the first row must leave the Linux volume chosen just before as it is.
        gApp.ScanRunning = 1;
        click(top->child(0));
        QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindLinuxVolume));
        gApp.ScanRunning = 0;

        click(top);
        QVERIFY(gApp.SelectedDrive && IsVmImageDisk(*gApp.SelectedDrive));
        // 96 MiB in sectors: 100,663,296 / 512.
        QCOMPARE(gApp.SelectedDrive->Disk()->SectorCount, qint64(196608));
        // Has to clear both the global choice and the highlighted row; if only one went, the page
        // would show something other than what Scan uses.
        m_page->ClearSelection();
        QVERIFY(!gApp.SelectedDrive);
        QVERIFY(tree->selectedItems().isEmpty());
        // The page is shared with the other tests, which expect it hidden until they show it.
        m_page->hide();
    }

    // Every row of the disk with every file system selects its entry; the
    // BitLocker row is named and, on Scan, goes to its unlock (which this
    // signature-only volume fails), while the other rows go to their scan.
    void everyRowOfEveryType()
    {
        QCOMPARE(Load(QStringLiteral("every.vhdx")), QString());
        QTreeWidgetItem *top = DiskRow();
        MyTreeWidget *tree = m_page->DriveTree();
        QCOMPARE(top->childCount(), 8);
        const auto click = [tree](QTreeWidgetItem *item) {
            tree->scrollToItem(item);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        };
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        for (int i = 0; i < top->childCount(); ++i) {
            click(top->child(i));
            QVERIFY(gApp.SelectedDrive && gApp.SelectedDrive->Volume());
            const bool locked = gApp.SelectedDrive->Volume()->BitLocker != 0;
            // The flag in the entry and the name in the row must agree for each of the eight
            // volumes.
            QCOMPARE(locked, top->child(i)->text(4).trimmed() == QLatin1String("BitLocker"));
            QString seen;
            AnswerNextModal([&seen](QWidget *dialog) {
                seen = DialogTexts(dialog);
                dialog->close();
            }, 2000);
            // False for the BitLocker row, whose unlock fails, and true for the others, which need
            // no question.
            QCOMPARE(m_page->IsPartitionSelected(), !locked);
            // For the other rows no dialog came and the answer still waits, with a reference to a
            // string that ends with this turn of the loop.
            CancelPendingAnswers();
            // A BitLocker signature without metadata cannot be unlocked.
            if (locked)
                QVERIFY2(seen.contains("Failed to scan encrypted drive."), qPrintable(seen));
            else
                QVERIFY2(seen.isEmpty(), qPrintable(seen));
        }
        m_page->ClearSelection();
        m_page->hide();
    }

    // A real BitLocker volume (make_bitlocker_page_volume.sh) in a VHD: the
    // password typed into the unlock dialog unlocks it and its sectors read
    // decrypted from the virtual disk; a wrong one gives the failure message
    // and leaves it locked.
    void bitLockerVolumeUnlocks_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("unlocked");
        QTest::newRow("password") << "Fixture-Passw0rd" << true;
        // Differs from the right password only in the case of its last letter.
        QTest::newRow("wrong password") << "Fixture-Passw0rD" << false;
    }

    void bitLockerVolumeUnlocks()
    {
        QFETCH(QString, password);
        QFETCH(bool, unlocked);
        const QString folder = Path(QStringLiteral("bitlocker"));
        const QString vhd = QStringLiteral("bitlocker.vhd");
        // The VHD is made once and used by both rows. It is the last file produced, so its
        // presence tells that the steps before it went through.
        if (!QFile::exists(Path(vhd))) {
            QString error;
            QVERIFY2(RunFixtureScript(QStringLiteral("make_bitlocker_page_volume.sh"), {folder}, 120000, &error),
                     qPrintable(error));
            // One MBR partition (type 0x07) at sector 2048 holding the volume.
            const QString raw = Path(QStringLiteral("bitlocker.raw"));
            QFile disk(raw);
            QVERIFY(disk.open(QIODevice::WriteOnly));
            // 2048 sectors ahead for the partition table, 32768 for the volume and 2048 behind it:
            // 36864 sectors, or 18 MiB.
            QVERIFY(disk.resize(qint64(2048 + 32768 + 2048) * 512));
            QFile volume(folder + QStringLiteral("/page.img"));
            QVERIFY(volume.open(QIODevice::ReadOnly));
            disk.seek(2048 * 512);
            disk.write(volume.readAll());
            // Everything must be written and closed before sfdisk opens the file. sfdisk then adds
            // the table at its head and leaves the volume at sector 2048 as it is.
            disk.close();
            int code = -1;
            QProcess sfdisk;
            sfdisk.start(QStringLiteral("sfdisk"), {QStringLiteral("-q"), raw});
            sfdisk.write("label: dos\nstart=2048, size=32768, type=7\n");
            // sfdisk reads its script to the end of the input. Without this it would go on
            // waiting, and so would the test, since the wait below has no time limit.
            sfdisk.closeWriteChannel();
            QVERIFY(sfdisk.waitForFinished(-1) && sfdisk.exitCode() == 0);
            // The input format is stated so that qemu-img does not have to guess it from the
            // content; "vpc" is its name for VHD.
            RunProgram(QStringLiteral("qemu-img"), {QStringLiteral("convert"), QStringLiteral("-f"), QStringLiteral("raw"),
                                                    QStringLiteral("-O"), QStringLiteral("vpc"), raw, Path(vhd)},
                       &code);
            QCOMPARE(code, 0);
        }
        QCOMPARE(Load(vhd), QString());
        QTreeWidgetItem *top = DiskRow();
        QVERIFY(top && top->childCount() >= 1);
        MyTreeWidget *tree = m_page->DriveTree();
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page));
        tree->scrollToItem(top->child(0));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(top->child(0)).center());
        QVERIFY(gApp.SelectedDrive && gApp.SelectedDrive->Volume() && gApp.SelectedDrive->Volume()->BitLocker);
        QString failure;
        // Two answers, one inside the other: the first fills in the unlock dialog, the second
        // stands ready for a failure message. Any dialog other than the unlock one is closed at
        // once so that it cannot hold the test.
        AnswerNextModal([&](QWidget *dialog) {
            auto *question = qobject_cast<BitlockerDlg *>(dialog);
            if (!question) {
                dialog->close();
                return;
            }
            QTest::keyClicks(question->PasswordLineEdit, password);
            // Must come before the click on OK, as the failure message opens while that click is
            // still being handled.
            AnswerNextModal([&failure](QWidget *message) {
                failure = DialogTexts(message);
                message->close();
            });
            question->OkButton->click();
        });
        QCOMPARE(m_page->IsPartitionSelected(), unlocked);
        // After a successful unlock no message came, so the inner answer is still waiting and
        // refers to `failure`.
        CancelPendingAnswers();
        const VolumeRecord *volume = gApp.SelectedDrive->Volume();
        if (unlocked) {
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            QCOMPARE(gApp.BitLockerMode, quint8(1));
            // The entry's file system name changes from BitLocker to that of the volume inside.
            QCOMPARE(volume->GetFsName(), QStringLiteral("NTFS"));
            QFile plain(folder + QStringLiteral("/page.plain"));
            QVERIFY(plain.open(QIODevice::ReadOnly));
            // The start, a place near it and one near the end of the volume. Each read takes 8
            // sectors, so the last one ends at 32008, inside the 32768 of the volume.
            for (const qint64 sector : {qint64(0), qint64(16), qint64(32000)}) {
                QByteArray ours(4096, '\0');
                // Reads by the sector of the virtual disk, so the volume's start is added. The
                // plain file begins with the volume itself and is addressed without it.
                QVERIFY(ReadWriteSectors(1, 0x80, volume->StartSector + sector, ours.data(), 4096, nullptr, 0));
                plain.seek(sector * 512);
                // Compared as hex text so that a difference can be read in the test's output.
                QCOMPARE(ours.toHex(), plain.read(4096).toHex());
            }
        } else {
            QVERIFY2(failure.contains(QLatin1String("the password is invalid")), qPrintable(failure));
            QCOMPARE(gApp.BitLockerMode, quint8(0));
        }
        // Global state, put back so that the next row starts locked.
        gApp.BitLockerMode = 0;
        m_page->ClearSelection();
        m_page->hide();
    }

    // Back leaves the image; a second mount leaves nothing of the first.
    void backAndRemount()
    {
        Load(QStringLiteral("mbr.vmdk"));
        QCOMPARE(gApp.VmImageMode, quint8(1));
        m_page->OnBackPage();
        QCOMPARE(gApp.VmImageMode, quint8(0));
        QCOMPARE(gApp.VmImageType, 0u);
        QVERIFY(gApp.VmImagePath.isEmpty());
        QVERIFY(!gApp.SelectedDrive);
        QCOMPARE(m_page->DriveTree()->topLevelItemCount(), 0);

        QCOMPARE(Load(QStringLiteral("gpt.vmdk")), QString());
        // The disk and its two volumes; a higher number would mean entries left from the first
        // image.
        QCOMPARE(ImageEntryCount(), 3);
        QCOMPARE(DiskRow()->childCount(), 2);
        // 2048 and 75776 are where the first two volumes of the MBR disk start. Those of this
        // image start at 10240 and 83968, so a hit could only come from the image before.
        for (const Drive *d : ImageVolumes())
            QVERIFY(d->Volume()->StartSector != 2048 && d->Volume()->StartSector != 75776);
    }

    // An image without partitions: its disk row chosen, the scan bar's Scan
    // opens the lost-partition search over the virtual disk.
    void scanFromTheDiskRow()
    {
        gApp.Theme = ThemeDark;
        ScrollBarStyleSheet composer;
        auto *window = new MainWindow;
        window->show();
        window->ShowHomeAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        VirtualMachineDriveWindow *page = window->VirtualMachineDrivePage;
        QString seen;
        // Set up before the slide, because the page loads the image by itself when the slide ends
        // and its message may come at any moment from then on.
        AnswerNextModal([&seen](QWidget *dialog) {
            seen = DialogTexts(dialog);
            dialog->close();
        });
        gApp.VmImageType = 2;
        page->ResetForImage();
        page->SetImagePath(Path(QStringLiteral("none.vdi")));
        window->SlideToVirtualMachineDrivePage();
        // Waits for the message and for the end of the slide; clicking earlier would reach a page
        // still in motion.
        QTRY_VERIFY(!seen.isEmpty() && !gApp.PageTransitionBusy);
        QVERIFY(seen.contains(QLatin1String("Corrupt Virtual Machine image.")));
        MyTreeWidget *tree = page->DriveTree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
        QVERIFY(gApp.SelectedDrive && IsVmImageDisk(*gApp.SelectedDrive));
        // The search over the empty disk ends with its notice, which may
        // come while the page still slides in: answered from the start.
        QString ending;
        AnswerNextModal([&ending](QWidget *dialog) {
            ending = DialogTexts(dialog);
            dialog->close();
        }, 120000);
        window->ScanBar->OnVirtualDriveScan();
        QWidget *search = window->PageWidget(PageLostVolumeScan);
        QTRY_VERIFY(search && search->isVisible() && !gApp.PageTransitionBusy);
        QCOMPARE(gApp.SelectedDrive->Disk()->VirtualDiskMark, quint8(11));
        // The search needs far longer than the macro's usual five seconds, so it gets two minutes.
        QTRY_VERIFY_WITH_TIMEOUT(!ending.isEmpty(), 120000);
        QVERIFY2(ending.contains(QLatin1String("Process to search lost partitions completed.")), qPrintable(ending));
        QVERIFY2(ending.contains(QLatin1String("Total Lost/Deleted Partitions Found: 0")), qPrintable(ending));
        CancelPendingAnswers();
        MainWindowEnvironment::Forget(window);
        // The drive list and the partition records are shared by the whole program. They are
        // emptied here so that the next test does not start with this window's image.
        PurgeDriveList(DrivePurge::ScannedSource);
        FreeVmPartitionRecords();
        gApp.PageTransitionBusy = false;
    }

    // The page of the main window in each theme: mounted, slid in, loaded
    // when the slide ends; a picture of the window for a person to look at.
    void themedWindow_data()
    {
        QTest::addColumn<int>("theme");
        // One value for red, green and blue of the heading's colour: 19 is nearly black, for the
        // light theme, and 255 is white.
        QTest::addColumn<int>("grey");
        QTest::addColumn<QString>("icon");
        QTest::newRow("Light") << int(ThemeLight) << 19 << ":/images/Res/Light/img_Drive.png";
        QTest::newRow("Dark") << int(ThemeDark) << 255 << ":/images/Res/Dark/img_Drive.png";
        QTest::newRow("Vibrant") << int(ThemeVibrant) << 255 << ":/images/Res/Rainbow/img_DriveforVM.png";
    }
    void themedWindow()
    {
        QFETCH(int, theme);
        QFETCH(int, grey);
        QFETCH(QString, icon);
        // Set before the style sheets and the window are built, since both are created for the
        // theme in force.
        gApp.Theme = quint8(theme);
        ScrollBarStyleSheet composer;
        auto *window = new MainWindow;
        window->move(40, 40);
        window->show();
        window->ShowHomeAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        VirtualMachineDriveWindow *page = window->VirtualMachineDrivePage;
        gApp.VmImageType = 1;
        page->ResetForImage();
        page->SetImagePath(Path(QStringLiteral("gpt.vmdk")));
        window->SlideToVirtualMachineDrivePage();
        // The row appears only after the slide has ended and the load has run, so all three
        // conditions are awaited together.
        QTRY_VERIFY(page->isVisible() && !gApp.PageTransitionBusy && page->DriveTree()->topLevelItemCount() == 1);
        QCOMPARE(page->DriveTree()->topLevelItem(0)->childCount(), 2);
        // The Vibrant theme is the one without alternating row colours.
        QCOMPARE(page->DriveTree()->alternatingRowColors(), theme != ThemeVibrant);
        QLabel *heading = nullptr;
        // Found by its text, so a changed heading fails the check below instead of leaving the
        // colour untested.
        for (QLabel *label : page->findChildren<QLabel *>())
            if (label->text() == QLatin1String("Select Partition"))
                heading = label;
        QVERIFY(heading);
        QCOMPARE(heading->palette().color(QPalette::Active, QPalette::WindowText), QColor(grey, grey, grey));
        QVERIFY(QFile::exists(icon));
        QVERIFY(!page->DriveTree()->topLevelItem(0)->icon(0).isNull());
        // The picture is named after the data row, as in vm_drive_page_Light, so the themes do not
        // overwrite each other. It is kept and not compared.
        KeepPicture(window->grab().toImage(), QStringLiteral("vm_drive_page_") + QTest::currentDataTag());
        // Leaves the image through the page first, and only then are the window and the entries
        // cleared away.
        page->OnBackPage();
        MainWindowEnvironment::Forget(window);
        PurgeDriveList(DrivePurge::ScannedSource);
        FreeVmPartitionRecords();
        gApp.PageTransitionBusy = false;
        // The tests outside this one run in the dark theme, in which m_page was built.
        gApp.Theme = ThemeDark;
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file has to be included below
// because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TstVmDrivePage)
#include "tst_vm_drive_page.moc"
