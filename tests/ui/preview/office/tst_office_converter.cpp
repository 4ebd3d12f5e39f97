// LibreOffice's conversion of Office documents for the preview: the name
// rules (the three lists on the last extension, the PDF's path), the exact
// argument list, real conversions of LibreOffice and python-docx documents
// whose PDFs pdfinfo counts, files that are no document, and a converter
// that outlives its limit ended with what it started.
#include "DocumentOracles.h"
#include "FakePlatform.h"
#include "FixtureRun.h"
#include "platform/Platform.h"
#include "platform/PrivateTempFolder.h"
#include "ui/preview/office/OfficeConverter.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Copies generated documents into fresh folders, runs the conversion on them and checks the result
// and what is left on disk. initTestCase() runs first and fills the two members, the converter's
// path and the folder of generated documents; if it skips or fails, no other test runs. The tests
// of arguments and refusals put a fake process runner in place of the real one and look at the
// calls it recorded. The rest start real processes, either LibreOffice or a small shell script
// that takes its place.
class TestOfficeConverter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_fixtures;
    // Set once in initTestCase() and then only read. Tests that need no real LibreOffice pass a
    // program of their own instead.
    QString m_converter;

    // A copy of a fixture document in a fresh folder (the PDF goes beside it).
    QString Copy(const QTemporaryDir &into, const QString &name)
    {
        const QString target = into.filePath(name);
        // QFile::copy() does not overwrite, so a file left at the target would make the copy fail.
        // A failed copy returns a null string, which callers can test with isEmpty().
        QFile::remove(target);
        return QFile::copy(m_fixtures.filePath(QStringLiteral("src/") + name), target) ? target : QString();
    }

