// The walk over consecutive sectors when the source fails a piece and each
// sector is read alone: a stop pressed during that retry hands the sink
// the sectors read so far, at once, instead of after every sector of the
// piece (seconds each on a failing disk); a sink that goes on gets every
// byte, none of them zeros put in for sectors never tried.
#include "core/GlobalApp.h"
#include "fs/common/ContentFeed.h"

#include <QtTest>

#include <cstring>

namespace {

constexpr quint32 kSectorBytes = 512;
constexpr quint32 kPieceSectors = 2048;

// The byte a sector holds at an offset: every sector tells its number.
quint8 SourceByte(qint64 sector, quint32 at)
{
    return quint8((sector * 7 + at) & 0xFF);
}

} // namespace

class TstContentFeed : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        gApp.ScanStopRequested = 0;
        gApp.SavingStopRequested = 0;
    }

    // Reads of more than one sector fail; single sectors read, and the
    // fifth of them comes with Stop pressed (for the scan or the saving
    // run). The sink stops the walk or answers "continue".
    void stopDuringRetry_data()
    {
        QTest::addColumn<bool>("scan");
        QTest::addColumn<bool>("goOn");
        QTest::newRow("scan stopped") << true << false;
        QTest::newRow("saving stopped") << false << false;
        QTest::newRow("saving goes on") << false << true;
    }
    void stopDuringRetry()
    {
        QFETCH(bool, scan);
        QFETCH(bool, goOn);
        int singleReads = 0;
        const SectorRead read = [&](qint64 sector, quint8 *buffer, quint32 count) {
            if (count != 1)
                return false;
            if (++singleReads == 5)
                (scan ? gApp.ScanStopRequested : gApp.SavingStopRequested) = 1;
            for (quint32 i = 0; i < kSectorBytes; ++i)
                buffer[i] = SourceByte(sector, i);
            return true;
        };
        QByteArray fed;
        int asked = 0;
        const ContentSink sink = [&](const quint8 *data, quint32 bytes) {
            fed.append(reinterpret_cast<const char *>(data), int(bytes));
            if (!gApp.ScanStopRequested && !gApp.SavingStopRequested)
                return true;
            ++asked;
            if (!goOn)
                return false;
            gApp.SavingStopRequested = 0;
            return true;
        };
        const qint64 first = 100;
        const quint64 bytes = quint64(kPieceSectors) * kSectorBytes + 300;
        quint64 left = bytes;
        std::vector<quint8> buffer;
        ContentFeedResult result;
        const bool whole = FeedSectorRun(read, first, bytes, kPieceSectors, kSectorBytes, buffer, result, sink,
                                         false, left);
        QCOMPARE(asked, 1);
        QCOMPARE(result.unreadableSectors, quint64(0));
        for (int i = 0; i < fed.size(); ++i)
            if (quint8(fed.at(i)) != SourceByte(first + i / int(kSectorBytes), quint32(i) % kSectorBytes))
                QFAIL(qPrintable(QStringLiteral("byte %1 is not the source's").arg(i)));
        if (goOn) {
            QVERIFY(whole);
            QCOMPARE(quint64(fed.size()), bytes);
            QCOMPARE(left, quint64(0));
        } else {
            // The five sectors read, not the piece's 2048.
            QVERIFY(!whole);
            QVERIFY(result.stopped);
            QCOMPARE(singleReads, 5);
            QCOMPARE(fed.size(), 5 * int(kSectorBytes));
        }
    }

    // Without a stop every sector of the piece is tried, the unreadable
    // ones fed as zeros and counted.
    void retryWithoutStop()
    {
        const SectorRead read = [](qint64 sector, quint8 *buffer, quint32 count) {
            if (count != 1 || sector % 3 == 0)
                return false;
            std::memset(buffer, 0xAB, kSectorBytes);
            return true;
        };
        QByteArray fed;
        const ContentSink sink = [&](const quint8 *data, quint32 bytes) {
            fed.append(reinterpret_cast<const char *>(data), int(bytes));
            return true;
        };
        quint64 left = 30 * kSectorBytes;
        std::vector<quint8> buffer;
        ContentFeedResult result;
        QVERIFY(FeedSectorRun(read, 0, left, 16, kSectorBytes, buffer, result, sink, false, left));
        QCOMPARE(fed.size(), 30 * int(kSectorBytes));
        QCOMPARE(result.unreadableSectors, quint64(10));
        QCOMPARE(quint8(fed.at(0)), quint8(0));
        QCOMPARE(quint8(fed.at(int(kSectorBytes))), quint8(0xAB));
    }
};

QTEST_GUILESS_MAIN(TstContentFeed)
#include "tst_content_feed.moc"
