// The imaging page inside the main window: images of the disk of
// make_lost_partition_disk.sh (a read-only loop device, root), its NTFS
// volume and a segment, checked against dd | sha256sum, mmls and the
// script's layout (itself checked against fsstat and dump.exfat); the
// stop, the refusals of the created-image check, the failures of a job,
// the ring of image paths and the close question; BitLocker volumes of
// make_bitlocker_volumes.sh inside images unlocked through the page
// against the plain volumes they were made from.
#include "LostSearchFixture.h"

#include "disk/BitLockerUnlock.h"
#include "disk/DriveList.h"
#include "imaging/ImageCreationWdgt.h"
#include "imaging/ImageVolumeUnlock.h"
#include "imaging/engine/ImageTrailer.h"
#include "platform/SettingsStore.h"
#include "saving/ScanInfoRecentList.h"
#include "ui/kit/ImageCreatedMessageDlg.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/setup/BitlockerDlg.h"

#include "FixtureRun.h"
#include "ProgramOutput.h"
#include "TestPaths.h"

#include <QDateTime>
#include <QFrame>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidgetItem>
#include <QtTest>

namespace {

// The two secrets the bitLocker rows type into the dialog for xts128.img. The wrong-password row
// differs from the first one only in its last character.
const char kPassword[] = "Fixture-Passw0rd";
const char kRecovery[] = "111111-222222-333333-444444-555555-666666-077077-088088";

// Gives an empty array when the file cannot be opened or sought, and fewer bytes when it ends
// early. The caller compares the result with a 512-byte sector, so a missing file shows up as a
// mismatch.
QByteArray ReadBytes(const QString &path, qint64 at, int bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(at))
        return {};
    return f.read(bytes);
}

// The result dialog of the last job; null while none shows.
ImageCreatedMessageDlg *JobResultDialog()
{
    // The dialog is found among the top-level widgets because the page hands out no pointer to it
    // here. The visibility test skips a dialog that was closed but not yet deleted, which would
    // otherwise pass for the next job's result.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<ImageCreatedMessageDlg *>(top);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Waits for the result dialog, reads its title and text and closes it.
QStringList TakeJobResult()
{
    // The QTRY macro leaves its function with a bare return on failure, which a function returning
    // QStringList cannot hold, so it sits in a void lambda. A timeout after five minutes ends only
    // the lambda; the dialog is therefore looked up again below and null gives an empty list.
    [] { QTRY_VERIFY_WITH_TIMEOUT(JobResultDialog(), 300000); }();
    ImageCreatedMessageDlg *dialog = JobResultDialog();
    if (!dialog)
        return {};
    // Both texts are copied before close(), so the result does not depend on the dialog outliving
    // it. Element 0 is the title and element 1 the message, the order the comparisons of the tests
    // rely on.
    const QStringList seen{dialog->TitleTextLabel()->text(), dialog->textEdit->toPlainText().trimmed()};
    dialog->close();
    return seen;
}

// An image file as the imaging job leaves one: `data` sectors, then the
// record of `source` and the trailer of `product`.
bool WriteImage(const QString &path, const QByteArray &data, const Drive &source, quint8 product)
{
    // The tail is built in memory before the file is opened, so a refused tail leaves no half-made
    // image behind. The sector count is data.size() / 512: 64 * 512 bytes are recorded as 64
    // sectors, and data must be whole sectors for the tail to describe it.
    QByteArray tail;
    if (!AppendImageTail(tail, source, data.size() / 512, product, QDateTime::currentDateTime()))
        return false;
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size()
           && f.write(tail) == tail.size();
}

// A volume record as the drive list holds a lettered NTFS volume.
Drive *NewSourceVolume(quint8 driveNumber, qint64 sectors, bool bitLocker)
{
    // The record belongs to no list yet: a test either appends it as the source of a job or frees
    // it with FreeDrive once an image has been written from it.
    Drive *d = NewDrive(DriveKindVolume);
    VolumeRecord *v = d->Volume();
    v->DriveNumber = driveNumber;
    v->SectorUnits = 1;
    v->SectorCount = sectors;
    // EndSector is the last sector of the volume, not the one after it: 409600 sectors end at
    // 409599.
    v->EndSector = sectors - 1;
    v->FileSysKind = FileSysNtfs;
    v->FsCode = 7;
    v->BitLocker = bitLocker ? 1 : 0;
    v->SetFsName(QStringLiteral("NTFS"));
    v->SetShortName(QStringLiteral("D:\\"));
    // A fixed text that fits the fixture volume, 409600 * 512 bytes being 200 MiB. It is not
    // worked out from `sectors`, so a 64-sector volume carries it too.
    v->SetSizeText(QStringLiteral("200.00 MB"));
    d->SetDisplayName(QStringLiteral("LOSTNTFS (D:)"));
    return d;
}

// The unlock dialog answered: the password road with `text`, the key
// file road with a path, or Cancel.
class UnlockAnswer
{
public:
    // The values also travel through the int column "road" of bitLocker_data and are cast back in
    // the test.
    enum Road { Password, KeyFile, Cancel };
    // The dialog opens and closes within CheckEncryptedVolume, so the test cannot answer it after
    // the call. The timer fires in the event loop that runs meanwhile. Construct the object before
    // that call; the connection ends with m_poller, a member, so the lambda never outlives `this`.
    UnlockAnswer(Road road, QString text) : m_road(road), m_text(std::move(text))
    {
        QObject::connect(&m_poller, &QTimer::timeout, [this] { Poll(); });
        m_poller.start(10);
    }
    // Counts each poll that finds a visible dialog. One that stayed open after its answer would be
    // counted again 10 ms later, so a count of 1 also shows that the single answer closed it.
    int asked = 0;

private:
    void Poll()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<BitlockerDlg *>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            ++asked;
            if (m_road == Cancel) {
                dialog->CancelButton->click();
                continue;
            }
            // The recovery password takes this road too; the dialog has one line for both kinds of
            // text.
            if (m_road == Password) {
                dialog->PasswordRadioButton->click();
                dialog->PasswordLineEdit->setText(m_text);
            } else {
                dialog->StartupKeyRadioButton->click();
                dialog->StartUpKeyPathLineEdit->setText(m_text);
            }
            dialog->OkButton->click();
        }
    }
    Road m_road;
    QString m_text;
    QTimer m_poller;
};

