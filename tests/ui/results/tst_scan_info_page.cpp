// Saving the scan information from the result page: the offered name and
// ending, the recent list, the "Save Scan" guards, the destination check on
// a mounted source, the outcome of every reason, the release of the result
// model while the event loop runs, and real FAT and NTFS scans saved through
// the page's file dialog and restored through a fresh page, the model equal
// entry by entry, the File Type view filed again as the scan filed it, and
// the restored files equal to icat's.
#include "../kit/KitTestSupport.h"
#include "../main/ModalAnswer.h"
#include "FakePlatform.h"
#include "FatListingOracle.h"
#include "FatTestVolume.h"
#include "LeftListTestSupport.h"
#include "TestPaths.h"

#include "disk/DriveRecords.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "ui/results/ResultPageState.h"
#include "platform/Platform.h"
#include "saving/QSavingFilesThread.h"
#include "saving/ScanInfoRecentList.h"
#include "ui/kit/ExtendedMessageDlg.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/main/WindowFrame.h"
#include "ui/results/ScanInfoSaving.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTreeWidget>

#include <memory>
#include <unistd.h>

namespace {

struct Message
{
    QString title;
    QString text;
};

// Every small message box that opens while `during` runs, closed at once.
QList<Message> MessagesDuring(const std::function<void()> &during, int waitMs = 200)
{
    QList<Message> seen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&seen] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<ExtendedSmallMessageDlg *>(top);
            if (box && box->isVisible()) {
                const auto *edit = box->findChild<QTextEdit *>();
                seen << Message{box->TitleTextLabel() ? box->TitleTextLabel()->text() : QString(),
                                edit ? edit->toPlainText().trimmed() : QString()};
                box->close();
            }
        }
    });
    closer.start(20);
    during();
    QTest::qWait(waitMs);
    return seen;
}

QStringList Titles(const QList<Message> &messages)
{
    QStringList titles;
    for (const Message &m : messages)
        titles << m.title;
    return titles;
}

// One line per entry of the model: what a restore must bring back.
// The File Type view: each filed file under the text of its extension
// folder.
QStringList TypeViewLines()
{
    QHash<quint32, QString> folderText;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (IsFolderEntry(*e) && e->typeState == kTypeLevelExtension)
            folderText.insert(e->id, NameOf(e));
    QStringList lines;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (!IsFolderEntry(*e) && e->typeState == kTypeLevelFile)
            lines << folderText.value(e->typeParentId, QStringLiteral("?")) + QLatin1Char('|') + NameOf(e)
                         + QLatin1Char('|') + QString::number(e->id);
    lines.sort();
    return lines;
}

// The extension folders the page's File List tree shows, under its
// category items.
QSet<QString> ShownTypeFolders(const QWidget &page)
{
    QSet<QString> shown;
    const auto *tree = page.findChild<QTreeWidget *>(QStringLiteral("FileListTree"));
    for (int t = 0; tree && t < tree->topLevelItemCount(); ++t) {
        const QTreeWidgetItem *top = tree->topLevelItem(t);
        for (int c = 0; c < top->childCount(); ++c)
            for (int f = 0; f < top->child(c)->childCount(); ++f)
                shown.insert(top->child(c)->child(f)->text(0));
    }
    return shown;
}

QStringList ModelLines()
{
    QStringList lines;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (!(e->attributes & (kAttrFolder | kAttrFile)) || (IsFolderEntry(*e) && e->typeParentId != 0))
            continue; // the File Type view's own folders are rebuilt, not stored
        lines << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                     .arg(e->fsKind)
                     .arg(e->id)
                     .arg(e->parentId)
                     .arg(NameOf(e))
                     .arg(e->size)
                     .arg(e->attributes)
                     .arg(e->entryFlags & kEntryDeleted)
                     .arg(QStringLiteral("%1.%2.%3.%4")
                              .arg(e->modifiedTimeLow)
                              .arg(e->modifiedTimeHigh)
                              .arg(e->createdTimeLow)
                              .arg(e->createdTimeHigh))
                     .arg(e->tagValue);
    }
    lines.sort();
    return lines;
}

