// The size finders of pictures and animations: files written by ImageMagick
// and ExifTool are sized to their length, with the dimensions identify
// reports, the thumbnail place ExifTool reports and the date it wrote;
// built cases (tests/fixtures/make_picture_cases.py) hold each finder's
// refusals, limits and structural rules.
#include "FinderTestSupport.h"
#include "ProgramOutput.h"
#include "TestPaths.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr quint16 kBmp = 17, kJpeg = 14, kGif = 18, kPng = 19, kPsd = 76, kPgm = 192, kPpm = 193, kMng = 195;

} // namespace

class TstPictureFinders : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    QString samples_;
    QString cases_;
    FinderSource source_;
    std::unique_ptr<ScopedSectorEngines> scoped_;

    // Installs `file` at `start` on sectors of 512 x `units` bytes.
    void Place(const QByteArray &file, qint64 start, quint32 units = 1, int tail = 65536)
    {
        source_.sectorBytes = 512 * units;
        source_.bytes = PlacedFile(file, start, source_.sectorBytes, tail);
        source_.pieces.clear();
        source_.size = quint64(source_.bytes.size());
    }
    QByteArray Case(const QString &name) { return ReadWholeFile(cases_ + QLatin1Char('/') + name); }
    // One row per built case of the given families.
    void CaseRows(const QStringList &groups);
    void CheckCase();

private slots:
    void initTestCase();
    void init() { gApp.ScanStopRequested = 0; }
    void realPictures_data();
    void realPictures();
    void exifThumbnailAndDate();
    void jpegPngGifCases_data() { CaseRows({"jpeg", "png", "gif"}); }
    void jpegPngGifCases() { CheckCase(); }
    void imageAnimationCases_data() { CaseRows({"image"}); }
    void imageAnimationCases() { CheckCase(); }
    void cameraRawCases_data() { CaseRows({"raw"}); }
    void cameraRawCases() { CheckCase(); }
};

void TstPictureFinders::initTestCase()
{
    QVERIFY(dir_.isValid());
    samples_ = dir_.filePath(QStringLiteral("samples"));
    cases_ = dir_.filePath(QStringLiteral("cases"));
    int code = -1;
    RunProgram(QStringLiteral("bash"), {FixtureScript(QStringLiteral("gen_samples.sh")), samples_}, &code);
    QCOMPARE(code, 0);
    RunProgram(QStringLiteral("python3"), {FixtureScript(QStringLiteral("make_picture_cases.py")), cases_}, &code);
    QCOMPARE(code, 0);
    scoped_ = std::make_unique<ScopedSectorEngines>(&source_);
}

void TstPictureFinders::realPictures_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<quint16>("typeId");
    QTest::addColumn<QString>("detailHead"); // camera texts before the dimensions
    QTest::addColumn<bool>("skip");
    QTest::addColumn<bool>("described"); // dimensions in the detail text, the file as first picture
    const struct { const char *sample; quint16 id; const char *head; bool skip, described; } rows[] = {
        {"sample.jpg", kJpeg, "", true, true},
        {"sample_exif.jpg", kJpeg, "Sample ", true, true},
        {"sample_thumb.jpg", kJpeg, "Sample X100 ", true, true},
        {"sample.png", kPng, "", false, true},
        {"sample.mng", kMng, "", false, true},
        {"sample.gif", kGif, "", false, true},
        {"sample_anim.gif", kGif, "", false, true},
        {"sample.bmp", kBmp, "", false, true},
        {"sample.pgm", kPgm, "", false, true},
        {"sample.ppm", kPpm, "", false, true},
        {"sample.psd", kPsd, "", true, false},
    };
    for (const auto &r : rows) {
        for (quint32 units : {1u, 8u}) {
            QTest::addRow("%s/%u", r.sample, 512 * units) << QString::fromLatin1(r.sample) << r.id
                                                           << QString::fromLatin1(r.head) << r.skip << r.described;
        }
    }
}

// Each file is sized to its length wherever it starts, on both sector
// sizes, and described by identify's dimensions and the start sector.
void TstPictureFinders::realPictures()
{
    QFETCH(QString, sample);
    QFETCH(quint16, typeId);
    QFETCH(QString, detailHead);
    QFETCH(bool, skip);
    QFETCH(bool, described);
    const quint32 units = QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("/4096")) ? 8 : 1;
    const QString path = samples_ + QLatin1Char('/') + sample;
    const QByteArray file = ReadWholeFile(path);
    QVERIFY2(!file.isEmpty(), qPrintable(path));
    Place(file, 3, units);

    const FinderOutcome out = RunFinder(typeId, 3, units);
    QVERIFY(out.accepted);
    QCOMPARE(out.size, qint64(file.size()));
    QCOMPARE(out.skip, quint8(skip ? 1 : 0));
    if (!described) {
        QCOMPARE(out.detail, QString());
        QCOMPARE(out.extent[1], 0u);
        return;
    }
    const QStringList dims = RunProgram(QStringLiteral("identify"), {QStringLiteral("-format"),
                                        QStringLiteral("%w %h\n"), path}).split(QLatin1Char('\n')).first().split(QLatin1Char(' '));
    QCOMPARE(dims.size(), 2);
    const QString dash = detailHead.isEmpty() ? QString() : QStringLiteral("-");
    QCOMPARE(out.detail, detailHead + dash + dims[0] + QLatin1Char('x') + dims[1] + QStringLiteral("-3"));
    if (sample != QLatin1String("sample_thumb.jpg")) {
        QCOMPARE(out.extent[0], 0u);
        QCOMPARE(out.extent[1], quint32(file.size()));
    }
}

// The EXIF thumbnail is located where ExifTool says it is, and IFD0's date
// becomes the content time, three hours on.
void TstPictureFinders::exifThumbnailAndDate()
{
    const QString path = samples_ + QStringLiteral("/sample_thumb.jpg");
    const QStringList tool = RunProgram(QStringLiteral("exiftool"), {QStringLiteral("-n"), QStringLiteral("-s3"),
                                        QStringLiteral("-ThumbnailOffset"), QStringLiteral("-ThumbnailLength"), path})
                                 .split(QLatin1Char('\n'));
    QVERIFY(tool.size() >= 2);
    Place(ReadWholeFile(path), 0);
    const FinderOutcome out = RunFinder(kJpeg, 0);
    QVERIFY(out.accepted);
    QCOMPARE(out.extent[0], tool[0].toUInt());
    QCOMPARE(out.extent[1], tool[1].toUInt());
    QCOMPARE(out.extent[2], 0u);
    QCOMPARE(out.contentTime, ShiftedFileTime(QDateTime(QDate(2011, 5, 6), QTime(7, 8, 9), Qt::UTC)));
}

void TstPictureFinders::CaseRows(const QStringList &groups)
{
    AddFinderCaseRows(Case(QStringLiteral("cases.json")), groups);
}

void TstPictureFinders::CheckCase()
{
    QFETCH(QJsonObject, row);
    CheckFinderCase(row, cases_, source_);
}

QTEST_GUILESS_MAIN(TstPictureFinders)
#include "tst_picture_finders.moc"
