// Positioned reads of a sparse image file: the holes read as zeros whatever
// part of a read they take, the data between them as written, a read past the
// end short, the holes measured where they lie, and the handle's own position
// untouched by the hole queries and by bringing bytes into the cache.
#include "platform/RawDevice.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using platform::RawDevice;

namespace {

constexpr qint64 kKiB = 1024;
// 1051576 bytes: the odd 3000 at the end make the last block a partial one.
constexpr qint64 kFileBytes = 1024 * kKiB + 3000;

// Data at 256 KiB (4 KiB), at 600 KiB (10 KiB) and in the last 3000 bytes;
// holes everywhere else.
const QList<QPair<qint64, qint64>> &DataRuns()
{
    static const QList<QPair<qint64, qint64>> runs = {
        {256 * kKiB, 4 * kKiB}, {600 * kKiB, 10 * kKiB}, {1024 * kKiB, 3000}};
    return runs;
}

QByteArray Expected()
{
    // Starts as all zeros, which is what the holes must read as; only the data runs are then
    // filled in.
    QByteArray bytes(int(kFileBytes), '\0');
    // Each data byte is 1 to 251, never 0, so data cannot pass for a hole. The value follows from
    // the file position: at 256 KiB (262144) the remainder is 100 and the byte 101. As 251 does
    // not divide the block sizes, data read from a wrong block shows up.
    for (const auto &run : DataRuns())
        for (qint64 i = 0; i < run.second; ++i)
            bytes[int(run.first + i)] = char(1 + (run.first + i) % 251);
    return bytes;
}

} // namespace

class TestRawDevice : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("sparse.img"));
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const QByteArray all = Expected();
        // Only the runs are written; seeking over the gaps leaves the holes. The last run ends
        // exactly at kFileBytes, so the file gets its full size without a resize.
        for (const auto &run : DataRuns()) {
            QVERIFY(file.seek(run.first));
            QCOMPARE(file.write(all.constData() + run.first, run.second), run.second);
        }
        file.close();
        QCOMPARE(QFileInfo(m_path).size(), kFileBytes);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(m_path).constData(), &st), 0);
        // st_blocks counts units of 512 bytes. If the space taken reaches the file size, there are
        // no holes to test, and a skip in initTestCase() skips the whole class.
        if (qint64(st.st_blocks) * 512 >= kFileBytes)
            QSKIP("the temporary folder's file system keeps no holes");
    }

    void readsAcrossHoles_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("whole file") << qint64(0) << kFileBytes;
        QTest::newRow("hole only") << qint64(0) << 200 * kKiB;
        QTest::newRow("hole, data, hole") << 100 * kKiB << 300 * kKiB;
        QTest::newRow("data, then hole") << 256 * kKiB + 100 << 128 * kKiB;
        // Asks up to 1100 KiB, but the file ends 3000 bytes after 1024 KiB: 324 KiB of zeros and
        // the tail, 334776 bytes in all.
        QTest::newRow("hole into the tail, past the end") << 700 * kKiB << 400 * kKiB;
        QTest::newRow("small read in a hole") << 10 * kKiB << qint64(512);
        // The first 100 bytes are hole, the other 3996 data.
        QTest::newRow("small read over data") << 600 * kKiB - 100 << qint64(4096);
        QTest::newRow("last bytes, asked for more") << kFileBytes - 10 << 64 * kKiB;
        QTest::newRow("past the end") << kFileBytes << 64 * kKiB;
    }
    void readsAcrossHoles()
    {
        QFETCH(qint64, offset);
        QFETCH(qint64, bytes);
        const RawDevice device = RawDevice::Open(m_path);
        QVERIFY(device.IsOpen());
        // Filled with a non-zero byte, so a hole that is skipped instead of being written as zeros
        // is noticed.
        QByteArray buffer(int(bytes), char(0xAA));
        const qint64 got = device.ReadAt(offset, buffer.data(), bytes);
        // mid() stops at the end of the data, so its size is also the expected short count: 10 for
        // the last bytes, 0 at the end of the file.
        const QByteArray want = Expected().mid(int(offset), int(bytes));
        QCOMPARE(got, qint64(want.size()));
        QVERIFY(buffer.left(int(got)) == want);
    }

    void holesMeasured_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("hole");
        QTest::newRow("from the start to the first data") << qint64(0) << kFileBytes << 256 * kKiB;
        // The hole runs on to 256 KiB, but the answer never exceeds the length asked about.
        QTest::newRow("cut by the bytes asked") << qint64(1000) << qint64(5000) << qint64(5000);
        QTest::newRow("data") << 256 * kKiB + 10 << 64 * kKiB << qint64(0);
        // From 700 KiB to the tail at 1024 KiB.
        QTest::newRow("up to the tail") << 700 * kKiB << kFileBytes << 324 * kKiB;
        QTest::newRow("the tail") << 1024 * kKiB << kFileBytes << qint64(0);
        QTest::newRow("past the end") << kFileBytes << 64 * kKiB << qint64(0);
    }
    void holesMeasured()
    {
        QFETCH(qint64, offset);
        QFETCH(qint64, bytes);
        QFETCH(qint64, hole);
        const RawDevice device = RawDevice::Open(m_path);
        QVERIFY(device.IsOpen());
        QCOMPARE(device.HoleBytes(offset, bytes), hole);
    }

    void holeQueriesLeaveThePosition()
    {
        const RawDevice device = RawDevice::Open(m_path);
        QVERIFY(device.IsOpen());
        const QByteArray all = Expected();
        // Goes 64 bytes into the first data run, so the handle's position ends among non-zero
        // bytes, where a shifted position would change what is read next.
        QByteArray head(int(256 * kKiB + 64), '\0');
        QCOMPARE(device.Read(head.data(), head.size()), qint64(head.size()));
        QByteArray hole(int(300 * kKiB), char(0xAA));
        // Exactly the hole from 300 to 600 KiB, read by offset and not through the position.
        QCOMPARE(device.ReadAt(300 * kKiB, hole.data(), hole.size()), qint64(hole.size()));
        QVERIFY(device.ReadAheadHint(700 * kKiB, 200 * kKiB));
        // The length asked for passes the end of the file; the count returned stops there, at
        // 846776 bytes.
        QCOMPARE(device.ReadIntoCache(200 * kKiB, kFileBytes), kFileBytes - 200 * kKiB);
        QByteArray next(64, '\0');
        QCOMPARE(device.Read(next.data(), next.size()), qint64(next.size()));
        // These are the 64 bytes right after the first read, so none of the calls in between moved
        // the position.
        QVERIFY(next == all.mid(head.size(), next.size()));
    }

private:
    // Lives as long as the test object, so the image made once in initTestCase() serves all slots.
    QTemporaryDir m_dir;
    QString m_path;
};

QTEST_GUILESS_MAIN(TestRawDevice)
#include "tst_raw_device.moc"
