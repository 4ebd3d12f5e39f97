// The Recover From Image page in-process: the stored list of images, Add,
// clicks on image and volume rows, Remove, the Deep Scan switch and the
// page inside the main window in the three themes. The images are small
// files written here and wrapped as the program's disk images.
#include "VolumeIds.h"
#include "tests/ui/main/ModalAnswer.h"
#include "tests/ui/setup/SetupTestSupport.h"

#include "DiskImageFiles.h"
#include "FakeApfsProber.h"

#include "core/ByteOrder.h"
#include "core/ScrollBarStyleSheet.h"
#include "disk/BitLockerUnlock.h"
#include "disk/SectorEngines.h"
#include "disk/DriveList.h"
#include "disk/GptGuids.h"
#include "imaging/ImageCreationWdgt.h"
#include "imaging/ZozozudiFromImage.h"
#include "platform/SettingsStore.h"
#include "saving/ScanInfoRecentList.h"
#include "ui/kit/DeepScanSwitch.h"
#include "ui/kit/KitButtons.h"
#include "ui/kit/ResultViews.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/MainWindow.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>


namespace {

void PutEntry(QByteArray &image, int index, quint8 type, quint32 start, quint32 count)
{
    quint8 *e = reinterpret_cast<quint8 *>(image.data()) + 446 + 16 * index;
    e[4] = type;
    WriteLittleEndian32(e + 8, start);
    WriteLittleEndian32(e + 12, count);
    image[510] = char(0x55);
    image[511] = char(0xAA);
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void StoreImages(const QStringList &paths)
{
    auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
    store->Remove(QStringLiteral("Imaging"));
    store->SetValue(QStringLiteral("Imaging/size"), paths.size());
    for (int i = 0; i < paths.size(); ++i)
        store->SetValue(RecentScanInfoKey(QStringLiteral("Imaging"), i), paths[i]);
}

// "name|kind|first sector" of every row, children indented.
QStringList Rows(const ZozozudiFromImage &page)
{
    QStringList rows;
    for (QTreeWidgetItemIterator it(page.ImageList()); *it; ++it) {
        const QTreeWidgetItem *item = *it;
        rows << QStringLiteral("%1%2|%3|%4")
                    .arg(item->parent() ? QStringLiteral("  ") : QString(), item->text(ZozozudiFromImage::ColumnName),
                         item->text(ZozozudiFromImage::ColumnKind), item->text(ZozozudiFromImage::ColumnId));
    }
    return rows;
}

// The texts of the message dialogs `action` opens, each closed at once.
QStringList MessagesOf(const std::function<void()> &action)
{
    QStringList seen;
    auto answered = AnswerNextModal([&seen](QWidget *dialog) {
        seen << DialogTexts(dialog);
        dialog->close();
    }, 500);
    action();
    QTest::qWait(20);
    CancelPendingAnswers();
    return seen;
}

bool SwitchShown(const ZozozudiFromImage &page)
{
    return page.DeepScanGroove()->isVisibleTo(const_cast<ZozozudiFromImage *>(&page))
        && page.DeepScanLabel()->isVisibleTo(const_cast<ZozozudiFromImage *>(&page));
}

QStringList ImageDriveKinds()
{
    QStringList kinds;
    for (const Drive *d = gApp.DriveList; d; d = d->Next)
        kinds << QString::number(d->Kind);
    return kinds;
}

// An unlock engine whose volumes carry a clear key: no dialog, every step
// succeeds, the key checks on an exFAT boot sector.
class ClearKeyEngine final : public BitLockerUnlockEngine
{
public:
    bool Available() const override { return true; }
    bool OpenVolume(const platform::RawDevice &volume, BitLockerVolumeContext &) override { return volume.IsOpen(); }
    bool ReadMetadata(const platform::RawDevice &, BitLockerVolumeContext &, const QByteArray &, bool *clearKey) override
    {
        *clearKey = true;
        return true;
    }
    bool ReadKeyFile(const platform::RawDevice &, BitLockerVolumeContext &, QFile &, QByteArray &) override
    {
        return false;
    }
    void FreeMetadata(BitLockerVolumeContext &) override {}
    bool GetFvek(BitLockerVolumeContext &, const QByteArray *, const QByteArray *) override { return true; }
    bool VerifyKey(const platform::RawDevice &, BitLockerVolumeContext &, QByteArray &boot) override
    {
        boot = QByteArray(512, '\0');
        boot.replace(3, 8, "EXFAT   ");
        return true;
    }
};

// The decrypting reader: the volume's first sector says NTFS; where it was
// asked to read is kept.
class NtfsBehindBitLocker final : public SectorEngines
{
public:
    qint64 offset = -1;
    quint32 BitLockerReadSectors(quint32, void *, void *buffer, quint32 bytes, qint64 at, int decrypt,
                                 const platform::RawDevice &device) override
    {
        offset = at;
        if (!decrypt || !device.IsOpen() || bytes < 11)
            return 0;
        std::memset(buffer, 0, bytes);
        std::memcpy(static_cast<char *>(buffer) + 3, "NTFS    ", 8);
        return 1;
    }
};

} // namespace

class TestImagePage : public QObject
{
    Q_OBJECT

