// Hashes of marked files on the result page: the count of hash values, the
// header with and without hash columns, "Generate Hash" over a scanned FAT32
// image checked against md5sum and sha256sum of icat's output (table and
// reopened folder), the HTML hash list by place, and a stop during the hash
// of a 30 MiB file; the hash list a saving run writes at its end by place,
// and the progress window of the hash run.
#include "VolumeIds.h"
#include "../kit/KitTestSupport.h"
#include "ExportTestSupport.h"
#include "FakePlatform.h"
#include "HashOracle.h"

#include "core/StartupChoices.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/ResultViews.h"
#include "ui/kit/SaveMessageWdgt.h"
#include "ui/results/SavingRunDialogs.h"

#include <QDirIterator>
#include <QProgressBar>
#include "ui/results/DetailsRows.h"
#include "ui/results/ExportShared.h"

#include <QRegularExpression>

namespace {

// The Proceed button of the confirmation pressed as soon as it shows.
struct ProceedPresser
{
    QTimer timer;
    int pressed = 0;
    ProceedPresser()
    {
        // The slot captures `this`, which holds because the timer is a member: the connection ends
        // with the object. The timer also fires inside a dialog's own event loop, so the click
        // comes while the code that opened the dialog still waits for the answer.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *ask = qobject_cast<ExtendedMessageDlg *>(top);
                if (ask && ask->isVisible()) {
                    ++pressed;
                    ask->ProceedButton->click();
                }
            }
        });
        timer.start(20);
    }
};

