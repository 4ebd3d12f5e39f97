// The readers every repair road works through: WindowReader against plain
// positioned reads (random positions, window edges, the last byte, past the
// end), over a file and over memory; StartTable against a linear search of
// its records from every cursor position.
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/WindowReader.h"

#include "platform/RawDevice.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>

namespace {

// What pread gives, with zeros past the end.
QByteArray Expected(const platform::RawDevice &file, quint64 size, quint64 position, int count)
{
    QByteArray out(count, '\0');
    if (position < size)
        file.ReadAt(qint64(position), out.data(), qint64(std::min<quint64>(quint64(count), size - position)));
    return out;
}

} // namespace

class TestVideoReaders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void windowReader_data();
    void windowReader();

    void startTableAgainstLinearSearch();
    void startTableLoading_data();
    void startTableLoading();

private:
    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_data;
};

void TestVideoReaders::initTestCase()
{
    // 3.5 MiB and 5 bytes: several windows and a ragged end.
    QRandomGenerator random(7);
    m_data.resize((7 << 19) + 5);
    random.fillRange(reinterpret_cast<quint32 *>(m_data.data()), m_data.size() / 4);
    m_path = m_dir.filePath(QStringLiteral("movie.bin"));
    QFile f(m_path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(m_data), qint64(m_data.size()));
}

void TestVideoReaders::windowReader_data()
{
    QTest::addColumn<bool>("overMemory");
    QTest::newRow("file") << false;
    QTest::newRow("memory") << true;
}

void TestVideoReaders::windowReader()
{
    QFETCH(bool, overMemory);
    const platform::RawDevice file = platform::RawDevice::Open(m_path);
    QVERIFY(file.IsOpen());
    const quint64 size = quint64(m_data.size());
    std::unique_ptr<WindowReader> reader = overMemory ? std::make_unique<WindowReader>(m_data.constData(), size)
                                                      : std::make_unique<WindowReader>(file);
    QCOMPARE(reader->Size(), size);

    // Every position in order, byte and 32-bit value: crosses every window edge.
    for (quint64 p = 0; p < size + 8; ++p) {
        const quint8 want = p < size ? quint8(m_data[int(p)]) : 0;
        if (reader->Byte(p) != want)
            QFAIL(qPrintable(QStringLiteral("byte at %1").arg(p)));
        quint32 be = 0;
        for (quint64 k = p; k < p + 4; ++k)
            be = (be << 8) | (k < size ? quint8(m_data[int(k)]) : 0);
        if (reader->BigEndian32(p) != be)
            QFAIL(qPrintable(QStringLiteral("value at %1").arg(p)));
    }

    // A fresh window, then reads that run over its end and step back before its start.
    const quint64 edge = quint64(WindowReader::kMinWindowBytes + WindowReader::kMaxPeekBytes);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(reader->Peek(0, 16)), 16), Expected(file, size, 0, 16));
    for (const quint64 p : {edge - 3, edge - 1, edge, edge + 5 - 4, size - 1, size - 4, size})
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(reader->Peek(p, 12)), 12), Expected(file, size, p, 12));

    // Random positions and lengths, up to the largest peek and beyond it.
    QRandomGenerator random(11);
    for (int i = 0; i < 3000; ++i) {
        const quint64 p = quint64(random.bounded(int(size + 70000)));
        const int count = i % 10 == 0 ? int(random.bounded(300000)) : int(random.bounded(WindowReader::kMaxPeekBytes) + 1);
        QByteArray got(count, '\x55');
        const qint64 real = reader->Read(p, got.data(), count);
        QCOMPARE(real, qint64(p < size ? std::min<quint64>(quint64(count), size - p) : 0));
        QCOMPARE(got, Expected(file, size, p, count));
        if (count <= WindowReader::kMaxPeekBytes)
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(reader->Peek(p, count)), count), got);
        // A far read inside or outside the window gives the same bytes.
        QByteArray far(count, '\x55');
        QCOMPARE(reader->ReadFar(quint64(random.bounded(int(size + 70000))), far.data(), 0), qint64(0));
        QCOMPARE(reader->ReadFar(p, far.data(), count), real);
        QCOMPARE(far, got);
    }

    // Far past the end: zeros, no real bytes, no overflow.
    QByteArray far(8, '\x55');
    QCOMPARE(reader->Read(~quint64(0) - 2, far.data(), 8), qint64(0));
    QCOMPARE(far, QByteArray(8, '\0'));
    far.fill('\x55');
    QCOMPARE(reader->ReadFar(~quint64(0) - 2, far.data(), 8), qint64(0));
    QCOMPARE(far, QByteArray(8, '\0'));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(reader->Peek(~quint64(0) - 2, 8)), 8), QByteArray(8, '\0'));
    QVERIFY(!reader->Failed());
}

