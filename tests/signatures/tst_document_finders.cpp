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

// The offset of the first local header whose flag byte says that its sizes
// follow its data (LibreOffice writes most entries so); -1 when none.
qint64 FirstDescriptorHeader(const QByteArray &zip)
{
    for (int at = zip.indexOf("PK\3\4"); at >= 0; at = zip.indexOf("PK\3\4", at + 4))
        if (quint8(zip[at + 6]) == 8)
            return at;
    return -1;
}

// A file time (100-ns units since 1601) of a UTC date.
quint64 FileTimeOf(const QDateTime &utc)
{
    return quint64(utc.toMSecsSinceEpoch() * 10000 + 116444736000000000LL);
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

    // The containers built on ZIP, told apart by their entries' names.
    void zipContainers_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<QString>("detail");
        auto length = [this](const char *name) { return qint64(Sample(QLatin1String(name)).size()); };
        // OpenDocument entries with a data descriptor: the header's offset
        // plus twice the record's maximum (8 KiB).
        auto descriptor = [this](const char *name) {
            return FirstDescriptorHeader(Sample(QLatin1String(name))) + 2048 * 8;
        };
        QTest::newRow("QuickLook entry: book") << "book_quicklook.zip" << "BOOK" << length("book_quicklook.zip")
                                               << true << "";
        QTest::newRow("OPS/ entry: interactive book") << "book_ops.zip" << "IBOOKS" << length("book_ops.zip") << true
                                                      << "";
        QTest::newRow("calculation engine only: Pages") << "bundle_pages.zip" << "Pages"
                                                        << length("bundle_pages.zip") << true << "";
        QTest::newRow("Index/Tables: Numbers") << "bundle_numbers.zip" << "Numbers" << length("bundle_numbers.zip")
                                               << true << "";
        QTest::newRow("Index/MasterSlide: Key") << "bundle_key.zip" << "Key" << length("bundle_key.zip") << true
                                                << "";
        QTest::newRow("CaptureOne: session bundle") << "session.zip" << "EIP" << length("session.zip") << true << "";
        QTest::newRow("ppt part: PPTX") << "deck.pptx" << "PPTX" << length("deck.pptx") << true << "";
        QTest::newRow("presentation template") << "template.otp" << "OTP" << length("template.otp") << true << "";
        QTest::newRow("text template (LibreOffice)") << "office.ott" << "OTT" << descriptor("office.ott") << false
                                                     << "";
        QTest::newRow("spreadsheet (LibreOffice)") << "office.ods" << "ODS" << descriptor("office.ods") << false
                                                   << "";
        QTest::newRow("presentation (LibreOffice)") << "office.odp" << "ODP" << descriptor("office.odp") << false
                                                    << "";
        QTest::newRow("cut inside its local headers") << "truncated.zip" << "ZIP" << length("truncated.zip") - 64
                                                      << true << "1_partial";
        QTest::newRow("first entry streamed: no file") << "streamed.zip" << "" << qint64(0) << false << "";
    }
    void zipContainers()
    {
        QFETCH(QString, sample);
        QFETCH(QString, extension);
        QFETCH(qint64, size);
        QFETCH(bool, skip);
        QFETCH(QString, detail);
        const DispatchOutcome got = DispatchFile(Sample(sample));
        QCOMPARE(got.accepted, size > 0);
        if (size == 0)
            return;
        QCOMPARE(got.extension, extension);
        QCOMPARE(got.size, size);
        QCOMPARE(got.skip, skip);
        QCOMPARE(got.detail, detail);
    }

    // Compound files: the directory names the kind; office documents are
    // sized by their allocation table, the authoring formats by the largest
    // file theirs can describe.
    void compoundFiles_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<qint64>("size");
        auto length = [this](const char *name) { return qint64(Sample(QLatin1String(name)).size()); };
        QTest::newRow("WordDocument stream") << "word.cfb" << "DOC" << length("word.cfb");
        QTest::newRow("PowerPoint Document stream") << "deck.cfb" << "PPT" << length("deck.cfb");
        QTest::newRow("Pictures stream") << "pictures.cfb" << "PPT" << length("pictures.cfb");
        QTest::newRow("DocInfo third") << "hwp.cfb" << "HWP" << length("hwp.cfb");
        QTest::newRow("StarWriterDocument 17th") << "starwriter.cfb" << "SDW" << length("starwriter.cfb");
        QTest::newRow("VisioDocument second") << "visio.cfb" << "VSD" << length("visio.cfb");
        QTest::newRow("Contents second: Flash") << "flash.cfb" << "FLA" << qint64(65536 + 512);
        QTest::newRow("Perfect third: Corel") << "corel.cfb" << "SHW" << qint64(65536 + 512);
        QTest::newRow("PageMaker second") << "pagemaker.cfb" << "PMD" << qint64(65536 + 512);
        QTest::newRow("table beyond 1 GiB: no file") << "huge.cfb" << "" << qint64(0);
    }
    void compoundFiles()
    {
        QFETCH(QString, sample);
        QFETCH(QString, extension);
        QFETCH(qint64, size);
        const DispatchOutcome got = DispatchFile(Sample(sample));
        QCOMPARE(got.accepted, size > 0);
        if (size > 0) {
            QCOMPARE(got.extension, extension);
            QCOMPARE(got.size, size);
            QVERIFY(!got.skip);
        }
    }

    // The root entry's time: the content time (three hours on) and the
    // detail text; the finder refusing an oversized file clears its size.
    void compoundDateAndLimit()
    {
        const DispatchOutcome dated = DispatchFile(Sample(QStringLiteral("word.cfb")));
        QCOMPARE(dated.detail, QStringLiteral("Mar 05, 2021 02-04 PM-1"));
        QCOMPARE(dated.contentTime, FileTimeOf(QDateTime(QDate(2021, 3, 5), QTime(14, 4, 5), Qt::UTC))
                                        + 108000000000ull);
        const FinderOutcome huge = CallFinder(71, Sample(QStringLiteral("huge.cfb")));
        QVERIFY(!huge.accepted);
        QCOMPARE(huge.size, qint64(0));
    }

    // PDF: the walk to "%%EOF" and its line end, titles and dates, and an
    // incremental update after a linearized file.
    void pdf_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("detail");
        QTest::newRow("title, CR LF after %%EOF") << "titled.pdf" << "Annual Summary-1";
        QTest::newRow("creation date") << "dated.pdf" << "03-05-2021 14-04-05-1";
        QTest::newRow("linearized, one update") << "updated.pdf" << "";
    }
    void pdf()
    {
        QFETCH(QString, sample);
        QFETCH(QString, detail);
        const QByteArray file = Sample(sample);
        const DispatchOutcome got = DispatchFile(file);
        QVERIFY(got.accepted);
        QCOMPARE(got.extension, QStringLiteral("PDF"));
        QCOMPARE(got.size, qint64(file.size()));
        if (!detail.isEmpty())
            QCOMPARE(got.detail, detail);
    }

    // PostScript and EPS, by their first line: the DOS binary header's
    // parts, the EPSF versions, and the end rules of the PostScript versions.
    void postScript_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("detail");
        auto length = [this](const char *name) { return qint64(Sample(QLatin1String(name)).size()); };
        auto at = [this](const char *name, const char *token, qint64 add, bool last = false) {
            const QByteArray file = Sample(QLatin1String(name));
            return (last ? file.lastIndexOf(token) : file.indexOf(token)) + add;
        };
        QTest::newRow("DOS EPS, TIFF last") << "dos.eps" << 78 << true << length("dos.eps") << "Drawing-1";
        QTest::newRow("DOS EPS, PostScript last") << "dos_tiff_first.eps" << 78 << true
                                                  << length("dos_tiff_first.eps") << "Drawing-1";
        QTest::newRow("DOS EPS, parts at one offset: no size") << "dos_same.eps" << 78 << true << qint64(0)
                                                               << "Drawing-1";
        QTest::newRow("DOS EPS by its binary header") << "dos.eps" << 168 << true << length("dos.eps") << "";
        QTest::newRow("EPSF-1.2: showpage") << "epsf12.eps" << 79 << true << at("epsf12.eps", "showpage", 11)
                                            << "Old Art-1";
        QTest::newRow("Pages: 1") << "pages.ps" << 157 << true << at("pages.ps", "Pages: 1", 10) << "";
        QTest::newRow("2.0: %EOF before a blank line passed over") << "ps20.ps" << 158 << true
                                                                   << at("ps20.ps", "%EOF", 7, true) << "";
        QTest::newRow("3.1: first %EOF") << "ps31.ps" << 158 << true << at("ps31.ps", "%EOF", 6) << "";
        QTest::newRow("3.0 without %EOF: no size") << "ps30_open.ps" << 158 << true << qint64(0) << "";
        QTest::newRow("version 1.0: not taken") << "ps_other.ps" << 158 << false << qint64(0) << "";
    }
    void postScript()
    {
        QFETCH(QString, sample);
        QFETCH(int, id);
        QFETCH(bool, accepted);
        QFETCH(qint64, size);
        QFETCH(QString, detail);
        const FinderOutcome got = CallFinder(quint16(id), Sample(sample));
        QCOMPARE(got.accepted, accepted);
        QCOMPARE(got.size, size);
        QCOMPARE(got.detail, detail);
    }

    // Archives, BinHex, HTML and SQLite through the dispatch.
    void otherFormats_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("detail");
        auto length = [this](const char *name) { return qint64(Sample(QLatin1String(name)).size()); };
        QTest::newRow("RAR 4: up to its end block") << "archive.rar" << "RAR" << length("archive.rar") - 7 << "";
        QTest::newRow("RAR without a file: none") << "empty.rar" << "" << qint64(0) << "";
        QTest::newRow("RAR 5: none") << "rar5.rar" << "" << qint64(0) << "";
        QTest::newRow("StuffIt 1.5") << "stuffit.sit" << "SIT" << qint64(3000) << "";
        QTest::newRow("StuffIt 5") << "stuffit5.sit" << "SIT" << qint64(1500) << "";
        QTest::newRow("BinHex, LF") << "lf.hqx" << "HQX" << length("lf.hqx") << "";
        QTest::newRow("BinHex, CR LF across sectors") << "crlf.hqx" << "HQX" << length("crlf.hqx") << "";
        QTest::newRow("BinHex, CR among CR LF") << "mixed.hqx" << "HQX" << length("mixed.hqx") << "";
        QTest::newRow("HTML without </html>") << "open.html" << "HTML" << qint64(0x1FFFF9) << "-hidden start-1";
        QTest::newRow("HTML title") << "page.html" << "HTML" << length("page.html") << "Quarterly Report-1";
        QTest::newRow("SQLite without a page count: none") << "nopages.sqlite" << "" << qint64(0) << "";
    }
    void otherFormats()
    {
        QFETCH(QString, sample);
        QFETCH(QString, extension);
        QFETCH(qint64, size);
        QFETCH(QString, detail);
        const DispatchOutcome got = DispatchFile(Sample(sample));
        QCOMPARE(got.accepted, size > 0);
        if (size == 0)
            return;
        QCOMPARE(got.extension, extension);
        QCOMPARE(got.size, size);
        QCOMPARE(got.detail, detail);
    }

    void rarPassesItsCheck()
    {
        const DispatchOutcome got = DispatchFile(Sample(QStringLiteral("archive.rar")));
        const QString carved = Path(QStringLiteral("carved.rar"));
        QFile out(carved);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(got.carved);
        out.close();
        QString output;
        QVERIFY2(Passes(QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("{}")}, carved, &output),
                 qPrintable(output));
    }

    // An ARJ archive whose main header's two time stamps differ is not one.
    void arjTimeStamps()
    {
        QByteArray arj = Sample(QStringLiteral("sample.arj"));
        QVERIFY(CallFinder(216, arj).accepted);
        arj[16] = char(arj[16] ^ 0x5A);
        QVERIFY(!CallFinder(216, arj).accepted);
    }

    // The same files on a source of 4096-byte sectors.
    void largeSectors_data()
    {
        QTest::addColumn<QString>("sample");
        for (const char *s : {"sample.docx", "sample.zip", "word.cfb", "office.doc", "office.pdf", "linearized.pdf",
                              "sample.eps", "archive.rar", "sample.arj", "crlf.hqx", "sample.sqlite"})
            QTest::newRow(s) << s;
    }
    void largeSectors()
    {
        QFETCH(QString, sample);
        const QByteArray file = Sample(sample);
        const DispatchOutcome small = DispatchFile(file);
        const DispatchOutcome large = DispatchFile(file, 4096);
        QVERIFY(small.accepted && large.accepted);
        QCOMPARE(large.size, small.size);
        QCOMPARE(large.extension, small.extension);
    }

    // A stop request: the ZIP and RAR walks refuse, the ARJ walk ends where
    // it is and keeps what it walked.
    void stopRequest()
    {
        gApp.ScanStopRequested = 1;
        const FinderOutcome zip = CallFinder(72, Sample(QStringLiteral("sample.zip")));
        const FinderOutcome rar = CallFinder(97, Sample(QStringLiteral("archive.rar")));
        const QByteArray arj = Sample(QStringLiteral("sample.arj"));
        const FinderOutcome arjGot = CallFinder(216, arj);
        gApp.ScanStopRequested = 0;
        QVERIFY(!zip.accepted);
        QVERIFY(!rar.accepted);
        QVERIFY(arjGot.accepted);
        QCOMPARE(arjGot.size, qint64(quint8(arj[2]) | (quint8(arj[3]) << 8)) + 10);
    }
};

QTEST_GUILESS_MAIN(TestDocumentFinders)
#include "tst_document_finders.moc"
