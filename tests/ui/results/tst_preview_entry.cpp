// Opening a found file's preview from the result page over a small model:
// the size rules with the user's "FullDonotAskAgain" and the answers of the
// large-file question, videos a paused scan has not joined, the entry's
// kind test by root and source, names cut to 255 units, unknown ids, the
// road by the name's family, the busy guards and the placeholder states.
#include "../kit/KitTestSupport.h"
#include "ResultModelFixture.h"

#include "FakePlatform.h"
#include "disk/DriveRecords.h"
#include "disk/SectorAccess.h"
#include "ui/kit/ExtendedMediumMessageDlg.h"
#include "ui/kit/ExtendedSmallMessageDlg.h"
#include "ui/kit/FullVersionDlg.h"
#include "ui/kit/KitLabels.h"
#include "ui/preview/QPreviewWindow.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QFile>
#include <QFrame>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeWidget>

#include <memory>

namespace {

// Written in the form Said() records: dialog size, title, a bar, then the text with its white
// space collapsed. The rows compare whole lists, so a changed word in the message fails them.
const QString kRefused = QStringLiteral("small:Preview|No preview available for files having size greater than 100 MB.");
const QString kFragment = QStringLiteral("medium:Fragmented Video Preview|Incomplete video fragments. You can preview "
                                         "this video after the scan is complete.");

// Answers the dialogs the page opens while `during` runs, in order: the
// large-file question ("ask", answered as `answer` says), the small and
// medium messages ("small:" or "medium:" title | text, closed); then
// "shown" when the preview window is visible.
QStringList Said(ScanResultPageWdgt &page, const QString &answer, const std::function<void()> &during)
{
    // The timer callback holds `said` and `answer` by reference, so the watcher must not outlive
    // this call.
    QStringList said;
    // A timer fires just while an event loop runs. A dialog that blocks inside `during` with its
    // own loop is thus still reached and closed, and `during` can return.
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // A closed dialog may still exist as a hidden widget. Without this test a later tick
            // would record it a second time.
            if (!top->isVisible())
                continue;
            if (auto *question = qobject_cast<FullVersionDlg *>(top)) {
                said << QStringLiteral("ask");
                // The box is set before the click, because the click answers the question and the
                // box is read with that answer. "proceed, box on" ticks and proceeds, "cancel, box
                // on" ticks and cancels, and an empty answer cancels with the box off, so an
                // unexpected question ends in a failed comparison and not in a hang.
                question->MessageCheck->setChecked(answer.endsWith(QLatin1String("box on")));
                QTest::mouseClick(answer.startsWith(QLatin1String("proceed")) ? question->ProceedButton
                                                                               : question->CancelButton,
                                  Qt::LeftButton);
            } else if (auto *small = qobject_cast<ExtendedSmallMessageDlg *>(top)) {
                // simplified() turns line breaks and runs of spaces into single spaces, so the
                // expected strings do not depend on how the dialog lays out its text.
                said << QStringLiteral("small:") + small->TitleTextLabel()->text() + QLatin1Char('|')
                            + small->textEdit->toPlainText().simplified();
                small->close();
            } else if (auto *medium = qobject_cast<ExtendedMediumMessageDlg *>(top)) {
                said << QStringLiteral("medium:") + medium->TitleTextLabel()->text() + QLatin1Char('|')
                            + medium->textEdit->toPlainText().simplified();
                medium->close();
            }
        }
    });
    watcher.start(10);
    during();
    watcher.stop();
    // Read after `during` has returned, so "shown" comes last in the list. It tells that the
    // window is visible, not that this run opened it: a caller that runs Said() twice on one page
    // has to hide the window in between.
    if (page.PreviewWindow()->isVisible())
        said << QStringLiteral("shown");
    return said;
}

// Key of the store inside the memory settings provider; sizeRules() plants the setting there and
// reads it back from the same place.
const QString kStore = QStringLiteral("Vorlith|DiroRavoreroZuzi");
const QString kDoNotAsk = QStringLiteral("FullDonotAskAgain");

} // namespace