    MainWindowEnvironment *m_env = nullptr;
    QTemporaryDir m_dir;
    QString m_disk, m_disk2, m_volume, m_raw, m_photo, m_apfs, m_macGpt;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    std::unique_ptr<ZozozudiFromImage> Page()
    {
        auto page = std::make_unique<ZozozudiFromImage>();
        page->show();
        page->ResetDeepScanSlider();
        page->OnSetSliderImage();
        page->HideVolumeArea();
        page->ReloadImageList();
        return page;
    }

private slots:
    void initTestCase()
    {
        m_env = new MainWindowEnvironment;
        ScrollBarStyleSheet composer;
        QVERIFY(m_dir.isValid());
        // A disk with two FAT32 partitions (type 0x0B) and a volume image.
        QByteArray disk(64 * 1024, '\0');
        PutEntry(disk, 0, 0x0B, 8, 32);
        PutEntry(disk, 1, 0x0B, 40, 64);
        m_disk = Path("disk.img");
        QVERIFY(WriteFile(m_disk, disk) && WrapAsDiskImage(m_disk, DriveKindFixedDisk));
        m_disk2 = Path("second.img");
        QVERIFY(WriteFile(m_disk2, disk) && WrapAsDiskImage(m_disk2, DriveKindRemovableDisk));
        m_volume = Path("volume.img");
        QVERIFY(WriteFile(m_volume, QByteArray(8192, '\0')) && WrapAsDiskImage(m_volume, DriveKindVolume));
        m_raw = Path("raw.img");
        QVERIFY(WriteFile(m_raw, QByteArray(8192, '\0')) && WrapAsDiskImage(m_raw, DriveKindVolume, 1,
                                                                            ProductDataRecovery, true));
        m_photo = Path("photo.img");
        QVERIFY(WriteFile(m_photo, disk) && WrapAsDiskImage(m_photo, DriveKindFixedDisk, 1, ProductPhotoRecovery));
        // A GPT whose only partition is an APFS container at sector 40.
        QByteArray apfs(128 * 512, '\0');
        PutEntry(apfs, 0, 0xEE, 1, 127);
        apfs.replace(512, 8, "EFI PART");
        apfs.replace(1024, 16, QByteArray(reinterpret_cast<const char *>(kApfsGuid.data()), 16));
        apfs[1024 + 16] = 1;
        WriteLittleEndian64(reinterpret_cast<quint8 *>(apfs.data()) + 1024 + 32, 40);
        WriteLittleEndian64(reinterpret_cast<quint8 *>(apfs.data()) + 1024 + 40, 100);
        apfs.replace(40 * 512 + 32, 4, "NXSB");
        WriteLittleEndian32(reinterpret_cast<quint8 *>(apfs.data()) + 40 * 512 + 36, 4096);
        WriteLittleEndian64(reinterpret_cast<quint8 *>(apfs.data()) + 40 * 512 + 40, 7);
        m_apfs = Path("apfs.img");
        QVERIFY(WriteFile(m_apfs, apfs) && WrapAsDiskImage(m_apfs, DriveKindFixedDisk));
        // A GPT without its protective MBR entry (read by the Apple-style
        // walk only): HFS+ "MacPage" at 40, Linux data at 104, and an HFS+
        // entry past the end of the file.
        QByteArray mac(256 * 512, '\0');
        mac[510] = char(0x55);
        mac[511] = char(0xAA);
        mac.replace(512, 8, "EFI PART");
        const auto entry = [&mac](int index, const Guid &type, quint64 first, quint64 last, const char *name) {
            char *e = mac.data() + 1024 + 128 * index;
            std::memcpy(e, type.data(), 16);
            e[16] = char(index + 1);
            WriteLittleEndian64(reinterpret_cast<quint8 *>(e + 32), first);
            WriteLittleEndian64(reinterpret_cast<quint8 *>(e + 40), last);
            for (int i = 0; name[i]; ++i)
                e[56 + 2 * i] = name[i];
        };
        entry(0, kHfsPlusGuid, 40, 103, "MacPage");
        entry(1, kLinuxDataGuid, 104, 167, "");
        entry(2, kHfsPlusGuid, 100000, 100063, "Beyond");
        mac.replace(40 * 512 + 1024, 2, "H+");
        m_macGpt = Path("macgpt.img");
        QVERIFY(WriteFile(m_macGpt, mac) && WrapAsDiskImage(m_macGpt, DriveKindFixedDisk));
    }