// An engine that takes one key file: its metadata has no clear key, the
// key file's bytes must reach the second metadata read, and the boot
// sector names NTFS.
class KeyFileEngine final : public BitLockerUnlockEngine
{
public:
    // Stays empty until a key file's bytes come back through ReadMetadata, and GetFvek refuses
    // while it is empty.
    QByteArray keySeen;
    bool Available() const override { return true; }
    bool OpenVolume(const platform::RawDevice &volume, BitLockerVolumeContext &) override { return volume.IsOpen(); }
    // Called first without key data and again with it. An empty array does not overwrite keySeen,
    // and clearKey is set to false both times, so the volume cannot open without asking the user.
    bool ReadMetadata(const platform::RawDevice &, BitLockerVolumeContext &, const QByteArray &keyFileData,
                      bool *clearKey) override
    {
        if (!keyFileData.isEmpty())
            keySeen = keyFileData;
        *clearKey = false;
        return true;
    }
    // An empty key file counts as a failure, as it would leave nothing for the second metadata
    // read.
    bool ReadKeyFile(const platform::RawDevice &, BitLockerVolumeContext &, QFile &keyFile,
                     QByteArray &keyFileData) override
    {
        keyFileData = keyFile.readAll();
        return !keyFileData.isEmpty();
    }
    void FreeMetadata(BitLockerVolumeContext &) override {}
    // Succeeds only when neither a user password nor a recovery password is passed and the key
    // bytes have arrived, so an unlock by the password road fails here. The size, 512 * 64 bytes,
    // matches the 64-sector image of startupKeyFile.
    bool GetFvek(BitLockerVolumeContext &context, const QByteArray *user, const QByteArray *recovery) override
    {
        context.VolumeSize = 512 * 64;
        return !user && !recovery && !keySeen.isEmpty();
    }
    // An NTFS boot sector carries its eight-character name at offset 3, right after the jump
    // instruction. The rest stays zero, as the test looks only at the file system name that
    // results.
    bool VerifyKey(const platform::RawDevice &, BitLockerVolumeContext &, QByteArray &boot) override
    {
        boot = QByteArray(512, '\0');
        boot.replace(3, 8, "NTFS    ");
        return true;
    }
};

} // namespace

// One window and one set of fixture files serve all the tests. The scripts run at the first test
// that needs them and their outcome is kept, while init and cleanup put the global state in gApp
// back around each test. A test that changes anything else shared, such as the image opener of the
// thread, must restore it itself.
class TestImagingPage : public QObject, private LostSearchFixture
{
    Q_OBJECT

    QTemporaryDir m_work;
    MainWindow *m_window = nullptr;
    // -1 means not tried yet, 0 that it cannot be made here, 1 that it is ready. Keeping the 0
    // matters as well: later tests skip at once and do not run a slow script again. m_lockedMade
    // works the same way.
    int m_diskMade = -1;
    int m_lockedMade = -1;
    QString m_loop;       // the fixture disk, read-only
    QString m_volumeLoop; // its NTFS volume, read-only
    fakes::FakeVolumeEnumerator m_fakeVolumes;
    std::unique_ptr<platform::ScopedVolumes> m_volumes;

    MainWindow *Window() { return ShownWindow(m_window); }
    ImageCreationWdgt *Page() { return Window()->ImageCreationPage; }
    QString DiskDir() const { return m_work.filePath(QStringLiteral("disk")); }
    QString DiskFile() const { return DiskDir() + QStringLiteral("/lost_partition_disk.img"); }
    QString LockedDir() const { return m_work.filePath(QStringLiteral("locked")); }

    // The fixture disk behind read-only loop devices; false (with the
    // reason) where it cannot be made here.
    bool FixtureDisk(QString *why)
    {
        // Only the first call does any work; later ones repeat its answer and its reason.
        if (m_diskMade < 0) {
            QString error;
            m_diskMade = RunFixtureScript(QStringLiteral("make_lost_partition_disk.sh"), {DiskDir()}, 120000, &error)
                             ? 1
                             : 0;
            if (m_diskMade) {
                // losetup prints the device it picked followed by a newline, hence trimmed(). With
                // -r a job cannot alter the disk that its image is later compared with.
                m_loop = RunProgram(QStringLiteral("losetup"), {QStringLiteral("--show"), QStringLiteral("-f"),
                                                         QStringLiteral("-r"), DiskFile()})
                             .trimmed();
                // losetup takes bytes while the layout is in sectors: the volume starts at 411648
                // * 512 = 210763776 and is 409600 * 512 = 209715200 bytes long, ending where the
                // next partition begins, at sector 821248.
                m_volumeLoop =
                    RunProgram(QStringLiteral("losetup"),
                        {QStringLiteral("--show"), QStringLiteral("-f"), QStringLiteral("-r"), QStringLiteral("-o"),
                         QString::number(411648LL * 512), QStringLiteral("--sizelimit"),
                         QString::number(409600LL * 512), DiskFile()})
                        .trimmed();
                // One missing device is enough to call the fixture unmade. The other keeps its
                // path in the member, so cleanupTestCase still detaches it.
                if (m_loop.isEmpty() || m_volumeLoop.isEmpty()) {
                    m_diskMade = 0;
                    error = QStringLiteral("no loop device");
                }
            }
            // The fallback text is stored after a success too, so the reason means something only
            // when the function returned false.
            m_diskError = error.isEmpty() ? QStringLiteral("the fixture disk cannot be made here") : error;
        }
        *why = m_diskError;
        return m_diskMade == 1;
    }
    QString m_diskError;