// File name -> (md5, sha256) of every allocated file fls lists, read by icat.
QMultiHash<QString, QPair<QByteArray, QByteArray>> FlsDigests(const QString &image)
{
    QMultiHash<QString, QPair<QByteArray, QByteArray>> out;
    QProcess fls;
    fls.start("fls", {"-r", "-p", image});
    fls.waitForFinished(-1);
    // An allocated file is listed as "r/r 12:", a tab and its path, which gives address 12 and the
    // path. A deleted one has a star before the number and does not match.
    const QRegularExpression line(QStringLiteral("^r/r (\\d+):\\t(.*)$"));
    for (const QString &text : QString::fromUtf8(fls.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch m = line.match(text);
        // The last part of the path is the file name. Names that start with a dollar sign are the
        // file system's own structures, which fls lists like files, and they are left out.
        if (!m.hasMatch() || m.captured(2).section('/', -1).startsWith('$'))
            continue;
        QProcess icat;
        icat.start("icat", {image, m.captured(1)});
        icat.waitForFinished(-1);
        const QByteArray content = icat.readAllStandardOutput();
        // The key is the bare name without its folder, so files of the same name in different
        // folders share a key. Callers either look for a name and digest pair or first check that
        // the name occurs once.
        out.insert(m.captured(2).section('/', -1),
                   {CoreutilsHex("md5sum", content), CoreutilsHex("sha256sum", content)});
    }
    return out;
}

// A written hash list split where the fixed header ends and where the
// script block closes: the record text and what follows it. False when the
// list or the header template cannot be read or the block never closes.
struct HashListParts
{
    QByteArray records;
    QByteArray tail;
};
bool ReadHashList(const QString &path, HashListParts *parts)
{
    // The split relies on the list starting with the header template byte for byte, so
    // gApp.HashHtmlHeaderStartPath must still name the template that the list was written with.
    QFile file(path);
    QFile headFile(gApp.HashHtmlHeaderStartPath);
    if (!file.open(QIODevice::ReadOnly) || !headFile.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = file.readAll();
    const int headSize = int(headFile.size());
    // The search starts behind the header, so a script block that closes inside the header is not
    // taken for the end of the records. With a header of 500 bytes and the tag at 900, the records
    // are 400 bytes and the tail begins with the tag itself.
    const int tailAt = all.indexOf("</script>", headSize);
    if (tailAt < 0)
        return false;
    parts->records = all.mid(headSize, tailAt - headSize);
    parts->tail = all.mid(tailAt);
    return true;
}

} // namespace

// Each test builds its own page, but the temporary folder lasts for the whole run, so the FAT32
// image made by one test can serve a later one. The model, the hash table and gApp are
// process-wide; cleanup() brings them back between tests and data rows.
class TestHashMarkedFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    fakes::MemorySettingsProvider m_settings;
    // Declared after m_settings, so it is destroyed first and never points to a provider that is
    // gone.
    std::unique_ptr<platform::ScopedSettings> m_scopedSettings;

    // Place 1 means the folder handed to the writer, 2 the folder in `custom`, and 0 no place at
    // all. The number is stored as text. The store is opened under the current product, so
    // gApp.Product must not change between this call and the run that reads it.
    void SetHashListSettings(bool on, int place, const QString &custom, bool logs = false)
    {
        auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
        store->SetValue("SaveHashInHTML", on);
        store->SetValue("SaveHashInLog", logs);
        store->SetValue("SaveHashInHTMLLocValue", QString::number(place));
        store->SetValue("HTMLCustomLocPath", custom);
    }

    // Runs "Generate Hash" on `page` and waits for the run's end; the
    // messages shown.
    QStringList GenerateHash(ScanResultPageWdgt &page)
    {
        ProceedPresser presser;
        // The spy has to exist before the run starts, or a quick run could finish unseen.
        QSignalSpy done(&page.m_SavingFilesThread, &QSavingFilesThread::HashProcessFinish);
        // The finish signal can arrive while the thread is still winding down, so the thread's end
        // is awaited too; the page owns it and may be destroyed soon after. A wait that runs out
        // is not reported here: callers notice it by the messages, which then differ from those
        // expected.
        return MessagesDuring([&] {
            page.OnGetHashOfSelectedFiles();
            (void)QTest::qWaitFor([&] { return !done.isEmpty(); }, 120000);
            (void)QTest::qWaitFor([&] { return !page.m_SavingFilesThread.isRunning(); }, 60000);
        }, 400);
    }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        m_scopedSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
        QVERIFY(m_dir.isValid());
    }

    void cleanupTestCase()
    {
        ClearFoundModel();
        FileHashTable.Free();
        FreeGlobalDriveList();
        DeleteFatReader();
        m_scopedSettings.reset();
        FinishKitEnvironment();
    }

    // Runs after each test and each data row, also when one fails half-way. A value left in the
    // hash table or an option left on would change the counts and columns that the next test sees.
    void cleanup()
    {
        ResetKitState();
        ClearFoundModel();
        FileHashTable.Free();
        // Cleared before the list is freed, so that gApp keeps no pointer to a drive that no
        // longer exists.
        gApp.SelectedDrive = nullptr;
        FreeGlobalDriveList();
        gApp.HashAlgorithmList.clear();
        gApp.SaveHashInLogOn = 0;
        gApp.HashDuringScanningOn = 0;
        gApp.HashDuringSavingOn = 0;
        // Drops what SetHashListSettings wrote, so the next test starts with empty settings.
        m_settings.stores.clear();
    }

    void hashCount_data()
    {
        QTest::addColumn<QList<int>>("valuesPerFile");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("none") << QList<int>{0, 0} << qint64(0);
        QTest::newRow("one") << QList<int>{1, 0} << qint64(1);
        QTest::newRow("two in two files") << QList<int>{1, 1} << qint64(2);
        QTest::newRow("three") << QList<int>{2, 1} << qint64(3);
        // The result stops at three: 3 + 2 = 5 values are stored, yet 3 is expected. The row above
        // reaches three exactly, with 2 + 1.
        QTest::newRow("five") << QList<int>{3, 2} << qint64(3);
    }
    void hashCount()
    {
        QFETCH(QList<int>, valuesPerFile);
        QFETCH(qint64, expected);
        ScanResultPageWdgt page;
        AddEntry(1, 0, kAttrFolder, "root");
        // The count needs a list tree whose root item carries the id of the folder entry, 1, the
        // parent of the files added below. The tree takes ownership of the item.
        page.m_pNormalListTree->addTopLevelItem(TreeItem(nullptr, "root", 1, 0, FsFat));
        const quint8 codes[] = {HashMd5, HashSha1, HashSha256};
        for (int f = 0; f < valuesPerFile.size(); ++f) {
            FoundEntry *e = AddEntry(20 + f, 1, kAttrFile, QString("f%1").arg(f), 10);
            // A value is filed under parent id, id, attributes and file system kind together, all
            // taken from the entry, so that it can be found again from that entry. There are three
            // codes, so a row can ask for at most three values per file.
            for (int v = 0; v < valuesPerFile[f]; ++v)
                FileHashTable.StoreValue(qint32(e->parentId), qint32(e->id), e->attributes, e->fsKind, codes[v],
                                         QByteArray("AB12"));
        }
        // A record with an empty text counts nothing; a folder's is not read.
        auto *empty = new FileHashRecord;
        empty->id = 30;
        empty->parentId = 1;
        empty->attributes = kAttrFile;
        empty->fsKind = FsFat;
        // The value node exists and names an algorithm but has no text. Row "one" therefore still
        // expects 1; counting nodes in place of texts would give 2.
        empty->firstValue = new FileHashValue;
        empty->firstValue->algorithm = HashMd5;
        AddEntry(30, 1, kAttrFile, "empty value", 1);
        FileHashTable.Append(empty);
        QCOMPARE(page.GetHashCountIfExist(), expected);
    }

    void header_data()
    {
        QTest::addColumn<QList<quint8>>("codes");
        QTest::addColumn<bool>("during");
        QTest::addColumn<bool>("force");
        // The algorithms' names as the hashing engine gives them.
        QTest::addColumn<QStringList>("hashLabels");
        // The rows pin down when hash columns appear: at least two algorithms must be chosen, and
        // either `force` or hashing during scans must be on. One algorithm gives no column even
        // when forced.
        const QList<quint8> two{HashMd5, HashSha256};
        QTest::newRow("none, forced") << QList<quint8>{} << true << true << QStringList{};
        QTest::newRow("one, forced") << QList<quint8>{HashMd5} << true << true << QStringList{};
        QTest::newRow("two, plain") << two << false << false << QStringList{};
        QTest::newRow("two, forced") << two << false << true << QStringList{"MD5", "SHA256"};
        QTest::newRow("two, during scans") << two << true << false << QStringList{"MD5", "SHA256"};
        // There is room for two columns, so the third algorithm, SHA256, is left out.
        QTest::newRow("three, forced") << QList<quint8>{HashMd5, HashSha1, HashSha256} << false << true
                                       << QStringList{"MD5", "SHA1"};
        // Code 99 has no name. The row expects no hash column at all, not even one for MD5, which
        // does have a name.
        QTest::newRow("unnamed second") << QList<quint8>{HashMd5, 99} << true << true << QStringList{};
    }
    void header()
    {
        QFETCH(QList<quint8>, codes);
        QFETCH(bool, during);
        QFETCH(bool, force);
        QFETCH(QStringList, hashLabels);
        ScanResultPageWdgt page;
        gApp.HashAlgorithmList = codes;
        gApp.HashDuringScanningOn = during ? 1 : 0;
        page.SetupHashColumns(force);
        QTreeWidget *tree = page.m_pRightTree;
        // Eighteen columns are fixed and the hash columns follow them, so two labels give 20
        // columns, with the hashes at 18 and 19.
        QCOMPARE(tree->columnCount(), 18 + hashLabels.size());
        QCOMPARE(tree->headerItem()->text(0).trimmed(), QStringLiteral("File Name"));
        for (int k = 0; k < hashLabels.size(); ++k)
            QCOMPARE(tree->headerItem()->text(18 + k),
                     QStringLiteral("    ") + hashLabels[k]);
    }

    void noMarkedFiles()
    {
        ScanResultPageWdgt page;
        gApp.HashAlgorithmList = {HashMd5, HashSha256};
        // Zero marked files in every view mode. The call must then return with its message before
        // any thread starts, so no confirmation appears and the test needs no presser.
        gPageState.SelectionTotals.Files = {};
        const QStringList said = MessagesDuring([&] { page.OnGetHashOfSelectedFiles(); });
        QCOMPARE(said, QStringList{"No files selected.|Select files to generate hashes using the specified hashing "
                                   "algorithm in Forensic Settings."});
        // Two algorithms are chosen, which would be enough for hash columns, but without marked
        // files the table must keep its plain 18.
        QCOMPARE(page.m_pRightTree->columnCount(), 18);
        QVERIFY(!page.m_SavingFilesThread.isRunning());
    }

    // The whole road on the FAT32 image: values equal md5sum and sha256sum
    // of icat's output, in the table and in the reopened folder's columns
    // 18 and 19; then the hash list by place, decoded by node.
    void generateAndExportOnFatImage()
    {
        if (!HasFatTools() || !HasNode())
            QSKIP("mtools, dosfstools, sleuthkit or node missing");
        QProcess make;
        make.start("bash", {FixtureScript("make_fat.sh"), m_dir.path()});
        QVERIFY(make.waitForFinished(-1) && make.exitCode() == 0);
        const QString image = m_dir.filePath("save32.img");
        gApp.HashAlgorithmList = {HashMd5, HashSha256};
        // With hashing off during the scan, the values checked below have to come from "Generate
        // Hash" and not from the scan.
        gApp.HashDuringScanningOn = 0;
        ScanResultPageWdgt page;
        ScanFatImage(page, image);
        // The view mode counts from 1 and the totals from 0. The scan helper must leave files
        // marked here, or the run would end with "No files selected".
        QVERIFY(gPageState.SelectionTotals.Files[gApp.ResultViewMode - 1] > 0);

        const QStringList said = GenerateHash(page);
        QCOMPARE(said, QStringList{"Create Hash|Hash of selected files created successfully. Refresh the folder or "
                                   "choose it again to view the file hashes."});
        QCOMPARE(page.m_pRightTree->columnCount(), 20);
        // A finished run takes the marks off again, so the total of this view drops to zero.
        QCOMPARE(gPageState.SelectionTotals.Files[gApp.ResultViewMode - 1], 0);

        const auto oracle = FlsDigests(image);
        int hashed = 0;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            // Folders, deleted entries and anything that is no plain file are passed over, because
            // fls was read for allocated files and a deleted one has no counterpart there.
            if (IsFolderEntry(*e) || IsDeletedEntry(*e) || !(e->attributes & kAttrFile))
                continue;
            const QStringList texts = EntryHashTexts(*e);
            const QString name = ExportEntryName(*e);
            QVERIFY2(texts.size() == 2, qPrintable(name));
            // The two texts follow the order of HashAlgorithmList, MD5 and then SHA-256, which is
            // also the order of the pair. The pair is looked up as a whole, so with several files
            // of one name it is enough that one of them has both digests.
            QVERIFY2(oracle.contains(name, {texts[0].toLatin1(), texts[1].toLatin1()}), qPrintable(name));
            ++hashed;
        }
        // Equal totals close the gap that the loop leaves: a file of the image that the scan
        // missed would otherwise go unnoticed.
        QCOMPARE(hashed, oracle.size());
        // Far more values may be stored by now, but the count still stops at three.
        QCOMPARE(page.GetHashCountIfExist(), qint64(3));

        // The root folder opened again: columns 18 and 19 hold the values.
        QTreeWidgetItem *root = page.m_pNormalListTree->topLevelItem(0);
        QVERIFY(root);
        // The rows may arrive after the call returns, so the next line waits for the first of
        // them, up to ten seconds.
        page.FillDetailsForFolderTree(root);
        (void)QTest::qWaitFor([&] { return page.m_pRightTree->topLevelItemCount() > 0; }, 10000);
        int shown = 0;
        for (int r = 0; r < page.m_pRightTree->topLevelItemCount(); ++r) {
            QTreeWidgetItem *row = page.m_pRightTree->topLevelItem(r);
            const QString name = row->text(0).trimmed();
            // A name that occurs twice cannot be tied to one row, so it is passed over. The
            // minimum of three rows after the loop keeps the test from passing without a
            // comparison.
            if (!oracle.contains(name) || oracle.count(name) != 1)
                continue;
            QCOMPARE(row->text(18).trimmed().toLatin1(), oracle.value(name).first);
            QCOMPARE(row->text(19).trimmed().toLatin1(), oracle.value(name).second);
            ++shown;
        }
        QVERIFY(shown >= 3);

        // The hash list by place.
        gApp.HashHtmlHeaderStartPath = SourceDir() + "/data/html/HashHeaderStartHTM";
        gApp.HashHtmlHeaderEndPath = SourceDir() + "/data/html/HashHeaderEndHTM";
        const QString rootDir = m_dir.filePath("saved/#Root");
        const QString custom = m_dir.filePath("custom");
        QDir().mkpath(rootDir);
        QDir().mkpath(custom);
        // Three settings must write nothing: the list switched off, place 0 although a folder is
        // given, and place 2 without a folder. The check that both folders are empty has to come
        // before the two writes that succeed.
        SetHashListSettings(false, 1, QString());
        QVERIFY(!page.OnSaveHashInHTMLWindow(rootDir));
        SetHashListSettings(true, 0, custom);
        QVERIFY(!page.OnSaveHashInHTMLWindow(rootDir));
        SetHashListSettings(true, 2, QString());
        QVERIFY(!page.OnSaveHashInHTMLWindow(rootDir));
        QVERIFY(QDir(custom).isEmpty() && QDir(rootDir).isEmpty());
        SetHashListSettings(true, 2, custom);
        QVERIFY(page.OnSaveHashInHTMLWindow(rootDir));
        QCOMPARE(QFileInfo(page.m_strHashListPath).absolutePath(), QFileInfo(custom).absoluteFilePath());
        // `custom` is still set here, but place 1 must ignore it and use the folder passed in.
        SetHashListSettings(true, 1, custom);
        QVERIFY2(page.OnSaveHashInHTMLWindow(rootDir), qPrintable(page.m_strHashListError));
        QCOMPARE(QFileInfo(page.m_strHashListPath).absolutePath(), QFileInfo(rootDir).absoluteFilePath());
        QVERIFY(page.m_strHashListPath.endsWith(".htm"));

        HashListParts list;
        QVERIFY(ReadHashList(page.m_strHashListPath, &list));
        const QByteArray &tail = list.tail;
        QVERIFY(tail.contains("File List with Hash Values") && tail.contains("\"MD5\"")
                && tail.contains("\"SHA256\""));
        const QList<DecodedFolder> dirs = Decode(NodeDirs(list.records));
        // The list holds one record per numbered tree item, so a folder that was lost or written
        // twice shows up here.
        QCOMPARE(dirs.size(), page.m_nNumberedTreeItems);
        QMultiHash<QString, QPair<QByteArray, QByteArray>> cleaned;
        // The list carries names in their cleaned form, so the expected names go through the same
        // function. Two names may become equal by this, which is why the result is again a
        // multi-hash and the count is checked below.
        for (auto it = oracle.cbegin(); it != oracle.cend(); ++it)
            cleaned.insert(CleanExportName(it.key()), it.value());
        int rows = 0;
        for (const DecodedFolder &d : dirs) {
            // A folder record with more than two fields carries the hash fields too, and since
            // folders are not hashed both must read "--".
            if (d.folder.size() > 2)
                QVERIFY2(d.folder.mid(5) == (QStringList{"--", "--"}), qPrintable(d.folder.join("|")));
            for (const QStringList &f : d.files) {
                // Field 0 is the name, 2 the kind, 5 the MD5 and 6 the SHA-256. In the branch for
                // other rows, a digest has 32 hex digits for MD5 or 64 for SHA-256, always in
                // upper case.
                QCOMPARE(f.size(), 7);
                if (f[2] == "File" && cleaned.count(f[0]) == 1) {
                    QCOMPARE(f[5].toLatin1(), cleaned.value(f[0]).first);
                    QCOMPARE(f[6].toLatin1(), cleaned.value(f[0]).second);
                    ++rows;
                } else {
                    // A deleted file is hashed when its clusters can be read.
                    for (const QString &field : f.mid(5))
                        QVERIFY(field == "--" || QRegularExpression("^[0-9A-F]{32,64}$").match(field).hasMatch());
                }
            }
        }
        // Guards against a loop that matches no row and so proves nothing.
        QVERIFY2(rows >= 9, qPrintable(QString::number(rows)));
    }

    // Stop while the 30 MiB file is hashed: the aborted text; it gets no
    // value, a file hashed before keeps its values.
    void stopDuringLargeFile()
    {
        if (!HasFatTools())
            QSKIP("mtools, dosfstools or sleuthkit missing");
        const QString image = m_dir.filePath("large.img");
        const QString big = m_dir.filePath("big.bin"), small = m_dir.filePath("small.txt");
        {
            // The inner block closes both files at its end. Their buffered data must be on disk
            // before mcopy, a separate process, reads them.
            QFile b(big);
            QVERIFY(b.open(QIODevice::WriteOnly));
            QByteArray block(1 << 20, '\0');
            for (int k = 0; k < 30; ++k) {
                // Fills the 1 MiB block word by word with unsigned arithmetic that wraps. The term
                // with k makes each of the 30 blocks differ from the others: the first word is 0
                // in block 0 and 7919 in block 1.
                for (int j = 0; j < block.size(); j += 4)
                    *reinterpret_cast<quint32 *>(block.data() + j) = quint32(k * 7919 + j * 2654435761u);
                b.write(block);
            }
            QFile s(small);
            QVERIFY(s.open(QIODevice::WriteOnly));
            s.write("small file");
        }
        // mkfs.vfat with -C creates the image and refuses a file that already exists.
        QFile::remove(image);
        QProcess p;
        // The size is in units of 1024 bytes, so 48000 is about 47 MiB, enough for the large file.
        // a.txt is copied before big.bin, and the sbin folders are added to the path because
        // mkfs.vfat is often found there and not in a user's path.
        p.start("bash", {"-c", QString("PATH=$PATH:/usr/sbin:/sbin; export MTOOLS_SKIP_CHECK=1; "
                                       "mkfs.vfat -F 32 -i %4 -C '%1' 48000 >/dev/null && mcopy -i '%1' '%2' ::/a.txt && "
                                       "mcopy -i '%1' '%3' ::/big.bin")
                                   .arg(image, small, big, VolumeId(QStringLiteral("tst_hash_marked_files fat ") + image))});
        QVERIFY(p.waitForFinished(-1) && p.exitCode() == 0);
        gApp.HashAlgorithmList = {HashMd5, HashSha256};
        ScanResultPageWdgt page;
        ScanFatImage(page, image);
        // The Stop of the progress window, pressed while the large file is read.
        QAtomicInt announced;
        QString bigSeen;
        // The direct connection runs the lambda in the thread that emits, so the stop flag is set
        // before that thread goes on to the file's data. A queued call would wait for the GUI loop
        // and could come after the whole file was hashed. `announced` is atomic because the worker
        // writes it and the test reads it.
        connect(&page.m_SavingFilesThread, &QSavingFilesThread::SetProgressMsg3, &page.m_SavingFilesThread,
                [&](const QString &text) {
                    announced.fetchAndAddOrdered(1);
                    if (text.endsWith("big.bin"))
                        gApp.SavingStopRequested = 1;
                },
                Qt::DirectConnection);
        const QStringList said = GenerateHash(page);
        QCOMPARE(said, QStringList{"Create Hash|Hash creation of the selected files has been aborted."});
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (IsFolderEntry(*e) || IsDeletedEntry(*e) || !(e->attributes & kAttrFile))
                continue;
            const QString name = ExportEntryName(*e);
            if (name == "big.bin") {
                // A digest of the part read so far would be wrong for the file, so a stopped file
                // must have no text at all.
                QVERIFY(EntryHashTexts(*e).isEmpty());
            } else if (name == "a.txt" && announced.loadAcquire() > 1) {
                // Reached just when more than one file was announced, since otherwise big.bin may
                // have come first and a.txt may never have been hashed. Index 1 is the SHA-256;
                // value() gives an empty string if it is missing, which then fails the comparison.
                QFile s(small);
                QVERIFY(s.open(QIODevice::ReadOnly));
                QCOMPARE(EntryHashTexts(*e).value(1).toLatin1(), QtHex(s.readAll(), HashSha256));
            }
        }
    }

    // A saving run that hashes while it saves: at its end the hash list is
    // written by place (inside "#Root", a chosen folder, nowhere), its
    // SHA-256 fields (read by node) equal sha256sum of the saved files, and
    // the outcome's hash row names the list or says that none was written.
    void hashListAfterSavingRun_data()
    {
        QTest::addColumn<int>("place");
        QTest::addColumn<bool>("customFolder");
        QTest::addColumn<QString>("writtenIn");
        QTest::addColumn<bool>("logs");
        QTest::newRow("beside the data") << 1 << false << "#Root" << false;
        QTest::newRow("chosen folder") << 2 << true << "custom" << false;
        // Place 2 without a folder must not fall back to another place: no list is expected.
        QTest::newRow("chosen folder empty") << 2 << false << "" << false;
        // A custom folder is set, but place 0 must ignore it.
        QTest::newRow("no place") << 0 << true << "" << false;
        // With the logs written the row names them beside the list.
        QTest::newRow("beside the data, logs asked") << 1 << false << "#Root" << true;
        QTest::newRow("no place, logs asked") << 0 << true << "" << true;
    }
    void hashListAfterSavingRun()
    {
        QFETCH(int, place);
        QFETCH(bool, customFolder);
        QFETCH(QString, writtenIn);
        QFETCH(bool, logs);
        if (!HasFatTools() || !HasNode())
            QSKIP("mtools, dosfstools, sleuthkit or node missing");
        const QString image = m_dir.filePath("save32.img");
        // The image from the earlier test is used again if it is there; when this test runs alone
        // it makes its own.
        if (!QFile::exists(image)) {
            QProcess make;
            make.start("bash", {FixtureScript("make_fat.sh"), m_dir.path()});
            QVERIFY(make.waitForFinished(-1) && make.exitCode() == 0);
        }
        gApp.HashHtmlHeaderStartPath = SourceDir() + "/data/html/HashHeaderStartHTM";
        gApp.HashHtmlHeaderEndPath = SourceDir() + "/data/html/HashHeaderEndHTM";
        gApp.HashAlgorithmList = {HashMd5, HashSha256};
        gApp.HashDuringSavingOn = 1;
        gApp.SaveHashInLogOn = logs ? 1 : 0;
        // A new folder for each data row, so a list written by an earlier row cannot be found by
        // the search below.
        QTemporaryDir out;
        const QString dest = out.filePath("dest");
        const QString custom = out.filePath("custom");
        QDir().mkpath(dest);
        QDir().mkpath(custom);
        SetHashListSettings(true, place, customFolder ? custom : QString(), logs);
        FileHashTable.Free();

        ScanResultPageWdgt page;
        ScanFatImage(page, image);
        // The marks have to be set before the totals are stored, because the count of marked files
        // is handed to the saving run further down.
        page.MarkAllFoundChecked();
        page.StoreScanTotals();
        gApp.ResultViewMode = 1;
        // The outcome panel is a top-level window that the page opens itself, so a timer looks for
        // it every 10 ms. The list keeps a panel once, however often the timer sees it.
        QList<SaveMessageWdgt *> panels;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *panel = qobject_cast<SaveMessageWdgt *>(top);
                if (panel && panel->isVisible() && !panels.contains(panel))
                    panels << panel;
            }
        });
        watch.start(10);
        QSignalSpy finished(&page.SavingThread(), &QSavingFilesThread::ProcessFinish);
        // No separate start follows: this call sets the saving run going, so the spy above has to
        // be in place already.
        page.SavingThread().SetSavingParams(dest, 0, 0, 0, 1, nullptr, gApp.FoundListHead,
                                            quint32(page.m_Selection[0].MarkedFiles));
        QVERIFY(QTest::qWaitFor([&] { return !finished.isEmpty() && !page.SavingThread().isRunning(); }, 120000));
        // The panel may show up a little after the thread has ended, hence a wait of its own.
        QVERIFY(QTest::qWaitFor([&] { return !panels.isEmpty(); }, 5000));
        SaveMessageWdgt *panel = panels.first();

        QStringList lists;
        // Both folders are searched in every row, so a list written to the wrong place is found as
        // well and breaks the checks below.
        for (const QString &folder : {QDir(dest).filePath("#Root"), custom}) {
            for (const QString &name : QDir(folder).entryList({"*.htm"}, QDir::Files))
                lists << QDir(folder).filePath(name);
        }
        if (writtenIn.isEmpty()) {
            QVERIFY2(lists.isEmpty(), qPrintable(lists.join(", ")));
            QVERIFY(!panel->HashClickButton->isVisible());
            // Without a list the row still mentions the logs if they were asked for; otherwise it
            // says that nothing was written. The button that belongs to the list stays hidden in
            // both cases.
            QCOMPARE(panel->HashDescLabel->text(),
                     logs ? QStringLiteral("Hash values saved in the logs.")
                          : QStringLiteral("No hash list was written: no folder is chosen for it."));
            panel->close();
            return;
        }
        QCOMPARE(lists.size(), 1);
        QCOMPARE(QFileInfo(lists.first()).dir().dirName(), writtenIn);
        QCOMPARE(panel->HashDescLabel->text(), logs ? QStringLiteral("Hash values saved in the logs and HTML.")
                                                    : QStringLiteral("Hash values saved in the HTML."));
        QVERIFY(panel->HashClickButton->isVisible());
        panel->close();

        // Every saved file's SHA-256 as sha256sum gives it, by its cleaned name.
        QMultiHash<QString, QByteArray> saved;
        QDirIterator it(QDir(dest).filePath("#Root"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The hash list lies inside "#Root" when place 1 is chosen, and like the .cfg files it
            // is no recovered file, so it must not enter the comparison.
            if (path.endsWith(".htm") || path.endsWith(".cfg"))
                continue;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            saved.insert(CleanExportName(QFileInfo(path).fileName()), CoreutilsHex("sha256sum", file.readAll()));
        }
        HashListParts list;
        QVERIFY(ReadHashList(lists.first(), &list));
        int checked = 0;
        for (const DecodedFolder &d : Decode(NodeDirs(list.records))) {
            for (const QStringList &f : d.files) {
                // value() is used because a short record then gives an empty string and not an
                // access past the end. Names that are missing or occur twice among the saved files
                // are passed over, as they cannot be matched to one digest.
                if (f.value(2) != "File" || !saved.contains(f[0]) || saved.count(f[0]) != 1)
                    continue;
                QVERIFY2(f.value(6).toLatin1() == saved.value(f[0]), qPrintable(f.join("|")));
                ++checked;
            }
        }
        // At least five files must really have been compared; otherwise the test could pass on a
        // list whose names match nothing.
        QVERIFY2(checked >= 5, qPrintable(QString::number(checked)));
    }

    // The hash run follows the saving run's progress window in its hash
    // form; Stop there asks before the run is ended.
    void hashRunProgressWindow()
    {
        ScanResultPageWdgt page;
        // The signals must be connected before the test emits them, and OnHashProcessStart then
        // makes the window that they update.
        page.WireHashRun();
        page.OnHashProcessStart();
        QSavingProgress *window = page.m_pHashProgress;
        QVERIFY(window && window->isVisible() && window->HashMode());
        QVERIFY(window->prgBarTemp->isHidden());
        // The test emits the thread's signals itself while no run is going on. It does so from the
        // GUI thread, where the window lives, and the values are checked right after, without a
        // turn of the event loop.
        emit page.m_SavingFilesThread.SetProgressRange(10);
        emit page.m_SavingFilesThread.SavingProgress(4);
        emit page.m_SavingFilesThread.SetProgressMsg1(QStringLiteral("Creating hash of selected files..."));
        QCOMPARE(window->prgBarMain->maximum(), 10);
        QCOMPARE(window->prgBarMain->value(), 4);
        QCOMPARE(window->prgMsg1->toPlainText(), QStringLiteral("Creating hash of selected files..."));
        // Any message shown at the end is collected so that it cannot block the test; its text is
        // not checked here. Afterwards the page must have let go of its window pointer, so that
        // the next run starts with a new window.
        MessagesDuring([&] { page.OnHashProcessFinish(false); });
        QVERIFY(!page.m_pHashProgress);
    }
};

QTEST_MAIN(TestHashMarkedFiles)
#include "tst_hash_marked_files.moc"
