// The HTML file list of the result page: name cleaning, date texts by source
// kind, the folder tree's numbering and subfolder lists, the records of a
// synthetic tree with hostile names decoded back by node, the failures that
// write nothing, "Export File List" on a page that scanned the FAT32
// image of make_fat.sh, its rows checked against fls and icat, and the export
// of an NTFS volume whose label and names carry markup and script.
#include "../kit/KitTestSupport.h"
#include "ExportTestSupport.h"
#include "FakePlatform.h"
#include "FatTestVolume.h"
#include "TestPaths.h"

#include "disk/DriveRecords.h"
#include "fs/fat/DosPartition.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FoundModel.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/results/ExportFileList.h"
#include "ui/results/ExportShared.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>

#include <memory>


// Runs the HTML file list export from its smallest text helpers up to the whole page command. The
// early tests compare coded names, record bytes, date texts and folder numbers with fixed values;
// the middle ones write a hand-built tree through WriteHtmlList; the last two scan real disk
// images and press the page's export. Written records are not matched as text there: node runs
// them as script and the resulting arrays are compared with the found model or with the Sleuth Kit
// tools. The tests share the global gApp, the found model and one temporary folder, so cleanup()
// has to empty the globals between them. Tests that need outside tools skip themselves when these
// are missing.
class TestExportFileList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared before m_scopedSettings, which is given a pointer to it: members are destroyed in
    // reverse order, so the provider outlives the scope that refers to it.
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_scopedSettings;

    // Head and tail with fixed markers around the records.
    HtmlListJob MarkedJob(const QString &out)
    {
        // Both files are opened write-only and so truncated on each call, which gives every caller
        // the same templates. The QFile objects close at return, so their buffers are on disk
        // before the caller starts the export.
        const QString head = m_dir.filePath("head"), tail = m_dir.filePath("tail");
        QFile h(head), t(tail);
        h.open(QIODevice::WriteOnly);
        h.write("<script>var dirs=[],i=0;\n");
        t.open(QIODevice::WriteOnly);
        t.write("</script>[###SUPPORTLINK###]");
        // The job carries only paths and replacement texts. Nothing is opened through it here, so
        // a test can still swap one path for a broken one before calling WriteHtmlList.
        HtmlListJob job;
        job.headPath = head;
        job.tailPath = tail;
        job.outPath = out;
        job.sourceKind = FileSysFat;
        // The tail's marker becomes x.example, so a finished file ends in </script>[x.example].
        // recordsDecodeToTheModel relies on that exact ending and on its length.
        job.placeholders = {{QStringLiteral("###SUPPORTLINK###"), QStringLiteral("x.example")}};
        return job;
    }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        // The settings scope lasts for the whole run; cleanupTestCase() ends it by hand before the
        // kit environment is finished, not at the destruction of the test object.
        m_scopedSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
        QVERIFY(m_dir.isValid());
    }

    void cleanupTestCase()
    {
        ClearFoundModel();
        FreeGlobalDriveList();
        DeleteFatReader();
        m_scopedSettings.reset();
        FinishKitEnvironment();
    }

    // Qt Test calls this after each test function and after each data row, also when a test failed
    // or was skipped half way, so a test need not tidy the globals on its early exits.
    void cleanup()
    {
        ResetKitState();
        ClearFoundModel();
        // Cleared before the drive list is freed, so that the global selection is not left
        // pointing at a drive that has gone.
        gApp.SelectedDrive = nullptr;
        FreeGlobalDriveList();
        gApp.OpticalSourceSelected = 0;
    }

    void exportNameText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Names are written as they are; only the record's own marks and
        // their escape character are coded.
        QTest::newRow("lost+found") << "lost+found" << "lost+found";
        // Leading and trailing blanks must survive, as must the colon and the brackets: nothing is
        // trimmed or replaced by an underscore.
        QTest::newRow("blanks and signs kept") << "  My_File (1)&[x]:.txt " << "  My_File (1)&[x]:.txt ";
        QTest::newRow("field mark") << "a*b" << "a%2Ab";
        QTest::newRow("path mark") << "a\\b" << "a%5Cb";
        // The percent sign has to be coded as well, or a file really named %2A would come back as
        // an asterisk. Here %2A becomes %252A, and decoding turns only %25 back into %, which
        // leaves %2A.
        QTest::newRow("escape character") << "100% %2A" << "100%25 %252A";
        QTest::newRow("kept") << QStringLiteral("Ünï-cødé.日本 \U0001F600.TXT") << QStringLiteral("Ünï-cødé.日本 \U0001F600.TXT");
    }
    void exportNameText()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // Three checks on one pair: coding gives the expected text, the C++ decoder returns the
        // name, and the test kit's own reading of a field agrees with that decoder.
        QCOMPARE(ExportNameText(name), expected);
        QCOMPARE(NameOfExportText(expected), name);
        // The script's reading gives the name back too.
        QCOMPARE(PlainField(expected), name);
    }

    // One folder's record as bytes: the folder line with and without the
    // folder's own fields, the files with the total after the last, "0,"
    // for none, the hash fields, and escapes (a leading U+FEFF is kept).
    void folderRecordText_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("hashes");
        QTest::addColumn<bool>("ownFields");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("fileHashes");
        QTest::addColumn<QString>("subfolders");
        QTest::addColumn<QByteArray>("expected");
        // Without files the total stands directly after the folder line, followed by the subfolder
        // text. The trailing comma before the closing bracket adds no element in JavaScript, so
        // this array has three.
        QTest::newRow("bare folder") << "C:" << false << false << QStringList() << QStringList() << ""
                                     << QByteArray("dirs[i++]=[\n\"C:*0*\",\n0,\n\"\",\n];\n\n");
        // Sizes are ten times the name length, so x counts 10 and yy counts 20, and the total 30
        // follows the last file on the same line. The path's single backslash is doubled for the
        // JavaScript string.
        QTest::newRow("files and total")
            << "C:\\a" << false << true << QStringList{"x", "yy"} << QStringList() << "1*2"
            << QByteArray("dirs[i++]=[\n\"C:\\\\a*0*Folder*C*M\",\n\"x*10*File*C*M\",\n"
                          "\"yy*20*File*C*M\",30,\n\"1*2\",\n];\n\n");
        // With hashes on, each line ends in two hash fields and an empty value shows as two
        // dashes. The file's pair ab and empty gives ab*--, while the folder gets dashes for both
        // although SetFolder was handed a value.
        QTest::newRow("hash fields")
            << "C:" << true << true << QStringList{"x"} << QStringList{"ab", ""} << ""
            << QByteArray("dirs[i++]=[\n\"C:*0*Folder*C*M*--*--\",\n\"x*10*File*C*M*ab*--\",10,\n\"\",\n];\n\n");
        // Hash fields are still written when a file supplies no values at all, so the number of
        // fields stays the same. A folder line without its own fields gets no hash fields either.
        QTest::newRow("no hash values") << "C:" << true << false << QStringList{"x"} << QStringList() << ""
                                        << QByteArray("dirs[i++]=[\n\"C:*0*\",\n\"x*10*File*C*M*--*--\",10,\n"
                                                      "\"\",\n];\n\n");
        QTest::newRow("escapes")
            << QStringLiteral("\uFEFF</script>\u2028") << false << false
            << QStringList{QStringLiteral("q\"&\U0001F600") + QChar(0xD800)} << QStringList() << "\n"
            << QByteArray("dirs[i++]=[\n\"\xEF\xBB\xBF\\u003c/script\\u003e\\u2028*0*\",\n"
                          "\"q\\\"\\u0026\xF0\x9F\x98\x80\\ud800*60*File*C*M\",60,\n\"\\u000a\",\n];\n\n");
    }
    void folderRecordText()
    {
        QFETCH(QString, path);
        QFETCH(bool, hashes);
        QFETCH(bool, ownFields);
        QFETCH(QStringList, names);
        QFETCH(QStringList, fileHashes);
        QFETCH(QString, subfolders);
        QFETCH(QByteArray, expected);
        FolderRecordText record(path, hashes);
        // The folder is handed a hash text that no expected record contains, so a record that let
        // it through would fail in every row with own fields.
        if (ownFields)
            record.SetFolder({"Folder", "C", "M", {"never written"}});
        // The size is derived from the name's length in UTF-16 units, which lets the expected
        // totals be worked out from the data rows alone.
        for (const QString &name : names)
            record.AddFile(name, quint64(name.size()) * 10, {"File", "C", "M", fileHashes});
        // Finish() comes after the last file, because the total and the subfolder text follow the
        // file lines in the record.
        record.Finish(subfolders);
        QCOMPARE(record.Bytes(), expected);
        QCOMPARE(record.Files(), names.size());
    }

    void dateText_data()
    {
        QTest::addColumn<quint8>("sourceKind");
        QTest::addColumn<quint64>("marker");
        QTest::addColumn<quint8>("flags");
        QTest::addColumn<QList<quint32>>("words"); // created low, high, modified low, high
        QTest::addColumn<int>("selector");
        QTest::addColumn<bool>("yearFirst");
        QTest::addColumn<QString>("expected");
        // DOS time and date, low word first. 21092 is 41 * 512 + 3 * 32 + 4, so year 1980 + 41,
        // March 4. 28079 is 13 * 2048 + 45 * 32 + 15, so 13:45 and 15 two-second steps.
        const QList<quint32> dos{28079, 21092, 28079, 21092};
        const QList<quint32> zero{0, 0, 0, 0};
        // A FILETIME split into low and high halves: 30871804 * 2^32 + 2751478016 is
        // 132593391300000000 steps of 100 ns since 1601, which is March 4, 2021, 13:45:30 UTC. The
        // modified pair stays zero so that a row can tell which pair was read.
        const QList<quint32> fileTime{2751478016u, 30871804u, 0, 0};
        QTest::newRow("FAT DOS words") << quint8(FileSysFat) << quint64(0) << quint8(0) << dos << 10 << false
                                       << "Mar 04, 2021 01:45 PM";
        QTest::newRow("FAT created 0") << quint8(FileSysFat) << quint64(0) << quint8(0)
                                       << QList<quint32>{0, 0, 28079, 21092} << 10 << false << "--";
        // The counterpart of the row above: selector 20 reads the modified pair, so a missing
        // creation date does not blank the modification date.
        QTest::newRow("FAT modified kept") << quint8(FileSysFat) << quint64(0) << quint8(0)
                                           << QList<quint32>{0, 0, 28079, 21092} << 20 << false
                                           << "Mar 04, 2021 01:45 PM";
        // The same FAT source kind now reads its words as a FILETIME, because the entry's
        // dataStart holds the marker value.
        QTest::newRow("FAT FILETIME marker") << quint8(FileSysFat) << quint64(kDataStartFileTime) << quint8(0)
                                             << fileTime << 10 << false << "Mar 04, 2021 01:45 PM";
        // On NTFS a marker of 0 already means FILETIME, and a zero value is not treated as
        // missing: it prints as the start of that calendar, January 1, 1601.
        QTest::newRow("NTFS marker 0 zero") << quint8(FileSysNtfs) << quint64(0) << quint8(0) << zero << 10 << false
                                            << "Jan 01, 1601 12:00 AM";
        QTest::newRow("NTFS year first") << quint8(FileSysNtfs) << quint64(0) << quint8(0) << zero << 20 << true
                                         << "1601.Jan.01 AM 12:00";
        QTest::newRow("NTFS other marker is DOS") << quint8(FileSysNtfs) << quint64(7) << quint8(0) << dos << 10
                                                  << false << "Mar 04, 2021 01:45 PM";
        // A zero ext date gives an empty text, unlike the two dashes of FAT and BTRFS. The rows
        // keep these results apart on purpose, since the text goes into the list as it is.
        QTest::newRow("ext second word 0") << quint8(FileSysExt) << quint64(0) << quint8(0) << zero << 20 << false
                                           << "";
        QTest::newRow("HFS+ first word 0") << quint8(FileSysHfsPlus) << quint64(0) << quint8(0) << zero << 10
                                           << false << "Jan 01, 1904 12:00 AM";
        // The first word is read as seconds since 1970: 1600000000 is September 13, 2020, 12:26:40
        // UTC. The row asks for year first and still expects the month first.
        QTest::newRow("APFS never year first") << quint8(FileSysApfs) << quint64(0) << quint8(0)
                                               << QList<quint32>{1600000000u, 0, 0, 0} << 10 << true
                                               << "Sep 13, 2020 12:26 PM";
        QTest::newRow("BTRFS first word 0") << quint8(FileSysBtrfs) << quint64(0) << quint8(0) << zero << 10 << false
                                            << "--";
        // Selector 20 asks for the modified date, whose words are zero here, yet the creation date
        // is expected: with this state bit both selectors read the created pair.
        QTest::newRow("state bit 2 both dates") << quint8(FileSysNtfs) << quint64(0) << quint8(kEntryRemnantOrSignature)
                                                << fileTime << 20 << false << "Mar 04, 2021 01:45 PM";
        // Without the state bit the same zero words on NTFS would print as 1601, as in the row for
        // marker 0. With the bit set, zero counts as no date.
        QTest::newRow("state bit 2 zero") << quint8(FileSysNtfs) << quint64(0) << quint8(kEntryRemnantOrSignature)
                                          << zero << 10 << false << "--";
        QTest::newRow("other selector") << quint8(FileSysFat) << quint64(0) << quint8(0) << dos << 30 << false << "--";
        QTest::newRow("no source kind") << quint8(0) << quint64(0) << quint8(0) << dos << 10 << false << "--";
    }
    void dateText()
    {
        QFETCH(quint8, sourceKind);
        QFETCH(quint64, marker);
        QFETCH(quint8, flags);
        QFETCH(QList<quint32>, words);
        QFETCH(int, selector);
        QFETCH(bool, yearFirst);
        QFETCH(QString, expected);
        FoundEntry e{};
        // The marker that chooses between FILETIME and DOS words travels in the dataStart field,
        // so the rows set that field and not a separate argument. All fields not assigned here are
        // zero.
        e.dataStart = marker;
        e.entryFlags = flags;
        e.createdTimeLow = words[0];
        e.createdTimeHigh = words[1];
        e.modifiedTimeLow = words[2];
        e.modifiedTimeHigh = words[3];
        QCOMPARE(FormatEntryDateText(e, sourceKind, selector, yearFirst), expected);
    }

    // Two file systems under an NTFS root (id 5): the root lists every
    // child of its id, a folder elsewhere only those of its own kind.
    void numberingAndSubfolders()
    {
        QTreeWidget tree;
        auto *top = new QTreeWidgetItem(&tree);
        top->setText(0, "C:");
        // Column 1 holds the item's id and column 8 its file system kind. The numbering later
        // fills column 10 with the path and column 11 with the folder's number.
        top->setText(1, "5");
        top->setText(8, QString::number(FsNtfs));
        QTreeWidgetItem *a = TreeItem(top, "a:b", 30, 5, FsNtfs);
        QTreeWidgetItem *fat = TreeItem(top, "FAT part", 31, 5, FsFat);
        TreeItem(top, "stray", 32, 99, FsNtfs);
        TreeItem(a, "same kind", 40, 30, FsNtfs);
        TreeItem(a, "other kind", 41, 30, FsFat);
        TreeItem(fat, "inner", 1, 31, FsFat);
        // Numbers run depth first from 0: C: is 0, a:b is 1 with its children 2 and 3, FAT part is
        // 4, inner is 5 and stray is 6, seven in all.
        QCOMPARE(NumberFolderTreeItems(tree), 7);
        QCOMPARE(top->text(10), QStringLiteral("C:"));
        QCOMPARE(a->text(10), QStringLiteral("C:\\a:b"));
        QCOMPARE(a->child(1)->text(10), QStringLiteral("C:\\a:b\\other kind"));
        QCOMPARE(fat->text(11), QStringLiteral("4"));
        // The root lists 1 and 4 although FAT part is of another kind. The stray item, number 6,
        // is left out because its parent id is 99 and not 5, even though it hangs below the root
        // in the tree.
        QCOMPARE(SubfolderNumberList(*top, 5, FsNtfs, FileSysNtfs), QStringLiteral("1*4"));
        // Below the root the kind counts too: child 2 is NTFS like its parent and is listed, child
        // 3 is FAT and is not, although both carry parent id 30.
        QCOMPARE(SubfolderNumberList(*a, 30, FsNtfs, FileSysNtfs), QStringLiteral("2"));
        QCOMPARE(SubfolderNumberList(*fat, 31, FsFat, FileSysNtfs), QStringLiteral("5"));
        QCOMPARE(SubfolderNumberList(*a->child(0), 40, FsNtfs, FileSysNtfs), QString());
        // On an optical disc every child of the id counts.
        QCOMPARE(SubfolderNumberList(*a, 30, FsNtfs, 5), QStringLiteral("2*3"));
    }

    // Hostile names in the label, folder and file names: node decodes the
    // records to the tree's values; no record can end the script block.
    void recordsDecodeToTheModel()
    {
        if (!HasNode())
            QSKIP("node is not installed");
        // The label joins a closing script tag in two spellings, a quote, a backslash, U+2028 and
        // a real line feed. Each could end the string, the line or the script block if it were
        // written as it is.
        const QString label = QStringLiteral("Lab\"</script><b>&\\\u2028x</SCRIPT >\n'");
        AddEntry(1, 0, kAttrFolder, "root");
        AddEntry(10, 1, kAttrFolder, "Dir \"q\" <x>");
        AddEntry(11, 1, kAttrFolder, "Empty", 0, FsFat, kEntryDeleted);
        AddEntry(20, 1, kAttrFile, "a_b.txt", 700);
        AddEntry(21, 10, kAttrFile, "n&m\\b\"c<d>.txt", 5);
        AddEntry(22, 10, kAttrFile, QStringLiteral("Ünïcødé 日本 \U0001F600.txt"), 0);
        AddEntry(23, 10, kAttrFile, "gone.bin", 7, FsFat, kEntryDeleted);
        // Same parent id as the files above but another file system kind, so it must not appear in
        // the folder's record. The expected names and the total of 12 below leave it out.
        AddEntry(24, 10, kAttrFile, "other fs.bin", 9, FsNtfs);
        QTreeWidget tree;
        auto *top = new QTreeWidgetItem(&tree);
        top->setText(0, label);
        top->setText(1, "1");
        top->setText(8, QString::number(FsFat));
        QTreeWidgetItem *dir = TreeItem(top, "Dir \"q\" <x>", 10, 1, FsFat);
        TreeItem(top, "Empty", 11, 1, FsFat);
        // Numbering has to come before the export, which takes folder paths and numbers from the
        // tree's columns.
        QCOMPARE(NumberFolderTreeItems(tree), 3);

        const QString out = m_dir.filePath("records.htm");
        const HtmlListResult result = WriteHtmlList(tree, MarkedJob(out));
        QVERIFY2(result.written, qPrintable(result.error));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        const QByteArray head("<script>var dirs=[],i=0;\n");
        QVERIFY(all.startsWith(head));
        QVERIFY(all.endsWith("</script>[x.example]"));
        // Cuts off the head and the last 20 bytes: 9 for the closing script tag and 11 for
        // [x.example]. A change to the tail written by MarkedJob needs this number changed too.
        const QByteArray records = all.mid(head.size(), all.size() - head.size() - 20);
        QVERIFY(!records.toLower().contains("</script"));
        // No line break inside a string: every line is a statement part.
        for (const QByteArray &line : records.split('\n'))
            QVERIFY2(line.isEmpty() || line == "dirs[i++]=[" || line == "];" || line.endsWith(','), line.constData());

        const QList<DecodedFolder> dirs = Decode(NodeDirs(records));
        QCOMPARE(dirs.size(), 3);
        // The top item: its name as the path (its backslash coded, so that
        // it is not taken for a folder step), the folder entry.
        QCOMPARE(PlainField(dirs[0].folder.first()), label);
        QVERIFY(!dirs[0].folder.first().contains(QLatin1Char('\\')));
        QCOMPARE(dirs[0].folder.mid(1), (QStringList{"0", "Folder", "Mar 04, 2021 01:45 PM", "Mar 04, 2021 01:45 PM"}));
        QCOMPARE(dirs[0].files, (QList<QStringList>{{"a_b.txt", "700", "File", "Mar 04, 2021 01:45 PM",
                                                     "Mar 04, 2021 01:45 PM"}}));
        QCOMPARE(dirs[0].total, 700.0);
        QCOMPARE(dirs[0].subfolders, QStringLiteral("1*2"));
        QCOMPARE(dirs[1].folder.mid(0, 3), (QStringList{ExportNameText(label) + "\\Dir \"q\" <x>", "0", "Folder"}));
        QStringList names, sizes, kinds;
        for (const QStringList &f : dirs[1].files) {
            names << f[0];
            sizes << f[1];
            kinds << f[2];
        }
        // The names are compared as a set and the sizes looked up by name, so the test does not
        // depend on the order of files within a folder.
        const QStringList expectedNames{"n&m\\b\"c<d>.txt", QStringLiteral("Ünïcødé 日本 \U0001F600.txt"), "gone.bin"};
        QCOMPARE(QSet<QString>(names.begin(), names.end()),
                 QSet<QString>(expectedNames.begin(), expectedNames.end()));
        QCOMPARE(sizes[names.indexOf("gone.bin")], QStringLiteral("7"));
        QCOMPARE(kinds[names.indexOf("gone.bin")], QStringLiteral("Deleted File"));
        QCOMPARE(sizes[names.indexOf(expectedNames[1])], QStringLiteral("0"));
        // 5 + 0 + 7: the deleted file counts towards the folder's total, the 9 bytes of the file
        // from the other file system do not.
        QCOMPARE(dirs[1].total, 12.0);
        QCOMPARE(dirs[1].subfolders, QString());
        // An empty deleted folder: its kind, "0," and no subfolders.
        QCOMPARE(dirs[2].folder.value(2), QStringLiteral("Deleted Folder"));
        QVERIFY(dirs[2].files.isEmpty());
        QCOMPARE(dirs[2].total, 0.0);
        Q_UNUSED(dir)
    }

    // A template that cannot be read or a file that cannot be made: a
    // reason and no file at all.
    void failuresWriteNothing_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::newRow("head missing") << "head";
        QTest::newRow("tail missing") << "tail";
        QTest::newRow("folder missing") << "out";
    }
    void failuresWriteNothing()
    {
        QFETCH(QString, broken);
        AddEntry(1, 0, kAttrFolder, "root");
        QTreeWidget tree;
        // The item is made without a parent; addTopLevelItem hands it over to the tree, which
        // deletes it.
        tree.addTopLevelItem(TreeItem(nullptr, "root", 1, 0, FsFat));
        NumberFolderTreeItems(tree);
        QString out = m_dir.filePath("broken.htm");
        // Earlier rows use the same path, so a leftover is removed first; otherwise the check at
        // the end could find an old file.
        QFile::remove(out);
        HtmlListJob job = MarkedJob(out);
        if (broken == "head")
            job.headPath = m_dir.filePath("no such head");
        else if (broken == "tail")
            job.tailPath = m_dir.filePath("no such tail");
        else
            job.outPath = out = m_dir.filePath("no such folder/list.htm");
        // The chained assignment above moves out along with job.outPath, so the last check looks
        // at the path the job really tried to write.
        const HtmlListResult result = WriteHtmlList(tree, job);
        QVERIFY(!result.written);
        QVERIFY(!result.error.isEmpty());
        QVERIFY(!QFile::exists(out));
    }

    // The page's command after a real scan of the FAT32 image: the message,
    // and every allocated file of fls in its folder's record with icat's
    // size; the deleted file listed as deleted; cancel and a missing
    // template write nothing.
    void exportAfterFatScan()
    {
        if (!HasNode())
            QSKIP("node is not installed");
        if (!HasFatTools())
            QSKIP("mtools, dosfstools or sleuthkit missing");
        QProcess make;
        make.start("bash", {FixtureScript("make_fat.sh"), m_dir.path()});
        QVERIFY(make.waitForFinished(-1) && make.exitCode() == 0);
        const QString image = m_dir.filePath("save32.img");

        // These are the real page templates, not the short ones of MarkedJob. cleanup() does not
        // put the paths back, so a test that uses the page's export sets both itself.
        gApp.HtmlHeaderStartPath = SourceDir() + "/data/html/HeaderStartHTM";
        gApp.HtmlHeaderEndPath = SourceDir() + "/data/html/HeaderEndHTM";
        ScanResultPageWdgt page;
        ScanFatImage(page, image);
        QVERIFY(!gApp.FoundChildrenIndex.isEmpty());

        // Cancelled: nothing written, nothing said.
        page.ExportFileAnswer = [](const QString &) { return QString(); };
        // An empty answer from the file question stands for cancel. The command has to return
        // silently, without a success or a failure message.
        QVERIFY(MessagesDuring([&] { page.OnSaveInHTMLWindow(); }).isEmpty());

        const QString out = m_dir.filePath("export/list.htm");
        QDir().mkpath(m_dir.filePath("export"));
        QString offered;
        page.ExportFileAnswer = [&](const QString &name) {
            offered = name;
            return out;
        };
        const QStringList said = MessagesDuring([&] { page.OnSaveInHTMLWindow(); });
        // Only the suggestion is checked here: a colon is not allowed in Windows file names, and
        // the name comes without its extension.
        QVERIFY(offered.startsWith("Vorlith-") && !offered.contains(':') && !offered.endsWith(".htm"));
        QCOMPARE(said, QStringList{"Export File List|File list exported successfully."});
        QCOMPARE(gApp.ResultViewMode, 1u);

        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        QFile headFile(gApp.HtmlHeaderStartPath);
        QVERIFY(headFile.open(QIODevice::ReadOnly));
        const QByteArray head = headFile.readAll();
        QVERIFY(all.startsWith(head));
        // The search starts behind the head, which may hold script tags of its own. Records write
        // angle brackets as escapes, so the first closing tag found belongs to the tail template.
        const int tailAt = all.indexOf("</script>", head.size());
        QVERIFY(tailAt > 0);
        const QByteArray tail = all.mid(tailAt);
        QVERIFY(!tail.contains("######") && !tail.contains("###HTTPSUPPORT###"));
        QVERIFY(tail.contains("files found in"));
        const QList<DecodedFolder> dirs = Decode(NodeDirs(all.mid(head.size(), tailAt - head.size())));
        // One record for each numbered tree item, in number order. The subfolder numbers in a
        // record are indexes into this array, so a missing record would shift all later ones.
        QCOMPARE(dirs.size(), page.m_nNumberedTreeItems);

        // Folder path (below the top item) -> file name -> fields.
        QHash<QString, QHash<QString, QStringList>> listed;
        for (const DecodedFolder &d : dirs) {
            QString path = d.folder.first();
            // The top item's name has its own backslashes coded, so the first plain backslash ends
            // it. C:\a\b gives a\b, and the top folder itself gives an empty key, which matches
            // fls paths without a folder part.
            const int cut = path.indexOf('\\');
            path = cut < 0 ? QString() : path.mid(cut + 1);
            for (const QStringList &f : d.files)
                listed[path][f[0]] = f;
        }
        QProcess fls;
        // -r walks all folders and -p prints full paths, so each line can be matched to a folder
        // record without keeping track of nesting.
        fls.start("fls", {"-r", "-p", image});
        QVERIFY(fls.waitForFinished(-1));
        int checked = 0;
        // The first group is empty for an allocated file and holds the asterisk and blank for a
        // deleted one. The second is the address passed to icat, the third the path.
        const QRegularExpression line(QStringLiteral("^r/r (\\*? ?)(\\d+):\\t(.*)$"));
        for (const QString &text : QString::fromUtf8(fls.readAllStandardOutput()).split('\n')) {
            const QRegularExpressionMatch m = line.match(text);
            if (!m.hasMatch() || !m.captured(1).isEmpty() || m.captured(3).startsWith('$'))
                continue;
            QStringList parts = m.captured(3).split('/');
            const QString name = parts.takeLast();
            // Only the folder parts are coded, since record paths keep the coded form while
            // Decode() has already turned file names back into plain ones.
            for (QString &p : parts)
                p = ExportNameText(p);
            const QString folder = parts.join('\\');
            QVERIFY2(listed[folder].contains(name), qPrintable(folder + " / " + name));
            QProcess icat;
            icat.start("icat", {image, m.captured(2)});
            QVERIFY(icat.waitForFinished(-1));
            const QStringList fields = listed[folder][name];
            // icat writes the file's content to its output, so the byte count there is a size
            // obtained independently of the scan.
            QCOMPARE(fields[1], QString::number(icat.readAllStandardOutput().size()));
            QCOMPARE(fields[2], QStringLiteral("File"));
            QVERIFY(!fields[4].isEmpty() && fields[4] != "--");
            ++checked;
        }
        // Without a minimum, empty output from fls or a pattern that matches no line would let the
        // loop above pass without checking anything.
        QVERIFY(checked >= 10);
        bool deletedListed = false;
        // Only the end of the name is compared, because deleting a file on FAT overwrites the
        // first byte of its directory entry.
        for (const QStringList &f : listed.value(QString()))
            deletedListed = deletedListed || (f[2] == "Deleted File" && f[0].endsWith("one file.bin"));
        QVERIFY(deletedListed);

        // A missing template: the failure told, no file left.
        QFile::remove(out);
        // The head is still readable and only the tail is missing, so this covers a failure that
        // must leave no half-written list behind.
        gApp.HtmlHeaderEndPath = m_dir.filePath("no such template");
        const QStringList failed = MessagesDuring([&] { page.OnSaveInHTMLWindow(); });
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.first().startsWith("Export File List|The file list could not be exported."));
        QVERIFY(!QFile::exists(out));
    }

    // An NTFS volume (mkntfs + ntfs-3g) whose label and names carry tags,
    // script text, quotes and backslashes: the page's export adds no script
    // element, node runs none of the injected code, and every name of fls
    // comes back exactly as cleaned for the list.
    void exportKeepsHostileNtfsNamesInert()
    {
        if (!HasNode())
            QSKIP("node is not installed");
        QTemporaryDir dir;
        QProcess make;
        make.start("bash", {FixtureScript("make_ntfs_hostile_names.sh"), dir.path()});
        QVERIFY(make.waitForFinished(-1));
        // Exit code 77 is the script's way to say that the image cannot be built here, and it
        // leads to a skip. Any other code except 0 fails the test.
        if (make.exitCode() == 77)
            QSKIP("the NTFS image cannot be built here (mkntfs, ntfs-3g or FUSE missing)");
        QCOMPARE(make.exitCode(), 0);
        const QString image = dir.filePath("hostile.img");

        gApp.HtmlHeaderStartPath = SourceDir() + "/data/html/HeaderStartHTM";
        gApp.HtmlHeaderEndPath = SourceDir() + "/data/html/HeaderEndHTM";
        EnsureNtfsReader();
        // A volume found in the image, labelled as the drive list reads it.
        Drive *drive = SelectFatVolumeImage(image, 1, 0);
        // The helper selects the image as a FAT volume, so kind, file system and code are
        // overwritten before the page is set up; the scan is then expected to run on the NTFS
        // thread.
        drive->Kind = DriveKindImageFoundPartition;
        drive->Volume()->FileSysKind = FileSysNtfs;
        drive->Volume()->FsCode = 7;
        QProcess fsstat;
        fsstat.start("fsstat", {image});
        QVERIFY(fsstat.waitForFinished(-1));
        static const QRegularExpression named(QStringLiteral("^Volume Name: (.*)$"), QRegularExpression::MultilineOption);
        const QString label = named.match(QString::fromUtf8(fsstat.readAllStandardOutput())).captured(1);
        // Proves that the image really carries the closing tag in its label. With a harmless label
        // the later checks would pass without testing the escaping.
        QVERIFY(label.contains(QStringLiteral("</script>")));
        drive->Volume()->SetLabel(label);
        ClearFoundModel();
        gApp.ScanCategoryFlags = {1, 0, 0, 0, 0, 0, 0, 0};
        ScanResultPageWdgt page;
        page.InitScanView();
        // The spy has to exist before the scan starts, or a quick scan could finish before anyone
        // listens and the wait would run into its limit.
        QSignalSpy finished(&page.Readers().m_NtfsThread, &QThread::finished);
        // The wait spins the event loop for up to 120 seconds inside the message helper. Its
        // result is dropped, because the spy is checked right after and reports a timeout.
        MessagesDuring([&] {
            page.StartQuickScan();
            (void)QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000);
        });
        QVERIFY(!finished.isEmpty());

        const QString out = dir.filePath("list.htm");
        page.ExportFileAnswer = [&](const QString &) { return out; };
        QCOMPARE(MessagesDuring([&] { page.OnSaveInHTMLWindow(); }),
                 QStringList{"Export File List|File list exported successfully."});
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        QFile headFile(gApp.HtmlHeaderStartPath), tailFile(gApp.HtmlHeaderEndPath);
        QVERIFY(headFile.open(QIODevice::ReadOnly) && tailFile.open(QIODevice::ReadOnly));
        const QByteArray head = headFile.readAll(), tail = tailFile.readAll();
        QVERIFY(all.startsWith(head));
        // Compared in lower case because HTML tag names ignore case. If the count equals that of
        // the two templates, no label or file name has added a script element.
        QCOMPARE(all.toLower().count("<script"), head.toLower().count("<script") + tail.toLower().count("<script"));
        const int tailAt = all.indexOf("</script>", head.size());
        QVERIFY(tailAt > 0);
        const QByteArray records = all.mid(head.size(), tailAt - head.size());

        // Run, the records leave the marker the injected code would set unset.
        QCOMPARE(NodeDirs(records + "\ndirs=[typeof globalThis.pwned];"), QJsonArray{"undefined"});
        const QList<DecodedFolder> dirs = Decode(NodeDirs(records));
        QVERIFY(!dirs.isEmpty());
        QSet<QString> listed;
        // The top item's text (which holds a backslash) and the folders below.
        const QString top = ExportNameText(label + " ()");
        bool labelShown = false;
        for (const DecodedFolder &d : dirs) {
            QVERIFY(d.folder.first().startsWith(top));
            labelShown = labelShown || d.folder.first() == top;
            // The path is split before its parts are decoded. In the other order a coded backslash
            // inside a folder name would turn into a separator and give a folder that does not
            // exist.
            QStringList path = d.folder.first().mid(top.size()).split('\\', Qt::SkipEmptyParts);
            for (QString &part : path)
                part = PlainField(part);
            for (const QStringList &f : d.files)
                listed << (path + QStringList{f[0]}).join('/');
        }
        QVERIFY2(labelShown, qPrintable(dirs.first().folder.first()));

        QProcess fls;
        fls.start("fls", {"-r", "-p", image});
        QVERIFY(fls.waitForFinished(-1));
        QStringList expected;
        // NTFS addresses have three numbers joined by dashes. Lines with the asterisk of a deleted
        // file do not match, so their capture is empty and the loop passes over them together with
        // the system files that start with a dollar sign.
        const QRegularExpression line(QStringLiteral("^r/r \\d+-\\d+-\\d+:\\t(.*)$"));
        for (const QString &text : QString::fromUtf8(fls.readAllStandardOutput()).split('\n')) {
            const QString path = line.match(text).captured(1);
            if (path.isEmpty() || path.startsWith('$'))
                continue;
            expected << path;
        }
        // Fixes how many files the image must yield, so the loop below cannot pass on an empty or
        // shortened fls listing.
        QCOMPARE(expected.size(), 5);
        for (const QString &name : expected)
            QVERIFY2(listed.contains(name), qPrintable(name));
    }
};

// Supplies main() with a QApplication. The moc output is included below because the class with
// Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestExportFileList)
#include "tst_export_file_list.moc"
