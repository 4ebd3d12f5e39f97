// scan_image run as a process over FAT volumes whose files a wrong bound or
// a wrong unit would cut or take from elsewhere, each saved file compared
// with an outside reader or with the file the fixture wrote:
// - chains that run through the volume's last cluster and wrap to its start
//   (mtools' allocator on a full volume): the quick scan lists and saves
//   what tsk_recover -e gives, byte for byte.
#include "FixtureRun.h"
#include "ProgramOutput.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct ScanRun
{
    int exitCode = -1;
    QStringList entries; // one line per listed entry
    QString summary;     // entries=...
    QString saved;       // saved=... (with --save)
    QString errors;
};

ScanRun ScanImage(const QStringList &arguments)
{
    ScanRun r;
    QStringList lines = RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"), arguments, &r.exitCode, &r.errors)
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty() && lines.last().startsWith(QLatin1String("saved=")))
        r.saved = lines.takeLast();
    if (!lines.isEmpty())
        r.summary = lines.takeLast();
    r.entries = lines;
    return r;
}

int Field(const QString &summary, const QString &name)
{
    const QRegularExpression re(QStringLiteral("(^| )%1=(\\d+)").arg(name));
    const QRegularExpressionMatch m = re.match(summary);
    return m.hasMatch() ? m.captured(2).toInt() : -1;
}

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

} // namespace

class TstFatSavedWhole : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void wrappedChainsAsTskRecover_data();
    void wrappedChainsAsTskRecover();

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

QTEST_GUILESS_MAIN(TstFatSavedWhole)
#include "tst_fat_saved_whole.moc"
