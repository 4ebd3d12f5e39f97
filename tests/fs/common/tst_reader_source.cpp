// The source helpers every reader shares: the drive number of the selected
// drive and the image rule that goes with it, and the test of a name's
// extension against the ones chosen for the scan (the NTFS reader's form of
// it included).
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/ReaderSource.h"
#include "fs/ntfs/NTFileSys.h"

#include <QtTest>

// Both tests are data driven: the function ending in _data fills a table, and Qt Test runs the
// slot of the same name once for each row. The code under test reads its input from the global
// gApp and changes it, so no row may leave anything behind there.
class TestReaderSource : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each row, also when a failed QCOMPARE has left the test function early, which is
    // why the drive is freed here and not at the end of sourceDiskNumber().
    void cleanup()
    {
        // The pointer is null after the "no drive" row and the extension rows, so FreeDrive has to
        // accept null. Resetting it afterwards keeps the next cleanup from freeing the same drive
        // twice.
        FreeDrive(gApp.SelectedDrive);
        gApp.SelectedDrive = nullptr;
        gApp.LocationScanActive = 0;
        gApp.ImageFileMode = 0;
        gApp.ImageFilePath.clear();
        gApp.SelectedExtList.clear();
    }

    void sourceDiskNumber_data()
    {
        QTest::addColumn<int>("kind"); // -1: no selected drive
        QTest::addColumn<bool>("record");
        QTest::addColumn<bool>("location");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("nameBytes"); // stored length, -1 the name's own
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("imagePath"); // null: image reading left off

        // A default QString is null, and the test reads a null imagePath as "image mode stays 0".
        const QString none;
        const QString path = QStringLiteral("/img/disk.dd");
        // The test gives disk records 0x81 and volume records 0x03, so the expected number also
        // tells which record was read.
        QTest::newRow("fixed disk") << 0 << true << false << none << -1 << 0x81 << none;
        QTest::newRow("removable disk") << 4 << true << false << none << -1 << 0x81 << none;
        QTest::newRow("optical disc") << 5 << true << false << none << -1 << 0x81 << none;
        QTest::newRow("volume") << 1 << true << false << none << -1 << 0x03 << none;
        for (int kind : {2, 3, 17, 18, 19, 24, 25, 26})
            QTest::addRow("volume kind %d", kind) << kind << true << false << none << -1 << 0x03 << none;
        QTest::newRow("volume without its record") << 1 << false << false << none << -1 << 0 << none;
        QTest::newRow("NAS volume is no source of its own") << 27 << true << false << none << -1 << 0 << none;
        QTest::newRow("raw volume") << 15 << true << false << none << -1 << 0 << none;
        QTest::newRow("no drive") << -1 << false << false << none << -1 << 0 << none;
        // An active location scan outranks the drive: this disk holds 0x81 and still gives 0, and
        // the image in the next row does not switch image reading on.
        QTest::newRow("location scan of a disk") << 0 << true << true << none << -1 << 0 << none;
        QTest::newRow("location scan of an image") << 7 << true << true << path << -1 << 0 << none;
        for (int kind = 6; kind <= 10; ++kind)
            QTest::addRow("image kind %d", kind) << kind << true << false << path << -1 << 0 << path;
        // Images by the stored length, found partitions up to the first zero.
        QTest::newRow("disk image by its stored length") << 6 << true << false << path + QStringLiteral("extra")
                                                         << int(path.size() * 2) << 0 << path;
        // The stored length is set to 0 here and the full path is still expected, so for this kind
        // only the zero unit ends the text.
        QTest::newRow("partition in an image up to the zero")
            << 13 << true << false << path + QChar(0) + QStringLiteral("old") << 0 << 0 << path;
        // No zero unit comes within the 259 characters, so the cut to 255 is by the limit alone.
        QTest::newRow("partition in an image, at most 255 units")
            << 14 << true << false << QString(259, QLatin1Char('p')) << -1 << 0 << QString(255, QLatin1Char('p'));
    }
    void sourceDiskNumber()
    {
        QFETCH(int, kind);
        QFETCH(bool, record);
        QFETCH(bool, location);
        QFETCH(QString, name);
        QFETCH(int, nameBytes);
        QFETCH(int, number);
        QFETCH(QString, imagePath);

        if (kind >= 0) {
            Drive *drive = NewDrive(quint8(kind));
            // Which record a drive has depends on its kind, so each is tested for null before its
            // number is set.
            if (DiskRecord *disk = drive->Disk())
                disk->DriveNumber = 0x81;
            if (VolumeRecord *volume = drive->Volume())
                volume->DriveNumber = 0x03;
            // Deleting the record and clearing the pointer go together, otherwise FreeDrive would
            // later meet a record already freed.
            if (!record) {
                delete drive->Volume();
                drive->Record = nullptr;
            }
            drive->SetImagePath(name);
            // Set after SetImagePath so that the row's length has the last word. For the disk
            // image row it is 24, 12 characters of two bytes, which leaves "extra" outside.
            if (nameBytes >= 0)
                drive->ImagePathBytes = quint32(nameBytes);
            gApp.SelectedDrive = drive;
        }
        gApp.LocationScanActive = location ? 1 : 0;
        // A leftover path shows whether a source without image reading leaves the field alone;
        // with an empty one, clearing it would go unnoticed.
        gApp.ImageFilePath = QStringLiteral("/earlier.img");

        QCOMPARE(int(GetSourceDiskNumber()), number);
        QCOMPARE(gApp.ImageFileMode, quint8(imagePath.isNull() ? 0 : 1));
        QCOMPARE(gApp.ImageFilePath, imagePath.isNull() ? QStringLiteral("/earlier.img") : imagePath);
    }

    void extensionSelected_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("selected");
        QTest::newRow("mixed case") << QStringLiteral("photo.Jpeg") << true;
        QTest::newRow("only the last extension") << QStringLiteral("archive.tar.gz") << true;
        QTest::newRow("an earlier extension") << QStringLiteral("photo.jpeg.bak") << false;
        QTest::newRow("no dot") << QStringLiteral("README") << false;
        QTest::newRow("trailing dot") << QStringLiteral("name.") << false;
        QTest::newRow("dot file") << QStringLiteral(".docx") << true;
        QTest::newRow("not chosen") << QStringLiteral("photo.jpg") << false;
        QTest::newRow("longer than a chosen one") << QStringLiteral("report.docxx") << false;
        QTest::newRow("upper-casing beyond ASCII") << QStringLiteral("Grüße.ÄÖ") << true;
        // The last dot of the whole string would give "txt", which is not chosen; stopping at the
        // zero unit gives "gz".
        QTest::newRow("name ends at a zero unit") << QStringLiteral("a.gz") + QChar(0) + QStringLiteral(".txt") << true;
        QTest::newRow("empty") << QString() << false;
    }
    void extensionSelected()
    {
        QFETCH(QString, name);
        QFETCH(bool, selected);
        // The chosen extensions are upper case and in UTF-8, so ÄÖ is four bytes here but two
        // UTF-16 units in the name.
        gApp.SelectedExtList = {QByteArrayLiteral("JPEG"), QByteArrayLiteral("GZ"), QByteArrayLiteral("DOCX"),
                                QStringLiteral("ÄÖ").toUtf8()};
        QCOMPARE(IsExtensionSelected(name), selected);
        // No length is passed, so the text ends at its first zero unit; utf16() guarantees one at
        // the end.
        QCOMPARE(NTFileSys::IsExtensionSelected(reinterpret_cast<const char16_t *>(name.utf16())), selected);
    }
};

QTEST_GUILESS_MAIN(TestReaderSource)
#include "tst_reader_source.moc"
