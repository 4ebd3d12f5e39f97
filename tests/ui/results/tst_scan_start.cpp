// Starting a scan on the result page: which reader each source starts on
// which road, the mode flags, the source text and the support-ticket
// record; the not-available end of roads no reader offers; the progress
// texts and the readers' questions; real FAT, NTFS and exFAT images scanned
// through the page.
#include "VolumeIds.h"
#include "../kit/KitTestSupport.h"
#include "FakePlatform.h"
#include "FakeOpticalDrives.h"
#include "FatTestVolume.h"
#include "FixtureRun.h"
#include "OpticalListings.h"
#include "TestPaths.h"

#include "core/ByteOrder.h"
#include "disk/DriveRecords.h"
#include "disk/OpticalDriveInfo.h"
#include "disk/ImageVolumes.h"
#include "fs/optical/VolumeDisc.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/optical/CDFilesys.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "disk/MacVolumes.h"
#include "fs/hfs_apfs/APFSVol.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "fs/logical_image/CloudFileSys.h"
#include "forensic/image/ForensicCloudParser.h"
#include "fs/ntfs/NTFileSys.h"
#include "lab/LabConsultDlgForBadSectorData.h"
#include "model/FoundModel.h"
#include "platform/FolderLocation.h"
#include "ui/kit/ExtendedMediumMessageDlg.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/MemoryWarning.h"
#include "ui/kit/QRoundProgressBar.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/FloatingPanels.h"
#include "ui/results/ScanResultPageWdgt.h"
#include "ui/results/ScanRoads.h"

#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QMutex>
#include <QTextEdit>

#include <memory>

namespace {

// A fixed folder answer for the location scans.
class FixedLocations final : public platform::FolderLocator
{
public:
    // Modes 1 and 2 have fixed folders and the rest give a null string. Rows with location 3
    // therefore take their text from gApp.LocationScanPath, which starters() sets to /data/photos.
    QString SpecialFolder(int mode) const override
    {
        return mode == 1 ? QStringLiteral("/home/tester/Documents")
                         : mode == 2 ? QStringLiteral("/home/tester/Desktop") : QString();
    }
    bool Locate(const QString &, platform::MountedPath *) const override { return false; }
};

// The text of every small message box (and with `medium`, every medium
// one) that opens while `during` runs; each box is closed at once.
QStringList MessagesDuring(const std::function<void()> &during, int waitMs = 300, bool medium = false)
{
    // A modal box blocks the code that opened it, so it has to be closed from inside its own event
    // loop. The timer does that: it fires every 20 ms on this thread, also while `during` sits in
    // a dialog, and closing the box lets `during` go on.
    QStringList texts;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&texts, medium] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            QDialog *box = qobject_cast<ExtendedSmallMessageDlg *>(top);
            if (!box && medium)
                box = qobject_cast<ExtendedMediumMessageDlg *>(top);
            // A closed box can stay in the list of top-level widgets until it is deleted. Without
            // the visibility test a later tick would record its text again, and the callers
            // compare the list exactly.
            if (box && box->isVisible()) {
                if (auto *edit = box->findChild<QTextEdit *>())
                    texts << edit->toPlainText().trimmed();
                box->close();
            }
        }
    });
    closer.start(20);
    during();
    // Boxes opened by queued signals appear only after `during` has returned. This wait keeps the
    // event loop and the closing timer running for them.
    QTest::qWait(waitMs);
    return texts;
}

QString Field(TicketField field)
{
    return TicketFieldText(field);
}

} // namespace

class TestScanStart : public QObject
{
    Q_OBJECT

    std::unique_ptr<platform::ScopedLocations> m_locations;
    FixedLocations m_locator;
    // The buffer stands in for the support-ticket record. The 0xAA fill makes written bytes
    // visible: a byte that still reads 0xAA was left alone, and a zero must have been put there.
    std::vector<quint8> m_ticket = std::vector<quint8>(1824, 0xAA);
    // One folder serves the whole run. Several tests look for an image here before they build it,
    // so later rows reuse what an earlier row made.
    QTemporaryDir m_dir;

    // What the page asked for when it started a reader. The defaults describe a start that never
    // came, so `started` has to be checked before the other fields mean anything.
    struct StartRecord
    {
        bool started = false;
        quint8 kind = 0;
        ScanRoad road = ScanRoad::Quick;
        quint8 mode = 0;
    };

    std::unique_ptr<ScanResultPageWdgt> NewPage(StartRecord *record)
    {
        auto page = std::make_unique<ScanResultPageWdgt>();
        if (record) {
            // The lambda keeps the bare pointer, so the record must live at least as long as the
            // page. The tests declare the record first, and the page is then destroyed before it.
            page->ReaderStartStandIn = [record](quint8 kind, ScanRoad road, quint8 mode) {
                record->started = true;
                record->kind = kind;
                record->road = road;
                record->mode = mode;
            };
        }
        page->InitScanView();
        return page;
    }

