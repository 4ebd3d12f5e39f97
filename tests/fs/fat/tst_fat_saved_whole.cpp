// scan_image run as a process over FAT volumes whose files a wrong bound or
// a wrong unit would cut or take from elsewhere, each saved file compared
// with an outside reader or with the file the fixture wrote:
// - chains that run through the volume's last cluster and wrap to its start
//   (mtools' allocator on a full volume): the quick scan lists and saves
//   what tsk_recover -e gives, byte for byte;
// - volumes formatted again over their files, FAT12/16/32 at 1 to 8 sectors
//   a cluster: the deep scan saves every file once, byte for byte, also
//   those it finds by their content alone;
// - camera cards formatted in the camera (DCIM/100CANON of JPEGs with EXIF,
//   PNG, MP4 and MOV, some deleted): every file once, byte for byte, the
//   folder's last cluster with its one entry among the folders found.
#include "FixtureRun.h"
#include "ProgramOutput.h"
#include "ScanImageRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray FileSha256(const QString &path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && h.addData(&f) ? h.result().toHex() : QByteArray();
}

// sha256 of every file below `dir` by its path below it.
QHash<QString, QByteArray> FilesBelow(const QString &dir)
{
    QHash<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(dir).relativeFilePath(path), FileSha256(path));
    }
    return out;
}

// "sha256<TAB>name" lines.
QHash<QByteArray, QString> SumsFile(const QString &path)
{
    QHash<QByteArray, QString> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        const QList<QByteArray> c = f.readLine().trimmed().split('\t');
        if (c.size() == 2)
            out.insert(c[0], QString::fromUtf8(c[1]));
    }
    return out;
}

} // namespace

class TstFatSavedWhole : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void wrappedChainsAsTskRecover_data();
    void wrappedChainsAsTskRecover();
    void reformattedSavedOnce_data();
    void reformattedSavedOnce();
    void cameraCardSavedOnce_data();
    void cameraCardSavedOnce();

private:
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TstFatSavedWhole::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(RunFixtureScript(QStringLiteral("make_fat_wrapped.sh"), {Path(QStringLiteral("wrapped"))}, 120000, &error),
             qPrintable(error));
    QVERIFY2(RunFixtureScript(QStringLiteral("make_fat_reformatted.sh"), {Path(QStringLiteral("reformatted"))}, 120000,
                              &error),
             qPrintable(error));
    QVERIFY2(RunFixtureScript(QStringLiteral("make_camera_card.sh"), {Path(QStringLiteral("card"))}, 120000, &error),
             qPrintable(error));
}

void TstFatSavedWhole::wrappedChainsAsTskRecover_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("wrapping");
    QTest::addColumn<bool>("deletedLeft"); // removed files whose clusters nothing took since
    QTest::newRow("FAT32, mtools after FSInfo's next free cluster") << "wrap32" << "wrapped.bin" << true;
    QTest::newRow("FAT16, one mtools run over freed clusters") << "wrap16" << "fill/002.bin" << false;
}

// Every live file at its path with tsk_recover's bytes, none cut to what a
// bound from its first cluster would allow; every deleted file TSK recovers
// as it was written is saved so too.
void TstFatSavedWhole::wrappedChainsAsTskRecover()
{
    QFETCH(QString, image);
    QFETCH(QString, wrapping);
    QFETCH(bool, deletedLeft);
    const QString img = Path(QStringLiteral("wrapped/%1.img").arg(image));
    QTemporaryDir ours;
    QTemporaryDir theirs;
    const ScanRun r = ScanImage({"--fs", "fat", "--mode", "quick", "--save", ours.path(), img});
    QCOMPARE(r.exitCode, 0);
    int code = -1;
    RunProgram(QStringLiteral("tsk_recover"), {QStringLiteral("-e"), img, theirs.path()}, &code);
    QCOMPARE(code, 0);

    QHash<QString, qint64> listed;
    for (const QString &line : r.entries) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() >= 4 && f[0] == QLatin1String("0") && f[1] == QLatin1String("f"))
            listed.insert(f[3], f[2].toLongLong());
    }
    QVERIFY2(listed.contains(wrapping), qPrintable(r.entries.join(QLatin1Char('\n'))));
    QCOMPARE(listed.value(wrapping), QFileInfo(Path(QStringLiteral("wrapped/src/%1")
                                                        .arg(wrapping == QLatin1String("wrapped.bin")
                                                                 ? wrapping
                                                                 : QStringLiteral("wrapped16.bin"))))
                                         .size());

    const QHash<QString, QByteArray> saved = FilesBelow(ours.path() + QStringLiteral("/#Root"));
    const QHash<QString, QByteArray> recovered = FilesBelow(theirs.path());
    QSet<QByteArray> savedSums;
    for (const QByteArray &sum : saved)
        savedSums.insert(sum);
    int live = 0;
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        QVERIFY2(recovered.contains(it.key()), qPrintable(it.key()));
        QVERIFY2(saved.value(it.key()) == recovered.value(it.key()), qPrintable(it.key()));
        QVERIFY2(!r.errors.contains(it.key() + QStringLiteral(": ")), qPrintable(r.errors));
        ++live;
    }
    QVERIFY(live > 20);
    QVERIFY(Field(r.saved, QStringLiteral("saved")) >= live);

    QSet<QByteArray> written;
    QDirIterator src(Path(QStringLiteral("wrapped/src")), QDir::Files, QDirIterator::Subdirectories);
    while (src.hasNext())
        written.insert(FileSha256(src.next()));
    int deletedWhole = 0;
    for (auto it = recovered.cbegin(); it != recovered.cend(); ++it) {
        if (listed.contains(it.key()) || !written.contains(it.value()))
            continue;
        QVERIFY2(savedSums.contains(it.value()), qPrintable(it.key()));
        ++deletedWhole;
    }
    QCOMPARE(deletedWhole > 0, deletedLeft);
}

