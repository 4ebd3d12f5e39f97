// The re-encoding of an extracted picture for the preview, on ImageMagick
// and cjpeg files: what is written beside the input and under which name,
// its pixels against the input's (ImageMagick's compare the oracle), and
// that the input is gone and nothing else is left whatever happens.
#include "FixtureRun.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// `compare -metric METRIC a b null:`: its figure (on the error output).
QString CompareMetric(const QString &metric, const QString &a, const QString &b)
{
    QProcess compare;
    compare.start(QStringLiteral("compare"), {QStringLiteral("-metric"), metric, a, b, QStringLiteral("null:")});
    compare.closeWriteChannel();
    if (!compare.waitForFinished(60000))
        return QStringLiteral("compare did not finish");
    return QString::fromLocal8Bit(compare.readAllStandardError()).trimmed();
}

} // namespace

class TestPreviewConversion : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pictures;

private slots:
    void initTestCase()
    {
        QVERIFY(m_pictures.isValid());
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_preview_pictures.sh"), {m_pictures.path()}, 60000, &error),
                 qPrintable(error));
    }

    // `output` is the name the result has in the input's folder, empty for
    // the folder itself; `oracle` how its pixels compare with the input's:
    // "AE" none differs, "PSNR" at least 28 dB (a re-encoding at
    // the encoder's default quality gives about 30 on the rose, a wrong decode
    // far less).
    void converts_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("name"); // as the extractor names it
        QTest::addColumn<bool>("stale");   // an earlier ConvertedFile lies there
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("oracle");
        QTest::newRow("bmp") << "rose.bmp"
                             << "7Scanned.bmp" << false << "ConvertedFile.png"
                             << "AE";
        QTest::newRow("gif, written as PNG") << "rose.gif"
                                             << "7Scanned.gif" << false << "ConvertedFile.png"
                                             << "AE";
        QTest::newRow("png") << "rose.png"
                             << "7Scanned.png" << false << "ConvertedFile.png"
                             << "AE";
        QTest::newRow("uncompressed tif") << "rose-none.tif"
                                          << "7Scanned.tif" << false << "ConvertedFile.png"
                                          << "AE";
        QTest::newRow("LZW tif") << "rose-lzw.tif"
                                 << "7Scanned.tif" << false << "ConvertedFile.png"
                                 << "AE";
        QTest::newRow("jpg") << "rose.jpg"
                             << "7Scanned.jpg" << false << "ConvertedFile.jpg"
                             << "PSNR";
        QTest::newRow("upper case") << "SAMPLE.JPG"
                                    << "SAMPLE.JPG" << false << "ConvertedFile.jpg"
                                    << "PSNR";
        QTest::newRow("over an earlier output") << "rose.png"
                                                << "8Scanned.png" << true << "ConvertedFile.png"
                                                << "AE";
        QTest::newRow("nef") << "rose.nef"
                             << "7Scanned.nef" << false << ""
                             << "";
        QTest::newRow("jpeg") << "rose.jpeg"
                              << "7Scanned.jpeg" << false << ""
                              << "";
        QTest::newRow("no extension") << "rose"
                                      << "7Scanned" << false << ""
                                      << "";
        QTest::newRow("png holding text") << "text.png"
                                          << "7Scanned.png" << false << ""
                                          << "";
        QTest::newRow("png holding text, earlier output gone") << "text.png"
                                                               << "7Scanned.png" << true << ""
                                                               << "";
    }
    void converts()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, name);
        QFETCH(bool, stale);
        QFETCH(QString, output);
        QFETCH(QString, oracle);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString original = m_pictures.filePath(fixture);
        const QString input = work.filePath(name);
        QVERIFY(QFile::copy(original, input));
        if (stale) {
            QVERIFY(QFile::copy(m_pictures.filePath(QStringLiteral("rose.bmp")),
                                work.filePath(QStringLiteral("ConvertedFile.png"))));
        }

        const QString result = ResultPagePreviewer::ConvertImageForPreview(input);
        const QString folder = QDir(work.path()).absolutePath();
        QCOMPARE(result, output.isEmpty() ? folder : folder + QLatin1Char('/') + output);
        QCOMPARE(QDir(folder).entryList(QDir::Files), output.isEmpty() ? QStringList{} : QStringList{output});
        if (oracle == QLatin1String("AE")) {
            QCOMPARE(CompareMetric(QStringLiteral("AE"), original, result), QStringLiteral("0"));
        } else if (oracle == QLatin1String("PSNR")) {
            const QString psnr = CompareMetric(QStringLiteral("PSNR"), original, result);
            bool number = false;
            const double db = psnr.toDouble(&number);
            QVERIFY2(psnr == QLatin1String("inf") || (number && db >= 28.0), qPrintable(psnr));
        }
    }
};

QTEST_MAIN(TestPreviewConversion)
#include "tst_preview_conversion.moc"