    // The starter named "quick", "deep" or "raw" run on `page`: the
    // messages it showed.
    static QStringList RunStarter(ScanResultPageWdgt &page, const QString &starter)
    {
        // Any name other than "quick" and "deep" runs the raw scan, so a misspelt starter in a
        // data row would not fail by itself. The box closer is already running when the starter is
        // called, and a modal message cannot hang the test.
        return MessagesDuring([&] {
            if (starter == QLatin1String("quick"))
                page.StartQuickScan();
            else if (starter == QLatin1String("deep"))
                page.StartDeepScan();
            else
                page.StartRawScan();
        });
    }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        // gApp borrows the buffer and does not own it. cleanupTestCase() takes the pointer back
        // before m_ticket is destroyed.
        gApp.ScanWorkBlock = m_ticket.data();
        m_locations = std::make_unique<platform::ScopedLocations>(&m_locator);
        QVERIFY(m_dir.isValid());
    }

    void cleanupTestCase()
    {
        // Members are destroyed in reverse order of declaration, so m_locator would go before
        // m_locations, which was built with a pointer to it. Resetting here ends the override
        // while the locator still exists.
        m_locations.reset();
        gApp.ScanWorkBlock = nullptr;
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteFatReader();
        FinishKitEnvironment();
    }

    // Qt Test calls this after each test function and after each data row, also when a check
    // failed or the row was skipped. Source, location and image mode must go back to their
    // defaults here, or a later row would start from the choice of an earlier one.
    void cleanup()
    {
        ResetKitState();
        // The selection is cleared before the list is freed, so that gApp.SelectedDrive does not
        // point at a freed drive.
        gApp.SelectedDrive = nullptr;
        FreeGlobalDriveList();
        gApp.OpticalSourceSelected = 0;
        gApp.LocationScanKind = 0;
        gApp.LocationScanPath.clear();
        gApp.ImageFileMode = 0;
    }

    // An AFF4-L container analysed as the parse thread analyses it: the
    // page's forensic scan start runs the cloud scan thread, and its folders
    // reach the folder tree and its files the model.
    void cloudScanShowsTheTree()
    {
        const QString folder = m_dir.filePath(QStringLiteral("cloud"));
        QString error;
        const bool made = RunFixtureScript(QStringLiteral("make_logical_image.py"), {folder}, 120000, &error);
        // The missing Python module is looked for before the result is checked. A machine without
        // it then skips the test, while any other script error still fails with the script's own
        // text.
        if (error.contains(QLatin1String("No module named 'lz4'")))
            QSKIP("python3-lz4 is needed");
        QVERIFY2(made, qPrintable(error));
        QVERIFY(AnalyseProgramCloudImage(folder + QStringLiteral("/tree.zip")) > 0);
        // A failed QVERIFY returns from the function at once, so the release sits in a guard. The
        // guard is declared before the page and therefore runs after the page is gone, when the
        // page can no longer use the model, the streams or the reader.
        const auto freeStreams = qScopeGuard([] {
            ClearFoundModel();
            ProgramCloudParser().FreeStreams();
            DeleteCloudReader();
        });
        // Analysing the container has added its drive to the global list, and the tail is taken as
        // the source. The check below makes sure that it carries a volume before the scan relies
        // on it.
        gApp.SelectedDrive = gApp.DriveListTail;
        QVERIFY(gApp.SelectedDrive && gApp.SelectedDrive->Volume());
        EnsureCloudReader();
        auto page = NewPage(nullptr);
        QSignalSpy ended(page.get(), &ScanResultPageWdgt::ShowRootChildItems);
        // The spy is connected before the scan starts. The container is small, and a thread that
        // ended before the connection was made would leave the wait below running into its 60
        // seconds.
        QSignalSpy finished(&page->Readers().m_CloudThread, &QThread::finished);
        page->StartForensicImageScan(true);
        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 60000));
        QCOMPARE(quint32(gApp.FoundFileCount), 12u);
        // The thread has ended, but updates it queued for the page may still be waiting. A short
        // turn of the event loop delivers them before the tree is read.
        QTest::qWait(50);
        QStringList folders;
        // The iterator walks the whole tree, not just its top level, so the names are found at any
        // depth. Names such as ".." and "." are looked for as ordinary folders of the container.
        for (QTreeWidgetItemIterator it(page->m_pNormalListTree); *it; ++it)
            folders << (*it)->text(0);
        for (const char *name : {"a", "b", "Accounts Information", "pics", "odd", "..", "."})
            QVERIFY2(folders.contains(QLatin1String(name)), qPrintable(folders.join(QLatin1Char(','))));
        QCOMPARE(int(gApp.ScanRunning), 0);
    }

    // The road table: every reader's quick and deep scan and its location
    // scan (the whole volume for readers without a folder mode); the
    // signature road of a volume and an AFF4-L quick scan stay off.
    void roads_data()
    {
        // Kind and road travel as plain ints, which need no metatype, and roads() casts them back.
        // The rows are named after the file system and the road, so a failure shows the pair
        // directly.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("road");
        QTest::addColumn<bool>("offered");
        QTest::newRow("NTFS deep") << int(FileSysNtfs) << int(ScanRoad::Deep) << true;
        QTest::newRow("exFAT deep") << int(FileSysExFat) << int(ScanRoad::Deep) << true;
        QTest::newRow("FAT deep") << int(FileSysFat) << int(ScanRoad::Deep) << true;
        // Signature is refused for an NTFS volume here, although the page does take that road
        // elsewhere: starters_data() expects it for whole disks and for a FAT volume with marker
        // 16.
        QTest::newRow("NTFS signature") << int(FileSysNtfs) << int(ScanRoad::Signature) << false;
        QTest::newRow("exFAT chosen folder") << int(FileSysExFat) << int(ScanRoad::Location) << true;
        QTest::newRow("ext deep") << int(FileSysExt) << int(ScanRoad::Deep) << true;
        QTest::newRow("ext quick") << int(FileSysExt) << int(ScanRoad::Quick) << true;
        QTest::newRow("ext chosen folder") << int(FileSysExt) << int(ScanRoad::Location) << true;
        QTest::newRow("HFS+ quick") << int(FileSysHfsPlus) << int(ScanRoad::Quick) << true;
        QTest::newRow("classic HFS Desktop") << int(FileSysHfs) << int(ScanRoad::Location) << true;
        QTest::newRow("HFS+ deep") << int(FileSysHfsPlus) << int(ScanRoad::Deep) << true;
        QTest::newRow("classic HFS deep") << int(FileSysHfs) << int(ScanRoad::Deep) << true;
        QTest::newRow("BTRFS quick") << int(FileSysBtrfs) << int(ScanRoad::Quick) << true;
        QTest::newRow("BTRFS Documents") << int(FileSysBtrfs) << int(ScanRoad::Location) << true;
        QTest::newRow("BTRFS deep") << int(FileSysBtrfs) << int(ScanRoad::Deep) << true;
        QTest::newRow("APFS quick") << int(FileSysApfs) << int(ScanRoad::Quick) << true;
        QTest::newRow("APFS chosen folder") << int(FileSysApfs) << int(ScanRoad::Location) << true;
        QTest::newRow("HFS+ Desktop") << int(FileSysHfsPlus) << int(ScanRoad::Location) << true;
        QTest::newRow("AFF4-L chosen folder") << int(FileSysLogicalImage) << int(ScanRoad::Location) << false;
        QTest::newRow("APFS deep") << int(FileSysApfs) << int(ScanRoad::Deep) << true;
        QTest::newRow("AFF4-L deep") << int(FileSysLogicalImage) << int(ScanRoad::Deep) << true;
        QTest::newRow("AFF4-L quick") << int(FileSysLogicalImage) << int(ScanRoad::Quick) << false;
    }
    void roads()
    {
        QFETCH(int, kind);
        QFETCH(int, road);
        QFETCH(bool, offered);
        QCOMPARE(ScanRoadAvailable(quint8(kind), ScanRoad(road)), offered);
    }

    // Which reader, road and mode each source starts, or the not-available
    // message; the mode flags and the source text.
    void starters_data()
    {
        // A row reads as the source first (starter, drive kind, file system, code, marker,
        // location) and then the expected start (reader, road, mode, source text, message). "FAT
        // deep" is a kind 1 drive with file system 2 and code 2, and must start reader 2 on the
        // Deep road with mode 1.
        QTest::addColumn<QString>("starter"); // quick, deep, raw
        QTest::addColumn<int>("kind");        // DriveKind; -1 optical
        QTest::addColumn<int>("fileSys");
        QTest::addColumn<int>("fsCode");
        QTest::addColumn<int>("marker");
        QTest::addColumn<int>("location");
        QTest::addColumn<int>("reader");      // FileSysKind started, 0 none
        QTest::addColumn<int>("road");        // ScanRoad, -1 none
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message"); // not-available message, empty when a reader starts

        const int quick = int(ScanRoad::Quick), deep = int(ScanRoad::Deep), raw = int(ScanRoad::Signature),
                  where = int(ScanRoad::Location);
        QTest::newRow("FAT quick") << "quick" << 1 << 2 << 2 << 0 << 0 << 2 << quick << 0 << "Scanning Data (E:)" << "";
        QTest::newRow("FAT deep") << "deep" << 1 << 2 << 2 << 0 << 0 << 2 << deep << 1 << "Scanning Data (E:)" << "";
        // File system 0 with code 4 still starts reader 2, the one the FAT rows start. The code
        // decides here, because the file system field names no reader.
        QTest::newRow("RAW volume counts as FAT")
            << "quick" << 1 << 0 << 4 << 0 << 0 << 2 << quick << 0 << "Scanning Data (E:)" << "";
        // Marker 16 is the one difference from the "FAT deep" row. It moves the deep starter to
        // the Signature road and changes the source text from "Data (E:)" to "Data E:".
        QTest::newRow("lost FAT volume deep")
            << "deep" << 1 << 2 << 2 << 16 << 0 << 2 << raw << 1 << "Scanning Data E:" << "";
        // Location 1 turns the quick starter to the Location road and keeps mode 0. The source
        // text becomes the folder that m_locator gives for mode 1, and the volume's label and
        // letter no longer show.
        QTest::newRow("FAT Documents")
            << "quick" << 1 << 2 << 2 << 0 << 1 << 2 << where << 0 << "Scanning /home/tester/Documents" << "";
        QTest::newRow("NTFS quick") << "quick" << 1 << 4 << 7 << 0 << 0 << 4 << quick << 0 << "Scanning Data (E:)" << "";
        QTest::newRow("NTFS Desktop")
            << "quick" << 1 << 4 << 7 << 0 << 2 << 4 << where << 0 << "Scanning /home/tester/Desktop" << "";
        QTest::newRow("NTFS deep") << "deep" << 1 << 4 << 7 << 0 << 0 << 4 << deep << 1 << "Scanning Data (E:)" << "";
        QTest::newRow("exFAT quick") << "quick" << 1 << 3 << 3 << 0 << 0 << 3 << quick << 0 << "Scanning Data (E:)" << "";
        QTest::newRow("exFAT deep") << "deep" << 1 << 3 << 3 << 0 << 0 << 3 << deep << 1 << "Scanning Data (E:)" << "";
        QTest::newRow("exFAT chosen folder")
            << "quick" << 1 << 3 << 3 << 0 << 3 << 3 << where << 0 << "Scanning /data/photos" << "";
        QTest::newRow("ext quick") << "quick" << 24 << 6 << 131 << 0 << 0 << 6 << quick << 0 << "Scanning Data (E:)" << "";
        QTest::newRow("ext deep") << "deep" << 24 << 6 << 131 << 0 << 0 << 6 << deep << 1 << "Scanning Data (E:)" << "";
        // Readers without a folder mode scan the volume that holds the folder.
        QTest::newRow("ext Desktop")
            << "quick" << 24 << 6 << 131 << 0 << 2 << 6 << where << 0 << "Scanning /home/tester/Desktop" << "";
        QTest::newRow("BTRFS Documents")
            << "quick" << 24 << 10 << 131 << 0 << 1 << 10 << where << 0 << "Scanning /home/tester/Documents" << "";
        QTest::newRow("HFS+ chosen folder")
            << "quick" << 25 << 7 << 0 << 0 << 3 << 7 << where << 0 << "Scanning /data/photos" << "";
        QTest::newRow("APFS chosen folder")
            << "quick" << 26 << 9 << 0 << 0 << 3 << 9 << where << 0 << "Scanning /data/photos" << "";
        QTest::newRow("HFS+ deep") << "deep" << 25 << 7 << 0 << 0 << 0 << 7 << deep << 1 << "Scanning Data (E:)"
                                   << "";
        // The drive is a plain kind 1 volume here, while "HFS+ deep" uses kind 25. Both expect
        // reader 7, so the reader follows the volume's file system and not the kind of drive.
        QTest::newRow("HFS+ volume quick") << "quick" << 1 << 7 << 0 << 0 << 0 << 7 << quick << 0 << "Scanning Data (E:)"
                                           << "";
        QTest::newRow("classic HFS volume quick")
            << "quick" << 1 << 8 << 0 << 0 << 0 << 8 << quick << 0 << "Scanning Data (E:)" << "";
        QTest::newRow("classic HFS volume deep")
            << "deep" << 1 << 8 << 0 << 0 << 0 << 8 << deep << 1 << "Scanning Data (E:)" << "";
        QTest::newRow("APFS quick") << "quick" << 26 << 9 << 0 << 0 << 0 << 9 << quick << 0 << "Scanning Data (E:)"
                                    << "";
        QTest::newRow("APFS deep") << "deep" << 26 << 9 << 0 << 0 << 0 << 9 << deep << 1 << "Scanning Data (E:)"
                                   << "";
        QTest::newRow("BTRFS quick") << "quick" << 27 << 10 << 0 << 0 << 0 << 10 << quick << 0 << "Scanning Data (E:)"
                                     << "";
        QTest::newRow("BTRFS deep") << "deep" << 27 << 10 << 0 << 0 << 0 << 10 << deep << 1 << "Scanning Data (E:)"
                                    << "";
        QTest::newRow("kind 17 deep") << "deep" << 17 << 2 << 2 << 0 << 0 << 2 << deep << 1 << "Scanning " << "";
        QTest::newRow("kind 18 quick") << "quick" << 18 << 2 << 2 << 0 << 0 << 2 << quick << 0 << "Scanning Data (E:)" << "";
        // The three raw rows differ in how the source is named: a fixed disk by model and serial
        // number, a removable disk by its model alone, a disk image by its full path. Road and
        // mode are the same for all three.
        QTest::newRow("fixed disk raw") << "raw" << 0 << 0 << 0 << 0 << 0 << 2 << raw << 1 << "Scanning Disk One (SN-1)" << "";
        QTest::newRow("removable disk raw") << "raw" << 4 << 0 << 0 << 0 << 0 << 2 << raw << 1 << "Scanning Disk One" << "";
        QTest::newRow("disk image raw") << "raw" << 6 << 0 << 0 << 0 << 0 << 2 << raw << 1 << "Scanning /img/disk.dd" << "";
        // A quick scan names just the file, vol.img, while the deep row below expects the full
        // path /img/vol.img from the same drive.
        QTest::newRow("volume image quick")
            << "quick" << 7 << 2 << 2 << 0 << 0 << 2 << quick << 0 << "Scanning vol.img" << "";
        QTest::newRow("volume image deep")
            << "deep" << 7 << 2 << 2 << 0 << 0 << 2 << deep << 1 << "Scanning /img/vol.img" << "";
        // Both starters start the optical scan thread.
        QTest::newRow("optical quick") << "quick" << -1 << 0 << 0 << 0 << 0 << 254 << deep << 1 << "" << "";
        // The quick row above and this one expect the same start: kind 254, the Deep road and mode
        // 1. Their source text is left empty because starters() does not compare it when the kind
        // is negative.
        QTest::newRow("optical deep") << "deep" << -1 << 0 << 0 << 0 << 0 << 254 << deep << 1 << "" << "";
    }
    void starters()
    {
        QFETCH(QString, starter);
        QFETCH(int, kind);
        QFETCH(int, fileSys);
        QFETCH(int, fsCode);
        QFETCH(int, marker);
        QFETCH(int, location);
        QFETCH(int, reader);
        QFETCH(int, road);
        QFETCH(int, mode);
        QFETCH(QString, source);
        QFETCH(QString, message);

        // An optical source is chosen by a flag and not by a drive record. No drive is built for
        // these rows, and gApp.SelectedDrive stays null as cleanup() left it.
        if (kind < 0) {
            gApp.OpticalSourceSelected = 1;
        } else {
            Drive *drive = NewDrive(quint8(kind));
            // A drive carries either a volume or a disk record, depending on its kind, and the
            // fields are filled in whichever one it has. Rows for whole disks leave the file
            // system columns at 0, since those are used for volumes alone.
            if (VolumeRecord *volume = drive->Volume()) {
                volume->SetLabel(QStringLiteral("Data"));
                volume->SetShortName(QStringLiteral("E:\\"));
                volume->SetTypeText(QStringLiteral("FIXED"));
                volume->SetSizeText(QStringLiteral("14.9 GB"));
                volume->FileSysKind = quint8(fileSys);
                volume->FsCode = quint8(fsCode);
                volume->RawRegion = quint8(marker);
            } else if (DiskRecord *disk = drive->Disk()) {
                disk->Identity = NewDiskIdentity();
                disk->Identity->SetModel(QStringLiteral("Disk One"));
                disk->Identity->SetSerial(QStringLiteral("SN-1"));
                disk->SetSizeText(QStringLiteral("500 GB"));
            }
            // The path is set for each kind of drive, not only for images. The rows for real
            // volumes and disks thereby also show that a stray image path does not get into their
            // source text.
            drive->SetImagePath(kind == 7 ? QStringLiteral("/img/vol.img") : QStringLiteral("/img/disk.dd"));
            drive->SetSizeText(QStringLiteral("2 GB"));
            // Head, tail and selection all point at the one new drive. Being in the global list is
            // also what gets it freed, by FreeGlobalDriveList() in cleanup().
            gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
        }
        gApp.LocationScanKind = quint8(location);
        // The path is set even when the location is 0, 1 or 2. Those rows expect the volume's name
        // or the locator's folder, so a start that read the path without looking at the location
        // kind would fail them.
        gApp.LocationScanPath = QStringLiteral("/data/photos");

        StartRecord record;
        auto page = NewPage(&record);
        QSignalSpy ended(page.get(), &ScanResultPageWdgt::ShowRootChildItems);
        const QStringList messages = RunStarter(*page, starter);

        QCOMPARE(record.started, reader != 0);
        if (reader) {
            QCOMPARE(int(record.kind), reader);
            QCOMPARE(int(record.road), road);
            QCOMPARE(int(record.mode), mode);
            QVERIFY(messages.isEmpty());
            QVERIFY(ended.isEmpty());
        } else {
            QCOMPARE(messages, QStringList{message});
            // The start ends as a stopped run that found nothing.
            QCOMPARE(ended.count(), 1);
            QCOMPARE(ended.first().first().toBool(), false);
        }
        // The two flags exclude each other and follow the mode. Mode 0 leaves quick at 1 and deep
        // at 0, mode 1 the reverse, whichever starter was used: "optical quick" ends with the deep
        // flag set.
        QCOMPARE(int(gApp.QuickScanFlag), mode == 0 ? 1 : 0);
        QCOMPARE(int(gApp.DeepScanFlag), mode == 0 ? 0 : 1);
        if (kind >= 0) {
            QCOMPARE(page->m_strScanSourceText, source);
            QVERIFY(gPageState.ScanElapsedTimer.isValid());
        }
    }

    // The support-ticket fields of a start.
    void ticketFields()
    {
        Drive *drive = NewDrive(1);
        VolumeRecord *volume = drive->Volume();
        volume->SetLabel(QStringLiteral("Stick"));
        volume->SetShortName(QStringLiteral("F:\\"));
        volume->SetTypeText(QStringLiteral("REMOVABLE"));
        volume->SetSizeText(QStringLiteral("7.5 GB"));
        volume->FileSysKind = FileSysFat;
        volume->FsCode = 4; // reported as RAW
        gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
        StartRecord record;
        auto page = NewPage(&record);
        page->StartQuickScan();
        QCOMPARE(Field(TicketField::ScanType), QStringLiteral("Quick Scan"));
        QCOMPARE(Field(TicketField::DeviceType), QStringLiteral("Removable"));
        QCOMPARE(Field(TicketField::DeviceName), QStringLiteral("Stick (F:)"));
        QCOMPARE(Field(TicketField::DeviceSize), QStringLiteral("7.5 GB"));
        // The volume has code 4 and would be reported as RAW, yet the ticket says FAT32. This fits
        // the starter table, where code 4 starts the FAT reader.
        QCOMPARE(Field(TicketField::FileSystem), QStringLiteral("FAT32"));
        // The operating-system field belongs to the main window.
        QCOMPARE(quint8(m_ticket[0]), quint8(0xAA));
        // Padding is NUL.
        QCOMPARE(quint8(m_ticket[32 + 10]), quint8(0));
    }

    // Image paths of n characters, and device names at the field's limit.
    void ticketLimits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stored");
        // "é" is two bytes in UTF-8.
        QTest::newRow("1023 bytes") << QString(511, QChar(0xE9)) + QLatin1Char('x') << true;
        // 512 characters of two bytes make 1024 bytes, one more than the row above with 511 * 2 +
        // 1 = 1023. The limit counts UTF-8 bytes, so a check on the number of characters would let
        // this name through.
        QTest::newRow("1024 bytes") << QString(512, QChar(0xE9)) << false;
        QTest::newRow("short") << QStringLiteral("vol.img") << true;
    }
    void ticketLimits()
    {
        QFETCH(QString, name);
        QFETCH(bool, stored);
        WriteTicketField(TicketField::DeviceName, name);
        // A name that is too long leaves the field empty; it is not cut to fit. When the rows run
        // in order, the 1023-byte name is still in the field before this one, so the empty result
        // also shows that the old text was removed.
        QCOMPARE(Field(TicketField::DeviceName), stored ? name : QString());

        // The path is taken by its stored length: n characters, not the
        // record's following bytes.
        Drive *drive = NewDrive(7);
        drive->SetImagePath(QStringLiteral("/img/abc.img"));
        // "/img/abc.img" has 12 characters, at indexes 0 to 11, so this overwrites the place right
        // behind the path. Code that read on to a terminator would show /img/abc.imgZ in the
        // source text compared at the end.
        drive->ImagePath[12] = u'Z';
        drive->Volume()->FileSysKind = FileSysFat;
        drive->Volume()->FsCode = 2;
        gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
        StartRecord record;
        auto page = NewPage(&record);
        page->StartDeepScan();
        QCOMPARE(page->m_strScanSourceText, QStringLiteral("Scanning /img/abc.img"));
    }

    // The time text: elapsed, then time left by the progress.
    void timeText_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<quint32>("value");
        QTest::addColumn<quint32>("maximum");
        QTest::addColumn<QString>("text");
        // 3725 s is 1 h 2 min 5 s. A quarter of the work is done, so the rest takes three times as
        // long: 3725 * (1000 - 250) / 250 = 11175 s, which is 03:06:15.
        QTest::newRow("3725 s at 250 of 1000")
            << qint64(3725000) << 250u << 1000u << "01:02:05 time elapsed, 03:06:15 time left";
        // At value 0 there is no rate to estimate from, and dividing by it must be avoided. The
        // text then stops after the elapsed part, as it does in the next row, where the value is
        // above the maximum and the time left would be negative.
        QTest::newRow("value 0") << qint64(3725000) << 0u << 1000u << "01:02:05 time elapsed";
        QTest::newRow("above the maximum") << qint64(3725000) << 1200u << 1000u << "01:02:05 time elapsed";
        QTest::newRow("under a second") << qint64(900) << 250u << 1000u << "";
        // 360,000,000 ms is exactly 100 hours. The hours field grows to three digits and does not
        // wrap into days or get cut to two.
        QTest::newRow("100 hours") << qint64(360000000) << 0u << 1000u << "100:00:00 time elapsed";
    }
    void timeText()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(quint32, value);
        QFETCH(quint32, maximum);
        QFETCH(QString, text);
        QCOMPARE(ComputeScanTimeTexts(elapsedMs, value, maximum).Joined(), text);
    }

    // The ring, Stop and Pause, and the found counts through the page's slots.
    void progressSlots()
    {
        StartRecord record;
        auto page = NewPage(&record);
        // The ring is looked up by type and may not be there, so the checks on it below are made
        // only when it was found. The label checks hold either way.
        auto *ring = gApp.MainWnd->ScanBar->findChild<QRoundProgressBar *>();
        // Phase 3 is one of the numbered phases, in which SetMaxProgress_NTFS() copies
        // gApp.PhaseText to the label. The text has to be set before that call.
        gApp.ScanPhase = 3;
        gApp.PhaseText = QStringLiteral("Phase 2 of 3");
        page->ResetProgress();
        QCOMPARE(page->m_pTimeValue->text(), QStringLiteral("Calculating..."));
        page->SetMaxProgress_NTFS(1000);
        QCOMPARE(page->m_nProgressMax, 1000u);
        QCOMPARE(page->m_pPhaseLabel->text(), QStringLiteral("Phase 2 of 3"));
        page->SetSearchFoldersProgress_NTFS(250);
        if (ring) {
            QCOMPARE(ring->maximum(), 1000.0);
            QCOMPARE(ring->value(), 250.0);
        }
        // Outside the numbered phases only the time text changes.
        gApp.ScanPhase = 7;
        gApp.PhaseText = QStringLiteral("other");
        page->SetMaxProgress_NTFS(50);
        // Phase 7 is outside the numbered ones, so the label must still show the earlier text
        // although gApp.PhaseText has changed to "other".
        QCOMPARE(page->m_pPhaseLabel->text(), QStringLiteral("Phase 2 of 3"));

        // 0 locks Stop and Pause together and 1 releases them again. Both directions are checked,
        // because a page that left them locked would leave the user unable to stop a scan.
        page->StopProcessNTFS(0);
        QVERIFY(!gApp.MainWnd->ScanBar->StopButtonOnResult->isEnabled());
        QVERIFY(!gApp.MainWnd->ScanBar->PauseButton->isEnabled());
        page->StopProcessNTFS(1);
        QVERIFY(gApp.MainWnd->ScanBar->StopButtonOnResult->isEnabled());
        QVERIFY(gApp.MainWnd->ScanBar->PauseButton->isEnabled());

        gApp.FoundTotalBytes = 1536;
        gApp.FoundFileCount = 3;
        gApp.FoundFolderCount = 2;
        page->SetStatusMsg_NTFS(true);
        const QString found = GlobalApp::FormatTotalFoundText(1536, 3, 2);
        // The label may show a shortened text and keep the full one in its tooltip, depending on
        // its width. Either place is accepted, so the test does not depend on the font.
        QVERIFY(page->m_pFilesFoundValue->text() == found || page->m_pFilesFoundValue->toolTip() == found);
        // cleanup() does not touch the found counts, so they are put back here for the tests that
        // follow.
        gApp.FoundTotalBytes = 0;
        gApp.FoundFileCount = gApp.FoundFolderCount = 0;
    }

    // The readers' questions reach the page through blocking connections:
    // the worker sees the button's answer, or -1 when the dialog was closed.
    void questions_data()
    {
        QTest::addColumn<QString>("question"); // bad, memory
        QTest::addColumn<QString>("button");   // object name; empty: close
        QTest::addColumn<int>("answer");
        QTest::newRow("bad sectors, continue") << "bad" << "ContinueBtn" << 2;
        QTest::newRow("bad sectors, abort") << "bad" << "AbortBtn" << 1;
        QTest::newRow("bad sectors, closed") << "bad" << "" << -1;
        QTest::newRow("low memory, continue") << "memory" << "ContinueAnywayBtn" << 2;
        QTest::newRow("low memory, abort") << "memory" << "AbortImmediatelyBtn" << 1;
        QTest::newRow("low memory, closed") << "memory" << "" << -1;
    }
    void questions()
    {
        QFETCH(QString, question);
        QFETCH(QString, button);
        QFETCH(int, answer);
        auto page = NewPage(nullptr);
        // The worker thread writes the answer and the main thread reads it, hence the atomic. It
        // starts at 0, which is none of the expected answers, so a worker that never stored a
        // reply cannot pass.
        std::atomic<int> seen{0};
        // The signal has to come from another thread, as it does in a real scan. A blocking
        // connection used from the page's own thread would wait for itself and deadlock.
        QThread *worker = QThread::create([&] {
            // -1 is set before the question is asked, so a dialog closed without an answer reads
            // as -1 and cannot be taken for Continue (2) or Abort (1).
            int reply = -1;
            if (question == QLatin1String("bad"))
                emit page->Readers().m_FatThread.OnBadSectorAlert(&reply);
            else
                emit page->Readers().m_NtfsThread.OnLowMemoryWarningAlert(&reply);
            seen = reply;
        });
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, [&] {
            // The timer runs on the main thread inside the dialog's own event loop. Before the
            // dialog is up there is no modal widget, and the tick does nothing and tries again 20
            // ms later.
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (button.isEmpty()) {
                modal->close();
            } else if (auto *b = modal->findChild<QPushButton *>(button)) {
                QTest::mouseClick(b, Qt::LeftButton);
            }
        });
        answerer.start(20);
        worker->start();
        // The main thread must keep handling events here, because it has to show the dialog that
        // the worker is waiting for. Calling worker->wait() first would block both threads; after
        // this loop it returns at once, and the thread can be deleted.
        QVERIFY(QTest::qWaitFor([&] { return worker->isFinished(); }, 10000));
        worker->wait();
        delete worker;
        QCOMPARE(int(seen), answer);
    }

    // "Go on with low memory" waits until the notice is closed.
    void continueWithLowMemory()
    {
        auto page = NewPage(nullptr);
        std::atomic<bool> back{false};
        QThread *worker = QThread::create([&] {
            emit page->Readers().m_ExFatThread.OnContinueWithLowMemory();
            back = true;
        });
        bool shown = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (auto *notice = qobject_cast<MemoryWarnConfirm *>(QApplication::activeModalWidget())) {
                shown = true;
                // The worker sets `back` right after its signal returns. While the notice is open
                // it must still be false, which shows that the signal really blocks until OK is
                // clicked.
                QVERIFY(!back);
                notice->OkBtn->click();
            }
        });
        closer.start(20);
        worker->start();
        QVERIFY(QTest::qWaitFor([&] { return worker->isFinished(); }, 10000));
        worker->wait();
        delete worker;
        // Both are needed: `shown` proves that the notice appeared at all, and `back` that the
        // worker went on after it. Without `shown`, a signal connected to nothing would pass.
        QVERIFY(shown && back);
    }

    // A reader's own switch to a deep scan: the notice where the deep road
    // exists; the not-available message and a stop where it does not.
    void readerSwitchesToDeepScan()
    {
        // The FAT part of this test emits signals directly from gApp.FatReader, so that reader has
        // to exist first.
        EnsureFatReader();
        auto page = NewPage(nullptr);
        gApp.DeepScanFlag = 0;
        page->OnReaderSwitchesToDeepScan(FileSysFat, false);
        QVERIFY(page->m_SwitchToDeepScanDlg.isVisible());
        QVERIFY(page->m_SwitchToDeepScanDlg.DetailsLabel->text().contains("No data found in quick scan!"));
        // The deep scan's first phase closes it.
        gApp.DeepScanFlag = 1;
        page->SetMaxProgress_NTFS(10);
        QVERIFY(!page->m_SwitchToDeepScanDlg.isVisible());

        // A FAT volume that looks formatted (a camera card formatted in the
        // camera) says so, and what the deep scan looks for, through the
        // reader's own signal.
        const quint8 product = gApp.Product;
        for (const quint8 kind : {quint8(ProductDataRecovery), quint8(ProductPhotoRecovery)}) {
            gApp.Product = kind;
            gApp.DeepScanFlag = 0;
            // The second argument says that the volume looks formatted, and it alone picks the
            // wording: true gives "looks formatted" with the product's own files or photos, false
            // the "No data found" text checked further down.
            emit gApp.FatReader->ShowSwitchToDeepScanMode(false, true);
            QVERIFY(page->m_SwitchToDeepScanDlg.isVisible());
            const QString text = page->m_SwitchToDeepScanDlg.DetailsLabel->text();
            QVERIFY2(text.contains("looks formatted"), qPrintable(text));
            QVERIFY2(text.contains(kind == ProductPhotoRecovery ? "for your photos" : "for your files"),
                     qPrintable(text));
            QVERIFY(!text.contains("No data found"));
            emit gApp.FatReader->ShowSwitchToDeepScanModeClose();
            QVERIFY(!page->m_SwitchToDeepScanDlg.isVisible());
        }
        gApp.Product = product;
        // A damaged one keeps its own notice.
        emit gApp.FatReader->ShowSwitchToDeepScanMode(false, false);
        QVERIFY(page->m_SwitchToDeepScanDlg.DetailsLabel->text().contains("No data found in quick scan!"));
        page->OnSwitchToDeepScanModeClose();

        // NTFS, exFAT, ext and HFS+ have their deep scans: the notice, no stop.
        for (const quint8 kind : {quint8(FileSysNtfs), quint8(FileSysExFat), quint8(FileSysExt), quint8(FileSysHfsPlus)}) {
            gApp.DeepScanFlag = 0;
            // The stop request is cleared before each kind, so the 0 checked afterwards belongs to
            // this switch. A switch that ended the scan would have set it.
            gApp.ScanStopRequested = 0;
            page->OnReaderSwitchesToDeepScan(kind, false);
            QVERIFY(page->m_SwitchToDeepScanDlg.isVisible());
            QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
            page->OnSwitchToDeepScanModeClose();
        }

        gApp.ScanStopRequested = 0;

        // The BTRFS reader's switch reaches the page through its thread and
        // goes on with its deep scan; its second signal closes the notice.
        emit page->Readers().m_BtrfsThread.ShowSwitchToDeepScanMode(false);
        // The wait accepts a notice that comes at once as well as one that arrives through the
        // event loop, so the check does not depend on how the thread's signal is connected to the
        // page.
        QVERIFY(QTest::qWaitFor([&] { return page->m_SwitchToDeepScanDlg.isVisible(); }, 5000));
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
        emit page->Readers().m_BtrfsThread.ShowSwitchToDeepScanModeClose();
        QVERIFY(QTest::qWaitFor([&] { return !page->m_SwitchToDeepScanDlg.isVisible(); }, 5000));

        // So does the APFS reader's, with either flag, which goes on with
        // its sector scan; its second signal closes the notice.
        for (const bool flag : {false, true}) {
            emit page->Readers().m_ApfsThread.ShowSwitchToDeepScanMode(flag);
            QVERIFY(QTest::qWaitFor([&] { return page->m_SwitchToDeepScanDlg.isVisible(); }, 5000));
            QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
            emit page->Readers().m_ApfsThread.ShowSwitchToDeepScanModeClose();
            QVERIFY(QTest::qWaitFor([&] { return !page->m_SwitchToDeepScanDlg.isVisible(); }, 5000));
        }

        // So does the ext reader's, which goes on with its block scan.
        emit page->Readers().m_LinuxFileSysThread.ShowSwitchToDeepScanMode(false);
        QVERIFY(QTest::qWaitFor([&] { return page->m_SwitchToDeepScanDlg.isVisible(); }, 5000));
        QCOMPARE(gApp.ScanStopRequested.load(), quint8(0));
        page->OnSwitchToDeepScanModeClose();
    }

    // Real images selected as volume images: each quick scan runs its own
    // reader thread, the ring and the found counts move, and the count text
    // is the model's totals.
    void realReaders_data()
    {
        QTest::addColumn<QString>("fs");
        QTest::addColumn<bool>("deep");
        QTest::newRow("FAT32") << "fat" << false;
        QTest::newRow("NTFS") << "ntfs" << false;
        QTest::newRow("exFAT") << "exfat" << false;
        QTest::newRow("NTFS deep") << "ntfs" << true;
        QTest::newRow("exFAT deep") << "exfat" << true;
        QTest::newRow("HFS+") << "hfs" << false;
        QTest::newRow("classic HFS") << "classic" << false;
        QTest::newRow("HFS+ deep") << "hfs" << true;
        QTest::newRow("classic HFS deep") << "classic" << true;
        QTest::newRow("ext4") << "ext" << false;
        QTest::newRow("ext4 deep") << "ext" << true;
    }
    void realReaders()
    {
        QFETCH(QString, fs);
        QFETCH(bool, deep);
        QString image;
        quint8 kind = 0;
        if (fs == QLatin1String("fat")) {
            // mkfs tools often sit in the sbin folders, which an ordinary user's PATH may lack, so
            // these are searched by name. Without the tools the row is skipped and not failed.
            if (QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()
                || QStandardPaths::findExecutable("mcopy").isEmpty())
                QSKIP("dosfstools and mtools are needed");
            if (!QFile::exists(m_dir.filePath("save32.img"))) {
                QProcess p;
                p.start("bash", {FixtureScript("make_fat.sh"), m_dir.path()});
                QVERIFY(p.waitForFinished(-1) && p.exitCode() == 0);
            }
            image = m_dir.filePath("save32.img");
            kind = FileSysFat;
            EnsureFatReader();
        } else if (fs == QLatin1String("ntfs")) {
            const QString folder = m_dir.filePath("ntfs");
            QDir().mkpath(folder);
            QProcess p;
            p.start("bash", {FixtureScript("make_ntfs_fixture.sh"), folder});
            QVERIFY(p.waitForFinished(-1));
            // Exit code 77 is how the fixture scripts say that the tools or rights they need are
            // missing, and the row is skipped. Any other code but 0 is a real failure and is
            // caught by the next check.
            if (p.exitCode() == 77)
                QSKIP("the NTFS image cannot be built here (mkntfs, ntfs-3g or FUSE missing)");
            QCOMPARE(p.exitCode(), 0);
            image = folder + "/ntfs.img";
            kind = FileSysNtfs;
            EnsureNtfsReader();
        } else if (fs == QLatin1String("hfs") || fs == QLatin1String("classic")) {
            const QString folder = m_dir.filePath("hfs");
            // One run of the script makes both h.img and classic.img, so looking for the first is
            // enough for all four HFS rows.
            if (!QFile::exists(folder + "/h.img")) {
                QDir().mkpath(folder);
                QProcess p;
                p.start("bash", {FixtureScript("make_hfs.sh"), folder});
                QVERIFY(p.waitForFinished(-1));
                if (p.exitCode() == 77)
                    QSKIP("xorriso, hfsutils and sleuthkit are needed");
                QCOMPARE(p.exitCode(), 0);
            }
            const bool classic = fs == QLatin1String("classic");
            image = folder + (classic ? "/classic.img" : "/h.img");
            kind = classic ? FileSysHfs : FileSysHfsPlus;
            EnsureHfsReader();
        } else if (fs == QLatin1String("ext")) {
            const QString folder = m_dir.filePath("ext");
            if (!QFile::exists(folder + "/ext4.img")) {
                QDir().mkpath(folder);
                QProcess p;
                p.start("bash", {FixtureScript("make_ext_volume.sh"), folder});
                QVERIFY(p.waitForFinished(-1));
                if (p.exitCode() == 77)
                    QSKIP("e2fsprogs is needed");
                QCOMPARE(p.exitCode(), 0);
            }
            image = folder + "/ext4.img";
            kind = FileSysExt;
            EnsureReader(gApp.ExtReader);
        } else {
            const QString folder = m_dir.filePath("exfat");
            QDir().mkpath(folder);
            QProcess p;
            p.start("bash", {FixtureScript("make_exfat_fixture.sh"), folder});
            QVERIFY(p.waitForFinished(-1));
            if (p.exitCode() == 77)
                QSKIP("the exFAT image cannot be built here (exfatprogs, root, loop device or FUSE missing)");
            QCOMPARE(p.exitCode(), 0);
            image = folder + "/exfat.img";
            kind = FileSysExFat;
            EnsureExFatReader();
        }
        Drive *drive = SelectFatVolumeImage(image, 1, 0);
        // The helper builds a FAT volume drive, whatever the image holds. Kind and code are
        // overwritten here so that the starter picks the reader that fits the image; without this,
        // each row would start the FAT reader.
        drive->Volume()->FileSysKind = kind;
        drive->Volume()->FsCode = kind == FileSysNtfs ? 7 : kind == FileSysExFat ? 3 : kind == FileSysFat ? 2 : 0;
        // The counts and the tree checked below must come from this scan alone, so what an earlier
        // row found is cleared before the page is made.
        ClearFoundModel();
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};

        auto page = NewPage(nullptr);
        QSignalSpy ended(page.get(), &ScanResultPageWdgt::ShowRootChildItems);
        // The spies have to watch the thread that this file system really uses, or the wait below
        // would run out. HFS+ and classic HFS share the last branch, the Mac thread.
        QThread *thread = kind == FileSysFat    ? static_cast<QThread *>(&page->Readers().m_FatThread)
                          : kind == FileSysNtfs ? static_cast<QThread *>(&page->Readers().m_NtfsThread)
                          : kind == FileSysExFat ? static_cast<QThread *>(&page->Readers().m_ExFatThread)
                          : kind == FileSysExt   ? static_cast<QThread *>(&page->Readers().m_LinuxFileSysThread)
                                                 : static_cast<QThread *>(&page->Readers().m_MacFileSysThread);
        QSignalSpy started(thread, &QThread::started);
        QSignalSpy finished(thread, &QThread::finished);
        auto *ring = gApp.MainWnd->ScanBar->findChild<QRoundProgressBar *>();
        // Each progress report is looked at right after the page has shown it
        // (queued behind the page's own slot): on a small image a phase's
        // reports and the next phase's reset can come in one batch, so a
        // sampling timer would never see the ring move.
        bool ringMoved = false;
        // The page is the receiver, so the lambda runs on the page's thread, where the ring may be
        // read. Reports of 0 are ignored, since a reset would say nothing about movement.
        connect(static_cast<ReaderThread *>(thread), &ReaderThread::SetProgressValueForSearching, page.get(),
                [&](unsigned long value) { ringMoved |= ring && value > 0 && ring->value() > 0; });
        const QStringList during = MessagesDuring([&] {
            if (deep)
                page->StartDeepScan();
            else
                page->StartQuickScan();
            QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000));
        });
        QVERIFY2(during.isEmpty(), qPrintable(during.join(QLatin1Char('|'))));
        // A QVERIFY that fails inside the lambda leaves just the lambda. The check is repeated
        // here so that the test function itself stops when the scan did not end in time.
        QVERIFY(!finished.isEmpty());
        QTest::qWait(100);
        QCOMPARE(started.count(), 1);
        QVERIFY(gApp.FoundFileCount > 0);
        QCOMPARE(page->m_pFilesFoundValue->toolTip().isEmpty() ? page->m_pFilesFoundValue->text()
                                                               : page->m_pFilesFoundValue->toolTip(),
                 GlobalApp::FormatTotalFoundText(gApp.FoundTotalBytes, gApp.FoundFileCount, gApp.FoundFolderCount));
        // A quick row must still have the deep flag at 0 at the end. This shows that the reader
        // opened the volume by itself and did not fall back to its deep scan, which would set the
        // flag.
        QCOMPARE(int(gApp.DeepScanFlag), deep ? 1 : 0);
        // What was found reaches the folder tree the user reads (the
        // "No data found" notice looks at the trees, not at the counts).
        QTRY_VERIFY(page->m_pNormalListTree->topLevelItemCount() > 0);
        // A root item alone could stand for an empty volume. It must have children, so found items
        // really reached the tree.
        QVERIFY(page->m_pNormalListTree->topLevelItem(0)->childCount() > 0);
        if (ring)
            QVERIFY(ringMoved);
        ClearFoundModel();
    }

    // A disc image in an optical drive chosen as the source: the starter
    // runs the disc scan, whose tree below the disc root equals isoinfo's
    // (the primary volume, then the Joliet volume).
    void opticalDisc()
    {
        const QString folder = m_dir.filePath("optical");
        QString error;
        // The script runs only when the image is not there yet. If it fails, the test is skipped
        // with the script's own message.
        if (!QFile::exists(folder + "/deep_geniso.iso")
            && !RunFixtureScript(QStringLiteral("make_optical_fixtures.sh"), {folder}, 120000, &error))
            QSKIP(qPrintable(error));
        const QString image = folder + "/deep_geniso.iso";
        CCDInfo info;
        // `info` is declared before the guard, so it still exists when the guard runs. The disc
        // scan is released first, because it works on a drive record that FreeDriveList() then
        // frees.
        const auto release = qScopeGuard([&info] {
            ReleaseDiscScan();
            info.FreeDriveList();
            ClearFoundModel();
        });
        {
            // The fake drives are in place only while the drive is listed and opened. After this
            // block the scan has to work through the handle that was opened here.
            fakes::FakeOpticalDrives drives;
            drives.Add(QStringLiteral("sr0"), image);
            info.EnumerateOpticalDrives();
            int openError = 0;
            gApp.OpticalDriveHandle = platform::OpticalDrives().Open(QStringLiteral("sr0"), &openError);
        }
        OpticalDriveRecord *drive = info.DriveListHead;
        QVERIFY(drive && gApp.OpticalDriveHandle);
        // The starter needs several globals to agree: the drive list with its selected drive, the
        // drive being scanned, the open handle, and the flag that makes the source optical.
        info.SelectedDrive = drive;
        gApp.OpticalDriveInfo = &info;
        gApp.ScannedOpticalDrive = drive;
        gApp.OpticalSourceSelected = 1;
        ClearFoundModel();
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};

        {
            // The reader's Feed points into this page, as checked below. The inner block destroys
            // the page first, and the guard releases the disc scan after it.
            auto page = NewPage(nullptr);
            QSignalSpy ended(&page->Readers().m_CdDvdScanThread, &ReaderThread::ShowRootChildItems);
            QSignalSpy finished(&page->Readers().m_CdDvdScanThread, &QThread::finished);
            const QStringList during = MessagesDuring([&] {
                page->StartQuickScan();
                QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000));
            });
            QVERIFY2(during.isEmpty(), qPrintable(during.join(QLatin1Char('|'))));
            QVERIFY(!finished.isEmpty());
            QCOMPARE(ended.count(), 1);
            // The signal's argument tells a completed run (true) from a stopped one (false).
            // Exactly one is expected, since a second would end the same scan twice.
            QCOMPARE(ended.first().first().toBool(), true);
            QVERIFY(gApp.CdReader && gApp.CdReader->Feed == &page->TreeFeed());
            // The primary volume, its Rock Ridge view, the Joliet volume.
            const DiscListing iso = ModelListingBelow(201), rockRidge = ModelListingBelow(202),
                              joliet = ModelListingBelow(203);
            // The three trees hang below the ids 201, 202 and 203 and are compared with what
            // isoinfo lists for the same image: plain, with -R and with -J. On a mismatch,
            // ListingDiff shows the differing entries.
            QVERIFY2(iso == IsoinfoListing(image, {}, false), qPrintable(ListingDiff(iso, IsoinfoListing(image, {}, false))));
            QVERIFY2(rockRidge == IsoinfoListing(image, {"-R"}, true),
                     qPrintable(ListingDiff(rockRidge, IsoinfoListing(image, {"-R"}, true))));
            QVERIFY2(joliet == IsoinfoListing(image, {"-J"}, false),
                     qPrintable(ListingDiff(joliet, IsoinfoListing(image, {"-J"}, false))));
            QCOMPARE(gApp.FoundListHead->id, 1u);
            QCOMPARE(page->m_pFilesFoundValue->toolTip().isEmpty() ? page->m_pFilesFoundValue->text()
                                                                   : page->m_pFilesFoundValue->toolTip(),
                     GlobalApp::FormatTotalFoundText(gApp.FoundTotalBytes, gApp.FoundFileCount,
                                                     gApp.FoundFolderCount));
        }
    }

    // A UDF volume of a disk image (mkudffs on the image file), as its drive
    // comes from the image's drive list: either starter opens it as a disc
    // without a tile of its own and starts the disc scan; a UDF volume
    // whose place is unknown ends the start with why.
    void udfVolumeStartsTheDiscScan_data()
    {
        QTest::addColumn<QString>("starter");
        QTest::addColumn<bool>("placed");
        QTest::newRow("quick") << "quick" << true;
        QTest::newRow("deep") << "deep" << true;
        QTest::newRow("no place on its disk") << "quick" << false;
    }
    void udfVolumeStartsTheDiscScan()
    {
        QFETCH(QString, starter);
        QFETCH(bool, placed);
        const QString image = m_dir.filePath("udf_stick.img");
        if (!QFile::exists(image)) {
            QFile file(image);
            // The file gets its full size of 1 << 20 bytes, 1 MiB, before mkudffs runs, because
            // the program formats an existing image. With 512-byte blocks that makes 2048 blocks.
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(1 << 20));
            file.close();
            QString why;
            if (!RunFixtureProgram(QStringLiteral("mkudffs"), {"--media-type=hd", "--blocksize=512", "--label=STICK",
                                    QStringLiteral("--uuid=") + VolumeId(QStringLiteral("tst_scan_start stick ") + image)
                                        + VolumeId(QStringLiteral("tst_scan_start stick set ") + image), image},
                                   30000, &why)) {
                // A failed mkudffs leaves a file without a UDF volume behind. If it stayed, the
                // next row would find it, skip the formatting and fail on a blank image.
                QFile::remove(image);
                QSKIP(qPrintable(why));
            }
        }
        CCDInfo info;
        // The order matters: the disc made from the volume goes first, then gApp lets go of
        // `info`, and last the drive list is freed. `info` is a local, so gApp must not keep its
        // address after the test.
        const auto release = qScopeGuard([&info] {
            ReleaseUdfVolumeDisc();
            gApp.OpticalDriveInfo = nullptr;
            info.FreeDriveList();
        });
        gApp.OpticalDriveInfo = &info;
        AddImageDrives(image, 1);
        Drive *drive = gApp.DriveList;
        // The image must give exactly one drive, and it must carry a volume. The test goes on with
        // the head of the list and would otherwise pick one of several.
        QVERIFY(drive && !drive->Next && drive->Volume());
        QCOMPARE(int(drive->Volume()->FileSysKind), int(FileSysUdf));
        // Sector count and end sector set to 0 take away the volume's extent on its disk, while
        // its file system kind stays UDF. The starter still takes the disc road and fails only
        // when it needs the place.
        if (!placed)
            drive->Volume()->SectorCount = drive->Volume()->EndSector = 0;
        gApp.SelectedDrive = drive;

        StartRecord record;
        auto page = NewPage(&record);
        QSignalSpy ended(page.get(), &ScanResultPageWdgt::ShowRootChildItems);
        const QStringList messages = RunStarter(*page, starter);
        QCOMPARE(page->m_strScanSourceText, QStringLiteral("Scanning Local DiskImage (IMG_Volume 1)"));
        QCOMPARE(Field(TicketField::ScanType), QStringLiteral("DVD Scan"));
        // The deep flag is 1 for the quick starter too, and also when the start fails, so it is
        // set before the volume is opened as a disc.
        QCOMPARE(int(gApp.DeepScanFlag), 1);
        if (!placed) {
            // The failed start must leave nothing half done: no reader started, one message with
            // the reason, one end signal so that the page does not wait for a scan, and no optical
            // source left selected.
            QVERIFY(!record.started);
            QCOMPARE(messages, QStringList{QStringLiteral("The volume's place on its disk is unknown.")});
            QCOMPARE(ended.count(), 1);
            QVERIFY(!gApp.OpticalSourceSelected);
            return;
        }
        QVERIFY(messages.isEmpty());
        QVERIFY(record.started);
        QCOMPARE(int(record.kind), int(kOpticalSourceKind));
        QVERIFY(gApp.OpticalSourceSelected && gApp.OpticalDriveHandle);
        const OpticalDriveRecord *disc = info.SelectedDrive;
        QVERIFY(disc && disc->VolumeDisc && disc == gApp.ScannedOpticalDrive);
        QVERIFY(disc->Sessions && disc->Sessions->UdfFound);
        // The disc covers the whole 1 MiB image, which shows that its size was taken from the
        // volume's place and not from a real drive.
        QCOMPARE(disc->DiscBytes, quint64(1) << 20);
        QCOMPARE(info.DrivesWithTiles(), 0);
        // The drive stays the selected one: saves are checked against its image.
        QCOMPARE(gApp.SelectedDrive, drive);
    }

    // An NTFS image whose two boot sectors are zeroed: the reader switches
    // to its deep scan, which runs to its end: "No Data Found", no
    // not-available message.
    void ntfsWithoutBootSectors()
    {
        const QString image = m_dir.filePath("blank_ntfs.img");
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(8 * 1024 * 1024));
        file.close();
        EnsureNtfsReader();
        Drive *drive = SelectFatVolumeImage(image, 1, 0);
        drive->Volume()->FileSysKind = FileSysNtfs;
        drive->Volume()->FsCode = 7;
        ClearFoundModel();
        auto page = NewPage(nullptr);
        QSignalSpy readerEnded(&page->Readers().m_NtfsThread, &ReaderThread::ShowRootChildItems);
        bool noticeShown = false;
        QTimer watch;
        // The notice opens and closes again while the scan runs, so a check at the end would miss
        // it. The timer looks every 10 ms and remembers whether it was ever visible.
        connect(&watch, &QTimer::timeout, [&] { noticeShown |= page->m_SwitchToDeepScanDlg.isVisible(); });
        watch.start(10);
        QStringList messages = MessagesDuring([&] {
            page->StartQuickScan();
            // Both conditions are needed: the thread must have run to its end, and its closing
            // signal must have arrived, because the checks after the scan rely on the two
            // together.
            QVERIFY(QTest::qWaitFor([&] { return page->Readers().m_NtfsThread.isFinished() && !readerEnded.isEmpty(); }, 60000));
        });
        QVERIFY(!readerEnded.isEmpty());
        QVERIFY(noticeShown);
        // The scan was started as a quick one, so the 1 here comes from the reader's own switch.
        QCOMPARE(int(gApp.DeepScanFlag), 1);
        // The blank volume holds nothing: the end says so, nothing else.
        QCOMPARE(messages, QStringList{QStringLiteral("No data found after scanning media.")});
        ClearFoundModel();
    }

    // The first volume the drive list offers of the public APFS container
    // (tests/fixtures/make_apfs.sh), made the selected drive; null when the
    // fixture cannot be built.
    Drive *SelectApfsImage(bool encrypted)
    {
        // Although this helper stands among the test slots, Qt Test does not run it as a test,
        // because it takes a parameter and returns a value.
        const QString folder = m_dir.filePath("apfs");
        if (!QFile::exists(folder + "/apfs.raw")) {
            QDir().mkpath(folder);
            QProcess p;
            p.start("bash", {FixtureScript("make_apfs.sh"), folder});
            if (!p.waitForFinished(-1) || p.exitCode() != 0)
                return nullptr;
        }
        const QString image = folder + "/apfs.raw";
        APFSVol &probe = *InstallApfsVolumeProber();
        probe.Reset(1, 0);
        // The container is probed at the very start of the image. A probe that succeeds but lists
        // no volume counts as a failure too, since the first volume is used below without another
        // check.
        if (!probe.ProbeContainer(0, 0, image, 1) || !probe.VolumeList)
            return nullptr;
        // The last sector is inclusive: an image of 1 MiB has 1048576 / 512 = 2048 sectors,
        // numbered 0 to 2047, hence the - 1.
        Drive *drive = NewApfsImageVolume(image, *probe.VolumeList, probe, 0, QFileInfo(image).size() / 512 - 1, 1);
        // The probe's volume list is freed only after the drive has been built from its first
        // entry.
        probe.FreeVolumeList();
        drive->Volume()->EncryptedApfs = encrypted ? 1 : 0;
        // The old list is freed before the new drive is put in. The other way round, the new drive
        // would be freed along with it.
        FreeGlobalDriveList();
        gApp.DriveList = gApp.DriveListTail = gApp.SelectedDrive = drive;
        EnsureApfsReader();
        ClearFoundModel();
        return drive;
    }

    // An APFS quick scan starts the APFS thread once and lists the volume.
    void apfsQuickScan()
    {
        if (!SelectApfsImage(false))
            QSKIP("the APFS fixture cannot be built here (apfsprogs, sleuthkit, libfsapfs-utils)");
        auto page = NewPage(nullptr);
        QSignalSpy started(&page->Readers().m_ApfsThread, &QThread::started);
        QSignalSpy ended(&page->Readers().m_ApfsThread, &ReaderThread::ShowRootChildItems);
        const QStringList messages = MessagesDuring([&] {
            page->StartQuickScan();
            QVERIFY(QTest::qWaitFor([&] { return page->Readers().m_ApfsThread.isFinished() && !ended.isEmpty(); }, 60000));
        });
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
        // One start and one closing signal: the scan is not started a second time, and its end is
        // not reported twice.
        QCOMPARE(started.count(), 1);
        QCOMPARE(ended.count(), 1);
        QVERIFY(gApp.FoundFileCount >= 5);
        ClearFoundModel();
    }

    // A volume the APFS reader cannot open: "Scan Failed" once and no "No
    // data found". The record marks the volume encrypted and names no
    // volume superblock (block 0 is the container's), so that the unlock
    // with the password the page was handed fails; the page's copy of the
    // password is gone once the scan has started.
    void apfsFailedOpen()
    {
        Drive *drive = SelectApfsImage(true);
        if (!drive)
            QSKIP("the APFS fixture cannot be built here (apfsprogs, sleuthkit, libfsapfs-utils)");
        WriteLittleEndian64(drive->Volume()->ApfsFields + VolumeRecord::kApfsSuperblockBlockAt, 0);
        auto page = NewPage(nullptr);
        QSignalSpy started(&page->Readers().m_ApfsThread, &QThread::started);
        QSignalSpy failed(&page->Readers().m_ApfsThread, &APFSThread::OnFailedToScan);

        // The thread's own order: the failure, then the closing signals of
        // a run that was not stopped.
        QStringList order;
        // The handlers below use direct connections and run on the scan thread, while `order`
        // belongs to the test's own thread. The lock keeps the two from touching the list at the
        // same time.
        QMutex orderLock;
        const auto note = [&](const QString &what) {
            QMutexLocker lock(&orderLock);
            order << what;
        };
        // A direct connection notes the signal at the moment the thread emits it. With queued
        // delivery the list would show when the page's thread got round to each signal, not the
        // order in which the reader sent them.
        connect(&page->Readers().m_ApfsThread, &APFSThread::OnFailedToScan, this, [&] { note("failed"); }, Qt::DirectConnection);
        connect(&page->Readers().m_ApfsThread, &ReaderThread::HideMacFileSysWidget, this, [&] { note("summary"); },
                Qt::DirectConnection);
        connect(&page->Readers().m_ApfsThread, &ReaderThread::ShowRootChildItems, this,
                [&](bool completed) { note(completed ? "completed" : "not completed"); }, Qt::DirectConnection);
        // For an encrypted volume the text handed over by this call is used as the password. It
        // must be set before the start, which passes it on and clears the page's copy.
        page->SetScanLocationPath(QStringLiteral("not the password"));
        const QStringList messages = MessagesDuring(
            [&] {
                page->StartQuickScan();
                QVERIFY(page->m_strApfsPassword.isEmpty());
                QVERIFY(QTest::qWaitFor([&] { return page->Readers().m_ApfsThread.isFinished() && started.count() == 1; },
                                        60000));
            },
            600, true);
        // The reader's copy must be gone as well once the run has ended, so that the password does
        // not stay in memory after a failed unlock.
        QVERIFY(gApp.ApfsReader->Password.isEmpty());
        QCOMPARE(failed.count(), 1);
        // The failure comes first, followed by the signals that close any run. The last one says
        // "completed", because a scan that failed to open its volume was not stopped by the user.
        QCOMPARE(order, (QStringList{"failed", "summary", "completed"}));
        QCOMPARE(messages, QStringList{QStringLiteral("Failed to scan encrypted drive.\n\nFailed to validate the "
                                                      "structure of APFS encrypted drive. Either the drive structure "
                                                      "is corrupted or the password is invalid.")});
        // The handlers hold references to `order` and `orderLock`, which are destroyed before the
        // page and its thread because they were declared later. Disconnecting here makes sure that
        // no late signal reaches them.
        disconnect(&page->Readers().m_ApfsThread, nullptr, this, nullptr);
        ClearFoundModel();
    }

    // An HFS+ volume without either header: the reader switches to its deep
    // scan, which finds no header either and ends: "No Data Found", no
    // not-available message.
    void hfsWithoutHeaders()
    {
        const QString image = m_dir.filePath("blank_hfs.img");
        QFile file(image);
        // The image is just 4 MiB of empty space, so neither volume header is there, and both the
        // quick and the deep scan must come up with nothing.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(4 * 1024 * 1024));
        file.close();
        EnsureHfsReader();
        Drive *drive = SelectFatVolumeImage(image, 1, 0);
        drive->Volume()->FileSysKind = FileSysHfsPlus;
        drive->Volume()->FsCode = 0;
        ClearFoundModel();
        auto page = NewPage(nullptr);
        QSignalSpy started(&page->Readers().m_MacFileSysThread, &QThread::started);
        QSignalSpy readerEnded(&page->Readers().m_MacFileSysThread, &ReaderThread::ShowRootChildItems);
        bool noticeShown = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] { noticeShown |= page->m_SwitchToDeepScanDlg.isVisible(); });
        watch.start(10);
        const QStringList messages = MessagesDuring([&] {
            page->StartQuickScan();
            QVERIFY(QTest::qWaitFor([&] { return page->Readers().m_MacFileSysThread.isFinished() && !readerEnded.isEmpty(); }, 60000));
        });
        QVERIFY(!readerEnded.isEmpty());
        // The switch to the deep scan happens within the same run of the thread. A count of 2
        // would mean that the page had started the reader again.
        QCOMPARE(started.count(), 1);
        QVERIFY(noticeShown);
        QCOMPARE(int(gApp.DeepScanFlag), 1);
        QCOMPARE(messages, QStringList{QStringLiteral("No data found after scanning media.")});
        // A blank image must give no files at all, which matches the message above. A count other
        // than 0 would mean that the deep scan took empty blocks for files.
        QCOMPARE(gApp.FoundFileCount, 0u);
        ClearFoundModel();
    }
};

// This test shows real widgets and dialogs, so it needs the main function that creates a full
// application object; the scan outcome test gets by without a GUI.
QTEST_MAIN(TestScanStart)
#include "tst_scan_start.moc"