void TstFatSavedWhole::reformattedSavedOnce_data()
{
    QTest::addColumn<QString>("image");
    for (const int bits : {12, 16, 32})
        for (const int sectors : {1, 2, 4, 8}) {
            const QString name = QStringLiteral("fat%1_s%2").arg(bits).arg(sectors);
            QTest::newRow(qPrintable(name)) << name;
        }
}

// Each file the volume held before its new format is saved once with the
// bytes the fixture wrote, whether the scan found it by a directory
// cluster the format left or by its content alone; nothing else is saved,
// nothing fails.
void TstFatSavedWhole::reformattedSavedOnce()
{
    QFETCH(QString, image);
    const QString img = Path(QStringLiteral("reformatted/%1.img").arg(image));
    QTemporaryDir out;
    const ScanRun r = ScanImage({"--fs", "fat", "--mode", "deep", "--save", out.path(), img});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(Field(r.saved, QStringLiteral("failed")), 0);
    const QHash<QByteArray, QString> sources = SumsFile(Path(QStringLiteral("reformatted/src.sums")));
    QCOMPARE(sources.size(), 4);
    QHash<QByteArray, int> copies;
    const QHash<QString, QByteArray> saved = FilesBelow(out.path());
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        QVERIFY2(sources.contains(it.value()), qPrintable(it.key() + QLatin1Char('\n') + r.entries.join(QLatin1Char('\n'))));
        ++copies[it.value()];
    }
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        QVERIFY2(copies.value(it.key()) == 1, qPrintable(it.value() + QLatin1Char('\n') + r.entries.join(QLatin1Char('\n'))));
    // Some of them by their content alone.
    QVERIFY(r.entries.filter(QRegularExpression(QStringLiteral("^0\tf\t\\d+\tRaw Data/"))).size() >= 2);
}

void TstFatSavedWhole::cameraCardSavedOnce_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("reused"); // the camera wrote to it after the format
    QTest::newRow("FAT32, 512-byte clusters") << "card32_512" << false;
    QTest::newRow("FAT32, 2 KiB clusters") << "card32_2k" << false;
    QTest::newRow("FAT16, 2 KiB clusters") << "card16_2k" << false;
    QTest::newRow("FAT32, 512-byte clusters, a new photo since") << "card32_512_reused" << true;
}

// Each file the card holds whole is saved once with its bytes, live and
// deleted ones alike, and nothing else; the folder cluster that holds one
// entry alone lists it by name. Once the camera wrote over the folders'
// first clusters, the files they listed are found by their content.
void TstFatSavedWhole::cameraCardSavedOnce()
{
    QFETCH(QString, card);
    QFETCH(bool, reused);
    const QString base = Path(QStringLiteral("card/%1").arg(card));
    QTemporaryDir out;
    const ScanRun r = ScanImage({"--fs", "fat", "--mode", "deep", "--save", out.path(), base + QStringLiteral(".img")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(Field(r.saved, QStringLiteral("failed")), 0);
    QFile intact(base + QStringLiteral(".intact"));
    QVERIFY(intact.open(QIODevice::ReadOnly));
    QSet<QString> held;
    for (const QByteArray &line : intact.readAll().split('\n'))
        if (!line.isEmpty())
            held.insert(QString::fromUtf8(line));
    QHash<QByteArray, QString> sources;
    const QHash<QByteArray, QString> all = SumsFile(Path(QStringLiteral("card/src.sums")));
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        if (held.contains(it.value()))
            sources.insert(it.key(), it.value());
    QVERIFY(sources.size() >= 60);
    const QString listing = r.entries.join(QLatin1Char('\n'));
    QHash<QByteArray, int> copies;
    const QHash<QString, QByteArray> saved = FilesBelow(out.path());
    for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
        QVERIFY2(sources.contains(it.value()), qPrintable(it.key() + QLatin1Char('\n') + listing));
        ++copies[it.value()];
    }
    for (auto it = sources.cbegin(); it != sources.cend(); ++it)
        QVERIFY2(copies.value(it.key()) == 1, qPrintable(it.value() + QLatin1Char('\n') + listing));
    const int byContent = r.entries.filter(QRegularExpression(QStringLiteral("^0\tf\t\\d+\tRaw Data/"))).size();
    if (reused) {
        QVERIFY2(byContent >= 10, qPrintable(listing));
    } else {
        QCOMPARE(byContent, 0);
        QFile single(base + QStringLiteral(".single"));
        QVERIFY(single.open(QIODevice::ReadOnly));
        const QString alone = QString::fromUtf8(single.readAll().trimmed());
        QVERIFY2(r.entries.filter(QRegularExpression(QStringLiteral("^[01]\tf\t\\d+\t[^\t]+/%1$")
                                                         .arg(QRegularExpression::escape(alone))))
                         .size()
                     == 1,
                 qPrintable(listing));
    }
}

QTEST_GUILESS_MAIN(TstFatSavedWhole)
#include "tst_fat_saved_whole.moc"
