// The size finders of application data (Flash movies, page layout,
// illustration, music notation, CAD, databases, accounting, mail, calendars,
// photo and media libraries), through the type dispatch with the built-in
// signature list: real files where a Debian tool writes the format (ffmpeg,
// h5py, sqlite3), the others built from their layouts by
// tests/fixtures/make_doc_cases.py, each with its length or the allowance
// its rules add.
#include "FinderHarness.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestApplicationFinders : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    QByteArray Sample(const QString &name) const { return ReadWholeFile(dir_.filePath(name)); }
    qint64 Length(const char *name) const { return Sample(QLatin1String(name)).size(); }
    // The end of a page-layout chain, as make_doc_cases.py wrote it.
    qint64 ChainEnd(const char *name) const { return Sample(QLatin1String(name) + QStringLiteral(".end")).toLongLong(); }

private slots:
    void initTestCase()
    {
        QVERIFY(LoadBuiltInList());
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("gen_samples.sh"),
                                  {dir_.path(), QStringLiteral("small"), QStringLiteral("\\.swf$")}, 120000, &error),
                 qPrintable(error));
        QVERIFY2(RunFixtureScript(QStringLiteral("make_app_samples.sh"), {dir_.path()}, 120000, &error),
                 qPrintable(error));
        QVERIFY2(MakeLayoutCases(dir_.path(), &error), qPrintable(error));
    }

    // Which type takes the file, its size and its description; a size of
    // 0: no file.
    void dispatched_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("detail");
        auto row = [](const char *title, const char *sample, const char *extension, qint64 size,
                      const char *detail = "") {
            QTest::newRow(title) << QString::fromLatin1(sample) << QString::fromLatin1(extension) << size
                                 << QString::fromLatin1(detail);
        };
        // Real files.
        row("SWF (ffmpeg)", "sample.swf", "SWF", Length("sample.swf"));
        row("HDF5 with entry_1 (h5py)", "diffraction.cxi", "CXI", Length("diffraction.cxi"));
        row("event database (sqlite3)", "events.fcpevent", "FCPEVENT", Length("events.fcpevent"));

        // Sizes from header fields.
        row("groupware database", "groupware.nsf", "NSF", 3000);
        row("mail store 3", "store3.mail", "MAIL", 2600);
        row("mail store 4", "store4.mail", "MAIL", 1800);
        row("CAD drawing with its header text", "drawing.vwx", "VWX", 2200);
        row("accounting backup", "backup.qbb", "QBB", 4096, "Acme Corp-1");
        row("accounting backup without its marker", "backup_nomarker.qbb", "", 0);
        row("company file", "company.qbw", "QBW", 8 * 1024, "Acme Corp-1");
        row("company file, newer form", "company_new.qbw", "QBW", 3 * 4096);
        row("e-book up to its end mark", "book.mobi", "MOBI", 2052);
        row("project: container and XMP room", "project.aep", "AEP", 8 + 508 + 64 * 1024);
        row("database 3.0", "db3.fp3", "FP3", 12 * 1024);
        row("database 5.0: only its own type", "db5.fp5", "FP5", 14 * 1024);
        row("database 7.0", "db7.fp7", "FP7", 5 * 4096);

        // End markers.
        row("compiled script", "script.scpt", "SCPT", Length("script.scpt"));
        row("compiled script without its mark", "script_open.scpt", "", 0);
        row("notebook: quoted signatures in cells passed over", "notebook.nb", "NB", Length("notebook.nb"));
        row("notebook without signature", "notebook_open.nb", "NB", 0x9FFFEF);
        row("calendar, two events", "calendar.ics", "ICS", Length("calendar.ics"));
        row("library property list", "library.xml", "XML", Length("library.xml"));
        row("mail message and property list", "message.emlx", "EMLX", Length("message.emlx"), "Lunch plans-1");
        row("mail message without property list", "message_noplist.emlx", "EMLX",
            Length("message_noplist.emlx") + 0x80000);

        // Record and chunk walks.
        row("score blocks, a measure after staff data", "score.enc", "ENC", Length("score.enc"));
        row("score with an unknown first block", "score_unknown.enc", "", 0);
        row("score records, little-endian", "score_le.mus", "MUS", 812);
        row("score records, big-endian", "score_be.mus", "MUS", 812);
        row("office document chunks", "document.cwk", "CWK", Length("document.cwk"));
        row("office document chunk leading back: none", "document_loop.cwk", "", 0);
        row("CAD records, big-endian", "drawing_be.mcd", "MCD", 2124);
        row("CAD records, little-endian", "drawing_le.mcd", "MCD", 2124);
        row("legacy illustration", "legacy.fh", "FH11", 1200);
        row("legacy illustration after a prefix", "legacy_prefix.fh", "FH11", 1400);
        row("FH31", "fh3.fh", "FH3", 3004);
        row("AGD1", "agd1.fh", "FH5", 4004);
        row("AGD1 without FF FF FF FF", "agd1_open.fh", "FH5", 102400);
        row("AGD2", "agd2.fh", "FH7", 16012);
        row("AGD3", "agd3.fh", "FH8", 15016);
        row("AGD4", "agd4.fh", "FH9", 15016);
        row("photo cache", "cache.iphoto", "IPHOTO", Length("cache.iphoto"));
        row("photo cache, headerless form", "cache_headerless.iphoto", "IPHOTO", Length("cache_headerless.iphoto") - 4);
        row("photo cache with one picture", "cache_one.iphoto", "", 0);

        // Page-layout chains and their allowances.
        row("little-endian A", "layout_a.qxp", "QXP", 1280 + 102400);
        row("little-endian chain in a circle", "layout_loop.qxp", "", 0);
        row("big-endian A", "layout_mm.qxp", "QXP", 1278 + 102400);
        row("big-endian 9", "layout_9.qxp", "QXP", 1538 + 20480);
        row("C, short form, F = 300", "layout_c300.qxd", "QXD", ChainEnd("layout_c300.qxd") + 102400);
        row("C, short form, F = 7000", "layout_c7000.qxd", "QXD", ChainEnd("layout_c7000.qxd") + 1536000);
        row("D, big-endian, F = 500", "layout_d.qxd", "QXD", ChainEnd("layout_d.qxd") + 512000);
        row("E, long form", "layout_e_long.qxd", "QXD", ChainEnd("layout_e_long.qxd") + 512000);
        row("InDesign up to its XMP packet", "document.indd", "INDD", Length("document.indd"));
    }
    void dispatched()
    {
        QFETCH(QString, sample);
        QFETCH(QString, extension);
        QFETCH(qint64, size);
        QFETCH(QString, detail);
        const QByteArray file = Sample(sample);
        QVERIFY2(!file.isEmpty(), qPrintable(sample));
        const DispatchOutcome got = DispatchFile(file);
        CompareDispatched(got, extension, size, detail);
        if (size == 0 || QTest::currentTestFailed())
            return;
        QVERIFY(!got.skip);
        if (size == file.size())
            QCOMPARE(got.carved, file);
    }

    // The same files on a source of 4096-byte sectors.
    void largeSectors_data()
    {
        QTest::addColumn<QString>("sample");
        for (const char *s : {"sample.swf", "diffraction.cxi", "events.fcpevent", "book.mobi", "score.enc",
                              "score_be.mus", "document.cwk", "drawing_le.mcd", "fh3.fh", "layout_a.qxp",
                              "layout_d.qxd", "document.indd", "calendar.ics", "message.emlx"})
            QTest::newRow(s) << s;
    }
    void largeSectors()
    {
        QFETCH(QString, sample);
        CompareSectorSizes(Sample(sample));
    }

    // A database's version decides its type: each file only by its own.
    void databaseVersions()
    {
        const QByteArray five = Sample(QStringLiteral("db5.fp5"));
        QVERIFY(!CallFinder(127, five).accepted);
        QVERIFY(CallFinder(128, five).accepted);
        QVERIFY(!CallFinder(129, five).accepted);
    }

    // A Flash movie whose length field passes 1 GiB: refused, its size and
    // first picture pair cleared.
    void oversizedSwf()
    {
        QByteArray swf = Sample(QStringLiteral("sample.swf"));
        swf.replace(4, 4, QByteArray::fromHex("00000050"));
        const FinderOutcome got = CallFinder(82, swf);
        QVERIFY(!got.accepted);
        QCOMPARE(got.size, qint64(0));
        QCOMPARE(got.extent[0], 0u);
        QCOMPARE(got.extent[1], 0u);
    }

    // A stop request: the script and score finders refuse, the office
    // document walk ends without a size, the illustration finder takes the
    // place its header points to.
    void stopRequest()
    {
        gApp.ScanStopRequested = 1;
        const FinderOutcome script = CallFinder(89, Sample(QStringLiteral("script.scpt")));
        const FinderOutcome score = CallFinder(164, Sample(QStringLiteral("score_le.mus")));
        const FinderOutcome agd1 = CallFinder(152, Sample(QStringLiteral("agd1.fh")));
        gApp.ScanStopRequested = 0;
        QVERIFY(!script.accepted);
        QVERIFY(!score.accepted);
        QVERIFY(agd1.accepted);
        QCOMPARE(agd1.size, qint64(1000 + 1000));
    }
};

QTEST_GUILESS_MAIN(TestApplicationFinders)
#include "tst_application_finders.moc"
