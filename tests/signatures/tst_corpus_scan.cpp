// The deep scan over a corpus of real files: one of each built-in type that
// a program of the platform writes (tests/fixtures/gen_samples.sh: the
// office suite, archivers, picture, sound and video tools, two writers where
// users meet two). tests/fixtures/make_corpus_images.py lays them on a whole
// disk image at 512- and 4096-byte boundaries and into the free clusters of
// fresh FAT, exFAT and NTFS volumes; scan_image runs each reader's deep scan
// as the result page does. Every file must be listed at its offset with its
// own size, under "Everything" and under the category that holds its type,
// and be saved byte for byte.
//
// The samples take a LibreOffice start and about forty tool runs; the
// images are a few MiB and each scan takes well under a second.
#include "FixtureRun.h"
#include "TestPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Laid
{
    QString name;
    qint64 offset = 0;
    qint64 size = 0;
    QByteArray sha256;
};

struct Listed
{
    qint64 size = 0;
    QString path;
    QString category; // the folder above the extension folder
};

// Types without a size finder: listed up to the next file or the source's
// end, so at least as long as the sample.
const QSet<QString> kUpToNextFile = {QStringLiteral("sample.c")};
// Streams that carry no mark of their end: ffmpeg's MPEG-1 video stream has
// no sequence end code, its RealMedia file no index chunk.
const QSet<QString> kNoEndMark = {QStringLiteral("sample.m1v"), QStringLiteral("sample.rm")};

QList<Laid> ReadManifest(const QString &path)
{
    QList<Laid> rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    f.readLine();
    while (!f.atEnd()) {
        const QList<QByteArray> c = f.readLine().trimmed().split('\t');
        if (c.size() == 4 && !kNoEndMark.contains(QString::fromUtf8(c[0])))
            rows.append({QString::fromUtf8(c[0]), c[1].toLongLong(), c[2].toLongLong(), c[3]});
    }
    return rows;
}

// scan_image's files found by content, by their start byte.
bool Scan(const QStringList &arguments, QMap<qint64, Listed> *files, QString *error)
{
    QProcess p;
    p.start(qEnvironmentVariable("SX_SCAN_IMAGE"), arguments);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> c = line.split('\t');
        if (c.size() < 5 || c[1] != "f" || c[4].isEmpty())
            continue;
        const QStringList parts = QString::fromUtf8(c[3]).split(QLatin1Char('/'));
        files->insert(c[4].toLongLong(),
                      {c[2].toLongLong(), QString::fromUtf8(c[3]), parts.size() >= 3 ? parts[parts.size() - 3] : QString()});
    }
    return true;
}

QByteArray Sha256Of(const QString &path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && h.addData(&f) ? h.result().toHex() : QByteArray();
}

} // namespace

