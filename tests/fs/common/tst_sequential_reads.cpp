// The read-ahead window of a thread that reads small pieces of an image
// file in turn (fs/common/SequentialReads.h), through the image read path
// every reader takes: whatever the order of the reads, their sizes, the
// file's end or a second file, each read gives the bytes, the answer and the
// failed-read count that it gives without a window.
#include "core/GlobalApp.h"
#include "fs/common/ImageSource.h"
#include "fs/common/SequentialReads.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

struct Piece
{
    quint64 sector;
    quint32 bytes;
};

QByteArray Seeded(int bytes, quint32 seed)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    return data;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Piece>)

class TstSequentialReads : public QObject
{
    Q_OBJECT
private slots:
    void sameAsWithout_data();
    void sameAsWithout();
    void twoFiles();
};

void TstSequentialReads::sameAsWithout_data()
{
    QTest::addColumn<std::vector<Piece>>("pieces");
    // The file is 1 MiB + 3 sectors.
    const quint64 last = (1 << 11) + 3;
    std::vector<Piece> following, gaps, backwards, large, ending;
    for (quint64 s = 0; s < 1200; s += 8)
        following.push_back({s, 4096});
    for (quint64 s = 0; s < 1500; s += 9)
        gaps.push_back({s, 1024 + quint32(s % 3) * 512});
    for (quint64 s = 1600; s >= 16; s -= 16)
        backwards.push_back({s, 2048});
    // Small reads between reads too large for the window, and a jump far ahead.
    for (quint64 s = 0; s < 1000; s += 200) {
        large.push_back({s, 4096});
        large.push_back({s + 8, 128 * 1024});
        large.push_back({s + 8 + 256, 512});
    }
    large.push_back({1900, 4096});
    // Up to the file's end and past it: a read that runs over the end fails
    // and is counted, with or without a window.
    for (quint64 s = last - 40; s + 4 <= last; s += 4)
        ending.push_back({s, 2048});
    ending.push_back({last - 2, 2048});
    ending.push_back({last, 512});
    QTest::newRow("one after another") << following;
    QTest::newRow("small gaps between them") << gaps;
    QTest::newRow("backwards") << backwards;
    QTest::newRow("between large reads") << large;
    QTest::newRow("to the end and past it") << ending;
}

void TstSequentialReads::sameAsWithout()
{
    QFETCH(std::vector<Piece>, pieces);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("image.dd"));
    const QByteArray bytes = Seeded((1 << 20) + 3 * 512, 91);
    QVERIFY(WriteFile(path, bytes));
    gApp.BitLockerMode = 0;
    auto readAll = [&](bool window, std::vector<QByteArray> *out, std::vector<bool> *answers) {
        ImageSourceReader reader;
        std::unique_ptr<SequentialReads> reads(window ? new SequentialReads : nullptr);
        const quint32 errors = gApp.ReadErrorCount;
        for (const Piece &p : pieces) {
            QByteArray got(int(p.bytes), 'x');
            answers->push_back(reader.ReadBytes(path, 1, p.sector, got.data(), p.bytes, true));
            out->push_back(got);
        }
        return gApp.ReadErrorCount - errors;
    };
    std::vector<QByteArray> plain, windowed;
    std::vector<bool> plainAnswers, windowedAnswers;
    const quint32 plainErrors = readAll(false, &plain, &plainAnswers);
    const quint32 windowedErrors = readAll(true, &windowed, &windowedAnswers);
    QCOMPARE(windowedErrors, plainErrors);
    for (size_t i = 0; i < pieces.size(); ++i) {
        QCOMPARE(windowedAnswers[i], plainAnswers[i]);
        QCOMPARE(windowed[i], plain[i]);
        if (plainAnswers[i])
            QCOMPARE(plain[i], bytes.mid(int(pieces[i].sector * 512), int(pieces[i].bytes)));
    }
}

void TstSequentialReads::twoFiles()
{
    // Two reads of one file (the second fills a window), then two of the
    // other file inside the range that window holds, and so on: each read
    // gives its own file's bytes.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString paths[] = {dir.filePath(QStringLiteral("a.dd")), dir.filePath(QStringLiteral("b.dd"))};
    const QByteArray bytes[] = {Seeded(512 * 1024, 92), Seeded(512 * 1024, 93)};
    QVERIFY(WriteFile(paths[0], bytes[0]) && WriteFile(paths[1], bytes[1]));
    ImageSourceReader readers[2];
    SequentialReads reads;
    for (quint64 s = 0, n = 0; s + 8 <= 1024; s += 8, ++n) {
        const int f = int(n / 2 % 2);
        QByteArray got(4096, 0);
        QVERIFY(readers[f].ReadBytes(paths[f], 1, s, got.data(), 4096));
        QCOMPARE(got, bytes[f].mid(int(s * 512), 4096));
    }
}

QTEST_GUILESS_MAIN(TstSequentialReads)
#include "tst_sequential_reads.moc"
