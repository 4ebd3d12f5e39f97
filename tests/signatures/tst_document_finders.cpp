// The size finders of ZIP containers, compound files, PDF, PostScript,
// archives, HTML and SQLite, through the type dispatch with the built-in
// signature list. Real files made by the real tools must be found whole
// (their length, and the carved bytes pass the tool's own check) and named
// by the extension their verdict flags choose; files built from the formats'
// published layouts (tests/fixtures/make_doc_cases.py) cover the rules that
// no tool here writes.
#include "FinderHarness.h"
#include "FixtureRun.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Runs `program` with `args` (a "{}" among them replaced by `file`); true
// when it ends with 0.
bool Passes(const QString &program, QStringList args, const QString &file, QString *output)
{
    for (QString &a : args)
        a.replace(QStringLiteral("{}"), file);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool done = p.waitForFinished(60000);
    *output = QString::fromLocal8Bit(p.readAll());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

class TestDocumentFinders : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    QString Path(const QString &name) const { return dir_.filePath(name); }
    QByteArray Sample(const QString &name) const { return ReadWholeFile(Path(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(LoadBuiltInList());
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("gen_samples.sh"),
                                  {dir_.path(), QStringLiteral("small"),
                                   QStringLiteral("\\.(docx|xlsx|zip|pdf|eps|ps|arj|sqlite)$")},
                                  180000, &error),
                 qPrintable(error));
        QVERIFY2(RunFixtureScript(QStringLiteral("make_doc_samples.sh"), {dir_.path()}, 300000, &error),
                 qPrintable(error));
        QProcess cases;
        cases.setProcessChannelMode(QProcess::MergedChannels);
        cases.start(QStringLiteral("python3"), {FixtureScript(QStringLiteral("make_doc_cases.py")), dir_.path()});
        QVERIFY(cases.waitForFinished(60000));
        QVERIFY2(cases.exitCode() == 0, cases.readAll().constData());
    }

    // Real files: found whole, with the extension their verdicts choose,
    // and the carved bytes pass the format's own tool. A size of -1 stands
    // for the file's length.
    void realFiles_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QStringList>("check");
        const QStringList unzip{QStringLiteral("unzip"), QStringLiteral("-tq"), QStringLiteral("{}")};
        const QStringList qpdf{QStringLiteral("qpdf"), QStringLiteral("--check"), QStringLiteral("{}")};
        const QStringList sqlite{QStringLiteral("sqlite3"), QStringLiteral("{}"),
                                 QStringLiteral("pragma integrity_check")};
        const QStringList sevenZip{QStringLiteral("7z"), QStringLiteral("t"), QStringLiteral("{}")};
        const QStringList none;
        QTest::newRow("DOCX (python-docx)") << "sample.docx" << "DOCX" << qint64(-1) << unzip;
        QTest::newRow("XLSX (openpyxl)") << "sample.xlsx" << "XLSX" << qint64(-1) << unzip;
        QTest::newRow("ZIP") << "sample.zip" << "ZIP" << qint64(-1) << unzip;
        QTest::newRow("ZIP with an archive comment") << "comment.zip" << "ZIP" << qint64(-1) << unzip;
        QTest::newRow("ZIP with file comments") << "filecomments.zip" << "ZIP" << qint64(-1) << unzip;
        // LibreOffice writes its entries with data descriptors: the end of
        // the first is not known, and the record's maximum is allowed twice.
        QTest::newRow("ODT (LibreOffice)") << "office.odt" << "ODT" << qint64(465 + 2048 * 8) << none;
        QTest::newRow("DOC (LibreOffice)") << "office.doc" << "DOC" << qint64(-1) << none;
        QTest::newRow("XLS (LibreOffice)") << "office.xls" << "XLS" << qint64(-1) << none;
        QTest::newRow("PDF (LibreOffice)") << "office.pdf" << "PDF" << qint64(-1) << qpdf;
        QTest::newRow("PDF linearized (qpdf)") << "linearized.pdf" << "PDF" << qint64(-1) << qpdf;
        QTest::newRow("PDF with metadata (Ghostscript)") << "sample.pdf" << "AI" << qint64(-1) << qpdf;
        QTest::newRow("EPS (Ghostscript)") << "sample.eps" << "EPS" << qint64(-1) << none;
        QTest::newRow("PS (Ghostscript)") << "sample.ps" << "AI" << qint64(-1) << none;
        QTest::newRow("ARJ") << "sample.arj" << "ARJ" << qint64(-1) << sevenZip;
        QTest::newRow("SQLite") << "sample.sqlite" << "SQLITE" << qint64(-1) << sqlite;
        QTest::newRow("SQLite, 64 KiB pages") << "bigpages.sqlite" << "SQLITE" << qint64(-1) << sqlite;
        QTest::newRow("HTML") << "page.html" << "HTML" << qint64(-1) << none;
    }
    void realFiles()
    {
        QFETCH(QString, sample);
        QFETCH(QString, extension);
        QFETCH(qint64, size);
        QFETCH(QStringList, check);
        const QByteArray file = Sample(sample);
        QVERIFY2(!file.isEmpty(), qPrintable(sample));
        const DispatchOutcome got = DispatchFile(file);
        QVERIFY2(got.accepted, qPrintable(sample));
        QCOMPARE(got.extension, extension);
        QCOMPARE(got.size, size < 0 ? qint64(file.size()) : size);
        if (size < 0)
            QCOMPARE(QCryptographicHash::hash(got.carved, QCryptographicHash::Sha256),
                     QCryptographicHash::hash(file, QCryptographicHash::Sha256));
        if (!check.isEmpty()) {
            const QString carved = Path(QStringLiteral("carved-") + sample);
            QFile out(carved);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(got.carved);
            out.close();
            QString output;
            QVERIFY2(Passes(check.first(), check.mid(1), carved, &output), qPrintable(output));
        }
    }
};

QTEST_GUILESS_MAIN(TestDocumentFinders)
#include "tst_document_finders.moc"