// The drive and the settings provider last for the whole run, while the page and the found model
// are made anew for each row. Most tests run a preview call inside Said() and compare the list it
// returns; state kept in gApp has to be put back by hand, which init() and cleanup() do.
class TestPreviewEntry : public QObject
{
    Q_OBJECT

    std::unique_ptr<ScanResultPageWdgt> m_page;
    fakes::MemorySettingsProvider m_settings;
    // Declared after m_settings, whose address it is given, so that it is also destroyed before
    // it.
    std::unique_ptr<platform::ScopedSettings> m_scopedSettings;

    // Changes the shared drive, so the kind outlasts the test that sets it until init() puts FAT
    // back. It needs a selected drive: with SelectedDrive null it would dereference a null
    // pointer.
    void SetSourceKind(quint8 fileSysKind) { gApp.SelectedDrive->Volume()->FileSysKind = fileSysKind; }

private slots:
    void initTestCase()
    {
        PrepareKitEnvironment();
        UseFatVolumeDrive();
        m_scopedSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    }

    void cleanupTestCase()
    {
        // Torn down in the reverse order of the set-up: the page goes while the settings and the
        // drive it works with still exist.
        m_page.reset();
        m_scopedSettings.reset();
        ReleaseFatVolumeDrive();
        FinishKitEnvironment();
    }

    void init()
    {
        ResetKitState();
        // Has to come before the root is added below, and it also drops the entries of the
        // previous row, which reuse the ids 50 and 51.
        ClearFoundModel();
        // An empty store makes the "missing" rows of sizeRules() real: a value left by an earlier
        // row would answer the question for them.
        m_settings.stores.clear();
        SetSourceKind(FileSysFat);
        gApp.OpticalSourceSelected = 0;
        gApp.ScanPaused = 0;
        gApp.PreviewExtractBusy = 0;
        gApp.CheckPropagationBusy = 0;
        gApp.ResultViewMode = 1;
        m_page = std::make_unique<ScanResultPageWdgt>();
        // Id 1 is the parent most tests give their files. It is the root of a FAT source, so those
        // files are found whatever their own kind.
        AddModelEntry(1, 0, kAttrFolder, QStringLiteral("root"));
    }

    void cleanup()
    {
        // Runs after a failed check too, so a busy or paused flag a test left raised does not
        // reach the next one.
        m_page.reset();
        gApp.ScanPaused = 0;
        gApp.OpticalSourceSelected = 0;
        gApp.PreviewExtractBusy = 0;
        gApp.CheckPropagationBusy = 0;
    }