    bool LockedVolumes(QString *why)
    {
        // Built once like the fixture disk, but with up to five minutes for the script. The disk
        // and the locked volumes are independent, so a machine that can make only one of them
        // still runs the tests of that one.
        if (m_lockedMade < 0) {
            m_lockedMade =
                RunFixtureScript(QStringLiteral("make_bitlocker_volumes.sh"), {LockedDir()}, 300000, &m_lockedError)
                    ? 1
                    : 0;
        }
        *why = m_lockedError;
        return m_lockedMade == 1;
    }
    QString m_lockedError;

    Drive *SourceDisk()
    {
        // 2097152 sectors of 512 bytes are 1 GiB, the size of the fixture disk. The fake disk's
        // node is the read-only loop device, so jobs read real sectors; FixtureDisk must therefore
        // have succeeded before this is called.
        TestDisk d;
        d.sectors = 2097152;
        d.sizeText = QStringLiteral("1.00 GB");
        Drive *drive = AddDisk(d);
        drive->Disk()->DriveNumber = 0x80;
        drive->SetDisplayName(QStringLiteral("WDC WD10EZEX"));
        m_fakeDisks.nodes[0] = m_loop;
        return drive;
    }

    // Runs a job on the shown page as the main window starts one and waits
    // for its end; the result dialog's title and text.
    QStringList RunJob(const QString &image, qint64 start, qint64 end)
    {
        // gApp.SelectedDrive must be set before the call, as the job takes its source from there.
        // `end` is the sector after the last one copied: 0 to 2097152 is the whole disk, 400001 to
        // 403004 is 3003 sectors. The numbers go in as text, the form StartImaging takes.
        MainWindow *window = Window();
        window->ReshowImageCreationPage();
        Page()->ResetPage();
        Page()->StartImaging(image, QString::number(start), QString::number(end));
        return TakeJobResult();
    }

    QStringList Column(int column, QTreeWidgetItem *parent = nullptr)
    {
        // Without a parent the image rows are read, with one the volume rows under it. Texts are
        // trimmed so that padding in the cells does not count in a comparison.
        QStringList texts;
        const int count = parent ? parent->childCount() : Page()->m_pTree->topLevelItemCount();
        for (int i = 0; i < count; ++i)
            texts << (parent ? parent->child(i) : Page()->m_pTree->topLevelItem(i))->text(column).trimmed();
        return texts;
    }

    void KeepPictures(const QString &name)
    {
        // The theme is left at dark whatever it was before, so each test that keeps pictures goes
        // on in the same look.
        for (int theme : {int(ThemeVibrant), int(ThemeDark), int(ThemeLight)}) {
            gApp.Theme = quint8(theme);
            Window()->ApplyTheme();
            KeepPicture(Window()->grab().toImage(), name + QStringLiteral("_theme%1").arg(theme));
        }
        gApp.Theme = ThemeDark;
        Window()->ApplyTheme();
    }

private slots:
    void initTestCase()
    {
        // All scripts and images write below this folder, so nothing can run without it.
        QVERIFY(m_work.isValid());
        StartFixture();
        // The fake volume enumerator is put in place before the window is first built, so the
        // window sees the fake volumes from the start.
        m_volumes = std::make_unique<platform::ScopedVolumes>(&m_fakeVolumes);
        Window();
        ResetState();
    }
    void cleanupTestCase()
    {
        // Taken down in the reverse order of initTestCase: the window goes while the fakes it
        // works with still exist, then the volume enumerator, then the fixture.
        MainWindowEnvironment::Forget(m_window);
        m_volumes.reset();
        EndFixture();
        // A loop device would stay attached after the program ends and keep the deleted disk file
        // alive. m_work removes its folder later, in its destructor, so the devices are released
        // first.
        for (const QString &loop : {m_loop, m_volumeLoop})
            if (!loop.isEmpty())
                RunProgram(QStringLiteral("losetup"), {QStringLiteral("-d"), loop});
    }
    void init()
    {
        // Runs before every test row, so a value changed by a row, such as EditionCode in
        // closeQuestion, does not reach the next one.
        ResetState();
        gApp.BitLockerMode = 0;
        gApp.DeepScanSelected = 0;
        gApp.EditionCode = 4;
    }
    void cleanup()
    {
        // startupKeyFile installs an engine that lives on its stack. cleanup runs even after a
        // failed check, so the pointer to it is dropped before another test can use it.
        SetBitLockerEngine(nullptr);
        gApp.SelectedDrive = nullptr;
        gApp.BitLockerMode = 0;
        ResetState();
    }