class TstCorpusScan : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    QString Image(const QString &name) const { return dir_.filePath(QStringLiteral("images/") + name); }

    // Every sample of the image's manifest listed at its offset with its
    // size; the lines that are not, in `failures`.
    QStringList Compare(const QString &manifest, const QMap<qint64, Listed> &files)
    {
        QStringList failures;
        const QList<Laid> laid = ReadManifest(manifest);
        if (laid.size() < 60)
            failures << QStringLiteral("only %1 samples in %2").arg(laid.size()).arg(manifest);
        for (const Laid &l : laid) {
            const auto hit = files.constFind(l.offset);
            if (hit == files.cend()) {
                failures << QStringLiteral("%1 at %2: not found").arg(l.name).arg(l.offset);
                continue;
            }
            const bool sized = kUpToNextFile.contains(l.name) ? hit->size >= l.size : hit->size == l.size;
            if (!sized)
                failures << QStringLiteral("%1 at %2: %3 bytes, listed as %4 (%5)")
                                .arg(l.name).arg(l.offset).arg(l.size).arg(hit->size).arg(hit->path);
        }
        return failures;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(qEnvironmentVariable("SX_SCAN_IMAGE")));
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("gen_samples.sh"),
                                  {dir_.filePath(QStringLiteral("samples")), QStringLiteral("small"), QString(),
                                   QStringLiteral("office")},
                                  280000, &error),
                 qPrintable(error));
        QProcess build;
        build.start(QStringLiteral("python3"), {FixtureScript(QStringLiteral("make_corpus_images.py")),
                                                dir_.filePath(QStringLiteral("samples")),
                                                dir_.filePath(QStringLiteral("images")), QStringLiteral("--seed"),
                                                QStringLiteral("5")});
        QVERIFY(build.waitForFinished(120000));
        QVERIFY2(build.exitCode() == 0, build.readAllStandardError().constData());
    }

    // The whole disk and the free clusters of each volume, under "Everything".
    void listedAtTheirOffsets_data()
    {
        QTest::addColumn<QString>("fs");
        QTest::addColumn<QString>("image");
        QTest::newRow("disk image") << "raw" << "disk";
        QTest::newRow("FAT free clusters") << "fat" << "fat";
        QTest::newRow("exFAT free clusters") << "exfat" << "exfat";
        QTest::newRow("NTFS free clusters") << "ntfs" << "ntfs";
    }
    void listedAtTheirOffsets()
    {
        QFETCH(QString, fs);
        QFETCH(QString, image);
        const QString path = Image(image + QStringLiteral(".img"));
        if (!QFile::exists(path))
            QSKIP("the volume's tool is not installed");
        QMap<qint64, Listed> files;
        QString error;
        QVERIFY2(Scan({QStringLiteral("--fs"), fs, QStringLiteral("--mode"), QStringLiteral("deep"), path}, &files,
                      &error),
                 qPrintable(error));
        const QStringList failures = Compare(Image(image + QStringLiteral(".tsv")), files);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // Under one category the scan lists the files of that category's types
    // as "Everything" does, and nothing else.
    void listedUnderTheirCategory_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("folder");
        QTest::newRow("documents") << "documents" << "Document";
        QTest::newRow("photos") << "photos" << "Photos";
        QTest::newRow("audio") << "audio" << "Audio";
        QTest::newRow("videos") << "videos" << "Video";
    }
    void listedUnderTheirCategory()
    {
        QFETCH(QString, category);
        QFETCH(QString, folder);
        const QString disk = Image(QStringLiteral("disk.img"));
        QMap<qint64, Listed> everything, chosen;
        QString error;
        QVERIFY2(Scan({"--fs", "raw", "--mode", "deep", disk}, &everything, &error), qPrintable(error));
        QVERIFY2(Scan({"--fs", "raw", "--mode", "deep", "--categories", category, disk}, &chosen, &error),
                 qPrintable(error));
        QStringList failures;
        int expected = 0;
        for (const Laid &l : ReadManifest(Image(QStringLiteral("disk.tsv")))) {
            const auto all = everything.constFind(l.offset);
            if (all == everything.cend() || all->category != folder)
                continue;
            ++expected;
            const auto hit = chosen.constFind(l.offset);
            if (hit == chosen.cend())
                failures << l.name + QStringLiteral(": not found");
            else if (!kUpToNextFile.contains(l.name) && hit->size != all->size)
                failures << QStringLiteral("%1: %2 bytes, %3 under everything").arg(l.name).arg(hit->size).arg(all->size);
        }
        for (const Listed &f : chosen)
            if (f.category != folder)
                failures << f.path + QStringLiteral(": outside the category");
        QVERIFY2(expected >= 6, qPrintable(QString::number(expected)));
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }

    // Saved by the saving run, every file has the sample's bytes (the run
    // may rename a file whose name the destination does not take).
    void savedByteForByte()
    {
        const QString disk = Image(QStringLiteral("disk.img"));
        const QString out = dir_.filePath(QStringLiteral("saved"));
        QMap<qint64, Listed> files;
        QString error;
        QVERIFY2(Scan({"--fs", "raw", "--mode", "deep", "--save", out, disk}, &files, &error), qPrintable(error));
        QSet<QByteArray> saved;
        QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            saved.insert(Sha256Of(it.next()));
        QStringList failures;
        for (const Laid &l : ReadManifest(Image(QStringLiteral("disk.tsv")))) {
            const auto hit = files.constFind(l.offset);
            if (hit == files.cend() || kUpToNextFile.contains(l.name))
                continue; // listed or not: the test above says
            if (!saved.contains(l.sha256))
                failures << QStringLiteral("%1 at %2 (%3): no saved file has its bytes").arg(l.name).arg(l.offset).arg(hit->path);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TstCorpusScan)
#include "tst_corpus_scan.moc"