    // What a file of each size leads to, by the stored setting, the answer
    // to the question and a paused scan's unjoined video.
    void sizeRules_data()
    {
        QTest::addColumn<quint64>("size");
        QTest::addColumn<QVariant>("stored"); // invalid: missing
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("paused");
        // Zero means no video record. A value other than zero, here 7, marks a video the scan has
        // not joined, which matters just while the scan is paused.
        QTest::addColumn<quint32>("rawKey");
        QTest::addColumn<QStringList>("said");
        // Compared after each row, so a row also proves that the setting was left alone where no
        // answer should change it.
        QTest::addColumn<QVariant>("storedAfter");
        const QVariant none;
        const QStringList shown{"shown"};
        const QStringList askShown{"ask", "shown"};
        // 25 x 1048576 = 26214400: the limit itself still opens without a question.
        QTest::newRow("25 MiB at once") << quint64(26214400) << none << "" << false << 0u << shown << none;
        // Proceeding with the box off writes false where nothing was stored, so the missing value
        // becomes an explicit one.
        QTest::newRow("one byte more asks") << quint64(26214401) << none << "proceed" << false << 0u << askShown
                                            << QVariant(false);
        QTest::newRow("one byte more, stored true")
            << quint64(26214401) << QVariant(true) << "" << false << 0u << shown << QVariant(true);
        QTest::newRow("box on is kept") << quint64(50000000) << QVariant(false) << "proceed, box on" << false << 0u
                                        << askShown << QVariant(true);
        QTest::newRow("cancel stores nothing")
            << quint64(50000000) << none << "cancel" << false << 0u << QStringList{"ask"} << none;
        // The box is ticked and the question then cancelled: the tick is dropped and the stored
        // false stays.
        QTest::newRow("cancel keeps false")
            << quint64(50000000) << QVariant(false) << "cancel, box on" << false << 0u << QStringList{"ask"}
            << QVariant(false);
        // 100 x 1048576 - 1 = 104857599 is the largest size that can still be previewed. Unlike
        // the 25 MiB limit, this one excludes its own value.
        QTest::newRow("just below 100 MiB")
            << quint64(104857599) << none << "proceed" << false << 0u << askShown << QVariant(false);
        QTest::newRow("just below 100 MiB, stored true")
            << quint64(104857599) << QVariant(true) << "" << false << 0u << shown << QVariant(true);
        QTest::newRow("100 MiB refused")
            << quint64(104857600) << none << "" << false << 0u << QStringList{kRefused} << none;
        // The setting silences the question but does not lift the refusal.
        QTest::newRow("100 MiB refused, stored true")
            << quint64(104857600) << QVariant(true) << "" << false << 0u << QStringList{kRefused} << QVariant(true);
        // The file is named data.bin here as well, so it is the record key and not the extension
        // that brings the fragment message.
        QTest::newRow("paused, small video") << quint64(1000) << none << "" << true << 7u << QStringList{kFragment}
                                             << none;
        // The size question precedes the fragment check. Its answer is therefore stored as false
        // even though no preview follows.
        QTest::newRow("paused, 50 MiB: asked first")
            << quint64(52428800) << none << "proceed" << true << 7u << QStringList{"ask", kFragment}
            << QVariant(false);
        QTest::newRow("paused, 50 MiB, cancelled")
            << quint64(52428800) << none << "cancel" << true << 7u << QStringList{"ask"} << none;
        // At 209715200 bytes neither the question nor the refusal appears: for an unjoined video
        // above the limit the fragment message takes their place.
        QTest::newRow("paused, 200 MiB: fragment in place of the size")
            << quint64(209715200) << none << "" << true << 7u << QStringList{kFragment} << none;
        // This row and the next each drop one of the two conditions, a paused scan and a record
        // key, and the file opens.
        QTest::newRow("running scan, unjoined video")
            << quint64(1000) << none << "" << false << 7u << shown << none;
        QTest::newRow("paused, no video record") << quint64(1000) << none << "" << true << 0u << shown << none;
    }
    void sizeRules()
    {
        QFETCH(quint64, size);
        QFETCH(QVariant, stored);
        QFETCH(QString, answer);
        QFETCH(bool, paused);
        QFETCH(quint32, rawKey);
        QFETCH(QStringList, said);
        QFETCH(QVariant, storedAfter);
        // Nothing is inserted for an invalid value, so that the key is truly absent from the
        // store.
        if (stored.isValid())
            m_settings.stores[kStore].insert(kDoNotAsk, stored);
        AddModelEntry(50, 1, kAttrFile, QStringLiteral("data.bin"), size)->rawKey = rawKey;
        gApp.ScanPaused = paused ? 1 : 0;
        QCOMPARE(Said(*m_page, answer, [&] { m_page->Previewer().OpenFilePreview(50, kAttrFile, FsFat); }), said);
        // Both value() calls return a default when the key is missing, which gives the invalid
        // QVariant the rows call `none`.
        QCOMPARE(m_settings.stores.value(kStore).value(kDoNotAsk), storedAfter);
        if (said.contains(QStringLiteral("shown")))
            QCOMPARE(m_page->PreviewWindow()->TitleText(), QStringLiteral("data.bin"));
    }

