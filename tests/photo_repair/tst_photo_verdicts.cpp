// What the photo repair calls its results, against the oracles outside it:
// photos of cjpeg (standard and optimised tables, baseline and progressive)
// and ImageMagick (optimised tables, baseline and progressive), with Exif,
// damaged by dd seven ways, repaired with and without a sample of the same
// writer. "repaired" only where djpeg decodes the output without a word,
// "repaired with visible damage" never where djpeg gives up, and where the
// picture data survived whole the output is the undamaged picture again
// (ImageMagick's PSNR against the original). The decode check itself on
// streams made for it.
#include "FixtureRun.h"
#include "PhotoFixtures.h"
#include "ProgramOutput.h"

#include "photo_repair/engine/JpegDecodeCheck.h"
#include "photo_repair/engine/RepairRun.h"
#include "photo_repair/engine/RepairState.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

int DjpegExit(const QString &path)
{
    int code = -1;
    RunProgram(QStringLiteral("djpeg"), {QStringLiteral("-outfile"), QStringLiteral("/dev/null"), path}, &code);
    return code;
}

// ImageMagick's PSNR of b against a in dB (infinite for the same pixels);
// -1 when compare cannot say.
double Psnr(const QString &a, const QString &b)
{
    QString errors;
    RunProgram(QStringLiteral("compare"), {QStringLiteral("-metric"), QStringLiteral("PSNR"), a, b, QStringLiteral("null:")},
               nullptr, &errors);
    const QString value = errors.trimmed().section(QLatin1Char(' '), 0, 0);
    if (value == QLatin1String("inf"))
        return INFINITY;
    bool ok = false;
    const double db = value.toDouble(&ok);
    return ok ? db : -1;
}

} // namespace

class TestPhotoVerdicts : public QObject
{
    Q_OBJECT

    QTemporaryDir photos_;
    std::unique_ptr<QTemporaryDir> work_;