private slots:
    void initTestCase()
    {
        m_converter = FindOfficeConverter();
        if (m_converter.isEmpty())
            QSKIP("LibreOffice (soffice) missing");
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_office_docs.sh"), {m_fixtures.path()}, 300000, &error)) {
            // The word "missing" in the script's error decides between skipping and failing, so a
            // missing tool must be reported with that word, in lower case.
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
    }

    void nameRules_data()
    {
        QTest::addColumn<QString>("path");
        // The kind travels as an int, so the enum need not be registered as a meta-type. The casts
        // here and in nameRules() belong together.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("pdf");
        QTest::newRow("case ignored") << "/t/Deck.PPTX" << int(FILE_TYPE_PowerPoint)
                                      << "Impress MS PowerPoint 2007 XML" << "/t/Deck.pdf";
        QTest::newRow("only the last extension replaced") << "/t/a.b.xlsx" << int(FILE_TYPE_Excel)
                                                          << "Calc MS Excel 2007 XML" << "/t/a.b.pdf";
        QTest::newRow("Word 97") << "/t/old.doc" << int(FILE_TYPE_Word) << "MS Word 97" << "/t/old.pdf";
        QTest::newRow("ODF text") << "/t/x.odt" << int(FILE_TYPE_Word) << "writer8" << "/t/x.pdf";
        QTest::newRow("ODF sheet") << "/t/x.ods" << int(FILE_TYPE_Excel) << "calc8" << "/t/x.pdf";
        QTest::newRow("ODF slides") << "/t/x.odp" << int(FILE_TYPE_PowerPoint) << "impress8" << "/t/x.pdf";
        QTest::newRow("contains .DOT, ends in .txt") << "/t/notes.dotnet.txt" << int(FILE_TYPE_NotOffice) << ""
                                                     << "/t/notes.dotnet.pdf";
        QTest::newRow("no extension") << "/t/README" << int(FILE_TYPE_NotOffice) << "" << "/t/README.pdf";
        // Only a dot after the last slash counts. Cutting at the last dot of the whole path would
        // turn this one into "/t.pdf", outside the document's folder.
        QTest::newRow("dot in the folder only") << "/t.docx/README" << int(FILE_TYPE_NotOffice) << ""
                                                << "/t.docx/README.pdf";
    }
    // CheckFile() must judge the name before it looks at the disk: "/t/notes.dotnet.txt" does not
    // exist either, yet the answer is "not an Office file" and not "does not exist".
    void nameRules()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QFETCH(QString, filter);
        QFETCH(QString, pdf);
        QCOMPARE(int(OfficeFileType(path)), kind);
        QCOMPARE(OfficeImportFilter(path), filter);
        QCOMPARE(PathOfPDF(path), pdf);
        // None of these paths exists.
        QCOMPARE(int(CheckFile(path)), kind == FILE_TYPE_NotOffice ? int(CHECKFILE_NotMSOFile)
                                                                    : int(CHECKFILE_FileDoesNotExist));
    }

    // Every extension of the three lists has a filter LibreOffice knows.
    void everyExtensionHasItsFilter()
    {
        const QStringList extensions = QStringLiteral("doc docx docm dotx dotm dot odt xls xlsx ods xlt xltx xlsm "
                                                      "xlsb xltm xla xlam ppt pptx pptm potx potm pot ppsx pps odp")
                                           .split(QLatin1Char(' '));
        QCOMPARE(extensions.size(), 26);
        QByteArray filters;
        // The filter names are spread over several registry files, so all are joined and searched
        // as one text. With no such file in this folder the text stays empty and the first
        // extension fails.
        for (const QString &file :
             QDir(QStringLiteral("/usr/lib/libreoffice/share/registry")).entryList({QStringLiteral("*.xcd")}))
            filters += [&] {
                QFile f(QStringLiteral("/usr/lib/libreoffice/share/registry/") + file);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }();
        for (const QString &extension : extensions) {
            const QString filter = OfficeImportFilter(QStringLiteral("a.") + extension);
            QVERIFY2(!filter.isEmpty(), qPrintable(extension));
            // The closing quote belongs to the search, so a filter passes only by its whole name
            // and not as the beginning of a longer one.
            QVERIFY2(filters.contains("<node oor:name=\"" + filter.toUtf8() + "\""), qPrintable(filter));
        }
    }

    // The converter is started as a list: headless, the private profile,
    // the extension's filter, the PDF into the document's folder, the limit
    // and a process group of its own.
    void argumentList()
    {
        QTemporaryDir dir;
        const QString document = Copy(dir, QStringLiteral("sheet.xlsx"));
        fakes::FakeProcessRunner runner;
        // The fake reports a run that started and finished but writes no PDF. The conversion must
        // therefore count as attempted and not as converted.
        runner.nextResult.started = runner.nextResult.finished = true;
        // Declared after the runner, so it is destroyed first and never refers to a runner that is
        // already gone.
        platform::ScopedProcesses scoped(&runner);
        const OfficeConversionResult result = ConvertOfficeDocument(document, QStringLiteral("/opt/lo/soffice"));
        QVERIFY(result.attempted);
        QVERIFY(!result.converted);
        // A failed comparison leaves the test here, so front() below is not reached on an empty
        // list.
        QCOMPARE(runner.calls.size(), size_t(1));
        const auto &call = runner.calls.front();
        QCOMPARE(call.program, QStringLiteral("/opt/lo/soffice"));
        // Each entry reaches the program as one argument, so the spaces in the filter's name need
        // no quotes. The order matters beyond this test: the script in outlivesTheLimit() finds
        // the output folder as the eighth argument and the document as the ninth.
        QCOMPARE(call.arguments,
                 QStringList({"--headless", "--norestore",
                              "-env:UserInstallation=file://" + platform::PrivateTempFolder() + "/office-profile",
                              "--infilter=Calc MS Excel 2007 XML", "--convert-to", "pdf", "--outdir", dir.path(),
                              document}));
        // The call above names no limit, so this is the default of ConvertOfficeDocument() in
        // milliseconds, 30 seconds.
        QCOMPARE(call.timeoutMs, 30000);
        QVERIFY(call.ownProcessGroup);
    }

    // Refused names never reach the converter.
    void refusedWithoutRun_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("not an Office extension") << "notes.dotnet.txt";
        QTest::newRow("missing file") << "gone.docx";
    }
    void refusedWithoutRun()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        // This file has to exist, so that only its extension can be the reason for the refusal.
        // "gone.docx" is left out for the opposite reason: its name is fine and only the file is
        // absent.
        if (name == QLatin1String("notes.dotnet.txt"))
            QVERIFY(!Copy(dir, name).isEmpty());
        fakes::FakeProcessRunner runner;
        platform::ScopedProcesses scoped(&runner);
        const OfficeConversionResult result = ConvertOfficeDocument(dir.filePath(name), QStringLiteral("soffice"));
        QVERIFY(!result.attempted && !result.converted);
        QVERIFY(runner.calls.empty());
    }

    // Documents of LibreOffice and python-docx become PDFs of their pages.
    void realConversion_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pages");
        QTest::newRow("docx by LibreOffice") << "doc.docx" << 3;
        QTest::newRow("Word 97 by LibreOffice") << "doc.doc" << 3;
        QTest::newRow("ODF text") << "doc.odt" << 3;
        QTest::newRow("docx by python-docx") << "memo.docx" << 3;
        QTest::newRow("xlsx") << "sheet.xlsx" << 1;
        QTest::newRow("pptx") << "three.pptx" << 3;
    }
    void realConversion()
    {
        QFETCH(QString, name);
        QFETCH(int, pages);
        QTemporaryDir dir;
        const QString document = Copy(dir, name);
        QVERIFY(!document.isEmpty());
        // An older file where the PDF goes never counts.
        const QString pdf = PathOfPDF(document);
        QFile stale(pdf);
        // The name must be taken before the conversion starts. The text "stale" is no PDF, so the
        // expected page count can only come from a file that the conversion wrote.
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("stale");
        stale.close();
        const OfficeConversionResult result = ConvertOfficeDocument(document, m_converter);
        // On failure the converter's own error output becomes the message.
        QVERIFY2(result.converted, result.run.standardError.constData());
        QCOMPARE(result.pdfPath, pdf);
        QCOMPARE(PdfinfoPages(pdf), pages);
        // The document lies in the same folder as the PDF and must survive the conversion.
        QVERIFY(QFile::exists(document));
    }

    // Random bytes named .docx: LibreOffice ends with 0 and writes nothing.
    void notADocument()
    {
        QTemporaryDir dir;
        const QString document = Copy(dir, QStringLiteral("report.docx"));
        const OfficeConversionResult result = ConvertOfficeDocument(document, m_converter);
        // The run itself went well, so only the absent PDF tells this case from a success. An exit
        // code of 0 is not enough to set converted.
        QVERIFY(result.attempted);
        QVERIFY(!result.converted);
        QVERIFY(!QFile::exists(result.pdfPath));
    }

    // A converter still running at the limit is ended with the child it
    // started, and the half-written PDF it left does not count.
    void outlivesTheLimit()
    {
        QTemporaryDir dir;
        const QString document = Copy(dir, QStringLiteral("doc.docx"));
        const QString pids = dir.filePath(QStringLiteral("pids"));
        // The script notes its own process number and that of the sleep it starts in the
        // background, then waits, so both are still alive when the limit is reached.
        const QString standIn = dir.filePath(QStringLiteral("soffice"));
        QFile script(standIn);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // $8 is the output folder, $9 the document.
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "printf '%PDF-1.4 half' > \"$8/doc.pdf\"\n"
                                    "sleep 600 &\n"
                                    "echo $$ $! > '%1'\n"
                                    "wait\n")
                         .arg(pids)
                         .toUtf8());
        script.close();
        // The script is closed first, so its whole text is on disk before it is run. Without the
        // execute permission it could not be started at all.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A limit of 1.5 seconds keeps the test short, while the sleep of 600 seconds lies far
        // beyond it and cannot end by itself in time.
        const OfficeConversionResult result = ConvertOfficeDocument(document, standIn, 1500);
        QVERIFY(result.attempted);
        QVERIFY(result.run.timedOut);
        QVERIFY(!result.converted);
        // The script created doc.pdf in the output folder, the very path expected for doc.docx.
        // Its absence now shows that the conversion removed it.
        QVERIFY(!QFile::exists(result.pdfPath));
        QFile list(pids);
        QVERIFY(list.open(QIODevice::ReadOnly));
        // The line reads like "4711 4712" with a line break at the end. It is trimmed first so
        // that the second number converts cleanly.
        const QList<QByteArray> both = list.readAll().trimmed().split(' ');
        QCOMPARE(both.size(), 2);
        // Both must end: stopping the shell alone would leave the sleep running. The check is
        // repeated for up to 30 seconds because a process may take a moment to disappear after it
        // is ended.
        for (const QByteArray &pid : both)
            QTRY_VERIFY_WITH_TIMEOUT(ProcessEnded(pid.toLongLong()), 30000);
    }
};

// This main sets up a QCoreApplication, so the tests need no display. The moc output is included
// below because the Q_OBJECT class is defined in a .cpp, and it must follow the class.
QTEST_GUILESS_MAIN(TestOfficeConverter)
#include "tst_office_converter.moc"