    // The entry is found under its root by the source's kind, whatever the
    // row's kind, under any other folder only by its own kind; on an
    // optical disc always.
    void kindTest_data()
    {
        QTest::addColumn<int>("source"); // FileSysKind of the volume
        QTest::addColumn<bool>("optical");
        // Apart from 1, none of these parents is in the model; the parent's number alone decides
        // whether the file counts as lying under the root.
        QTest::addColumn<quint32>("parent");
        QTest::addColumn<int>("entryKind");
        QTest::addColumn<bool>("found");
        // The test asks for FsFat while the entry carries another kind, so finding it shows that
        // its own kind was not consulted. The rows down to APFS repeat this for the root number of
        // each file system.
        QTest::newRow("FAT under 1") << int(FileSysFat) << false << 1u << int(FsNtfs) << true;
        QTest::newRow("exFAT under 1") << int(FileSysExFat) << false << 1u << int(FsNtfs) << true;
        QTest::newRow("NTFS under 5") << int(FileSysNtfs) << false << 5u << int(FsExFat) << true;
        // The kinds 7 and 9 share the root number 2. The later "NTFS under 2" row shows that this
        // number is no root for another source.
        QTest::newRow("HFS+ under 2") << 7 << false << 2u << int(FsNtfs) << true;
        QTest::newRow("APFS under 2") << 9 << false << 2u << int(FsNtfs) << true;
        // Differs from the next row in the entry's kind alone: away from the root, FsNtfs does not
        // match the FsFat asked for, while FsFat does.
        QTest::newRow("FAT under 5: other kind") << int(FileSysFat) << false << 5u << int(FsNtfs) << false;
        QTest::newRow("FAT under 5: same kind") << int(FileSysFat) << false << 5u << int(FsFat) << true;
        QTest::newRow("NTFS under 2") << int(FileSysNtfs) << false << 2u << int(FsExFat) << false;
        QTest::newRow("FAT under a folder") << int(FileSysFat) << false << 30u << int(FsNtfs) << false;
        QTest::newRow("optical under 5") << int(FileSysFat) << true << 5u << int(FsNtfs) << true;
        QTest::newRow("optical under a folder") << int(FileSysNtfs) << true << 30u << int(FsExFat) << true;
    }
    void kindTest()
    {
        QFETCH(int, source);
        QFETCH(bool, optical);
        QFETCH(quint32, parent);
        QFETCH(int, entryKind);
        QFETCH(bool, found);
        SetSourceKind(quint8(source));
        gApp.OpticalSourceSelected = optical ? 1 : 0;
        AddModelEntry(50, parent, kAttrFile, QStringLiteral("data.bin"), 10, quint8(entryKind));
        // An entry that is not found gives an empty list: no message and no window.
        QCOMPARE(Said(*m_page, QString(), [&] { m_page->Previewer().OpenFilePreview(50, kAttrFile, FsFat); }),
                 found ? QStringList{"shown"} : QStringList{});
    }