    QString Photo(const QString &name) const { return photos_.filePath(name + QStringLiteral(".jpg")); }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_damaged_photos.sh"), {photos_.path()}, 300000, &error),
                 qPrintable(error));
    }

    void init()
    {
        RepairState::Reset();
        work_ = std::make_unique<QTemporaryDir>();
    }

    void cleanup() { RepairState::Reset(); }

    void decodeCheck_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("cut");      // bytes taken off the end
        QTest::addColumn<int>("pieces");   // the stream handed over in this many pieces
        QTest::addColumn<bool>("stop");
        QTest::addColumn<int>("verdict");
        QTest::addColumn<QString>("message");
        const int repaired = int(PhotoVerdict::Repaired), damaged = int(PhotoVerdict::RepairedWithDamage),
                  failed = int(PhotoVerdict::Failed);
        QTest::newRow("sound") << "cjpeg-std" << 0 << 1 << false << repaired << "";
        QTest::newRow("sound, progressive, in odd pieces") << "magick-prog" << 0 << 7 << false << repaired << "";
        QTest::newRow("end of image missing") << "cjpeg-opt" << 2 << 3 << false << damaged
                                              << "Premature end of JPEG file";
        QTest::newRow("data cut") << "cjpeg-std-cut-60" << 0 << 1 << false << damaged << "Premature end of JPEG file";
        QTest::newRow("header zeroed") << "magick-header-zeroed" << 0 << 1 << false << failed
                                       << "Not a JPEG file: starts with 0x00 0x00";
        QTest::newRow("nothing") << "cjpeg-std" << -1 << 1 << false << failed << "Empty input file";
        QTest::newRow("stopped") << "cjpeg-std" << 0 << 1 << true << failed << "stopped";
        // 1.2 gigapixels behind a few kilobytes: refused before it is decoded
        QTest::newRow("frame of 40000 x 30000") << "huge" << 0 << 1 << false << failed
                                                << "too large to check (Picture of 40000x30000)";
    }

    void decodeCheck()
    {
        QFETCH(QString, name);
        QFETCH(int, cut);
        QFETCH(int, pieces);
        QFETCH(bool, stop);
        QFETCH(int, verdict);
        QFETCH(QString, message);
        QByteArray bytes = ReadAll(Photo(name == QLatin1String("huge") ? QStringLiteral("cjpeg-std") : name));
        QVERIFY(!bytes.isEmpty());
        if (name == QLatin1String("huge")) {
            const int frame = bytes.indexOf("\xff\xc0");
            bytes.replace(frame + 5, 4, QByteArray::fromHex("75309c40")); // height, width
        }
        bytes.chop(cut < 0 ? bytes.size() : cut);
        std::vector<JpegBytes> parts;
        const qint64 step = bytes.size() / pieces + 1;
        for (qint64 at = 0; at < bytes.size(); at += step)
            parts.push_back({bytes.constData() + at, qMin<qint64>(step, bytes.size() - at)});
        RepairState::AbortRequested = stop ? 1 : 0;
        const PhotoCheck check = CheckJpegDecodes(parts);
        QCOMPARE(int(check.verdict), verdict);
        QCOMPARE(check.decoderMessage, message);
    }

    void verdicts_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("withSample");
        QTest::addColumn<QString>("expected"); // "repaired", "damaged", or "" for whatever djpeg says
        QTest::addColumn<bool>("original");    // the undamaged picture again (PSNR of 40 dB or more)
        for (const char *writer : {"cjpeg-std", "cjpeg-opt", "cjpeg-prog", "magick", "magick-prog"}) {
            for (bool sample : {false, true}) {
                const auto row = [&](const char *damage, const QString &expected, bool original) {
                    QTest::addRow("%s %s%s", writer, damage, sample ? " with sample" : "")
                        << writer << damage << sample << expected << original;
                };
                // The picture data whole: the picture whole again, the
                // photo's own tables kept where the sample's are others.
                row("eoi-removed", "repaired", true);
                row("sos-overwritten", sample ? "repaired" : "", sample);
                row("tables-zeroed", sample ? "repaired" : "damaged", sample);
                // standard tables: the sample's are the photo's own
                const bool standard = QLatin1String(writer) == QLatin1String("cjpeg-std");
                row("header-zeroed", sample && standard ? "repaired" : "", sample && standard);
                // data lost: never a clean repair
                row("block-zeroed", "damaged", false);
                row("cut-60", "damaged", false);
                row("bytes-changed", "", false);
            }
        }
    }

    void verdicts()
    {
        QFETCH(QString, writer);
        QFETCH(QString, damage);
        QFETCH(bool, withSample);
        QFETCH(QString, expected);
        QFETCH(bool, original);
        const QString damaged = Photo(writer + QLatin1Char('-') + damage);
        QVERIFY(BeginRepairRun(work_->filePath(QStringLiteral("RepairedFiles"))));
        const RepairOutcome outcome = withSample
                                          ? RepairOneFileWithSample(Photo(writer + QStringLiteral("-sample")), damaged)
                                          : RepairOneFile(damaged);
        EndRepairRun();
        QCOMPARE(outcome.outputChecks.size(), outcome.outputPaths.size());

        // The verdict as djpeg sees the first output that decodes: clean for
        // "repaired"; warnings, or tables the decoder cannot judge, for
        // "damaged"; outputs that do not decode are never counted.
        int first = -1;
        for (int i = 0; i < outcome.outputPaths.size(); ++i) {
            const int djpeg = DjpegExit(outcome.outputPaths[i]);
            if (outcome.outputChecks[i].verdict == PhotoVerdict::Failed) {
                QVERIFY2(djpeg != 0 && djpeg != 2, qPrintable(outcome.outputPaths[i]));
            } else if (first < 0) {
                first = i;
                if (outcome.verdict == PhotoVerdict::Repaired) {
                    QCOMPARE(djpeg, 0);
                } else {
                    QCOMPARE(outcome.verdict, PhotoVerdict::RepairedWithDamage);
                    QVERIFY2(djpeg == 2 || outcome.outputChecks[i].decoderMessage.contains(QLatin1String("tones")),
                             qPrintable(outcome.outputChecks[i].decoderMessage));
                }
            }
        }
        if (first < 0) {
            QCOMPARE(outcome.verdict, PhotoVerdict::Failed);
            QVERIFY(!outcome.reason.isEmpty() || outcome.invalidFiles > 0);
        }
        if (expected == QLatin1String("repaired"))
            QCOMPARE(outcome.verdict, PhotoVerdict::Repaired);
        else if (expected == QLatin1String("damaged"))
            QCOMPARE(outcome.verdict, PhotoVerdict::RepairedWithDamage);
        if (original) {
            const double psnr = Psnr(Photo(writer), outcome.outputPaths.value(first));
            QVERIFY2(psnr >= 40, qPrintable(QString::number(psnr)));
        }
    }
};

QTEST_GUILESS_MAIN(TestPhotoVerdicts)
#include "tst_photo_verdicts.moc"