QByteArray Sha256Of(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A record linked into the model by hand (list, indexes, count).
FoundEntry *AddRecord(quint32 id, quint32 parentId, quint8 attributes)
{
    auto *e = new FoundEntry();
    e->id = id;
    e->parentId = parentId;
    e->attributes = attributes;
    e->fsKind = 2;
    e->name = NewNameBuffer(u"entry.bin");
    if (!gApp.FoundListHead) {
        gApp.FoundListHead = gApp.FoundListTail = e;
    } else {
        gApp.FoundListTail->next = e;
        e->prev = gApp.FoundListTail;
        gApp.FoundListTail = e;
    }
    gApp.FoundIdIndex.insert(id, e);
    gApp.FoundChildrenIndex.insert(parentId, e);
    ++gApp.FoundEntryCount;
    return e;
}

bool IsRoot()
{
    return geteuid() == 0;
}

} // namespace

class TestScanInfoPage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_scopedSettings;
    QString m_fatImage;

    // The FAT32 image of make_fat.sh (made once), or empty when the tools
    // are missing.
    QString FatImage()
    {
        if (!m_fatImage.isEmpty())
            return m_fatImage;
        if (QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()
            || QStandardPaths::findExecutable("mcopy").isEmpty())
            return {};
        QProcess p;
        p.start("bash", {FixtureScript("make_fat.sh"), m_dir.path()});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            return {};
        m_fatImage = m_dir.filePath("save32.img");
        return m_fatImage;
    }

    // A fresh page that has scanned `image` with the reader of `kind`.
    std::unique_ptr<ScanResultPageWdgt> ScannedPage(const QString &image, quint8 kind)
    {
        auto page = PageForQuickScan(image, kind);
        QThread *thread = kind == FileSysFat ? static_cast<QThread *>(&page->Readers().m_FatThread)
                                             : static_cast<QThread *>(&page->Readers().m_NtfsThread);
        QSignalSpy finished(thread, &QThread::finished);
        MessagesDuring([&] {
            page->StartQuickScan();
            (void)QTest::qWaitFor([&] { return !finished.isEmpty(); }, 120000);
        });
        return page;
    }

    // Saves through the page with the file answered by `path`; the messages
    // shown until the thread has ended.
    QList<Message> SaveThroughPage(ScanResultPageWdgt &page, unsigned int reason, const QString &path)
    {
        page.ScanInfoFileAnswer = [path](const QString &) { return path; };
        QSignalSpy ended(&page.m_ScanInfoThread, &QThread::finished);
        return MessagesDuring([&] {
            emit page.SaveScanInfo(reason);
            (void)QTest::qWaitFor([&] { return !ended.isEmpty() || !page.m_ScanInfoThread.isRunning(); }, 60000);
        }, 400);
    }

    QStringList RecentList()
    {
        auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
        return ReadRecentScanInfo(*store, QStringLiteral("SaveScanInformation"));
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
        FreeGlobalDriveList();
        DeleteFatReader();
        m_scopedSettings.reset();
        FinishKitEnvironment();
    }

    void cleanup()
    {
        CancelPendingAnswers();
        ResetKitState();
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        FreeGlobalDriveList();
        gApp.OpticalSourceSelected = 0;
        gApp.ScanInfoStored = 0;
        gApp.ScanStopRequested = 0;
        m_settings.stores.clear();
        if (gApp.MainWnd)
            gApp.MainWnd->QuitRequested = false;
    }

    // The offered name at a fixed time (the test runs under LC_ALL=C).
    void defaultName_data()
    {
        QTest::addColumn<bool>("japanese");
        QTest::addColumn<bool>("photo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English") << false << false << "KVB Scan, Tue Dec 15 2026 21-12-33";
        QTest::newRow("Japanese") << true << false << "KVB Scan, 2026 Dec 15 PM 09-12-33";
        QTest::newRow("photo") << false << true << "KVL Scan, Tue Dec 15 2026 21-12-33";
    }
    void defaultName()
    {
        QFETCH(bool, japanese);
        QFETCH(bool, photo);
        QFETCH(QString, expected);
        const QDateTime at(QDate(2026, 12, 15), QTime(21, 12, 33));
        QCOMPARE(ScanInfoDefaultName(at, japanese, photo), expected);
    }

    void suffix_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no ending") << "/x/results" << "/x/results.DAT";
        QTest::newRow("ending") << "/x/results.DAT" << "/x/results.DAT";
        QTest::newRow("other case") << "/x/results.dat" << "/x/results.dat.DAT";
        QTest::newRow("dotted folder") << "/x.DAT/results" << "/x.DAT/results.DAT";
    }
    void suffix()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QCOMPARE(WithScanInfoSuffix(typed), saved);
    }

    // Ten slots: the eleventh file replaces element 0, the twelfth element
    // 1; count and size stay in step.
    void recentRing()
    {
        auto store = platform::Settings().Open(UserStoreLocation(gApp.Product));
        for (int i = 0; i < 12; ++i) {
            AddRecentScanInfo(*store, QStringLiteral("/s/%1.DAT").arg(i));
            QCOMPARE(store->Value("SaveScanInformationCount").toInt(), i + 1);
            QCOMPARE(store->Value("SaveScanInformation/size").toInt(), qMin(i + 1, 10));
        }
        QStringList expected;
        for (int i = 0; i < 10; ++i)
            expected << QStringLiteral("/s/%1.DAT").arg(i);
        expected[0] = "/s/10.DAT";
        expected[1] = "/s/11.DAT";
        QCOMPARE(ReadRecentScanInfo(*store, "SaveScanInformation"), expected);
        QCOMPARE(store->Value(RecentScanInfoKey("SaveScanInformation", 0)).toString(), QStringLiteral("/s/10.DAT"));
        QCOMPARE(RecentScanInfoKey("SaveScanInformation", 0), QStringLiteral("SaveScanInformation/1/SaveScanInformation"));
    }

    // "Save Scan" does nothing for an optical source, restored or saved
    // results, or an empty result.
    void saveScanGuards_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("offered");
        QTest::newRow("results") << "" << true;
        QTest::newRow("optical") << "optical" << false;
        QTest::newRow("restored") << "restored" << false;
        QTest::newRow("saved") << "saved" << false;
        QTest::newRow("empty") << "empty" << false;
    }
    void saveScanGuards()
    {
        QFETCH(QString, state);
        QFETCH(bool, offered);
        auto page = std::make_unique<ScanResultPageWdgt>();
        page->InitScanView();
        page->ScanInfoFileAnswer = [](const QString &) { return QString(); };
        if (state != QLatin1String("empty")) {
            AddRecord(1, 0, kAttrFolder);
            AddRecord(10, 1, kAttrFile);
        }
        gApp.OpticalSourceSelected = state == QLatin1String("optical");
        gPageState.ResumedFromScanInfo = state == QLatin1String("restored");
        gApp.ScanInfoStored = state == QLatin1String("saved");
        QSignalSpy asked(page.get(), &ScanResultPageWdgt::SaveScanInfo);
        page->OnSaveScanWindow();
        QCOMPARE(asked.count(), offered ? 1 : 0);
        if (offered)
            QCOMPARE(asked.first().at(0).toUInt(), 3u);
        gPageState.ResumedFromScanInfo = 0;
    }

    // A RAID set's results are not kept: "Save Scan" says why before any
    // file is asked for, and nothing is written.
    void raidSetNotKept()
    {
        auto page = std::make_unique<ScanResultPageWdgt>();
        page->InitScanView();
        bool asked = false;
        page->ScanInfoFileAnswer = [&asked](const QString &) {
            asked = true;
            return QString();
        };
        AddRecord(1, 0, kAttrFolder);
        AddRecord(10, 1, kAttrFile);
        const std::unique_ptr<Drive, void (*)(Drive *)> raid(NewDrive(DriveKindVirtualRaidVolume), FreeDrive);
        raid->Volume()->FileSysKind = FileSysFat;
        gApp.SelectedDrive = raid.get();
        const QList<Message> shown = MessagesDuring([&] { page->OnSaveScanWindow(); }, 300);
        gApp.SelectedDrive = nullptr;
        QVERIFY(!asked);
        QVERIFY(!page->m_ScanInfoThread.isRunning());
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().text.contains(QStringLiteral("A scan of a RAID set cannot be kept")),
                 qPrintable(shown.first().text));
        QVERIFY(RecentList().isEmpty());

        // Back offers no keep: it warns that the results go, and why.
        gApp.SelectedDrive = raid.get();
        QString question;
        bool cancel = true;
        AnswerNextModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<ExtendedMessageDlg *>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            question = dialog->textEdit->toPlainText();
            cancel = dialog->CancelButton->isVisible();
            dialog->NoButton->click();
        }, 20000);
        QSignalSpy saveAsked(page.get(), &ScanResultPageWdgt::SaveScanInfo);
        page->OnBack();
        CancelPendingAnswers();
        gApp.SelectedDrive = nullptr;
        QVERIFY2(question.contains(QStringLiteral("Scan result will be lost"))
                     && question.contains(QStringLiteral("A scan of a RAID set cannot be kept")),
                 qPrintable(question));
        QVERIFY(!cancel);
        QCOMPARE(saveAsked.count(), 0);
    }

    // In English the system's save dialog, titled in words, standing alone
    // and whole; cancelled, nothing is saved.
    void saveScanDialog()
    {
        auto page = std::make_unique<ScanResultPageWdgt>();
        page->InitScanView();
        page->ScanInfoFileAnswer = nullptr;
        AddRecord(1, 0, kAttrFolder);
        AddRecord(10, 1, kAttrFile);
        QStringList faults;
        QString proposed;
        const bool shown = LookAtFileDialog([&] { emit page->SaveScanInfo(3); }, [&](QFileDialog *dialog) {
            faults = FileDialogFaults(dialog, QStringLiteral("Save Scan Information"));
            proposed = dialog->selectedFiles().value(0);
            const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
            if (!folder.isEmpty() && QDir().mkpath(folder))
                dialog->grab().save(folder + QStringLiteral("/save_scan_dialog.png"));
        });
        QVERIFY(shown);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        QVERIFY2(QFileInfo(proposed).fileName().startsWith(QLatin1String("KVB Scan, ")), qPrintable(proposed));
        QVERIFY(!page->m_ScanInfoThread.isRunning());
        QVERIFY(RecentList().isEmpty());
    }

    // The release of the model: a slot queued before it runs while the
    // records are freed and finds the model empty (ASan checks the walk);
    // the wait dialog's total and progress; every reader reset.
    void cleanFoundLists()
    {
        auto page = std::make_unique<ScanResultPageWdgt>();
        page->InitScanView();
        AddRecord(1, 0, kAttrFolder);
        for (quint32 i = 0; i < 180; ++i)
            AddRecord(100 + i, 1, kAttrFile);
        const int indexed = gApp.FoundIdIndex.size();
        QCOMPARE(indexed, 181);
        QSignalSpy started(page.get(), &ScanResultPageWdgt::CleanListStarted);
        QSignalSpy progress(page.get(), &ScanResultPageWdgt::CleanListProgress);
        QSignalSpy finished(page.get(), &ScanResultPageWdgt::CleanListFinished);
        int visits = 0;
        bool sawRecords = false;
        bool walking = false;
        connect(page.get(), &ScanResultPageWdgt::CleanListProgress, [&walking] { walking = true; });
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] {
            if (!walking)
                return;
            ++visits;
            QMutexLocker lock(&gApp.FoundModelMutex);
            for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
                sawRecords |= e->name != nullptr;
            for (const FoundEntry *e : qAsConst(gApp.FoundIdIndex))
                sawRecords |= e->id != 0;
        });
        probe.start(0);
        page->CleanFoundLists();
        probe.stop();
        QVERIFY(visits > 0);
        QVERIFY(!sawRecords);
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.first().at(0).toULongLong(), quint64(indexed + 7));
        QList<quint64> values;
        for (const auto &args : progress)
            values << args.at(0).toULongLong();
        QCOMPARE(values.mid(0, 4), (QList<quint64>{0, 50, 100, 150}));
        QCOMPARE(values.last(), quint64(indexed + 5));
        QCOMPARE(finished.count(), 1);
        QVERIFY(!gApp.FoundListHead && gApp.FoundIdIndex.isEmpty() && gApp.FoundChildrenIndex.isEmpty());
        QCOMPARE(gApp.FoundEntryCount, 0u);
    }

    // What each reason leads to after a complete, an aborted and a failed
    // save of a real FAT scan.
    void outcomes_data()
    {
        QTest::addColumn<unsigned int>("reason");
        QTest::addColumn<QString>("end");
        for (unsigned int reason : {0u, 1u, 3u})
            for (const char *end : {"complete", "aborted", "failed"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(reason).arg(end))) << reason << QString(end);
    }
    void outcomes()
    {
        QFETCH(unsigned int, reason);
        QFETCH(QString, end);
        const QString image = FatImage();
        if (image.isEmpty())
            QSKIP("dosfstools and mtools are needed");
        auto page = ScannedPage(image, FileSysFat);
        QVERIFY(gApp.FoundFileCount > 0);
        page->show();
        const quint32 found = gApp.FoundEntryCount;

        QString target = m_dir.filePath(QStringLiteral("out_%1_%2").arg(reason).arg(end));
        QString roMount;
        if (end == QLatin1String("failed")) {
            // A read-only file system refuses the file, root or not.
            roMount = m_dir.filePath("ro");
            QDir().mkpath(roMount);
            QProcess mount;
            mount.start("mount", {"-t", "tmpfs", "-o", "ro", "tmpfs", roMount});
            if (IsRoot() && mount.waitForFinished(10000) && mount.exitCode() == 0)
                target = roMount + "/scan";
            else
                target = m_dir.filePath("missing/folder/scan"); // cannot be created either
            roMount = target.startsWith(roMount) ? roMount : QString();
        }
        if (end == QLatin1String("aborted")) {
            page->m_ScanInfoThread.EntryWriter = [p = page.get()](QIODevice &file) {
                gApp.ScanStopRequested = 1;
                return p->WriteEntriesToScanFile(file);
            };
        }
        QSignalSpy back(page.get(), &ScanResultPageWdgt::OnGoBack);
        const QList<Message> seen = SaveThroughPage(*page, reason, target);
        if (!roMount.isEmpty())
            QProcess::execute("umount", {roMount});

        const QString saved = target + ".DAT";
        const bool complete = end == QLatin1String("complete");
        const QString expectedTitle = complete ? "Scan Saved" : end == QLatin1String("aborted") ? "Save Scan Aborted"
                                                                                                  : "Scan Not Saved";
        QCOMPARE(Titles(seen), QStringList{expectedTitle});
        if (end == QLatin1String("failed"))
            QVERIFY(seen.first().text.startsWith("Scan information could not be saved."));
        QCOMPARE(QFile::exists(saved), complete);
        QCOMPARE(RecentList(), complete ? QStringList{saved} : QStringList{});
        const bool freed = complete && reason != 3;
        QCOMPARE(gApp.FoundEntryCount == 0, freed);
        if (!freed)
            QCOMPARE(gApp.FoundEntryCount, found);
        QCOMPARE(back.count(), complete && reason == 1 ? 1 : 0);
        // Going back keeps the page's geometry in the program's settings.
        const auto geometry = m_settings.Open(GeometryStoreLocation());
        QCOMPARE(geometry->Value(QStringLiteral("geometry")).toByteArray(),
                 complete && reason == 1 ? page->saveGeometry() : QByteArray());
        // Back hides the page; the quit after a save closes it with the rest.
        const bool quit = complete && reason == 0;
        QCOMPARE(page->isVisible(), !(complete && reason == 1) && !quit);
        QCOMPARE(gApp.MainWnd->QuitRequested, quit);
        if (quit)
            ForgetQuitRequest();
    }

    // A ".DAT" on a file system mounted from the scanned image is refused;
    // beside the image it is accepted.
    void destinationOnSource()
    {
        const QString image = FatImage();
        if (image.isEmpty())
            QSKIP("dosfstools and mtools are needed");
        auto page = ScannedPage(image, FileSysFat);
        bool allowed = true;
        // The image file itself is the source; a file beside it is not.
        QList<Message> refused = MessagesDuring([&] { allowed = page->CheckScanInfoDestination(image); });
        QVERIFY(!allowed);
        QCOMPARE(Titles(refused), QStringList{"Invalid Destination"});
        QVERIFY(page->CheckScanInfoDestination(m_dir.filePath("beside.DAT")));
        // No source to overlap: a folder scan or no drive.
        Drive *saved = gApp.SelectedDrive;
        gApp.SelectedDrive = nullptr;
        QVERIFY(page->CheckScanInfoDestination(image));
        gApp.SelectedDrive = saved;

        if (!IsRoot())
            QSKIP("mounting the scanned image needs root");
        const QString mnt = m_dir.filePath("mnt");
        QDir().mkpath(mnt);
        QProcess mount;
        mount.start("mount", {"-o", "loop", image, mnt});
        if (!mount.waitForFinished(20000) || mount.exitCode() != 0)
            QSKIP("the image cannot be mounted here (loop devices)");
        refused = MessagesDuring([&] { allowed = page->CheckScanInfoDestination(mnt + "/scan.DAT"); });
        QProcess::execute("umount", {mnt});
        QVERIFY(!allowed);
        QCOMPARE(Titles(refused), QStringList{"Invalid Destination"});
    }

    // A real scan saved through the file dialog (the path typed), the model
    // freed, the file loaded on a fresh page: the same entries and File Type
    // view, and the files recovered from the restored result carry icat's digests.
    void roundTrip_data()
    {
        QTest::addColumn<QString>("fs");
        QTest::newRow("FAT32") << "fat";
        QTest::newRow("NTFS") << "ntfs";
    }
    void roundTrip()
    {
        QFETCH(QString, fs);
        QString image;
        quint8 kind = FileSysFat;
        if (fs == QLatin1String("fat")) {
            image = FatImage();
            if (image.isEmpty())
                QSKIP("dosfstools and mtools are needed");
        } else {
            const QString folder = m_dir.filePath("ntfs");
            QDir().mkpath(folder);
            QProcess p;
            p.start("bash", {FixtureScript("make_ntfs_fixture.sh"), folder});
            QVERIFY(p.waitForFinished(-1));
            if (p.exitCode() == 77)
                QSKIP("the NTFS image cannot be built here (mkntfs, ntfs-3g or FUSE missing)");
            QCOMPARE(p.exitCode(), 0);
            image = folder + "/ntfs.img";
            kind = FileSysNtfs;
        }
        auto page = ScannedPage(image, kind);
        QVERIFY(gApp.FoundFileCount > 0);
        const QStringList before = ModelLines();
        QVERIFY(before.size() > 5);
        const QStringList typesBefore = TypeViewLines();
        QVERIFY(typesBefore.size() > 5);

        const QString typed = m_dir.filePath("typed_" + fs);
        QString offered;
        auto answered = AnswerNextModal([&typed, &offered](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return;
            auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit");
            offered = edit ? edit->text() : QString();
            if (edit) {
                edit->clear();
                QTest::keyClicks(edit, typed);
            }
            QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
        });
        QSignalSpy ended(&page->m_ScanInfoThread, &QThread::finished);
        const QList<Message> seen = MessagesDuring([&] {
            page->OnSaveScanWindow();
            (void)QTest::qWaitFor([&] { return !ended.isEmpty(); }, 60000);
        }, 400);
        QVERIFY(*answered);
        QVERIFY2(offered.startsWith("KVB Scan, "), qPrintable(offered));
        QCOMPARE(Titles(seen), QStringList{"Scan Saved"});
        const QString saved = typed + ".DAT";
        QVERIFY(QFile::exists(saved));
        QCOMPARE(RecentList(), QStringList{saved});
        QCOMPARE(int(gApp.ScanInfoStored), 1);

        page->CleanFoundLists();
        QVERIFY(!gApp.FoundListHead);
        page.reset();

        // The restore road of a resumed scan, on a fresh page.
        auto restored = std::make_unique<ScanResultPageWdgt>();
        restored->InitScanView();
        QSignalSpy done(restored.get(), &ScanResultPageWdgt::ShowRootChildItems);
        QSignalSpy loadEnded(&restored->m_ScanInfoThread, &QThread::finished);
        const QList<Message> during = MessagesDuring([&] {
            restored->StartLoadScanInfo(saved);
            (void)QTest::qWaitFor([&] { return !loadEnded.isEmpty(); }, 60000);
        });
        QVERIFY2(during.isEmpty(), qPrintable(Titles(during).join('|')));
        QCOMPARE(ModelLines(), before);
        // The File Type view is filed again as the scan filed it, and the
        // page shows its folders.
        QCOMPARE(TypeViewLines(), typesBefore);
        QSet<QString> typeFolders;
        for (const QString &line : typesBefore)
            typeFolders.insert(line.section(QLatin1Char('|'), 0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(ShownTypeFolders(*restored), typeFolders, 10000);

        // Every file recovered from the restored result, against icat.
        QSavingFilesThread saver;
        const QString dest = m_dir.filePath("recovered_" + fs);
        QDir().mkpath(dest);
        gApp.ResultViewMode = 1;
        for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            e->treeMark = kMarkChecked;
        saver.SetSavingParams(dest, 0, 0, 0, ScopeIncludeDeleted, nullptr, gApp.FoundListHead, 1);
        QVERIFY(QTest::qWaitFor([&saver] { return saver.isFinished(); }, 60000) && saver.wait(10000));
        QMultiHash<QByteArray, QString> recovered;
        for (QDirIterator it(dest, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            recovered.insert(Sha256Of(f.readAll()), it.filePath());
        }
        int compared = 0;
        const auto tree = FlsTree(image);
        for (auto it = tree.cbegin(); it != tree.cend(); ++it) {
            const QString name = it.key().section('/', -1);
            // Named streams (":name") are no files of their own here.
            if (it->folder || it->deleted || it->size <= 0 || name.startsWith('$') || name.contains(':'))
                continue;
            const QByteArray content = RunBytes("icat", {image, it->inode});
            QVERIFY2(recovered.contains(Sha256Of(content)), qPrintable(it.key()));
            ++compared;
        }
        QVERIFY(compared >= 3);
        ClearFoundModel();
    }
};

QTEST_MAIN(TestScanInfoPage)
#include "tst_scan_info_page.moc"