    // The whole disk: the data as dd reads it, the image row with the four
    // volumes mmls and the script's layout name, the first selected, the
    // scan bar ready to scan, the path in the ring.
    void wholeDisk()
    {
        QString why;
        if (!FixtureDisk(&why))
            QSKIP(qPrintable(why));
        {
            // Both the ring's size and its running count are removed, so that the path of this job
            // must be the only entry later on. The inner block closes the store before the job
            // writes to it.
            const std::unique_ptr<platform::SettingsStore> store = m_env->settings.Open(UserStoreLocation(gApp.Product));
            store->Remove(QStringLiteral("Imaging/size"));
            store->Remove(QStringLiteral("ImagingCount"));
        }
        gApp.SelectedDrive = SourceDisk();
        const QString image = m_work.filePath(QStringLiteral("whole.img"));
        const QStringList result = RunJob(image, 0, 2097152);
        QCOMPARE(result, QStringList({"Imaging Successful", "Image created successfully."}));
        // dd reads only the first 2097152 sectors of the image, which leaves out the tail that
        // follows the data.
        QCOMPARE(DdSha256(image, 0, 2097152), DdSha256(DiskFile(), 0, 2097152));

        ImageCreationWdgt *page = Page();
        QCOMPARE(page->m_pTitleLabel->text(), QStringLiteral("Recover From Image"));
        QVERIFY(page->m_pTree->isVisible() && page->m_pHintLabel->isVisible() && !page->m_pBusyLabel->isVisible());
        QCOMPARE(Column(ImageColumnName), QStringList{"whole.img"});
        QTreeWidgetItem *imageRow = page->m_pTree->topLevelItem(0);
        QCOMPARE(imageRow->text(ImageColumnPath).trimmed(), image);

        // Starts from mmls, names from the script's layout (fsstat, dump.exfat).
        const QString mmls = RunProgram(QStringLiteral("mmls"), {image});
        // Each child row is traced back to its drive record by the id in its column, so the checks
        // use the sectors the program holds and not the text it displays.
        QList<qint64> starts;
        for (int i = 0; i < imageRow->childCount(); ++i) {
            const quint16 id = quint16(imageRow->child(i)->text(ImageColumnId).toUInt());
            const Drive *volume = nullptr;
            for (const Drive *d = gApp.DriveList; d; d = d->Next)
                if (d->Id == id && d->Kind == DriveKindImageVolume)
                    volume = d;
            QVERIFY(volume);
            starts << volume->Volume()->StartSector;
            // mmls writes sectors with ten digits, so 411648 is looked up as 0000411648 with the
            // column gap after it.
            QVERIFY2(mmls.contains(QStringLiteral("%1   ").arg(volume->Volume()->StartSector, 10, 10, QChar('0'))),
                     qPrintable(mmls));
        }
        // The rows must come in the order of the disk, as the file system names below are compared
        // by position.
        QCOMPARE(starts, QList<qint64>({2048, 411648, 821248, 1130496}));
        // The layout's fat32 (type 0x0C), ntfs, ext4 and exfat as the drive
        // enumeration names their families.
        QCOMPARE(Column(ImageColumnFileSystem, imageRow), QStringList({"FAT32", "NTFS", "ext4", "exFAT"}));
        QVERIFY(imageRow->isExpanded());

        QCOMPARE(page->m_pTree->currentItem(), imageRow->child(0));
        QVERIFY(gApp.SelectedDrive && gApp.SelectedDrive->Kind == DriveKindImageVolume);
        // Mode 0 goes with a volume found inside the image, mode 1 with the image taken as a
        // whole; the click on the image row below switches from one to the other.
        QCOMPARE(gApp.ImageFileMode, quint8(0));
        QCOMPARE(gApp.ImageFilePath, image);
        QCOMPARE(gApp.SegmentStart, qint64(2048));
        // For a volume the segment ends at its last sector. For the whole image it ends at the
        // sector count, 2097152, one past the last; code that handles both has to keep the two
        // apart.
        QCOMPARE(gApp.SegmentEnd, gApp.SelectedDrive->Volume()->EndSector);
        QVERIFY(page->m_pDeepScanRow->isVisible());

        // A click on the image row: the whole image from its trailer.
        page->OnDriveSelection(imageRow, 0);
        QCOMPARE(gApp.ImageFileMode, quint8(1));
        QCOMPARE(gApp.SegmentStart, qint64(0));
        QCOMPARE(gApp.SegmentEnd, qint64(2097152));
        QVERIFY(!page->m_pDeepScanRow->isVisible());

        CustomScanWidget *bar = Window()->ScanBar;
        QCOMPARE(bar->GetMode(), 10);
        QVERIFY(!bar->StopButtonOnOther->isVisible());
        // Opened anew, so that the entry is read from what the job stored.
        const std::unique_ptr<platform::SettingsStore> store = m_env->settings.Open(UserStoreLocation(gApp.Product));
        QCOMPARE(ReadRecentScanInfo(*store, QStringLiteral("Imaging")), QStringList{image});
        KeepPictures(QStringLiteral("imaging_done"));

        // Back: the image drives go, the selection with them.
        page->OnBackPage();
        // The selected drive was one of the image drives, so the pointer has to go along with
        // them.
        QVERIFY(!gApp.SelectedDrive);
        for (const Drive *d = gApp.DriveList; d; d = d->Next)
            QVERIFY(d->Kind != DriveKindDiskImage && d->Kind != DriveKindImageVolume);
    }

