// The check a file found by its content passes once saved
// (saving/FoundByContentCheck.h), against the built-in signature list: the
// first bytes of the type it was found as, the size it was found with; and
// which entries are such finds at all.
#include "core/GlobalApp.h"
#include "model/FoundEntry.h"
#include "saving/FoundByContentCheck.h"
#include "signatures/engine/VideoRecords.h"

#include <QtTest>

#include <cstring>

namespace {

// Pads a signature to a 512-byte file head. The filler 0x5A is not zero, so the rows with an
// all-zero or an all-filler head test separate cases. The subtraction needs a start of at most 512
// bytes.
QByteArray Head(const QByteArray &start)
{
    QByteArray head = start;
    head.append(QByteArray(512 - head.size(), '\x5a'));
    return head;
}

const QByteArray kJpeg = QByteArray::fromHex("FFD8FFE000104A464946");
const QByteArray kPng = QByteArray::fromHex("89504E470D0A1A0A0000000D49484452");
// The type marker "ftyp" starts at offset 4; the four bytes before it hold the box length, 0x14,
// which is the 20 bytes given here.
const QByteArray kQuickTime = QByteArray::fromHex("0000001466747970717420200000000071742020");

} // namespace

class TstFoundByContentCheck : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this once before the other slots and skips them all if it fails, so an empty
    // signature list shows up as one clear message instead of many failing rows.
    void initTestCase()
    {
        gApp.HeaderFilePath = qEnvironmentVariable("SX_HEADER_FILE");
        gApp.LoadFileHeaderRecords();
        QVERIFY2(!gApp.AllHeaderList.empty(), "no signature records (SX_HEADER_FILE)");
    }

    // The find is fixed at 20675 bytes in mismatch(), so the saved column is read against that
    // number: 20675 is complete, 20000 is short, 30000 is longer.
    void mismatch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<quint64>("saved");
        QTest::addColumn<bool>("estimate");
        QTest::addColumn<QString>("problem"); // a part of the sentence; empty: it passes
        QTest::newRow("JPEG as found") << "640x480-1293.JPEG" << Head(kJpeg) << quint64(20675) << false << "";
        QTest::newRow("second extension of the type") << "IMG_0001.JPG" << Head(kJpeg) << quint64(20675) << false
                                                      << "";
        QTest::newRow("zeros where the JPEG was found")
            << "640x480-1293.JPEG" << QByteArray(512, '\0') << quint64(20675) << false << "does not begin";
        QTest::newRow("a PNG's bytes under a JPEG's name")
            << "1293.JPEG" << Head(kPng) << quint64(20675) << false << "another type than JPEG";
        QTest::newRow("fewer bytes than found") << "1293.JPEG" << Head(kJpeg) << quint64(20000) << false
                                                << "20000 of the 20675";
        QTest::newRow("movie at offset 4") << "MVI_0001.MOV" << Head(kQuickTime) << quint64(20675) << false << "";
        // With estimate set, 30000 saved bytes pass although the entry says 20675.
        QTest::newRow("joined camera movie, its pieces end it")
            << "MVI_0001.MOV" << Head(kQuickTime) << quint64(30000) << true << "";
        // With an extension the list lacks, a head that matches some known signature is enough;
        // the next row shows that an unmatched head still fails.
        QTest::newRow("extension the list does not know, a known signature")
            << "1293.XQZ" << Head(kPng) << quint64(20675) << false << "";
        QTest::newRow("extension the list does not know, no signature")
            << "1293.XQZ" << QByteArray(512, '\x5a') << quint64(20675) << false << "does not begin";
        QTest::newRow("no extension") << "1293" << Head(kJpeg) << quint64(20675) << false << "";
        // Only 4 of the 8 PNG signature bytes are given, without Head() padding, so the check must
        // cope with a head that ends inside the signature.
        QTest::newRow("shorter than the signature") << "1293.PNG" << kPng.left(4) << quint64(20675) << false
                                                    << "does not begin";
    }

    void mismatch()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, head);
        QFETCH(quint64, saved);
        QFETCH(bool, estimate);
        QFETCH(QString, problem);
        FoundEntry e{};
        e.entryFlags = kEntryRemnantOrSignature;
        e.attributes = kAttrFile;
        e.size = 20675;
        // The name is held in a local because the entry takes a pointer into its buffer, which has
        // to stay valid until the check has returned.
        std::u16string units = name.toStdU16String();
        e.name = units.data();
        const QString said = FoundByContentMismatch(e, head, saved, estimate);
        if (problem.isEmpty())
            QVERIFY2(said.isEmpty(), qPrintable(said));
        else
            QVERIFY2(said.contains(problem), qPrintable(said));
    }

    // A movie whose record names its parts is as long as they are.
    void joinedMovieRecord()
    {
        FoundVideoRecord record{};
        // The index stores the address of a local, under the same key as rawKey below. It has to
        // be removed before the function returns, or the global index would keep a dangling
        // pointer.
        gApp.FoundVideoIndex.insert(41, &record);
        FoundEntry e{};
        e.entryFlags = kEntryRemnantOrSignature;
        e.size = 999;
        e.rawKey = 41;
        const QString said = FoundByContentMismatch(e, Head(kQuickTime), 500000, false);
        // Removal comes before the first QVERIFY2, since a failing one returns at once and would
        // skip it. It also sets up the last call: same entry, same 500000 bytes against a size of
        // 999, but no record, so now a problem must be reported.
        gApp.FoundVideoIndex.remove(41);
        QVERIFY2(said.isEmpty(), qPrintable(said));
        QVERIFY(!FoundByContentMismatch(e, Head(kQuickTime), 500000, false).isEmpty());
    }

    void foundByContent_data()
    {
        QTest::addColumn<quint8>("flags");
        QTest::addColumn<quint8>("attributes");
        QTest::addColumn<quint64>("dataStart");
        QTest::addColumn<quint8>("clusterSectors");
        QTest::addColumn<bool>("byContent");
        QTest::newRow("signature hit") << kEntryRemnantOrSignature << kAttrFile << quint64(0) << quint8(0) << true;
        // Combining flags with | yields an int, so the cast is needed to match the quint8 column.
        QTest::newRow("found encrypted") << quint8(kEntryRemnantOrSignature | kEntryEncrypted) << kAttrFile
                                         << quint64(0) << quint8(0) << true;
        // Differs from the first row only in the attribute, so the folder bit alone must turn the
        // answer to false.
        QTest::newRow("a folder of finds") << kEntryRemnantOrSignature << kAttrFolder << quint64(0) << quint8(0)
                                           << false;
        QTest::newRow("FAT record inside another volume")
            << quint8(kEntryDeleted | kEntryRemnantOrSignature) << kAttrFile << quint64(4062) << quint8(8) << false;
        // Carries the same flag and attribute as a signature hit; only the special dataStart value
        // tells the two apart.
        QTest::newRow("NTFS record inside another volume")
            << kEntryRemnantOrSignature << kAttrFile << kDataStartFileTime << quint8(0) << false;
        QTest::newRow("file system's own entry") << quint8(0) << kAttrFile << quint64(0) << quint8(0) << false;
    }

    void foundByContent()
    {
        QFETCH(quint8, flags);
        QFETCH(quint8, attributes);
        QFETCH(quint64, dataStart);
        QFETCH(quint8, clusterSectors);
        QFETCH(bool, byContent);
        FoundEntry e{};
        e.entryFlags = flags;
        e.attributes = attributes;
        e.dataStart = dataStart;
        e.sectorsPerCluster = clusterSectors;
        QCOMPARE(IsFoundByContent(e), byContent);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TstFoundByContentCheck)
#include "tst_found_by_content_check.moc"