    void cleanupTestCase()
    {
        FreeGlobalDriveList();
        delete m_env;
    }

    void init()
    {
        FreeGlobalDriveList();
        gApp.SelectedDrive = nullptr;
        gApp.ImageFilePath.clear();
        gApp.Theme = ThemeDark;
        gApp.EditionCode = 4;
        gApp.LanguageFlags.fill(0);
        StoreImages({});
    }

    // The stored list in order, once per path, without deleted files and
    // other products' images; the first image is the source at once.
    void reloadTheStoredList()
    {
        const QString deleted = Path("deleted.img");
        QVERIFY(WriteFile(deleted, QByteArray(1024, '\0')) && WrapAsDiskImage(deleted, DriveKindFixedDisk));
        QVERIFY(QFile::remove(deleted));
        StoreImages({m_disk, m_disk, deleted, m_photo, m_volume});
        auto page = Page();
        QCOMPARE(Rows(*page), (QStringList{"disk.img|9|", "  IMG_Volume 1|10|8", "  IMG_Volume 2|10|40",
                                           "volume.img|8|"}));
        QVERIFY(page->HasImages());
        QVERIFY(page->ImageList()->topLevelItem(0)->isSelected());
        QVERIFY(page->ImageList()->topLevelItem(0)->isExpanded());
        QVERIFY(gApp.SelectedDrive);
        QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindDiskImage));
        QCOMPARE(gApp.ImageFilePath, m_disk);
        QCOMPARE(page->CurrentKind(), int(ImageRowDiskImage));
        QVERIFY(!SwitchShown(*page));
        QVERIFY(page->RemoveButton()->isEnabled());
        const QTreeWidgetItem *image = page->ImageList()->topLevelItem(0);
        QCOMPARE(image->text(ZozozudiFromImage::ColumnDate),
                 QLatin1Char(' ') + CreatedText(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 31))));
        QCOMPARE(image->text(ZozozudiFromImage::ColumnPath), m_disk);
        QCOMPARE(image->child(0)->text(ZozozudiFromImage::ColumnFileSystem), QStringLiteral("FAT32"));
        QCOMPARE(image->child(0)->text(ZozozudiFromImage::ColumnSize), QStringLiteral("16 KB "));
    }

    // One disk image, one size text: this page's row, the drive it loads
    // (what the lost-partition page and the scan show) and the imaging
    // page's row. The data ends 2 KiB short of 256 MiB, so a count that
    // takes in the record and trailer or a formatter that cuts reads
    // 255.99 MB.
    void oneSizeTextOfADiskImage()
    {
        const QString path = Path("near256.img");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize((qint64(256) << 20) - 2048));
        }
        QVERIFY(WrapAsDiskImage(path, DriveKindFixedDisk));
        StoreImages({path});
        auto page = Page();
        QVERIFY(gApp.SelectedDrive);
        const QString listed = page->ImageList()->topLevelItem(0)->text(ZozozudiFromImage::ColumnSize).trimmed();
        QCOMPARE(listed, QStringLiteral("256.00 MB"));
        QCOMPARE(gApp.SelectedDrive->GetSizeText(), listed);

        FreeGlobalDriveList();
        gApp.SelectedDrive = nullptr;
        ImageCreationWdgt imaging;
        imaging.ShowCreatedImage(path);
        QVERIFY(imaging.m_pTree->topLevelItemCount() > 0);
        QCOMPARE(imaging.m_pTree->topLevelItem(0)->text(ImageColumnSize).trimmed(), listed);
        FreeGlobalDriveList();
        gApp.SelectedDrive = nullptr;
        QVERIFY(QFile::remove(path));
    }

    void emptyStoredList()
    {
        Drive *before = NewDrive(DriveKindVolume);
        AppendDrive(before);
        gApp.SelectedDrive = before;
        auto page = Page();
        QVERIFY(!page->HasImages());
        QCOMPARE(gApp.SelectedDrive, before);
        QVERIFY(!SwitchShown(*page));
        QVERIFY(!page->RemoveButton()->isEnabled());
        gApp.SelectedDrive = nullptr;
    }

    // Add: the name rule with its message, a path already listed, another
    // product's image, and an image added, selected and not stored.
    void addImages()
    {
        StoreImages({m_disk});
        auto page = Page();
        const QString upper = Path("copy.IMG");
        QVERIFY(QFile::copy(m_volume, upper));
        page->AddFileAnswer = [&] { return upper; };
        QStringList seen = MessagesOf([&] { page->OnAdd(); });
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen[0].contains("Invalid Image") && seen[0].contains("It is not a valid image file.")
                     && seen[0].contains("Please select a valid image (*.img) file that is created by Salvorix."),
                 qPrintable(seen[0]));
        QCOMPARE(page->ImageList()->topLevelItemCount(), 1);

        // Listed already: selected again without a word.
        page->AddFileAnswer = [&] { return m_disk; };
        QCOMPARE(MessagesOf([&] { page->OnAdd(); }), QStringList{});
        QCOMPARE(page->ImageList()->topLevelItemCount(), 1);
        // Every refusal says why, and where other images open.
        QTemporaryDir raw;
        const QString fat = raw.filePath(QStringLiteral("usb-stick.img"));
        // A raw FAT image as dd or mkfs.fat leaves it, no trailer of ours.
        QProcess mkfs;
        mkfs.setStandardInputFile(QProcess::nullDevice());
        mkfs.start(QStringLiteral("mkfs.fat"), FatVolumeId(QStringLiteral("tst_image_page stick ") + fat)
                                                    + QStringList{QStringLiteral("-C"), fat, QStringLiteral("1024")});
        QVERIFY2(mkfs.waitForFinished(60000) && mkfs.exitCode() == 0, qPrintable(mkfs.readAllStandardError()));
        const QString vmdk = raw.filePath(QStringLiteral("disk.vmdk"));
        QVERIFY(QFile::copy(fat, vmdk));
        const QList<QPair<QString, QString>> refused{
            {m_photo, "The disk image was made by another edition of the program."},
            {fat, "The file is not a disk image of this program."},
            {vmdk, "The file name does not end in \".img\"."}};
        for (const auto &file : refused) {
            page->AddFileAnswer = [&] { return file.first; };
            const QStringList said = MessagesOf([&] { page->OnAdd(); });
            QCOMPARE(said.size(), 1);
            QVERIFY2(said[0].contains(file.second) && said[0].contains("Raw disk images (dd) are not read yet")
                         && said[0].contains("VMDK"),
                     qPrintable(said[0]));
            QCOMPARE(page->ImageList()->topLevelItemCount(), 1);
        }
        QCOMPARE(gApp.ImageFilePath, m_disk);

        page->AddFileAnswer = [&] { return m_volume; };
        page->OnAdd();
        QCOMPARE(page->ImageList()->topLevelItemCount(), 2);
        QTreeWidgetItem *added = page->ImageList()->topLevelItem(1);
        QVERIFY(added->isSelected());
        QCOMPARE(page->ImageList()->selectedItems().size(), 1);
        QCOMPARE(gApp.ImageFilePath, m_volume);
        QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindVolumeImage));
        QVERIFY(SwitchShown(*page));
        // Not stored: the next reload shows the stored list again.
        page->ReloadImageList();
        QCOMPARE(Rows(*page), (QStringList{"disk.img|9|", "  IMG_Volume 1|10|8", "  IMG_Volume 2|10|40"}));
    }

    void productTextsOfTheNameRule_data()
    {
        QTest::addColumn<quint8>("product");
        QTest::addColumn<int>("edition");
        QTest::addColumn<QString>("name");
        QTest::newRow("Corvanta") << quint8(ProductDataRecovery) << 6 << "Corvanta";
        QTest::newRow("Tessarch") << quint8(ProductDataRecovery) << 7 << "Tessarch";
        QTest::newRow("Lumarine") << quint8(ProductPhotoRecovery) << 4 << "Lumarine";
    }
    void productTextsOfTheNameRule()
    {
        QFETCH(quint8, product);
        QFETCH(int, edition);
        QFETCH(QString, name);
        const quint8 oldProduct = gApp.Product;
        gApp.Product = product;
        gApp.EditionCode = quint8(edition);
        auto page = Page();
        page->AddFileAnswer = [] { return QStringLiteral("/tmp/some.iso"); };
        const QStringList seen = MessagesOf([&] { page->OnAdd(); });
        gApp.Product = oldProduct;
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen[0].contains(QStringLiteral("file that is created by %1.").arg(name)), qPrintable(seen[0]));
    }

    // Clicks: volume rows select their volume and show the switch with
    // Remove disabled; image rows select the image, hide the switch and
    // enable Remove. A second image replaces the first one's drives.
    void clicksOnRows()
    {
        StoreImages({m_disk, m_disk2, m_volume, m_raw});
        auto page = Page();
        MyTreeWidget *list = page->ImageList();
        QTreeWidgetItem *second = list->topLevelItem(0)->child(1);
        list->setCurrentItem(second);
        page->OnImageClicked(second, 0);
        QVERIFY(gApp.SelectedDrive);
        QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindImageVolume));
        QCOMPARE(gApp.SelectedDrive->Volume()->StartSector, qint64(40));
        QCOMPARE(gApp.SelectedDrive->GetDisplayName(), QStringLiteral("IMG_Volume 2"));
        QVERIFY(!page->RemoveButton()->isEnabled());
        QVERIFY(SwitchShown(*page));
        QVERIFY(list->isEnabled());
        // The same row again: the image's volumes are not appended twice.
        page->OnImageClicked(second, 0);
        QCOMPARE(ImageDriveKinds(), (QStringList{"6", "10", "10"}));

        QTreeWidgetItem *other = list->topLevelItem(1);
        page->OnImageClicked(other, 0);
        QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindRemovableDiskImage));
        QCOMPARE(ImageDriveKinds(), QStringList{"9"});
        QVERIFY(page->RemoveButton()->isEnabled());
        QVERIFY(!SwitchShown(*page));

        page->OnImageClicked(list->topLevelItem(2), 0);
        QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindVolumeImage));
        QVERIFY(SwitchShown(*page));
        // A volume image without a recognised file system: no switch.
        page->OnImageClicked(list->topLevelItem(3), 0);
        QCOMPARE(gApp.SelectedDrive->Volume()->RawRegion, quint8(16));
        QVERIFY(!SwitchShown(*page));
        QCOMPARE(gApp.DeepScanSelected, quint8(0));
    }

    // Rows that no table walk makes a drive for select one made from the
    // row, named as the row; a row past the end of the file is said on its
    // click and on Scan (HasImages), and the other rows still select.
    void rowsWithoutATableDrive()
    {
        StoreImages({m_macGpt});
        auto page = Page();
        QCOMPARE(Rows(*page), (QStringList{"macgpt.img|9|", "  MacPage|10|40", "  Linux Drive 0|10|104",
                                           "  Beyond|10|100000"}));
        QTreeWidgetItem *image = page->ImageList()->topLevelItem(0);
        const auto click = [&](int row) {
            page->ImageList()->setCurrentItem(image->child(row));
            return MessagesOf([&] { page->OnImageClicked(image->child(row), 0); });
        };
        QCOMPARE(click(0), QStringList{});
        QVERIFY(gApp.SelectedDrive);
        QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindImageVolume));
        QCOMPARE(gApp.SelectedDrive->Volume()->StartSector, qint64(40));
        QCOMPARE(gApp.SelectedDrive->Volume()->SectorCount, qint64(64));
        QCOMPARE(gApp.SelectedDrive->Volume()->FileSysKind, quint8(FileSysHfsPlus));
        QCOMPARE(gApp.SelectedDrive->GetDisplayName(), QStringLiteral("MacPage"));
        QCOMPARE(MessagesOf([&] { QVERIFY(page->HasImages()); }), QStringList{});

        QCOMPARE(click(1), QStringList{});
        QVERIFY(gApp.SelectedDrive);
        QCOMPARE(gApp.SelectedDrive->Volume()->FileSysKind, quint8(FileSysExt));
        QCOMPARE(gApp.SelectedDrive->GetDisplayName(), QStringLiteral("Linux Drive 0"));

        QStringList seen = click(2);
        QCOMPARE(seen.size(), 1);
        QVERIFY2(seen[0].contains("lies outside the image file"), qPrintable(seen[0]));
        QCOMPARE(gApp.SelectedDrive, nullptr);
        QVERIFY(page->ImageList()->isEnabled());
        seen = MessagesOf([&] { QVERIFY(!page->HasImages()); });
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].contains("other volumes of the image can still be scanned"));

        QCOMPARE(click(0), QStringList{});
        QCOMPARE(gApp.SelectedDrive->Volume()->StartSector, qint64(40));
    }

    // A double-click does what a click does; while the drive list is
    // rebuilt the busy labels cover the list, which takes no clicks, and
    // afterwards the row shown is the source again.
    void doubleClickAndBusyLabels()
    {
        StoreImages({m_disk, m_volume});
        auto page = Page();
        MyTreeWidget *list = page->ImageList();
        QTreeWidgetItem *second = list->topLevelItem(0)->child(1);
        list->setCurrentItem(second);
        page->OnItemDoubleClicked(second, 0);
        QVERIFY(gApp.SelectedDrive);
        QCOMPARE(gApp.SelectedDrive->Volume()->StartSector, qint64(40));
        QCOMPARE(page->CurrentKind(), int(ImageRowImageVolume));

        page->OnWidgetDisable();
        QVERIFY(page->BusyPictureLabel()->isVisible());
        QVERIFY(page->BusyTextLabel()->isVisible());
        QVERIFY(page->BusyPictureLabel()->movie() && page->BusyPictureLabel()->movie()->isValid());
        QVERIFY(!list->isEnabled());
        QVERIFY(!page->AddButton()->isEnabled());
        QVERIFY(!page->RemoveButton()->isEnabled());
        // The labels lie inside the list, side by side.
        const QRect area = list->rect();
        QVERIFY(area.contains(page->BusyPictureLabel()->geometry()));
        QCOMPARE(page->BusyTextLabel()->x(), page->BusyPictureLabel()->geometry().right() + 1);
        page->OnItemDoubleClicked(list->topLevelItem(1), 0);
        QCOMPARE(page->CurrentKind(), int(ImageRowImageVolume));

        gApp.SelectedDrive = nullptr; // as when the rebuild dropped the source
        page->OnReLoadingDrive();
        QVERIFY(!page->BusyPictureLabel()->isVisible());
        QVERIFY(!page->BusyTextLabel()->isVisible());
        QVERIFY(list->isEnabled());
        QVERIFY(page->AddButton()->isEnabled());
        QVERIFY(gApp.SelectedDrive);
        QCOMPARE(gApp.SelectedDrive->Volume()->StartSector, qint64(40));

        // Hidden, the page ignores the rebuild.
        page->hide();
        page->OnWidgetDisable();
        QVERIFY(list->isEnabled());
        QVERIFY(!page->BusyTextLabel()->isVisibleTo(page.get()));
    }

    // A click on an image whose file has gone: "Undefined Image Format",
    // the earlier source stays.
    void clickOnAVanishedImage()
    {
        const QString gone = Path("gone.img");
        QVERIFY(QFile::copy(m_volume, gone));
        StoreImages({m_disk, gone});
        auto page = Page();
        const Drive *before = gApp.SelectedDrive;
        QVERIFY(QFile::remove(gone));
        const QStringList seen = MessagesOf([&] { page->OnImageClicked(page->ImageList()->topLevelItem(1), 0); });
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen[0].contains("Undefined Image Format"));
        QCOMPARE(gApp.SelectedDrive, before);
    }

    // The same APFS row twice: the same container start and volume ids.
    void apfsRowTwice()
    {
        FakeApfsProber prober;
        prober.volumes = {{"Macintosh HD", ApfsRoleNone}, {"Data", ApfsRoleData}};
        ScopedProber installed(&prober);
        StoreImages({m_apfs});
        auto page = Page();
        QCOMPARE(Rows(*page), (QStringList{"apfs.img|9|", "  Macintosh HD|10|40", "  Data|10|40"}));
        QTreeWidgetItem *data = page->ImageList()->topLevelItem(0)->child(1);
        QCOMPARE(data->text(ZozozudiFromImage::ColumnFolder), QStringLiteral("9"));
        QStringList picks;
        for (int click = 0; click < 2; ++click) {
            page->OnImageClicked(data, 0);
            QVERIFY(gApp.SelectedDrive);
            const VolumeRecord *v = gApp.SelectedDrive->Volume();
            picks << QStringLiteral("%1 %2 %3 %4").arg(v->StartSector).arg(v->ApfsVolumeOid).arg(v->ApfsVolumeIndex2)
                         .arg(gApp.SelectedDrive->GetDisplayName());
        }
        QCOMPARE(picks, (QStringList{"40 1027 1 Data", "40 1027 1 Data"}));
    }

    // Remove takes the first selected row (an image with its volumes);
    // the next selected row is clicked; the last removal hides the switch.
    void removeRows()
    {
        StoreImages({m_disk, m_volume});
        auto page = Page();
        MyTreeWidget *list = page->ImageList();
        list->setSelectionMode(QAbstractItemView::MultiSelection);
        list->topLevelItem(1)->setSelected(true);
        page->OnRemove();
        QCOMPARE(Rows(*page), QStringList{"volume.img|8|"});
        QCOMPARE(gApp.ImageFilePath, m_volume);
        QVERIFY(SwitchShown(*page));
        QVERIFY(page->RemoveButton()->isEnabled());
        list->topLevelItem(0)->setSelected(true);
        page->OnRemove();
        QVERIFY(!page->HasImages());
        QVERIFY(!page->RemoveButton()->isEnabled());
        QVERIFY(!SwitchShown(*page));
        // The stored list is as it was.
        page->ReloadImageList();
        QCOMPARE(list->topLevelItemCount(), 2);
    }

    // A BitLocker volume of an image is unlocked before its scan; its
    // decrypted first sector, read through the page's image reader from the
    // volume's start, names its file system.
    void unlockAVolumeOfAnImage()
    {
        StoreImages({m_disk});
        auto page = Page();
        QTreeWidgetItem *second = page->ImageList()->topLevelItem(0)->child(1);
        page->OnImageClicked(second, 0);
        Drive *drive = gApp.SelectedDrive;
        QVERIFY(drive);
        drive->Volume()->BitLocker = 1;
        ClearKeyEngine engine;
        SetBitLockerEngine(&engine);
        NtfsBehindBitLocker reader;
        ScopedSectorEngines installed(&reader);
        QStringList seen;
        bool unlocked = false;
        seen = MessagesOf([&] { unlocked = page->CheckEncryptedVolume(); });
        SetBitLockerEngine(nullptr);
        QVERIFY2(unlocked, qPrintable(seen.join('|')));
        QCOMPARE(gApp.BitLockerMode, quint8(1));
        QCOMPARE(reader.offset, qint64(0));
        QCOMPARE(drive->Volume()->GetFsName(), QStringLiteral("NTFS"));
        QCOMPARE(drive->Volume()->StartSector, qint64(40));
        gApp.BitLockerMode = 0;
    }

    // The edition's default and where the switch snaps.
    void deepScanSwitch_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("shown");
        QTest::newRow("edition 6 resets on") << 6 << -1 << 100;
        QTest::newRow("edition 7 resets on") << 7 << -1 << 100;
        QTest::newRow("other editions reset off") << 4 << -1 << 0;
        QTest::newRow("49 draws off") << 4 << 49 << 0;
        QTest::newRow("50 draws on") << 4 << 50 << 100;
    }
    void deepScanSwitch()
    {
        QFETCH(int, edition);
        QFETCH(int, value);
        QFETCH(int, shown);
        gApp.EditionCode = quint8(edition);
        auto page = Page();
        page->ResetDeepScanSlider();
        if (value >= 0)
            page->DeepScanSlider()->setValue(value);
        page->OnSetSliderImage();
        QCOMPARE(page->DeepScanSlider()->value(), shown);
        QCOMPARE(int(gApp.DeepScanSelected), shown ? 1 : 0);
        QCOMPARE(page->DeepScanLabel()->text(), QStringLiteral("Deep Scan"));
    }

    // The page inside the main window, in every theme: the list's texts
    // stand out from their background.
    void themesInTheMainWindow_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("Light") << int(ThemeLight);
        QTest::newRow("Dark") << int(ThemeDark);
        QTest::newRow("Vibrant") << int(ThemeVibrant);
    }
    void themesInTheMainWindow()
    {
        QFETCH(int, theme);
        gApp.Theme = quint8(theme);
        StoreImages({m_disk, m_volume});
        auto *window = new MainWindow;
        window->move(40, 40);
        window->show();
        window->ApplyTheme();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->ShowZozozudiFromImagePage();
        QTRY_COMPARE(window->CurrentPage, int(PageZozozudiFromImage));
        auto *page = qobject_cast<ZozozudiFromImage *>(window->PageWidget(PageZozozudiFromImage));
        QVERIFY(page);
        QTRY_COMPARE(page->pos(), QPoint(0, 0));
        QCOMPARE(page->ImageList()->topLevelItemCount(), 2);
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("NotAvailableNotice")));
        QVERIFY(window->ScanBar->isVisible());
        const QRect title = page->findChild<QLabel *>(QStringLiteral("RecoverFromImageTitle"))->geometry();
        QVERIFY(LightnessSpread(page, title) > 90);
        const QRect firstRow = page->ImageList()->visualItemRect(page->ImageList()->topLevelItem(0));
        QVERIFY(LightnessSpread(page->ImageList()->viewport(), firstRow) > 90);
        KeepPicture(window->grab().toImage(), QStringLiteral("recover_from_image_%1").arg(theme));
        MainWindowEnvironment::Forget(window);
    }
};

QTEST_MAIN(TestImagePage)
#include "tst_image_page.moc"
