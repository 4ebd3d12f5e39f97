// The places a Linux user keeps files, scanned from the result page: the
// volumes of make_home_volumes.sh (ext4, BTRFS with the home in a
// subvolume, HFS+, exFAT, NTFS, FAT32, APFS) on read-only loop devices,
// mounted read-only where this kernel or FUSE mounts them. For Desktop, Documents
// and a chosen folder the listed volume is found by the mount's block
// device, the page opens at the folder (its item current and expanded), the
// right pane lists what fls (btrfs restore for BTRFS) lists below it,
// deleted files included, and every file saved has its original's bytes.
// HFS+, FAT32 and APFS have no driver here (no hfsplus, vfat or apfs in the
// kernel, no FUSE driver that names its device): a stand-in mount table puts
// the folder on the loop device, as /proc/self/mountinfo would.
#include "../kit/KitTestSupport.h"
#include "FakePlatform.h"
#include "FixtureRun.h"
#include "TestPaths.h"

#include "disk/DriveList.h"
#include "disk/DriveListThread.h"
#include "disk/DriveRecords.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundModel.h"
#include "platform/FolderLocation.h"
#include "saving/QSavingFilesThread.h"
#include "ui/kit/KitDialog.h"
#include "ui/kit/MsgInfoDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString Run(const QString &program, const QStringList &args, int *code = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.closeWriteChannel();
    const bool ended = p.waitForFinished(120000);
    if (code)
        *code = ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

QByteArray Sha256Of(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                       : QByteArray();
}

// The user's special folders below `home`; paths below `standIn` lie on the
// loop device `device` as the mount table would say (for volumes no driver
// here mounts), every other path where the system's mount table says.
class HomeLocator final : public platform::FolderLocator
{
public:
    QString home;
    QString standIn;
    QString device;
    QString fsType;
    quint64 blockDevice = 0;

    QString SpecialFolder(int mode) const override
    {
        return mode == 1 ? home + QStringLiteral("/Documents") : mode == 2 ? home + QStringLiteral("/Desktop") : QString();
    }
    bool Locate(const QString &path, platform::MountedPath *out) const override
    {
        if (standIn.isEmpty())
            return platform::LinuxFolderLocator().Locate(path, out);
        if (path != standIn && !path.startsWith(standIn + QLatin1Char('/')))
            return false;
        *out = platform::MountedPath{standIn, device, QString(), path.mid(standIn.size() + 1), fsType, blockDevice};
        return true;
    }
};

// One listed entry of fls -r -p (or of btrfs restore's tree).
struct Listed
{
    bool folder = false;
    bool deleted = false;
};

QMap<QString, Listed> FlsListing(const QString &file)
{
    QMap<QString, Listed> out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        Listed l;
        l.folder = line.startsWith(QLatin1String("d/"));
        l.deleted = line.left(tab).contains(QLatin1Char('*'));
        const QString path = line.mid(tab + 1);
        // A name fls lists twice (a deleted entry beside the live one) counts once, live.
        if (out.contains(path) && !out[path].deleted)
            continue;
        out.insert(path, l);
    }
    return out;
}

QMap<QString, Listed> RestoreListing(const QString &file, const QString &root)
{
    QMap<QString, Listed> out;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QString &path : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        Listed l;
        l.folder = QFileInfo(root + QLatin1Char('/') + path).isDir();
        out.insert(path, l);
    }
    return out;
}

// Closes every message of the page (the summary, a notice), keeping its texts.
struct MessageCloser
{
    QStringList messages;
    QTimer timer;
    MessageCloser()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (!top->isVisible())
                    continue;
                if (auto *info = qobject_cast<MsgInfoDlg *>(top)) {
                    info->close();
                } else if (auto *kit = qobject_cast<KitDialog *>(top)) {
                    QStringList texts;
                    for (auto *edit : kit->findChildren<QTextEdit *>())
                        texts << edit->toPlainText().trimmed();
                    messages << texts.join(QLatin1Char('|'));
                    kit->close();
                }
            }
        });
        timer.start(20);
    }
};

} // namespace

