// Volumes that held a camera's photos and were formatted again with the same
// command (make_exfat_camera_card.sh, make_photo_reformats.sh): the deep
// scan's saving road (bench/scan_image --save) gives back every original
// that is still on the volume byte for byte, each once. The deep scan meets
// most of them twice, by what is left of their entries and by their content;
// a fragmented photo on ext4 is whole by its inode only. On an exFAT card of
// 32 KiB clusters formatted with 128 KiB ones the photos start inside the
// new clusters, many in the cluster where the one before ends. A photo's
// EXIF thumbnail is saved beside it once, also where the photo is found by
// name and its content showed the thumbnail. The oracles: sha256sum of the
// originals, and where the new format wrote over some of them, whether an
// original's bytes still lie on the volume; exiftool's thumbnails.
#include "SavingSupport.h"

#include "FixtureRun.h"
#include "ProgramOutput.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace savetest;

namespace {

// "sha256  path" lines of a sha256sum file: sha256 -> path.
QMap<QByteArray, QString> SumLines(const QString &path)
{
    QMap<QByteArray, QString> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.size() > 66)
            out.insert(line.left(64), QString::fromUtf8(line.mid(66)));
    return out;
}

// The previews a camera photo's save writes beside it ("IMG_0003-T1.jpg"):
// pictures inside the photo, no file of the card.
bool IsPreview(const QString &path)
{
    static const QRegularExpression preview(QStringLiteral("-T[12]\\.jpg$"));
    return preview.match(path).hasMatch();
}

} // namespace

class TstSavingReformatted : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void eachOriginalOnce_data();
    void eachOriginalOnce();

private:
    QTemporaryDir m_dir;
    QString m_originals;
};

void TstSavingReformatted::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The originals once for every volume.
    m_originals = m_dir.filePath(QStringLiteral("originals"));
    QString why;
    int code = -1;
    if (!RunFixtureProgram(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_camera_files.sh")), m_originals},
                           120000, &why, nullptr, &code)) {
        if (code == 77)
            QSKIP(qPrintable(why));
        QFAIL(qPrintable(why));
    }
}

void TstSavingReformatted::eachOriginalOnce_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("fs");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QStringList>("sums"); // the originals, live and removed before the format
    QTest::newRow("exFAT camera card") << "make_exfat_camera_card.sh" << QStringList{"32K"} << "exfat" << "card.img"
                                       << QStringList{"live.sha256", "deleted.sha256"};
    QTest::newRow("exFAT card of 32 KiB clusters formatted with 128 KiB")
        << "make_exfat_camera_card.sh" << QStringList{"32K", "128K"} << "exfat" << "card.img"
        << QStringList{"live.sha256", "deleted.sha256"};
    QTest::newRow("NTFS") << "make_photo_reformats.sh" << QStringList{"ntfs"} << "ntfs" << "ntfs.img"
                          << QStringList{"live.sha256"};
    QTest::newRow("ext4, two photos in pieces") << "make_photo_reformats.sh" << QStringList{"ext4"} << "ext"
                                                << "ext4.img" << QStringList{"live.sha256"};
}

void TstSavingReformatted::eachOriginalOnce()
{
    QFETCH(QString, script);
    QFETCH(QStringList, options);
    QFETCH(QString, fs);
    QFETCH(QString, image);
    QFETCH(QStringList, sums);
    const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
    if (tool.isEmpty())
        QSKIP("scan_image is not built");
    const QString dir = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
    QString why;
    int code = -1;
    QVERIFY(QDir().mkpath(dir));
    QVERIFY2(RunFixtureProgram(QStringLiteral("cp"), {QStringLiteral("-a"), m_originals, dir + QStringLiteral("/originals")},
                               10000, &why),
             qPrintable(why));
    if (!RunFixtureProgram(QStringLiteral("bash"), QStringList{FixtureScript(script), dir} + options, 300000, &why, nullptr,
                           &code)) {
        if (code == 77)
            QSKIP(qPrintable(why));
        QFAIL(qPrintable(why));
    }
    const QString volume = dir + QLatin1Char('/') + image;
    QMap<QByteArray, QString> originals;
    for (const QString &sum : sums) {
        const QMap<QByteArray, QString> lines = SumLines(dir + QLatin1Char('/') + sum);
        for (auto it = lines.cbegin(); it != lines.cend(); ++it)
            originals.insert(it.key(), it.value());
    }
    QVERIFY(originals.size() >= 25);

    // The originals whose bytes still lie on the volume: all of them, but
    // where the new format's own clusters went over the old ones.
    QFile source(volume);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QMap<QByteArray, QString> expected;
    for (auto it = originals.cbegin(); it != originals.cend(); ++it) {
        QFile f(dir + QStringLiteral("/originals/") + it.value());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray original = f.readAll();
        // A fragmented photo is whole only through its inode: it is kept.
        bool present = fs == QLatin1String("ext");
        for (int at = bytes.indexOf(original.left(512)); at >= 0 && !present; at = bytes.indexOf(original.left(512), at + 1))
            present = bytes.mid(at, original.size()) == original;
        if (present)
            expected.insert(it.key(), it.value());
    }
    if (options.size() < 2)
        QCOMPARE(expected.size(), originals.size());
    else
        QVERIFY2(expected.size() >= originals.size() - 3, qPrintable(QString::number(expected.size())));

    QTemporaryDir dest;
    bool ran = false;
    const QByteArray out = ScanImageSave(tool, fs, QStringLiteral("deep"), volume, dest.path(), QString(), &ran);
    QVERIFY(ran);
    QVERIFY2(out.contains(QByteArray(" failed=0 ")), out.right(200).constData());
    // Every original once, and nothing else but the photos' previews.
    QMultiMap<QByteArray, QString> saved, previews;
    QStringList others;
    const QMap<QString, QByteArray> tree = SavedTree(dest.path(), QString());
    for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
        if (IsPreview(it.key())) {
            previews.insert(it.value(), it.key());
            continue;
        }
        saved.insert(it.value(), it.key());
        if (!expected.contains(it.value()))
            others << it.key();
    }
    QStringList wrong;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QStringList at = saved.values(it.key());
        if (at.size() != 1)
            wrong << QStringLiteral("%1: saved %2 times (%3)").arg(it.value()).arg(at.size()).arg(at.join(QLatin1String(", ")));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    QVERIFY2(others.isEmpty(), qPrintable(QStringLiteral("not an original: ") + others.join(QLatin1String(", "))));

    // The photos' EXIF thumbnails, each saved once as a preview.
    int thumbnails = 0;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QByteArray thumbnail = RunProgramBytes(
            QStringLiteral("exiftool"), {QStringLiteral("-b"), QStringLiteral("-ThumbnailImage"),
                                         dir + QStringLiteral("/originals/") + it.value()});
        if (thumbnail.isEmpty())
            continue;
        ++thumbnails;
        const QStringList at = previews.values(QCryptographicHash::hash(thumbnail, QCryptographicHash::Sha256).toHex());
        if (at.size() != 1)
            wrong << QStringLiteral("%1's thumbnail: saved %2 times").arg(it.value()).arg(at.size());
    }
    QVERIFY(thumbnails >= 6);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TstSavingReformatted)
#include "tst_saving_reformatted.moc"