    // The NTFS volume (one row, the whole image as the segment) and a
    // segment of the disk without a table at its start (one raw volume, no
    // Deep Scan row).
    void volumeAndSegment_data()
    {
        // `skip` is where the data lies on the fixture disk, and `count` its length. Both rows
        // compare the image with that range of the disk file.
        QTest::addColumn<bool>("volume");
        QTest::addColumn<qint64>("skip");
        QTest::addColumn<qint64>("count");
        QTest::newRow("NTFS volume") << true << qint64(411648) << qint64(409600);
        // Sectors 400001 to 403003 lie inside the first partition, which runs up to 411647. Both
        // numbers are odd, so the job gets neither a round start nor a round length.
        QTest::newRow("segment inside FAT32") << false << qint64(400001) << qint64(3003);
    }
    void volumeAndSegment()
    {
        QFETCH(bool, volume);
        QFETCH(qint64, skip);
        QFETCH(qint64, count);
        QString why;
        if (!FixtureDisk(&why))
            QSKIP(qPrintable(why));
        if (volume) {
            // The node is keyed by the same number, 3, that the volume record carries; a different
            // number would leave the job without its loop device.
            m_fakeVolumes.nodes[3] = m_volumeLoop;
            Drive *source = NewSourceVolume(3, count, false);
            AppendTestDrive(source);
            gApp.SelectedDrive = source;
        } else {
            gApp.SelectedDrive = SourceDisk();
        }
        const QString image = m_work.filePath(QStringLiteral("part%1.img").arg(skip));
        // A volume is counted from its own first sector, so its job starts at 0 although the data
        // is at 411648 on the disk. The segment is given in sectors of the disk.
        const qint64 start = volume ? 0 : skip;
        // value(0) gives an empty string if no dialog came, which makes this a failed comparison
        // and not an access beyond the list.
        QCOMPARE(RunJob(image, start, start + count).value(0), QStringLiteral("Imaging Successful"));
        QCOMPARE(DdSha256(image, 0, count), DdSha256(DiskFile(), skip, count));

        ImageCreationWdgt *page = Page();
        QCOMPARE(page->m_pTree->topLevelItemCount(), 1);
        QTreeWidgetItem *imageRow = page->m_pTree->topLevelItem(0);
        QVERIFY(gApp.SelectedDrive);
        if (volume) {
            // The image of a volume is itself the volume: it has no child rows, and its segment is
            // all of its sectors, from 0 to count.
            QCOMPARE(imageRow->childCount(), 0);
            QCOMPARE(imageRow->text(ImageColumnFileSystem).trimmed(), QStringLiteral("NTFS"));
            QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindVolumeImage));
            QCOMPARE(gApp.ImageFileMode, quint8(1));
            QCOMPARE(gApp.SegmentStart, qint64(0));
            QCOMPARE(gApp.SegmentEnd, count);
            QVERIFY(page->m_pDeepScanRow->isVisible());
        } else {
            // With no partition table at sector 0 of the image, the data is offered as a single
            // raw volume below the image row.
            QCOMPARE(Column(ImageColumnName, imageRow), QStringList{"IMG_RAWVolume 1"});
            QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindImageVolume));
            QVERIFY(!page->m_pDeepScanRow->isVisible());
        }
    }

    // Stop after the first step, answered Yes: the partial image is listed
    // with exactly the sectors copied, which are the disk's.
    void stopAfterFirstStep()
    {
        QString why;
        if (!FixtureDisk(&why))
            QSKIP(qPrintable(why));
        gApp.SelectedDrive = SourceDisk();
        // Holds the job at progress value 1 until both questions have been answered. Without it
        // the copy could finish before the clicks and there would be nothing left to abort.
        QSemaphore stopped;
        QCreateImageThread &thread = Page()->ImageThread();
        // The direct connection runs the lambda in the thread that emits the signal, the job's
        // own. A queued one would run in the window's thread and block it in acquire(), so the
        // clicks below could never happen.
        const QMetaObject::Connection hold = connect(
            &thread, &QCreateImageThread::CreateImageProgressValue, &thread,
            [&](quint32 value) {
                if (value == 1)
                    stopped.acquire(); // the job waits for the user's answer
            },
            Qt::DirectConnection);
        // The lambda refers to the semaphore on this stack, while the thread object belongs to the
        // page and serves later tests.
        auto unhold = qScopeGuard([&] { disconnect(hold); });
        // The answers are used in order: No for the first click, Yes for the second.
        MessageAnswerer answers({QStringLiteral("NoButton"), QStringLiteral("YesButton")});
        const QString image = m_work.filePath(QStringLiteral("stopped.img"));
        Window()->ReshowImageCreationPage();
        Page()->StartImaging(image, QStringLiteral("0"), QStringLiteral("2097152"));
        QTRY_VERIFY(Page()->m_pSectorLine->text().contains(QLatin1String("0")));
        QCOMPARE(Page()->m_pDiskCaption->text(), QStringLiteral("Physical Disk:"));
        QCOMPARE(Page()->m_pEndValue->text().trimmed(), QStringLiteral("2097152"));
        KeepPictures(QStringLiteral("imaging_running"));
        QPushButton *stop = Window()->ScanBar->StopButtonOnOther;
        QVERIFY(stop->isVisible() && stop->isEnabled());
        stop->click(); // No: the job goes on
        QVERIFY(!gApp.ScanStopRequested);
        stop->click(); // Yes
        QVERIFY(gApp.ScanStopRequested);
        QCOMPARE(answers.Titles(), QStringList({"Abort Imaging", "Abort Imaging"}));
        // Released only once the stop is requested, so the job finds the request when it goes on.
        // It ends early with some sectors copied, which the bounds below check.
        stopped.release();
        const QStringList result = TakeJobResult();
        QCOMPARE(result, QStringList({"Imaging Aborted", "Image Aborted."}));

        const ImageTail tail = ReadImageTail(image, gApp.Product);
        QVERIFY2(tail.ok, qPrintable(tail.error));
        // The trailer must record what was copied, not the 2097152 sectors asked for. It is the
        // only source from which the image can later be opened with its true length.
        const qint64 copied = qint64(tail.trailer.SectorCount);
        QVERIFY(copied > 0 && copied < 2097152);
        QCOMPARE(copied, thread.SectorsCopied());
        QCOMPARE(DdSha256(image, 0, copied), DdSha256(DiskFile(), 0, copied));
        QCOMPARE(Page()->m_pTree->topLevelItemCount(), 1);
        Page()->OnDriveSelection(Page()->m_pTree->topLevelItem(0), 0);
        // The whole-image segment follows the trailer, so a scan of this image stops where the
        // copied data does.
        QCOMPARE(gApp.SegmentEnd, copied);
    }

    // What the created-image check refuses: no drive, the tree empty.
    void refusedImages_data()
    {
        // `product` picks what is put on disk: above 0 an image with a trailer of that product, 0
        // no file at all, -1 a file of 100 bytes.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("product");
        QTest::addColumn<QString>("message");
        QTest::newRow("the photo product's image") << "photo.img" << int(ProductPhotoRecovery)
                                                   << "Image is not created by Salvorix";
        // The content is a valid image of the right product, so the extension alone causes the
        // refusal.
        QTest::newRow("upper-case extension") << "upper.IMG" << int(ProductDataRecovery) << "Undefined Image Format";
        QTest::newRow("no such file") << "" << 0 << "Undefined Image Format";
        QTest::newRow("shorter than a trailer") << "short.img" << -1 << "Image is not created by Salvorix";
    }
    void refusedImages()
    {
        QFETCH(QString, name);
        QFETCH(int, product);
        QFETCH(QString, message);
        // The name missing.img has the accepted extension, so what is refused in that row is the
        // absence of the file.
        QString path = m_work.filePath(name.isEmpty() ? QStringLiteral("missing.img") : name);
        if (product > 0) {
            Drive *source = NewSourceVolume(3, 64, false);
            QVERIFY(WriteImage(path, QByteArray(64 * 512, '\x5a'), *source, quint8(product)));
            FreeDrive(source);
        } else if (product < 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(100, '\0'));
        }
        MessageAnswerer answers;
        Page()->ShowCreatedImage(path);
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(answers.seen[0].title, QStringLiteral("Invalid Image"));
        QCOMPARE(answers.seen[0].text.trimmed(), message);
        // A refusal must leave nothing behind: a drive kept in the list without a row would still
        // be there for the code that walks it.
        QVERIFY(!gApp.DriveList);
        QCOMPARE(Page()->m_pTree->topLevelItemCount(), 0);
    }

    // A job that fails never says it succeeded: the reason and the sectors
    // written, then the check of what is there.
    void failedJobs_data()
    {
        QTest::addColumn<bool>("uncreatable");
        QTest::newRow("destination cannot be created") << true;
        QTest::newRow("write fails after 1 MiB") << false;
    }
    void failedJobs()
    {
        QFETCH(bool, uncreatable);
        QString why;
        if (!FixtureDisk(&why))
            QSKIP(qPrintable(why));
        gApp.SelectedDrive = SourceDisk();
        QCreateImageThread &thread = Page()->ImageThread();
        // The thread is shared through the page, so the opener that fails is taken out even when a
        // check ends the test early.
        auto restore = qScopeGuard([&] { thread.SetImageOpener(nullptr); });
        // The parent folders do not exist, so the file cannot be created and the job fails before
        // its first sector.
        QString image = m_work.filePath(QStringLiteral("no/such/folder/a.img"));
        if (!uncreatable) {
            image = m_work.filePath(QStringLiteral("full.img"));
            thread.SetImageOpener([](const QString &path, QString *error) -> std::unique_ptr<QIODevice> {
                // A file that takes 1 MiB and then no more, as a full disk.
                class Full final : public QFile
                {
                public:
                    using QFile::QFile;
                    qint64 writeData(const char *data, qint64 len) override
                    {
                        // The limit is 1 << 20 = 1048576 bytes. At position 1048000, 576 bytes
                        // still fit and a longer write comes back short; at the limit the room is
                        // 0 and the write returns -1. The job meets both a short write and an
                        // error.
                        const qint64 room = qMax<qint64>(0, (1 << 20) - pos());
                        return room ? QFile::writeData(data, qMin(len, room)) : -1;
                    }
                };
                auto file = std::make_unique<Full>(path);
                // Unbuffered, so each write of the job reaches writeData directly. With a buffer
                // the failure could come at a later flush, away from the write that caused it.
                if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
                    *error = file->errorString();
                    return nullptr;
                }
                return file;
            });
        }
        MessageAnswerer answers;
        const QStringList result = RunJob(image, 0, 2097152);
        QCOMPARE(result.value(0), QStringLiteral("Imaging Failed"));
        QVERIFY(!result.value(1).contains(QLatin1String("successfully")));
        // The expected number is 0 when no file could be made, otherwise what the thread says it
        // copied. That second number is bounded on its own below: 1 MiB holds 2048 sectors.
        QVERIFY2(result.value(1).contains(QStringLiteral("Sectors written: %1 of 2097152.")
                                              .arg(uncreatable ? 0 : thread.SectorsCopied())),
                 qPrintable(result.value(1)));
        if (!uncreatable)
            QVERIFY(thread.SectorsCopied() > 0 && thread.SectorsCopied() <= 2048);
        // The check then finds no valid image.
        QCOMPARE(answers.Titles(), QStringList{"Invalid Image"});
        // The partial file has no trailer to open it by, so it must not be offered as an image.
        QCOMPARE(Page()->m_pTree->topLevelItemCount(), 0);
    }

    // The eleventh path replaces element count mod 10; the size stays 10.
    void historyRing()
    {
        // A store in memory keeps the eleven made-up paths out of the settings the other tests
        // use.
        fakes::MemorySettingsProvider provider;
        const std::unique_ptr<platform::SettingsStore> store = provider.Open(UserStoreLocation(gApp.Product));
        for (int i = 0; i < 11; ++i)
            ImageCreationWdgt::AddToImagingHistory(*store, QStringLiteral("/i/%1.img").arg(i));
        // The size is the number of entries held and stops at 10, while ImagingCount goes on
        // counting and decides the next place.
        QCOMPARE(store->Value(QStringLiteral("Imaging/size")).toInt(), 10);
        QCOMPARE(store->Value(QStringLiteral("ImagingCount")).toInt(), 11);
        // The path numbered 10 arrives when the count is 10, and 10 mod 10 = 0 puts it over the
        // first entry, /i/0.img. Paths 1 to 9 keep their places, so the list is not in order of
        // age.
        QStringList expected{"/i/10.img"};
        for (int i = 1; i < 10; ++i)
            expected << QStringLiteral("/i/%1.img").arg(i);
        QCOMPARE(ReadRecentScanInfo(*store, QStringLiteral("Imaging")), expected);
        // Stored entries are numbered from 1, so index 0 of the ring is under the key Imaging/1.
        QCOMPARE(store->Value(QStringLiteral("Imaging/1/Imaging")).toString(), QStringLiteral("/i/10.img"));
    }

    // Closing: nothing while a job runs, the product-naming question after.
    void closeQuestion()
    {
        MessageAnswerer answers({QStringLiteral("NoButton")});
        // ConfirmClose must return without asking while this is set. It is cleared before the
        // checks, so a failed one does not leave a job marked as running.
        gApp.ScanRunning = 1;
        Page()->ConfirmClose();
        gApp.ScanRunning = 0;
        QVERIFY(answers.seen.isEmpty());
        // Set for this test alone; init puts the edition back. The question below carries the
        // product name that goes with this edition.
        gApp.EditionCode = 6;
        Page()->ConfirmClose();
        QCOMPARE(answers.Titles(), QStringList{"Exit"});
        QCOMPARE(answers.seen[0].text.trimmed(), QStringLiteral("Do you want to close Corvanta ?"));
        // The answer was No, so the window has to stay open.
        QVERIFY(m_window->isVisible());
    }

    // BitLocker volumes as a volume image and inside an MBR (type 7), by
    // every road of the dialog: the row reads NTFS and the first sector
    // decrypts to the plain volume's; failures say "Failed Scan", Cancel
    // says nothing, and neither leaves BitLocker mode on.
    void bitLocker_data()
    {
        QTest::addColumn<bool>("insideDisk");
        QTest::addColumn<QString>("volume");
        QTest::addColumn<int>("road");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("unlocked");
        // 0 says that the volume must open without asking, as the clear-key rows do.
        QTest::addColumn<int>("dialogs"); // the unlock dialog shown
        QTest::addColumn<QString>("message");
        const int password = UnlockAnswer::Password, cancel = UnlockAnswer::Cancel;
        // Each case runs on a bare volume and again inside a partition, where the volume starts at
        // sector 2048 and a mistaken offset would show.
        for (bool inside : {false, true}) {
            const char *where = inside ? "in an MBR, " : "volume image, ";
            QTest::addRow("%spassword", where) << inside << "xts128.img" << password << kPassword << true << 1 << "";
            QTest::addRow("%srecovery password", where)
                << inside << "xts128.img" << password << kRecovery << true << 1 << "";
            // The road and text are never used here: the key is in the volume's metadata and no
            // dialog appears.
            QTest::addRow("%sclear key", where) << inside << "clear.img" << password << "" << true << 0 << "";
            QTest::addRow("%swrong password", where)
                << inside << "xts128.img" << password << "Fixture-Passw0rx" << false << 1 << "Failed Scan";
            QTest::addRow("%scancel", where) << inside << "cbc128.img" << cancel << "" << false << 1 << "";
            // An empty password ends as Cancel does: one dialog, no message, still locked.
            QTest::addRow("%sempty password", where) << inside << "cbc128.img" << password << "" << false << 1 << "";
        }
    }
    void bitLocker()
    {
        QFETCH(bool, insideDisk);
        QFETCH(QString, volume);
        QFETCH(int, road);
        QFETCH(QString, text);
        QFETCH(bool, unlocked);
        QFETCH(int, dialogs);
        QFETCH(QString, message);
        QString why;
        if (!LockedVolumes(&why))
            QSKIP(qPrintable(why));
        QFile locked(LockedDir() + QLatin1Char('/') + volume);
        QVERIFY(locked.open(QIODevice::ReadOnly));
        QByteArray data = locked.readAll();
        // Taken before the padding is added, so it remains the size of the volume. The partition
        // entry written by sfdisk needs this number, not the size of the whole image.
        const qint64 sectors = data.size() / 512;
        // The row's name goes into the file name so that each row has its own image; spaces and
        // commas are replaced.
        const QString image = m_work.filePath(QStringLiteral("locked-%1-%2.img").arg(insideDisk).arg(QTest::currentDataTag()).replace(' ', '_').replace(',', '_'));
        Drive *source = nullptr;
        if (insideDisk) {
            // 2048 empty sectors, 1 MiB, go in front of the volume to make room for the partition
            // table, which is written into sector 0 afterwards.
            data.prepend(QByteArray(2048 * 512, '\0'));
            TestDisk d;
            d.sectors = data.size() / 512;
            source = NewDrive(DriveKindFixedDisk);
            source->Disk()->DriveNumber = 0x80;
            source->Disk()->SectorUnits = 1;
            source->Disk()->SectorCount = d.sectors;
            source->Disk()->Identity = NewDiskIdentity();
        } else {
            source = NewSourceVolume(3, sectors, true);
        }
        QVERIFY(WriteImage(image, data, *source, gApp.Product));
        FreeDrive(source);
        if (insideDisk) {
            // sfdisk works on the finished image, tail included. The table goes into the first
            // sector and the explicit start and size, both in sectors, keep the partition clear of
            // the tail. The two --no options suit a plain file, which no kernel device stands
            // behind.
            QProcess sfdisk;
            sfdisk.start(QStringLiteral("sfdisk"), {QStringLiteral("--no-reread"), QStringLiteral("--no-tell-kernel"),
                                                    QStringLiteral("-q"), image});
            sfdisk.waitForStarted();
            sfdisk.write(QStringLiteral("label: dos\nstart=2048, size=%1, type=7\n").arg(sectors).toLatin1());
            // sfdisk reads its script until the end of input; with the channel left open it would
            // wait until the timeout.
            sfdisk.closeWriteChannel();
            QVERIFY(sfdisk.waitForFinished(60000));
            QCOMPARE(sfdisk.exitCode(), 0);
        }

        MessageAnswerer answers;
        Page()->ShowCreatedImage(image);
        QVERIFY(answers.seen.isEmpty());
        // Set by ShowCreatedImage, which selects the volume by itself. The unlock changes this
        // record in place, so the pointer is used again for the checks after it.
        Drive *selected = gApp.SelectedDrive;
        QVERIFY(selected && selected->Volume());
        QCOMPARE(selected->Kind, quint8(insideDisk ? DriveKindImageVolume : DriveKindVolumeImage));
        QCOMPARE(selected->Volume()->BitLocker, quint8(1));
        // StartSector counts from the start of the image, so the same value serves for the read
        // after the unlock.
        const qint64 first = insideDisk ? 2048 : 0;
        QCOMPARE(selected->Volume()->StartSector, first);

        // Must exist before CheckEncryptedVolume, which does not return until the dialog is
        // answered.
        UnlockAnswer answer(UnlockAnswer::Road(road), text);
        const bool ok = Page()->CheckEncryptedVolume();
        QCOMPARE(ok, unlocked);
        QCOMPARE(answer.asked, dialogs);
        QCOMPARE(answers.Titles(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(gApp.BitLockerMode, quint8(unlocked ? 1 : 0));
        if (unlocked) {
            QCOMPARE(selected->Volume()->GetFsName(), QStringLiteral("NTFS"));
            QCOMPARE(selected->Volume()->FsCode, quint8(7));
            QCOMPARE(selected->Volume()->FileSysKind, quint8(FileSysNtfs));
            QByteArray sector(512, '\0');
            // Returns the number of sectors read. The buffer starts as zeros, so the comparison
            // below passes only if the read delivered the decrypted sector.
            QCOMPARE(ReadImageVolumeSectors(1, first, sector.data(), 512), 1);
            QCOMPARE(sector, ReadBytes(LockedDir() + QStringLiteral("/ntfs.plain"), 0, 512));
        } else {
            // After a failure or Cancel the 152 bytes of unlock context must be zero again, so no
            // half-set state is taken for an unlocked volume.
            const QByteArray zero(152, '\0');
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(selected->Volume()->BitLockerContext), 152), zero);
        }
        // The image file was only read and is not held open.
        QCOMPARE(RunProgram(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("ls -l /proc/$PPID/fd | grep -c -- \"$1\" || true"), QStringLiteral("x"), image}).trimmed(), QStringLiteral("0"));
    }

    // The startup key file's road, against an engine that wants the file.
    void startupKeyFile()
    {
        const QString key = m_work.filePath(QStringLiteral("startup.BEK"));
        {
            // The block closes the file, which writes out its bytes before the dialog is given the
            // path.
            QFile f(key);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("startup key bytes");
        }
        // Marked as BitLocker, since the image itself is only zeros and has nothing to recognise
        // the volume by.
        Drive *source = NewSourceVolume(3, 64, true);
        const QString image = m_work.filePath(QStringLiteral("keyfile.img"));
        QVERIFY(WriteImage(image, QByteArray(64 * 512, '\0'), *source, gApp.Product));
        FreeDrive(source);
        Page()->ShowCreatedImage(image);
        // Installed after the image is shown, so only the unlock goes through it; cleanup removes
        // it.
        KeyFileEngine engine;
        SetBitLockerEngine(&engine);
        UnlockAnswer answer(UnlockAnswer::KeyFile, key);
        QVERIFY(Page()->CheckEncryptedVolume());
        // Shows that the content of the file chosen in the dialog, and not just its path, reached
        // the second metadata read.
        QCOMPARE(engine.keySeen, QByteArray("startup key bytes"));
        QCOMPARE(gApp.SelectedDrive->Volume()->GetFsName(), QStringLiteral("NTFS"));
    }
};

// With the widgets module in use this main creates a QApplication, which the window needs. The
// class is declared in a .cpp file, so its generated moc code has to be included at the end.
QTEST_MAIN(TestImagingPage)
#include "tst_imaging_page.moc"