class TestHomeLocations : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_fixtures;
    std::vector<quint8> m_ticket = std::vector<quint8>(1824, 0);

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        // The drive list names the volumes of APFS containers, as the program's does.
        InstallApfsVolumeProber();
        gApp.ScanWorkBlock = m_ticket.data();
        QVERIFY(m_dir.isValid());
        if (geteuid() != 0)
            QSKIP("root is needed for loop devices and mounts");
        m_fixtures = m_dir.filePath(QStringLiteral("home"));
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_home_volumes.sh"), {m_fixtures}, 300000, &error),
                 qPrintable(error));
    }
    void cleanupTestCase()
    {
        ClearFoundModel();
        FreeGlobalDriveList();
        gApp.ScanWorkBlock = nullptr;
        FinishKitEnvironment();
    }

    void homeFolders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("fileSys");
        QTest::addColumn<QString>("fsName"); // of a lettered volume; empty: found on the disk by the list
        QTest::addColumn<QString>("mount");  // how it is mounted read-only; empty: the stand-in mount table
        QTest::newRow("ext4") << "ext4" << int(FileSysExt) << "" << "ext4";
        QTest::newRow("BTRFS, home in a subvolume") << "btrfs" << int(FileSysBtrfs) << "" << "btrfs";
        QTest::newRow("HFS+") << "hfsplus" << int(FileSysHfsPlus) << "" << "";
        QTest::newRow("exFAT") << "exfat" << int(FileSysExFat) << "exFAT" << "exfat-fuse";
        QTest::newRow("NTFS") << "ntfs" << int(FileSysNtfs) << "NTFS" << "ntfs-3g";
        QTest::newRow("FAT32") << "fat32" << int(FileSysFat) << "FAT32" << "";
        QTest::newRow("APFS") << "apfs" << int(FileSysApfs) << "" << "";
    }
    void homeFolders()
    {
        QFETCH(QString, kind);
        QFETCH(int, fileSys);
        QFETCH(QString, fsName);
        QFETCH(QString, mount);
        QFile status(m_fixtures + QLatin1Char('/') + kind + QStringLiteral(".txt"));
        QVERIFY(status.open(QIODevice::ReadOnly));
        const QString made = QString::fromUtf8(status.readAll()).trimmed();
        if (made != QLatin1String("made"))
            QSKIP(qPrintable(kind + QLatin1Char(' ') + made));
        const QString image = m_fixtures + QLatin1Char('/') + kind + QStringLiteral(".img");

        int code = 0;
        const QString loop = Run(QStringLiteral("losetup"), {"-r", "--find", "--show", image}, &code).trimmed();
        if (code != 0)
            QSKIP(qPrintable(QStringLiteral("no loop device: ") + loop));
        const QString mnt = m_dir.filePath(QStringLiteral("mnt-") + kind);
        QDir().mkpath(mnt);
        // The home folder: BTRFS's subvolume mounted on its own at home, as
        // a system with a home subvolume mounts it.
        const QString top = kind == QLatin1String("btrfs") ? mnt + QStringLiteral("/home") : mnt;
        QDir().mkpath(top);
        auto detach = qScopeGuard([&] {
            Run(QStringLiteral("umount"), {top});
            Run(QStringLiteral("losetup"), {"-d", loop});
        });
        HomeLocator locator;
        locator.home = mnt + QStringLiteral("/home/user");
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(loop).constData(), &st) == 0);
        if (mount.isEmpty()) {
            locator.standIn = mnt;
            locator.device = loop;
            locator.fsType = kind == QLatin1String("fat32") ? QStringLiteral("vfat") : kind;
            locator.blockDevice = st.st_rdev;
        } else {
            QString out;
            if (mount == QLatin1String("ext4"))
                out = Run(QStringLiteral("mount"), {"-t", "ext4", "-o", "ro,noload", loop, top}, &code);
            else if (mount == QLatin1String("btrfs"))
                out = Run(QStringLiteral("mount"), {"-t", "btrfs", "-o", "ro,subvol=home", loop, top}, &code);
            else if (mount == QLatin1String("exfat-fuse"))
                out = Run(QStringLiteral("mount.exfat-fuse"), {"-o", "ro", loop, top}, &code);
            else
                out = Run(QStringLiteral("ntfs-3g"), {"-o", "ro", loop, top}, &code);
            if (code != 0)
                QSKIP(qPrintable(QStringLiteral("cannot mount %1 here: %2").arg(mount, out)));
        }
        platform::ScopedLocations useLocator(&locator);

        // The drive list over the loop device alone.
        fakes::FakeDiskEnumerator disks;
        fakes::FakeVolumeEnumerator volumes;
        fakes::FakeSmartQuery smart;
        disks.nodes.insert(0, loop);
        platform::DiskGeometry geometry;
        geometry.valid = true;
        geometry.sizeBytes = QFileInfo(image).size();
        geometry.mediaType = platform::MediaTypeFixed;
        disks.geometry.insert(0, geometry);
        if (!fsName.isEmpty()) {
            platform::VolumeInfo volume;
            // Not the mount point: the volume is found by its device.
            volume.token = QStringLiteral("/media/tester/elsewhere");
            volume.node = loop;
            volume.label = QStringLiteral("SXHOME");
            volume.fsName = fsName;
            volume.type = platform::VolumeDriveType::Fixed;
            volume.totalBytes = geometry.sizeBytes;
            volume.bytesPerSector = 512;
            volume.extentsKnown = true;
            volume.extents.push_back({0, 0, geometry.sizeBytes});
            volumes.volumes.push_back(volume);
        }
        platform::ScopedDisks useDisks(&disks);
        platform::ScopedVolumes useVolumes(&volumes);
        platform::ScopedSmart useSmart(&smart);
        {
            QMutexLocker lock(&DriveListBuildLock());
            RebuildDriveList();
        }
        auto freeList = qScopeGuard([] {
            gApp.SelectedDrive = nullptr;
            ClearFoundModel();
            FreeGlobalDriveList();
            gApp.LocationScanKind = 0;
            gApp.LocationScanPath.clear();
        });

        const QMap<QString, Listed> oracle
            = kind == QLatin1String("btrfs")
                  ? RestoreListing(m_fixtures + QStringLiteral("/btrfs.restore"), m_fixtures + QStringLiteral("/restore"))
                  : FlsListing(m_fixtures + QLatin1Char('/') + kind + QStringLiteral(".fls"));
        QVERIFY(!oracle.isEmpty());

        struct Place
        {
            quint8 location;
            QString relative; // below the volume's root
        };
        const Place places[] = {{2, QStringLiteral("home/user/Desktop")},
                                {1, QStringLiteral("home/user/Documents")},
                                {3, QStringLiteral("home/user")}};
        for (const Place &place : places) {
            const QString folder = mnt + QLatin1Char('/') + place.relative;
            gApp.LocationScanKind = place.location;
            gApp.LocationScanPath = place.location == 3 ? folder : QString();
            platform::MountedPath where;
            QVERIFY2(platform::Locations().Locate(folder, &where), qPrintable(folder));
            QCOMPARE(where.relative, place.relative);
            {
                QMutexLocker lock(&DriveListBuildLock());
                gApp.SelectedDrive = ListedVolumeOnBlockDevice(where.blockDevice);
            }
            QVERIFY2(gApp.SelectedDrive, qPrintable(kind + QStringLiteral(": no listed volume on the folder's device")));
            QCOMPARE(int(gApp.SelectedDrive->Volume()->FileSysKind), fileSys);

            ClearFoundModel();
            gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
            switch (fileSys) {
            case FileSysExt: EnsureReader(gApp.ExtReader); break;
            case FileSysBtrfs: EnsureBtrfsReader(); break;
            case FileSysHfsPlus: EnsureHfsReader(); break;
            case FileSysExFat: EnsureExFatReader(); break;
            case FileSysNtfs: EnsureNtfsReader(); break;
            case FileSysApfs: EnsureApfsReader(); break;
            default: EnsureFatReader(); break;
            }
            auto page = std::make_unique<ScanResultPageWdgt>();
            page->InitScanView();
            QThread *thread = fileSys == FileSysExt      ? static_cast<QThread *>(&page->Readers().m_LinuxFileSysThread)
                              : fileSys == FileSysBtrfs   ? static_cast<QThread *>(&page->Readers().m_BtrfsThread)
                              : fileSys == FileSysHfsPlus ? static_cast<QThread *>(&page->Readers().m_MacFileSysThread)
                              : fileSys == FileSysExFat   ? static_cast<QThread *>(&page->Readers().m_ExFatThread)
                              : fileSys == FileSysNtfs    ? static_cast<QThread *>(&page->Readers().m_NtfsThread)
                              : fileSys == FileSysApfs    ? static_cast<QThread *>(&page->Readers().m_ApfsThread)
                                                          : static_cast<QThread *>(&page->Readers().m_FatThread);
            QSignalSpy finished(thread, &QThread::finished);
            MessageCloser closer;
            page->StartQuickScan();
            QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000));
            QTest::qWait(300);
            QVERIFY2(closer.messages.isEmpty(), qPrintable(closer.messages.join(QLatin1Char('|'))));

            // The page opens at the folder.
            QTreeWidgetItem *current = page->m_pNormalListTree->currentItem();
            QVERIFY2(current, qPrintable(place.relative));
            QCOMPARE(current->text(0).section(QStringLiteral(" ("), 0, 0).toLower(),
                     place.relative.section(QLatin1Char('/'), -1).toLower());
            QVERIFY(current->isExpanded());

            // The right pane: what the oracle lists directly below it.
            QMap<QString, bool> expected; // lower-case name -> deleted
            for (auto it = oracle.cbegin(); it != oracle.cend(); ++it)
                if (it.key().section(QLatin1Char('/'), 0, -2) == place.relative)
                    expected.insert(it.key().section(QLatin1Char('/'), -1).toLower(), it.value().deleted);
            QSet<QString> shown;
            for (int i = 0; i < page->m_pRightTree->topLevelItemCount(); ++i)
                shown << page->m_pRightTree->topLevelItem(i)->text(0).toLower();
            // fls writes '_' for the lost first letter of a deleted 8.3
            // name, the FAT reader 'X'.
            for (auto e = expected.cbegin(); e != expected.cend(); ++e)
                if (e.value() && e.key().startsWith(QLatin1Char('_'))
                    && shown.remove(QLatin1Char('x') + e.key().mid(1)))
                    shown << e.key();
            QStringList expectedNames = expected.keys();
            QStringList shownNames = shown.values();
            std::sort(shownNames.begin(), shownNames.end());
            QCOMPARE(shownNames, expectedNames);

            // Saved files have the originals' bytes, below the folder as on the volume.
            const QString dest = m_dir.filePath(QStringLiteral("saved-%1-%2").arg(kind).arg(place.location));
            QDir().mkpath(dest);
            page->MarkAllFoundChecked();
            page->StoreScanTotals();
            gApp.WholeResultSelected = 0;
            QSignalSpy saved(&page->SavingThread(), &QSavingFilesThread::ProcessFinish);
            page->SavingThread().SetSavingParams(dest, 0, 0, 0, 1, nullptr, gApp.FoundListHead,
                                                 quint32(page->m_Selection[gApp.ResultViewMode - 1].MarkedFiles));
            QVERIFY(QTest::qWaitFor([&] { return !saved.isEmpty() && !page->SavingThread().isRunning(); }, 120000));
            QTest::qWait(100);
            QMap<QString, QByteArray> savedSums; // lower-case path ending -> sha256
            QDirIterator it(dest, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                savedSums.insert(path.toLower(), Sha256Of(path));
            }
            int compared = 0;
            for (auto o = oracle.cbegin(); o != oracle.cend(); ++o) {
                if (o.value().folder || !o.key().startsWith(place.relative + QLatin1Char('/')))
                    continue;
                const QByteArray original = Sha256Of(m_fixtures + QStringLiteral("/tree/") + o.key());
                QByteArray got;
                for (auto s = savedSums.cbegin(); s != savedSums.cend(); ++s)
                    if (s.key().endsWith(QLatin1Char('/') + o.key().toLower()))
                        got = s.value();
                if (got.isEmpty() && o.value().deleted)
                    continue; // a deleted file whose data is gone
                QVERIFY2(got == original, qPrintable(kind + QLatin1String(": ") + o.key()));
                ++compared;
            }
            QVERIFY(compared > 0);
            // As leaving the page does: the result and the readers' state go.
            page->ResetResultAndEngines();
            page.reset();
        }
    }
};

QTEST_MAIN(TestHomeLocations)
#include "tst_home_locations.moc"