void TestVideoReaders::startTableAgainstLinearSearch()
{
    QRandomGenerator random(3);
    for (int round = 0; round < 40; ++round) {
        // Few distinct byte values, so records repeat and queries hit.
        const int records = int(random.bounded(200));
        QByteArray bytes;
        for (int i = 0; i < records * 3; ++i)
            bytes.append(char(0xE0 + random.bounded(3)));
        const StartTable table(bytes);
        QCOMPARE(table.Count(), records);
        // Each record of the file exactly as the searches of the roads compare it.
        auto sameAt = [&](int i, const quint8 *q) { return std::memcmp(bytes.constData() + i * 3, q, 3) == 0; };
        for (int q = 0; q < 27; ++q) {
            const quint8 query[3] = {quint8(0xE0 + q / 9), quint8(0xE0 + q / 3 % 3), quint8(0xE0 + q % 3)};
            int linearFirst = -1;
            for (int i = 0; i < records && linearFirst < 0; ++i)
                if (sameAt(i, query))
                    linearFirst = i;
            QCOMPARE(table.Contains(query), linearFirst >= 0);
            for (int from = 0; from <= records; ++from) {
                int linear = -1;
                for (int i = from; i < records && linear < 0; ++i)
                    if (sameAt(i, query))
                        linear = i;
                StartTable::Cursor cursor(table);
                for (int k = 0; k < from; ++k)
                    cursor.Step();
                const bool found = cursor.Find(query);
                QCOMPARE(found, linear >= 0);
                QCOMPARE(cursor.Index(), linear >= 0 ? linear : records);
                QCOMPARE(cursor.Exhausted(), linear < 0);
                if (found) {
                    QVERIFY(cursor.CurrentEquals(query));
                    QCOMPARE(cursor.Offset(), qint64(linear) * 3);
                }
                cursor.Reset();
                QCOMPARE(cursor.Index(), 0);
            }
        }
    }
}

void TestVideoReaders::startTableLoading_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("last"); // the last record

    QByteArray distinct;
    for (int i = 0; i < 10001; ++i)
        distinct.append(char(i >> 16)).append(char(i >> 8)).append(char(i));
    QTest::newRow("empty file") << QByteArray() << 0 << QByteArray();
    QTest::newRow("7 bytes: 2 records") << QByteArray("\x02\x01\xE0\x12\x01\xE1\x10", 7) << 2
                                        << QByteArray("\x12\x01\xE1", 3);
    QTest::newRow("10001 distinct records") << distinct << 10000 << distinct.mid(9999 * 3, 3);
}

void TestVideoReaders::startTableLoading()
{
    QFETCH(QByteArray, content);
    QFETCH(int, count);
    QFETCH(QByteArray, last);
    const QString path = m_dir.filePath(QStringLiteral("VideoUNIQUEfile.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    StartTable table;
    QVERIFY(table.Load(path));
    QCOMPARE(table.Count(), count);
    if (count > 0) {
        QCOMPARE(table.Record(count - 1), StartTable::Key(reinterpret_cast<const quint8 *>(last.constData())));
        QVERIFY(table.Contains(reinterpret_cast<const quint8 *>(last.constData())));
    }
    // The 10001st record is not in the table.
    QVERIFY(!table.Contains(quint32(10000)));
    QVERIFY(!table.Load(m_dir.filePath(QStringLiteral("missing"))));
    QVERIFY(table.IsEmpty());
}

QTEST_GUILESS_MAIN(TestVideoReaders)
#include "tst_video_readers.moc"
