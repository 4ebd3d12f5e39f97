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
    const bool done = p.waitForFinished(-1);
    *output = QString::fromLocal8Bit(p.readAll());
    return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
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
        QVERIFY2(MakeLayoutCases(dir_.path(), &error), qPrintable(error));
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
        // LibreOffice writes its entries with data descriptors: each entry
        // is passed by its descriptor, up to the central directory.
        QTest::newRow("ODT (LibreOffice)") << "office.odt" << "ODT" << qint64(-1) << unzip;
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

    // Cases through the whole dispatch: which type takes the file, its
    // size, the skip flag and the description. A size of 0: no file.
    void dispatched_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<QString>("detail");
        auto length = [this](const char *name) { return qint64(Sample(QLatin1String(name)).size()); };
        auto row = [](const char *title, const char *sample, const char *extension, qint64 size, bool skip = false,
                      const char *detail = "") {
            QTest::newRow(title) << QString::fromLatin1(sample) << QString::fromLatin1(extension) << size << skip
                                 << QString::fromLatin1(detail);
        };

        // Containers built on ZIP, told apart by their entries' names.
        row("QuickLook entry: book", "book_quicklook.zip", "BOOK", length("book_quicklook.zip"), true);
        row("OPS/ entry: interactive book", "book_ops.zip", "IBOOKS", length("book_ops.zip"), true);
        row("calculation engine only: Pages", "bundle_pages.zip", "Pages", length("bundle_pages.zip"), true);
        row("Index/Tables: Numbers", "bundle_numbers.zip", "Numbers", length("bundle_numbers.zip"), true);
        row("Index/MasterSlide: Key", "bundle_key.zip", "Key", length("bundle_key.zip"), true);
        row("CaptureOne: session bundle", "session.zip", "EIP", length("session.zip"), true);
        row("ppt part: PPTX", "deck.pptx", "PPTX", length("deck.pptx"), true);
        row("presentation template", "template.otp", "OTP", length("template.otp"), true);
        // LibreOffice's entries carry data descriptors.
        row("text template (LibreOffice)", "office.ott", "OTT", length("office.ott"), true);
        row("spreadsheet (LibreOffice)", "office.ods", "ODS", length("office.ods"), true);
        row("presentation (LibreOffice)", "office.odp", "ODP", length("office.odp"), true);
        row("cut inside its local headers", "truncated.zip", "ZIP", length("truncated.zip") - 64, true, "1_partial");
        row("first entry streamed, passed by its descriptor", "streamed.zip", "ZIP", length("streamed.zip"), true);

        // Compound files: the directory names the kind; office documents are
        // sized by their allocation table, the authoring formats by the
        // largest file theirs can describe.
        row("WordDocument stream", "word.cfb", "DOC", length("word.cfb"), false, "Mar 05, 2021 02-04 PM-1");
        row("PowerPoint Document stream", "deck.cfb", "PPT", length("deck.cfb"));
        row("Pictures stream", "pictures.cfb", "PPT", length("pictures.cfb"));
        row("DocInfo third", "hwp.cfb", "HWP", length("hwp.cfb"));
        row("StarWriterDocument 17th", "starwriter.cfb", "SDW", length("starwriter.cfb"));
        row("VisioDocument second", "visio.cfb", "VSD", length("visio.cfb"));
        row("Contents second: Flash", "flash.cfb", "FLA", 65536 + 512);
        row("Perfect third: Corel", "corel.cfb", "SHW", 65536 + 512);
        row("PageMaker second", "pagemaker.cfb", "PMD", 65536 + 512);
        row("table beyond 1 GiB: no file", "huge.cfb", "", 0);

        // PDF: the walk to "%%EOF" and its line end, titles and dates, and
        // an incremental update after a linearized file.
        row("PDF title, CR LF after %%EOF", "titled.pdf", "PDF", length("titled.pdf"), false, "Annual Summary-1");
        row("PDF creation date", "dated.pdf", "PDF", length("dated.pdf"), false, "03-05-2021 14-04-05-1");
        row("PDF linearized, one update", "updated.pdf", "PDF", length("updated.pdf"));

        // Archives, BinHex, HTML and SQLite.
        row("RAR 4: up to its end block", "archive.rar", "RAR", length("archive.rar") - 7);
        row("RAR without a file: none", "empty.rar", "", 0);
        row("RAR 5: none", "rar5.rar", "", 0);
        row("StuffIt 1.5", "stuffit.sit", "SIT", 3000);
        row("StuffIt 5", "stuffit5.sit", "SIT", 1500);
        row("BinHex, LF", "lf.hqx", "HQX", length("lf.hqx"));
        row("BinHex, CR LF across sectors", "crlf.hqx", "HQX", length("crlf.hqx"));
        row("BinHex, CR among CR LF", "mixed.hqx", "HQX", length("mixed.hqx"));
        row("HTML without </html>", "open.html", "HTML", 0x1FFFF9, false, "-hidden start-1");
        row("HTML title", "page.html", "HTML", length("page.html"), false, "Quarterly Report-1");
        row("SQLite without a page count: none", "nopages.sqlite", "", 0);

        // Ends found in the data: an entry passed by its data descriptor
        // (with or without its signature, with ZIP64 sizes), a tar archive
        // cut short or without a whole last record, rich text with escaped
        // and binary braces or without its closing one, XML with a nested
        // element of the root's name or an empty root.
        auto laidBefore = [this](const char *name, int trailing) {
            return qint64(Sample(QLatin1String(name)).size() - trailing);
        };
        row("descriptor with its signature", "described.zip", "ZIP", length("described.zip"), true);
        row("descriptor without a signature", "described_bare.zip", "ZIP", length("described_bare.zip"), true);
        row("descriptor with ZIP64 sizes", "described64.zip", "ZIP", length("described64.zip"), true);
        row("tar cut after its first entry", "tar_cut.tar", "TAR", 1024, true);
        row("tar without a whole last record", "tar_short.tar", "TAR", 2048, true);
        row("RTF braces escaped and in binary data", "braces.rtf", "RTF", laidBefore("braces.rtf", 64), true);
        row("RTF without its closing brace", "open.rtf", "RTF", laidBefore("open.rtf", 64), true);
        row("XML root's name nested", "nested.xml", "XML", laidBefore("nested.xml", 64), false);
        row("XML empty root", "empty.xml", "XML", laidBefore("empty.xml", 64), false);
    }
    void dispatched()
    {
        QFETCH(QString, sample);
        QFETCH(QString, extension);
        QFETCH(qint64, size);
        QFETCH(bool, skip);
        QFETCH(QString, detail);
        const DispatchOutcome got = DispatchFile(Sample(sample));
        CompareDispatched(got, extension, size, detail);
        if (size > 0 && !QTest::currentTestFailed())
            QCOMPARE(got.skip, skip);
    }

    // The root entry's time as the content time (three hours on); the
    // finder refusing an oversized file clears its size.
    void compoundDateAndLimit()
    {
        const DispatchOutcome dated = DispatchFile(Sample(QStringLiteral("word.cfb")));
        QCOMPARE(dated.contentTime, FileTimeOf(QDateTime(QDate(2021, 3, 5), QTime(14, 4, 5), Qt::UTC))
                                        + 108000000000ull);
        const FinderOutcome huge = CallFinder(71, Sample(QStringLiteral("huge.cfb")));
        QVERIFY(!huge.accepted);
        QCOMPARE(huge.size, qint64(0));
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
        CompareSectorSizes(Sample(sample));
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