    // The scanned device no longer behind the drive's number: the preview
    // says so, naming it, and opens nothing; the same once the rebuild
    // freed the drive and left nothing selected.
    void scannedDeviceGone()
    {
        QTemporaryDir dir;
        // A plain file plays the scanned device; its path is what the message has to name.
        const QString scanned = dir.filePath(QStringLiteral("scanned.img"));
        QFile file(scanned);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(4096, 'x')) == 4096);
        file.close();
        const platform::DeviceIdentity device = platform::IdentityOfDeviceNode(scanned);
        // An unknown identity would give the preview nothing to compare the drive with, and the
        // test would prove nothing.
        QVERIFY(device.IsKnown());
        Drive *drive = gApp.SelectedDrive;
        SetDeviceOfDrive(drive, device);
        // Runs on an early return from a failed check as well. `drive` is captured by value
        // because SelectedDrive is null by then, and init() of the next test dereferences
        // SelectedDrive.
        const auto restore = qScopeGuard([drive] {
            SetDeviceOfDrive(drive, {});
            gApp.SelectedDrive = drive;
            ForgetScannedSourceLeft();
        });
        AddModelEntry(50, 1, kAttrFile, QStringLiteral("photo.jpg"), 10);
        // Just the beginning is pinned, up to the space after the path; the rest of the sentence
        // is free to change.
        const QString said = QStringLiteral("small:Preview|The disk chosen, %1 ").arg(scanned);
        QStringList first = Said(*m_page, QString(), [&] { m_page->Previewer().OpenFilePreview(50, kAttrFile, FsFat); });
        // One item means the message came alone, without "shown" after it.
        QVERIFY2(first.size() == 1 && first.front().startsWith(said), qPrintable(first.join(QLatin1Char('\n'))));
        gApp.SelectedDrive = nullptr;
        // With no drive selected, the noted number and identity are what is left to name the
        // device by. The drive object itself is still alive here, so its number can be read.
        NoteScannedSourceLeft(drive->Volume()->DriveNumber, device);
        QCOMPARE(Said(*m_page, QString(), [&] { m_page->Previewer().OpenFilePreview(50, kAttrFile, FsFat); }), first);
    }

    // A name of 300 units reaches the window cut to 255; an id the model
    // does not hold, or a folder, shows and says nothing.
    void namesAndMissingEntries()
    {
        // Cut to 255 units this leaves 200 n and 55 m, so the expected title reaches into the
        // second part of the name.
        const QString longName = QString(200, QLatin1Char('n')) + QString(100, QLatin1Char('m'));
        AddModelEntry(50, 1, kAttrFile, longName, 10);
        AddModelEntry(51, 1, kAttrFolder, QStringLiteral("Folder"));
        QCOMPARE(Said(*m_page, QString(), [&] { m_page->Previewer().OpenFilePreview(50, kAttrFile, FsFat); }),
                 QStringList{"shown"});
        QCOMPARE(m_page->PreviewWindow()->TitleText(), longName.left(255));
        // Said() reports a window that is still visible as "shown", which would spoil the two
        // empty lists expected next.
        m_page->PreviewWindow()->hide();
        QCOMPARE(Said(*m_page, QString(), [&] { m_page->Previewer().OpenFilePreview(999, kAttrFile, FsFat); }), QStringList{});
        // The id exists but belongs to a folder, while a file is asked for, so the lookup finds
        // nothing.
        QCOMPARE(Said(*m_page, QString(), [&] { m_page->Previewer().OpenFilePreview(51, kAttrFile, FsFat); }), QStringList{});
    }

    // The road by the name's family: what has no reader yet says so, media
    // go to the media road (which finds no entry under that id and shows
    // nothing), also on a source without a media reader, anything else is
    // "Preview Not Supported" with the formats link.
    void roads_data()
    {
        QTest::addColumn<QString>("name");
        // False means that no drive is selected during the call.
        QTest::addColumn<bool>("source");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QString>("headline"); // of the placeholder shown
        const QStringList shown{"shown"};
        const QString unsupported = QStringLiteral("Preview Not Supported");
        QTest::newRow("video") << "clip.3gp" << true << QStringList{} << QString();
        QTest::newRow("audio") << "song.mp3" << true << QStringList{} << QString();
        QTest::newRow("audio and video") << "Clip.mpe" << true << QStringList{} << QString();
        QTest::newRow("video without a media reader") << "clip.mp4" << false << QStringList{} << QString();
        // The last extension counts and its case does not: "report.final.DOCX" takes the document
        // road. "photos.zip.bak" below is no archive for the same reason.
        QTest::newRow("document, no entry") << "report.final.DOCX" << true << shown << "No Preview";
        QTest::newRow("archive, no entry") << "photos.ZIP" << true << shown << "No Preview";
        QTest::newRow("archive, lower case, no entry") << "photos.rar" << true << shown << "No Preview";
        QTest::newRow("archive without a source to copy from") << "photos.zip" << false << QStringList{} << QString();
        QTest::newRow("not an archive") << "photos.zip.bak" << true << shown << unsupported;
        // The picture roads look the entry up: none under that id.
        QTest::newRow("picture, no entry") << "holiday.png" << true << shown << "No Preview";
        QTest::newRow("camera raw, no entry") << "IMG_0001.CR3" << true << shown << "No Preview";
        QTest::newRow("other") << "data.xyz" << true << shown << unsupported;
        // The unsupported placeholder needs no source, unlike the archive road, which stays silent
        // without one.
        QTest::newRow("no extension") << "README" << false << shown << unsupported;
    }
    void roads()
    {
        QFETCH(QString, name);
        QFETCH(bool, source);
        QFETCH(QStringList, said);
        QFETCH(QString, headline);
        Drive *drive = gApp.SelectedDrive;
        if (!source)
            gApp.SelectedDrive = nullptr;
        // Calls the road directly with a name, without the lookup in OpenFilePreview(); the model
        // holds just the root, so no entry answers to id 50.
        const QStringList heard = Said(*m_page, QString(), [&] { m_page->Previewer().ShowFilePreview(50, kAttrFile, 1, name); });
        // Put back before the first comparison, since a failed one returns at once and would leave
        // the next init() with a null drive.
        gApp.SelectedDrive = drive;
        QCOMPARE(heard, said);
        QPreviewWindow *window = m_page->PreviewWindow();
        // Titled and application-modal before any road is taken.
        QCOMPARE(window->TitleText(), name);
        QCOMPARE(window->m_pTitleTextLabel->text(), name);
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        // The silent roads leave no placeholder to check, yet their title and modality have been
        // compared above.
        if (!heard.contains(QStringLiteral("shown")))
            return;
        QCOMPARE(window->m_pPreviewLabel->m_pHeadlineLabel->text(), headline);
        const bool notSupported = headline == QLatin1String("Preview Not Supported");
        if (notSupported)
            QCOMPARE(window->m_pPreviewLabel->m_pDetailLabel->text(),
                     QStringLiteral("Save the file to view its contents"));
        // The two links exclude each other: the formats link goes with an unsupported type, "Know
        // More" with a file that could not be shown.
        QCOMPARE(window->m_pFormatsLink->isVisible(), notSupported);
        QCOMPARE(window->m_pKnowMoreLink->isVisible(), !notSupported);
    }

    // Archives up to 500 MiB are copied (here no reader copies, so "No
    // Preview" without a word), larger ones refused with the message; on an
    // optical source the offset in the first sector counts too.
    void archiveSizeLimit_data()
    {
        QTest::addColumn<quint64>("size");
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("optical");
        QTest::addColumn<QStringList>("said");
        // A refused archive gives the message and also leaves the window open, with "No Preview"
        // in it.
        const QStringList refused{"small:Preview|Preview available for archives less than 500 MB.", "shown"};
        const QStringList copied{"shown"};
        // 500 x 1048576 = 524288000; the limit itself is still accepted.
        QTest::newRow("exactly 500 MiB") << quint64(524288000) << 0 << false << copied;
        QTest::newRow("one byte more") << quint64(524288001) << 0 << false << refused;
        // 524287990 + 10 = 524288000 just fits. With an offset of 11 the sum is 524288001 and the
        // archive is refused, but on the optical source alone.
        QTest::newRow("optical: size and offset at the limit") << quint64(524287990) << 10 << true << copied;
        QTest::newRow("optical: the offset passes it") << quint64(524287990) << 11 << true << refused;
        QTest::newRow("not optical: the offset does not count") << quint64(524287990) << 11 << false << copied;
    }
    void archiveSizeLimit()
    {
        QFETCH(quint64, size);
        QFETCH(int, offset);
        QFETCH(bool, optical);
        QFETCH(QStringList, said);
        FoundEntry *e = AddModelEntry(60, 1, kAttrFile, QStringLiteral("backup.zip"), size);
        e->sectorOffset = quint16(offset);
        gApp.OpticalSourceSelected = optical ? 1 : 0;
        const QStringList heard = Said(*m_page, QString(), [&] {
            m_page->Previewer().ShowFilePreview(60, kAttrFile, FsFat, QStringLiteral("backup.zip"));
        });
        QCOMPARE(heard, said);
        // The headline is the same for copied and refused archives, so the message in `heard` is
        // what tells them apart.
        QCOMPARE(m_page->PreviewWindow()->m_pPreviewLabel->m_pHeadlineLabel->text(), QStringLiteral("No Preview"));
        // The busy mark has to be down again after either outcome.
        QCOMPARE(int(gApp.RightPaneFillBusy), 0);
    }

    // Nothing starts while a preview is read or check marks are carried,
    // not even the removal of the last preview's files.
    void busyGuards_data()
    {
        QTest::addColumn<bool>("previewBusy");
        QTest::newRow("preview busy") << true;
        QTest::newRow("check marks busy") << false;
    }
    void busyGuards()
    {
        QFETCH(bool, previewBusy);
        QTemporaryDir dir;
        const QString last = dir.filePath(QStringLiteral("12Scanned.pdf"));
        QFile file(last);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Listed as a temporary file of the last preview, so the next preview that really starts
        // has to delete it from the disk.
        m_page->Previewer().m_TempPreviewFiles << last;
        (previewBusy ? gApp.PreviewExtractBusy : gApp.CheckPropagationBusy) = 1;
        // The name has an unsupported type, which needs no entry and no reader: if the window
        // stays hidden, the guard is the cause.
        m_page->Previewer().ShowFilePreview(50, kAttrFile, 1, QStringLiteral("data.xyz"));
        QVERIFY(!m_page->PreviewWindow()->isVisible());
        QVERIFY(QFile::exists(last));
        gApp.PreviewExtractBusy = 0;
        gApp.CheckPropagationBusy = 0;
        // The same call with both flags down shows the window, deletes the file and empties the
        // list, which proves that the flag alone had held it back.
        m_page->Previewer().ShowFilePreview(50, kAttrFile, 1, QStringLiteral("data.xyz"));
        QVERIFY(m_page->PreviewWindow()->isVisible());
        QVERIFY(!QFile::exists(last));
        QVERIFY(m_page->Previewer().m_TempPreviewFiles.isEmpty());
    }

    // "No Preview" empties and hides what an earlier road showed, shows
    // "Know More" and not the formats link, and shows the window normal,
    // centred on the main window.
    void noPreview()
    {
        QPreviewWindow *window = m_page->PreviewWindow();
        // Everything "No Preview" must undo is first put on the screen; checks on widgets that
        // were hidden from the start would pass without any work done.
        window->show();
        window->m_pTextBrowser->setPlainText(QStringLiteral("text"));
        window->m_pTextBrowser->show();
        // The tree owns the item, so emptying the tree also deletes it.
        new QTreeWidgetItem(window->m_pArchiveTree, QStringList{QStringLiteral("a.txt")});
        window->m_pArchiveTree->show();
        window->m_pPdfFrame->show();
        window->m_pFormatsLink->show();
        window->OnMaximized();
        // The window system may apply the new state later, so the test waits for it; otherwise the
        // return to normal size below might be checked against a window that was never maximized.
        QTRY_VERIFY(window->isMaximized());

        m_page->Previewer().ShowNoPreview();
        QVERIFY(!window->m_pTextBrowser->isVisible());
        QVERIFY(!window->m_pArchiveTree->isVisible());
        QCOMPARE(window->m_pArchiveTree->topLevelItemCount(), 0);
        QVERIFY(!window->m_pPdfFrame->isVisible());
        QVERIFY(window->m_pPreviewLabel->isVisible());
        QVERIFY(window->m_pPreviewLabel->m_pPictureLabel->isVisible());
        QCOMPARE(window->m_pPreviewLabel->m_pHeadlineLabel->text(), QStringLiteral("No Preview"));
        QCOMPARE(window->m_pPreviewLabel->m_pDetailLabel->text(),
                 QStringLiteral("No preview as file is severely damaged"));
        QVERIFY(window->m_pKnowMoreLink->isVisible());
        QVERIFY(!window->m_pFormatsLink->isVisible());
        QTRY_VERIFY(!window->isMaximized());
        // Size and state are waited for, and the position is compared after the size has settled.
        QTRY_COMPARE(window->size(), QSize(650, 400));
        const QRect main = gApp.MainWnd->geometry();
        // Centred with integer division: a main window of 1000 x 800 at (0, 0) gives (175, 200).
        QCOMPARE(window->pos(), QPoint(main.x() + (main.width() - 650) / 2, main.y() + (main.height() - 400) / 2));
        QCOMPARE(gApp.DialogParent, static_cast<QWidget *>(gApp.MainWnd));
    }
};

// Supplies main() with an application object and runs the private slots. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPreviewEntry)
#include "tst_preview_entry.moc"
