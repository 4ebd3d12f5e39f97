// Starting a scan from the recover-from page: what the validation leaves
// in the program-wide selection for each kind of source, its messages and
// the physical-disk question, the recovery-password rule, the unlocking of
// a BitLocker volume against a fake engine and against the real one over a
// real volume, and the credentials dialog;
// the password question of an encrypted APFS volume, its hand-over to the
// scan result page and the question's password-only form in each theme.
// Dialogs are answered by object name from a timer.
#include "ApfsImageReader.h"
#include "MacVolumeSetup.h"
#include "FixtureRun.h"
#include "MenuStepLog.h"
#include "RecoverFromFixture.h"

#include "disk/BitLockerUnlock.h"
#include "disk/DriveListThread.h"
#include "disk/SectorAccess.h"
#include "platform/Platform.h"
#include "ui/kit/DriveTiles.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/RawZozozudiMessage.h"
#include "ui/kit/ResultViews.h"
#include "ui/results/ScanResultPageWdgt.h"
#include "ui/results/ScanRoads.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/ScanBarActions.h"
#include "ui/setup/ApfsPasswordQuestion.h"
#include "ui/setup/BitlockerDlg.h"
#include "ui/setup/RecoverFromWdgt.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace {

// Answers every modal dialog that shows up: the first of its buttons named
// in `answers` (by dialog object name) is clicked, else OK, else it is
// closed. Keeps each dialog's name and texts.
class DialogAnswerer : public QObject
{
public:
    // Name and texts are copied when the dialog is first noticed, so they can still be compared
    // after the dialog has been closed and destroyed.
    struct Seen
    {
        QString name;
        QString texts;
    };
    QList<Seen> seen;
    // A dialog without an entry gets "OkButton". The value "-close" is no button name: it closes
    // the dialog unanswered, as its window button would.
    QMap<QString, QString> answers;               // dialog name -> button name
    // Runs after the dialog was recorded and before `answers` is looked up, so it may still set
    // the answer for the very dialog it is given; the APFS tests choose a different button for
    // each question this way.
    std::function<void(QWidget *)> beforeAnswer;  // fills a dialog's fields first

    // The 10 ms timer also ticks inside the event loop of a modal dialog, which is how a dialog
    // gets its answer while the test's own call is still blocked in it. The answerer must
    // therefore exist before the call that may open a dialog.
    DialogAnswerer()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &DialogAnswerer::Look);
        m_timer.start();
    }

private:
    // One tick handles at most one dialog. `m_last` is set before anything else runs, so a dialog
    // is not recorded or answered a second time while its fields are being filled or its button is
    // being clicked.
    void Look()
    {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible() || dialog == m_last)
            return;
        m_last = dialog;
        seen.append({dialog->objectName(), DialogTexts(dialog)});
        if (beforeAnswer)
            beforeAnswer(dialog);
        const QString button = answers.value(dialog->objectName(), QStringLiteral("OkButton"));
        if (button == QLatin1String("-close")) {
            dialog->close();
        } else if (auto *answer = dialog->findChild<QAbstractButton *>(button)) {
            answer->click();
        } else {
            // A dialog that lacks the wanted button is closed instead of left open; otherwise its
            // modal loop would keep the test waiting.
            dialog->close();
        }
        // Forgotten only on a later pass of the event loop: a dialog object that is shown again,
        // or is still open after its answer, then counts as new and is handled on a following
        // tick.
        QTimer::singleShot(0, this, [this]() { m_last = nullptr; });
    }

    QTimer m_timer;
    // A QPointer turns null when the dialog is destroyed, so a new dialog that happens to get the
    // same address is not taken for the one already answered.
    QPointer<QWidget> m_last;
};

// The engine's steps as the test sets them up; it records the key material
// it was given.
class FakeUnlockEngine final : public BitLockerUnlockEngine
{
public:
    bool available = true;
    // The sizes are written to the context even when opening is made to fail.
    bool openFails = false;
    bool clearKey = false;
    QByteArray password = "secret";
    // Compared with the recovery password passed to GetFvek; a test that unlocks this way has to
    // set it.
    QByteArray recovery;
    // Must equal the bytes encryptedVolume() writes to good.BEK, since GetFvek compares the file's
    // content with it.
    QByteArray keyFile = "BEKDATA";
    // Goes to offset 3 of the boot sector, where a volume's first sector holds its eight-character
    // OEM name; padded with blanks to keep that length.
    QByteArray bootName = "NTFS    ";
    // Equal to encryptedSize by default, so no size correction comes into play unless a test sets
    // the two apart.
    qint64 volumeSize = 1048576;
    qint64 encryptedSize = 1048576;
    QStringList calls;
    QByteArray givenUser;
    QByteArray givenRecovery;
    // The two flags tell a null pointer from an empty password: givenUser is an empty array in
    // both cases, and the clear-key test needs to know which it was.
    bool givenUserSet = false;
    bool givenRecoverySet = false;
    // Kept from ReadMetadata for GetFvek, which has no key-file parameter of its own; a non-empty
    // value means a startup key is being tried.
    QByteArray metadataKey;

    bool Available() const override { return available; }
    bool OpenVolume(const platform::RawDevice &, BitLockerVolumeContext &context) override
    {
        calls << QStringLiteral("open");
        context.VolumeSize = volumeSize;
        context.EncryptedSize = encryptedSize;
        return !openFails;
    }
    bool ReadMetadata(const platform::RawDevice &, BitLockerVolumeContext &context, const QByteArray &keyData,
                      bool *clear) override
    {
        calls << QStringLiteral("metadata");
        metadataKey = keyData;
        // Any non-zero value will do as the handle; FreeMetadata sets it back to 0.
        context.Metadata = 1;
        *clear = clearKey;
        return true;
    }
    // Reads from the file's current position, so the caller has to pass it already opened.
    bool ReadKeyFile(const platform::RawDevice &, BitLockerVolumeContext &, QFile &file, QByteArray &data) override
    {
        calls << QStringLiteral("keyfile");
        data = file.readAll();
        return true;
    }
    void FreeMetadata(BitLockerVolumeContext &context) override
    {
        calls << QStringLiteral("free");
        context.Metadata = 0;
    }
    // Decides in a fixed order: clear key, startup key, recovery password, typed password. With a
    // clear key only a non-null, empty user password is accepted; with key data from the metadata
    // step both pointers are ignored; a recovery password, if given, wins over a typed one.
    bool GetFvek(BitLockerVolumeContext &context, const QByteArray *user, const QByteArray *rec) override
    {
        calls << QStringLiteral("fvek");
        givenUserSet = user;
        givenRecoverySet = rec;
        givenUser = user ? *user : QByteArray();
        givenRecovery = rec ? *rec : QByteArray();
        // The keys are filled before the answer is known, even when it will be a refusal. A caller
        // that left them in the volume record after a failed unlock would be caught by the
        // ContextZero checks.
        std::memset(context.Keys, 0xAB, sizeof context.Keys);
        if (clearKey)
            return user && user->isEmpty();
        if (!metadataKey.isEmpty())
            return metadataKey == keyFile;
        if (rec)
            return *rec == recovery;
        return user && *user == password;
    }
    // Builds an otherwise zero 512-byte sector with the name at bytes 3 to 10 and accepts NTFS and
    // exFAT names. "MSDOS5.0" is refused here although GetFvek took the password, which is how a
    // test gets a failure after a correct secret.
    bool VerifyKey(const platform::RawDevice &, BitLockerVolumeContext &, QByteArray &boot) override
    {
        calls << QStringLiteral("verify");
        boot = QByteArray(512, '\0');
        boot.replace(3, bootName.size(), bootName);
        return bootName.startsWith("NTFS") || bootName.startsWith("EXFAT");
    }
};

// Every message Qt or the program logs while it lives.
class MessageCollector
{
public:
    MessageCollector()
    {
        // The handler is a plain function pointer and cannot capture the object, so it finds the
        // collector through this static pointer, which is set before the handler is installed.
        // Only one collector may live at a time: a second one would reset the pointer the first
        // still needs.
        Active() = this;
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            // Qt's notices about what the platform plugin lacks say nothing about the program, and
            // would fail the test that demands an empty message list. Messages are kept here and
            // not passed on to the previous handler.
            if (!text.contains(QLatin1String("This plugin does not support")))
                Active()->messages << QStringLiteral("%1: %2").arg(int(type)).arg(text);
        });
    }
    ~MessageCollector()
    {
        // The old handler comes back before the pointer is cleared; the other way round a message
        // in between would go through a null pointer.
        qInstallMessageHandler(m_previous);
        Active() = nullptr;
    }
    // Each entry is the numeric QtMsgType, a colon and the text, so a warning reads "1: ...".
    QStringList messages;

private:
    static MessageCollector *&Active()
    {
        static MessageCollector *active = nullptr;
        return active;
    }
    QtMessageHandler m_previous = nullptr;
};

// The menu and the volume page of the scan bar's image roads: every step
// and check is logged in `steps`, every check answers true.
class RoadRecorder : public QWidget, public MenuStepLog, public PartitionChoiceCheck
{
    Q_OBJECT
public:
    bool IsPartitionSelected() override
    {
        Take("IsPartitionSelected");
        return true;
    }
};

// The page with its device-change refreshes counted: the first goes to
// the page, later ones only counted (the test's drive list is hand-built;
// no rebuild may run over it).
class CountedRefreshPage : public RecoverFromWdgt
{
public:
    int refreshes = 0;
    // The old value of the counter decides: the first call sees 0 and reaches the page, the second
    // sees 1 and is only counted. A test can thus expect 2 without a drive loader having been
    // started.
    void OnDriveRefresh() override
    {
        if (refreshes++ == 0)
            RecoverFromWdgt::OnDriveRefresh();
    }
};

// Looks at each byte of the stored context, so sizes, handles or key bytes left over from an
// unlock all make it false.
bool ContextZero(const VolumeRecord &volume)
{
    for (quint8 byte : volume.BitLockerContext)
        if (byte)
            return false;
    return true;
}

} // namespace

// A test sets up its drives first and then the page, because the page makes its tiles from the
// drive list; next come the answerer, a click on a tile and ValidateSelectionForScan. Results are
// read from gApp, which outlives the single test, so whatever a test changes there has to be put
// back by cleanup() or by the test itself.
class TestScanValidation : public QObject, private RecoverFromFixture
{
    Q_OBJECT

private:
    // Goes through a real mouse click, so the page's own handling of a pick runs. The tile must
    // exist. In these tests 257 is the first volume, 128 the first physical disk and 0 the first
    // optical drive.
    static void Click(CustomListWidget *list, unsigned id)
    {
        QTest::mouseClick(RecoverFromWdgt::TileWithId(list, id), Qt::LeftButton);
    }
    // The volume tile whose name shows the label; null when none.
    static KitTileButton *TileShowing(RecoverFromWdgt *page, const QString &label)
    {
        // The cast skips tiles that are no volumes, such as the lost-partition one. The blank
        // after the label keeps "BETA" from matching a longer name that merely begins with it.
        for (KitTileButton *tile : RecoverFromWdgt::Tiles(page->m_pConnectedDrivesList))
            if (auto *volume = qobject_cast<CustomVolumeButton *>(tile))
                if (volume->m_pNameLabel->FullText().startsWith(label + QLatin1Char(' ')))
                    return tile;
        return nullptr;
    }
    // A volume with the id the builder would give its place in the list.
    static Drive *LabelledVolume(const QString &label, quint16 id)
    {
        TestVolume v;
        v.id = id;
        v.label = label;
        v.root = QStringLiteral("/media/tester/") + label;
        v.type = QStringLiteral("REMOVABLE");
        v.fileSysKind = FileSysFat;
        return AddVolume(v);
    }
    // The volume of the home folder's mount and one of a data mount.
    Drive *m_home = nullptr;
    // Both pointers are set by TwoVolumes() alone and are not reset when cleanup() clears the
    // drives, so a test that uses them has to call it first.
    Drive *m_data = nullptr;
    // Sets up the path from a folder to its mount and on to a drive. /home and /data are listed
    // volumes; /net and /spare are mounts without a drive, the first of type nfs4, the second
    // ext4, which gives the two kinds of refusal in locations().
    void TwoVolumes()
    {
        TestVolume home;
        home.root = QStringLiteral("/home");
        m_home = AddVolume(home);
        TestVolume data;
        // The home volume keeps the default id 257, so the second one takes the next.
        data.id = 258;
        data.root = QStringLiteral("/data");
        m_data = AddVolume(data);
        m_locator.mountPoint = QStringLiteral("/home");
        m_locator.folderMounts.clear();
        m_locator.folderMounts.insert(QStringLiteral("/data/Photos"), QStringLiteral("/data"));
        m_locator.folderMounts.insert(QStringLiteral("/net/share"), QStringLiteral("/net"));
        m_locator.folderMounts.insert(QStringLiteral("/spare/old"), QStringLiteral("/spare"));
        m_locator.mountTypes.insert(QStringLiteral("/net"), QStringLiteral("nfs4"));
        m_locator.mountTypes.insert(QStringLiteral("/spare"), QStringLiteral("ext4"));
    }

private slots:
    void initTestCase() { StartFixture(); }
    void cleanupTestCase() { EndFixture(); }
    // Qt Test calls this after each test function and after each data row, also when it failed.
    void cleanup()
    {
        ClearTestDrives();
        gApp.LocationScanKind = 0;
        gApp.LocationScanPath.clear();
        gApp.BitLockerMode = 0;
        // Fake engines are locals of the tests; without this the program would keep a pointer to a
        // destroyed object. Null also brings back the real engine.
        SetBitLockerEngine(nullptr);
    }

    void locations();
    void nothingChosen();
    void pickAfterRebuild_data();
    void pickAfterRebuild();
    void lostPartitionAndOptical();
    void physicalDiskQuestion_data();
    void physicalDiskQuestion();
    void recoveryPasswordRule_data();
    void recoveryPasswordRule();
    void encryptedVolume_data();
    void encryptedVolume();
    void sizeCorrection_data();
    void sizeCorrection();
    void encryptedVolumeWithoutEngine();
    void encryptedVolumeRealEngine_data();
    void encryptedVolumeRealEngine();
    void credentialsDialog();
    void credentialsDialogGeometry();
    void encryptedApfsVolume_data();
    void encryptedApfsVolume();
    void refreshAroundApfsQuestion_data();
    void refreshAroundApfsQuestion();
    void apfsPasswordDialogThemes();
    void encryptedApfsOnImagePages_data();
    void encryptedApfsOnImagePages();
};

// Runs through the tiles on one page, so each step also proves that the previous choice was
// replaced. LocationScanKind is 2 for the desktop, 1 for the documents, 3 for a chosen folder and
// 0 when no location is scanned.
void TestScanValidation::locations()
{
    TwoVolumes();
    auto page = Page();
    DialogAnswerer answerer;

    Click(page->m_pCommonLocationsList, DesktopTileId);
    QVERIFY(page->ValidateSelectionForScan());
    QCOMPARE(gApp.LocationScanKind, quint8(2));
    QCOMPARE(gApp.SelectedDrive, m_home);
    Click(page->m_pCommonLocationsList, DocumentsTileId);
    QVERIFY(page->ValidateSelectionForScan());
    QCOMPARE(gApp.LocationScanKind, quint8(1));

    QString folder = QStringLiteral("/data/Photos");
    // Replaces the folder dialog. `folder` is captured by reference, so assigning to it further
    // down changes what the next click on the tile is given.
    page->m_askFolder = [&folder](QWidget *) { return folder; };
    Click(page->m_pCommonLocationsList, ChooseLocationTileId);
    QVERIFY(page->ValidateSelectionForScan());
    QCOMPARE(gApp.LocationScanKind, quint8(3));
    // /data/Photos lies on the mount /data, so the selection moves from the home volume to the
    // second one.
    QCOMPARE(gApp.SelectedDrive, m_data);
    QCOMPARE(gApp.LocationScanPath, QString("/data/Photos"));

    // Then the lost-partition search: no location any more.
    Click(page->m_pConnectedDrivesList, LostPartitionTileId);
    QVERIFY(page->ValidateSelectionForScan());
    QCOMPARE(gApp.LocationScanKind, quint8(0));
    QVERIFY(answerer.seen.isEmpty());

    // A folder on no listed drive is refused with a sentence; one on a file
    // system no reader knows names it.
    folder = QStringLiteral("/spare/old");
    Click(page->m_pCommonLocationsList, ChooseLocationTileId);
    QVERIFY(!page->ValidateSelectionForScan());
    QTRY_COMPARE(answerer.seen.size(), 1);
    QVERIFY(answerer.seen[0].texts.contains("not on a drive listed here"));
    folder = QStringLiteral("/net/share");
    // Takes the choice off Choose Location, so that the next click on that tile is a fresh pick
    // and asks for the folder again.
    Click(page->m_pConnectedDrivesList, LostPartitionTileId);
    Click(page->m_pCommonLocationsList, ChooseLocationTileId);
    QVERIFY(!page->ValidateSelectionForScan());
    QTRY_COMPARE(answerer.seen.size(), 2);
    QVERIFY2(answerer.seen[1].texts.contains("on a file system of the type nfs4, which this program cannot read"),
             qPrintable(answerer.seen[1].texts));

    // A checked Choose Location without a folder is refused silently.
    page->m_ChosenLocationPath.clear();
    QVERIFY(!page->ValidateSelectionForScan());
    // Leaves the 10 ms answerer several ticks to catch a message that comes late; the count must
    // still be 2 afterwards.
    QTest::qWait(50);
    QCOMPARE(answerer.seen.size(), 2);

    // The drive list rebuilt while the folder dialog is open (a device
    // attached), then the dialog left with Escape: the tile asked for is
    // gone, its successor stays unchecked, nothing else changes.
    const int tilesBefore = RecoverFromWdgt::Tiles(page->m_pCommonLocationsList).size();
    page->m_askFolder = [&page](QWidget *) {
        page->RefreshDriveTiles();
        // The dialog's own event loop: the old tiles are deleted now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // An empty path is what a cancelled folder dialog gives. By now the clicked tile has been
        // deleted, so a page that still used its old pointer after this call would touch freed
        // memory.
        return QString();
    };
    Click(page->m_pConnectedDrivesList, LostPartitionTileId);
    Click(page->m_pCommonLocationsList, ChooseLocationTileId);
    // The same number as before: the rebuild replaced the tiles and did not add a second set.
    QCOMPARE(RecoverFromWdgt::Tiles(page->m_pCommonLocationsList).size(), tilesBefore);
    for (KitTileButton *tile : RecoverFromWdgt::Tiles(page->m_pCommonLocationsList))
        QVERIFY(!tile->isChecked());
    QVERIFY(page->m_ChosenLocationPath.isEmpty());
}

// Without a click the page must refuse, tell the user once and leave the image mode alone.
void TestScanValidation::nothingChosen()
{
    TwoVolumes();
    auto page = Page();
    DialogAnswerer answerer;
    QVERIFY(!page->ValidateSelectionForScan());
    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY(answerer.seen[0].texts.contains("Choose a source to scan for data."));
    QCOMPARE(gApp.ImageFileMode, quint8(0));
}

void TestScanValidation::pickAfterRebuild_data()
{
    QTest::addColumn<bool>("noticeHeard");
    // The rebuild's notice reaches the page before the pick: the tiles are
    // made again from the new list.
    QTest::newRow("tiles made again") << true;
    // A pick on the tiles of the old list (the notice still on its way):
    // refused with a sentence, never turned into the drive that now has
    // the tile's id.
    QTest::newRow("pick on old tiles") << false;
}

// The old list had ALPHA as 257 and BETA as 258; the new one has BETA as 257 and GAMMA as 258. A
// pick that trusted the id of the old BETA tile would select GAMMA, a different drive.
void TestScanValidation::pickAfterRebuild()
{
    QFETCH(bool, noticeHeard);
    LabelledVolume(QStringLiteral("ALPHA"), 257);
    LabelledVolume(QStringLiteral("BETA"), 258);
    auto page = Page();
    DialogAnswerer answerer;
    QVERIFY(TileShowing(page.get(), QStringLiteral("BETA")));

    // A device left and the list was rebuilt: every volume after it moved
    // one place (and id) up, a new one came last.
    ClearTestDrives();
    Drive *beta = LabelledVolume(QStringLiteral("BETA"), 257);
    Drive *gamma = LabelledVolume(QStringLiteral("GAMMA"), 258);
    if (noticeHeard) {
        emit DriveListRebuilds().Rebuilt();
        // The notice is not acted on at once, so the test waits until ALPHA's tile has gone before
        // it looks for the new BETA.
        QTRY_VERIFY(!TileShowing(page.get(), QStringLiteral("ALPHA")));
    } else {
        // This is still the tile of the old list, with the id 258 that now belongs to GAMMA. The
        // pick has to end with no drive selected at all.
        QTest::mouseClick(TileShowing(page.get(), QStringLiteral("BETA")), Qt::LeftButton);
        QVERIFY(gApp.SelectedDrive != gamma);
        QVERIFY(!gApp.SelectedDrive);
        QTRY_COMPARE(answerer.seen.size(), 1);
        QVERIFY(answerer.seen[0].texts.contains("The list of drives has changed. Choose the source to scan again."));
        // No notice was sent by the test in this branch, so ALPHA's disappearance shows that the
        // refused pick itself led to new tiles.
        QTRY_VERIFY(!TileShowing(page.get(), QStringLiteral("ALPHA")));
        // With nothing selected after the refusal, validation must not go on with an older choice;
        // it adds the second message.
        QVERIFY(!page->ValidateSelectionForScan());
        QTRY_COMPARE(answerer.seen.size(), 2);
        // Emptied so that the check at the end covers just the valid pick below.
        answerer.seen.clear();
    }

    KitTileButton *tile = TileShowing(page.get(), QStringLiteral("BETA"));
    QVERIFY(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    QCOMPARE(gApp.SelectedDrive, beta);
    QVERIFY(page->ValidateSelectionForScan());
    QCOMPARE(gApp.SelectedDrive, beta);
    QTest::qWait(50);
    QVERIFY(answerer.seen.isEmpty());
}

void TestScanValidation::lostPartitionAndOptical()
{
    TwoVolumes();
    QTemporaryDir dir;
    // An empty file takes the place of the device node, so the optical record names a path that
    // exists.
    QFile disc(dir.filePath("sr0"));
    QVERIFY(disc.open(QIODevice::WriteOnly));
    disc.close();
    AddOptical(OpticalRecord(0, disc.fileName(), 700000000, 1, QStringLiteral("HOLIDAY")));
    auto page = Page();
    DialogAnswerer answerer;
    Click(page->m_pConnectedDrivesList, LostPartitionTileId);
    QVERIFY(page->ValidateSelectionForScan());
    QVERIFY(page->IsLostPartitionSearchChosen());

    Click(page->m_pConnectedDrivesList, 0);
    QCOMPARE(gApp.OpticalSourceSelected, quint32(1));
    // For an optical source the selected drive must play no part, so a leftover volume is put
    // there on purpose and validation still has to succeed.
    gApp.SelectedDrive = m_home; // whatever it holds
    QVERIFY(page->ValidateSelectionForScan());
    QVERIFY(!page->IsLostPartitionSearchChosen());
    QTest::qWait(50);
    QVERIFY(answerer.seen.isEmpty());
}

void TestScanValidation::physicalDiskQuestion_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("questions");
    QTest::newRow("Proceed") << int(ProductDataRecovery) << "ProceedButton" << true << 1;
    QTest::newRow("Cancel") << int(ProductDataRecovery) << "CancelButton" << false << 1;
    QTest::newRow("closed unanswered") << int(ProductDataRecovery) << "-close" << false << 1;
    // The answer is set to Cancel although no question is expected: if one did appear, the result
    // would be false and the row would fail twice over.
    QTest::newRow("photo product: no question") << int(ProductPhotoRecovery) << "CancelButton" << true << 0;
}

// The product decides whether the question is asked, so it is handed to the page when it is made.
// Only Proceed lets the scan start; closing the question counts as a refusal.
void TestScanValidation::physicalDiskQuestion()
{
    QFETCH(int, product);
    QFETCH(QString, answer);
    QFETCH(bool, result);
    QFETCH(int, questions);
    Drive *disk = AddDisk(TestDisk());
    auto page = Page(quint8(product));
    DialogAnswerer answerer;
    answerer.answers.insert(QStringLiteral("RawZozozudiMessageDlg"), answer);
    Click(page->m_pPhysicalDisksList, 128);
    QCOMPARE(gApp.SelectedDrive, disk);
    // The question is modal, so it has been asked and answered by the time this call returns, and
    // the count below needs no waiting.
    QCOMPARE(page->ValidateSelectionForScan(), result);
    QCOMPARE(answerer.seen.size(), questions);
    if (questions)
        QCOMPARE(answerer.seen[0].name, QString("RawZozozudiMessageDlg"));
}

// The rows pin down a loose rule: the text splits at dashes into eight non-empty groups, of which
// at least one is six characters long.
void TestScanValidation::recoveryPasswordRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("recovery");
    QTest::newRow("eight groups of six digits")
        << "123456-234567-345678-456789-567890-678901-789012-890123" << true;
    QTest::newRow("eight groups, none of six") << "12345-2345-3456-4567-5678-6789-7890-8901" << false;
    QTest::newRow("seven groups of six") << "123456-234567-345678-456789-567890-678901-789012" << false;
    // Letters and one-character groups pass as long as one of the eight has six characters;
    // whether the text is a valid recovery password is left to the unlocking.
    QTest::newRow("eight groups, one of six") << "a-b-c-d-e-f-g-123456" << true;
    // Splits into 123456, 234567, 3, 4, 5, 6, 7 and 8 once the empty group in the middle and the
    // one at the end are dropped, which makes eight.
    QTest::newRow("empty groups dropped") << "123456--234567-3-4-5-6-7-8-" << true;
    QTest::newRow("no dash") << "123456" << false;
}

void TestScanValidation::recoveryPasswordRule()
{
    QFETCH(QString, text);
    QFETCH(bool, recovery);
    QCOMPARE(IsRecoveryPassword(text), recovery);
}

// Failures come in two sorts. A secret that does not work gives one message, while Cancel or an
// empty password ends quietly because the user gave up. A dialog closed without either button
// counts with the first sort.
void TestScanValidation::encryptedVolume_data()
{
    QTest::addColumn<bool>("clearKey");
    QTest::addColumn<QString>("answer");   // button of the credentials dialog
    QTest::addColumn<QString>("text");     // typed password, or "key:<file>" for a startup key
    QTest::addColumn<QByteArray>("bootName");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("fileSysKind");  // after success
    QTest::addColumn<int>("messages");     // "Failed Scan" messages
    QTest::newRow("clear key, no question") << true << "" << "" << QByteArray("NTFS    ") << true << int(FileSysNtfs) << 0;
    QTest::newRow("password, exFAT inside") << false << "OkButton" << "secret" << QByteArray("EXFAT   ") << true
                                           << int(FileSysExFat) << 0;
    // The text has the shape of a recovery password, so it has to reach the engine as one although
    // it is typed into the same line edit as a password.
    QTest::newRow("recovery password") << false << "OkButton"
                                       << "111111-222222-333333-444444-555555-666666-077077-088088"
                                       << QByteArray("NTFS    ") << true << int(FileSysNtfs) << 0;
    QTest::newRow("startup key file") << false << "OkButton" << "key:good.BEK" << QByteArray("NTFS    ") << true
                                      << int(FileSysNtfs) << 0;
    QTest::newRow("wrong password") << false << "OkButton" << "wrong" << QByteArray("NTFS    ") << false << 0 << 1;
    QTest::newRow("unopenable key file") << false << "OkButton" << "key:missing.BEK" << QByteArray("NTFS    ")
                                         << false << 0 << 1;
    // The password itself is right: the failure comes from the later check of the decrypted boot
    // sector, whose name is neither NTFS nor exFAT.
    QTest::newRow("FAT32 inside fails the key check") << false << "OkButton" << "secret" << QByteArray("MSDOS5.0")
                                                      << false << 0 << 1;
    QTest::newRow("empty password: given up") << false << "OkButton" << "" << QByteArray("NTFS    ") << false << 0 << 0;
    QTest::newRow("Cancel") << false << "CancelButton" << "secret" << QByteArray("NTFS    ") << false << 0 << 0;
    QTest::newRow("closed unanswered") << false << "-close" << "secret" << QByteArray("NTFS    ") << false << 0 << 1;
}

// Drives the whole unlocking through the page with the fake engine: validation opens the volume,
// asks for a secret unless there is a clear key, and writes the result to the volume record. The
// engine's recorded arguments then show which road the secret took.
void TestScanValidation::encryptedVolume()
{
    QFETCH(bool, clearKey);
    QFETCH(QString, answer);
    QFETCH(QString, text);
    QFETCH(QByteArray, bootName);
    QFETCH(bool, result);
    QFETCH(int, fileSysKind);
    QFETCH(int, messages);

    QTemporaryDir dir;
    QFile key(dir.filePath("good.BEK"));
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write("BEKDATA");
    key.close();

    FakeUnlockEngine engine;
    engine.clearKey = clearKey;
    engine.recovery = "111111-222222-333333-444444-555555-666666-077077-088088";
    engine.bootName = bootName;
    // The fake is declared before the page and lives until the function ends, so the pointer stays
    // valid for the whole validation.
    SetBitLockerEngine(&engine);

    TestVolume v;
    v.bitLocker = 1;
    v.fileSysKind = FileSysNone;
    Drive *drive = AddVolume(v);
    // Filled with non-zero bytes beforehand: on a refusal the context must have been cleared
    // actively. From an all-zero start, ContextZero would pass even if nothing had been done.
    std::memset(drive->Volume()->BitLockerContext, 0x55, sizeof drive->Volume()->BitLockerContext);
    auto page = Page();
    DialogAnswerer answerer;
    answerer.answers.insert(QStringLiteral("BitlockerDlg"), answer);
    answerer.beforeAnswer = [&](QWidget *dialog) {
        auto *question = qobject_cast<BitlockerDlg *>(dialog);
        if (!question)
            return;
        if (text.startsWith("key:")) {
            // mid(4) cuts off "key:" and leaves the file name. The file dialog is replaced before
            // Browse is clicked, as the click asks for the path at once.
            question->m_askKeyFile = [&](QWidget *) { return dir.filePath(text.mid(4)); };
            question->StartupKeyRadioButton->click();
            question->BrowseStartUpKeyButton->click();
        } else {
            QTest::keyClicks(question->PasswordLineEdit, text);
        }
    };
    Click(page->m_pConnectedDrivesList, 257);
    QCOMPARE(gApp.SelectedDrive, drive);
    QCOMPARE(page->ValidateSelectionForScan(), result);

    int failed = 0;
    int questions = 0;
    for (const auto &seen : answerer.seen) {
        if (seen.texts.contains("Failed to scan encrypted drive."))
            ++failed;
        if (seen.name == QLatin1String("BitlockerDlg"))
            ++questions;
    }
    QCOMPARE(failed, messages);
    // A clear key opens the volume without asking; any other row shows the dialog exactly once, so
    // a wrong secret is not asked for a second time.
    QCOMPARE(questions, clearKey ? 0 : 1);
    const VolumeRecord &volume = *drive->Volume();
    if (result) {
        QCOMPARE(gApp.BitLockerMode, quint8(1));
        QCOMPARE(int(volume.FileSysKind), fileSysKind);
        // The file system found inside also sets the record's code: 7 for NTFS, 3 for exFAT.
        QCOMPARE(volume.FsCode, quint8(fileSysKind == FileSysNtfs ? 7 : 3));
        QVERIFY(!ContextZero(volume));
        if (text.startsWith("key:"))
            QVERIFY(engine.calls.contains("keyfile"));
        // Among the rows that succeed only the recovery password contains a dash. It must arrive
        // alone, with a null user password.
        if (text.contains('-'))
            QVERIFY(engine.givenRecoverySet && !engine.givenUserSet);
        // The clear key is asked for with a password that is present but empty, which is not the
        // same as passing none.
        if (clearKey)
            QVERIFY(engine.givenUserSet && engine.givenUser.isEmpty());
    } else {
        QCOMPARE(gApp.BitLockerMode, quint8(0));
        QVERIFY(ContextZero(volume));
    }
    // The wait dialog is gone whatever the outcome.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<ProgressDlg *>(widget))
            QVERIFY(!widget->isVisible());
}

// The page over a real BitLocker volume (make_bitlocker_page_volume.sh) and
// the real engine: each protector typed or picked in the dialog unlocks it
// and the page reads its first sector decrypted; a wrong secret gives the
// one "Failed Scan" message that asks to check the password, and leaves
// nothing unlocked. The image is never written.
void TestScanValidation::encryptedVolumeRealEngine_data()
{
    QTest::addColumn<QString>("text"); // typed, or "key:<file>" picked as the startup key
    QTest::addColumn<bool>("result");
    QTest::newRow("password") << "Fixture-Passw0rd" << true;
    QTest::newRow("recovery password") << "111111-222222-333333-444444-555555-666666-077077-088088" << true;
    QTest::newRow("startup key picked") << "key:page.img.BEK" << true;
    // Differs from the right password only in the case of its last letter.
    QTest::newRow("wrong password") << "Fixture-Passw0rD" << false;
    // Still has the shape of a recovery password. Each group of a BitLocker recovery password must
    // be divisible by 11: 088088 is 11 times 8008, whereas 088089 leaves a remainder of 1.
    QTest::newRow("recovery password of a wrong checksum")
        << "111111-222222-333333-444444-555555-666666-077077-088089" << false;
    QTest::newRow("a file that is no startup key") << "key:files/note.txt" << false;
}

void TestScanValidation::encryptedVolumeRealEngine()
{
    QFETCH(QString, text);
    QFETCH(bool, result);
    // Directory and outcome are static, so the script runs for the first row only and the others
    // reuse its volume. The outcome is kept as "ok", "skip:" or "fail:" plus the error, which lets
    // each later row skip or fail for the same reason.
    static QTemporaryDir dir;
    static QString made;
    if (made.isEmpty()) {
        QString error;
        // An error that speaks of something missing means the machine cannot make the volume,
        // which skips the test; any other error is a real failure.
        if (!RunFixtureScript(QStringLiteral("make_bitlocker_page_volume.sh"), {dir.path()}, 120000, &error))
            made = error.contains(QLatin1String("missing")) ? QStringLiteral("skip:") + error : QStringLiteral("fail:") + error;
        else
            made = QStringLiteral("ok");
    }
    if (made.startsWith(QLatin1String("skip:")))
        QSKIP(qPrintable(made));
    QVERIFY2(made == QLatin1String("ok"), qPrintable(made));
    const QString image = dir.filePath(QStringLiteral("page.img"));
    QFile imageFile(image);
    QVERIFY(imageFile.open(QIODevice::ReadOnly));
    // Taken before the page touches the image and compared at the end, which proves that neither
    // unlocking nor reading wrote to it.
    const QByteArray before = QCryptographicHash::hash(imageFile.readAll(), QCryptographicHash::Sha256);
    imageFile.close();

    // Null selects the real engine.
    SetBitLockerEngine(nullptr);
    fakes::FakeVolumeEnumerator volumes;
    // Volume number 3 leads to the image file; the test volume below and the sector read further
    // down use the same number.
    volumes.nodes.insert(3, image);
    // Declared after `volumes`, so it is destroyed first and the enumerator outlives its use.
    platform::ScopedVolumes useVolumes{&volumes};
    TestVolume v;
    v.bitLocker = 1;
    v.fileSysKind = FileSysNone;
    v.driveNumber = 3;
    v.sectors = QFileInfo(image).size() / 512;
    Drive *drive = AddVolume(v);
    auto page = Page();
    DialogAnswerer answerer;
    answerer.beforeAnswer = [&](QWidget *dialog) {
        auto *question = qobject_cast<BitlockerDlg *>(dialog);
        if (!question)
            return;
        if (text.startsWith("key:")) {
            question->m_askKeyFile = [&](QWidget *) { return dir.filePath(text.mid(4)); };
            question->StartupKeyRadioButton->click();
            question->BrowseStartUpKeyButton->click();
        } else {
            QTest::keyClicks(question->PasswordLineEdit, text);
        }
    };
    Click(page->m_pConnectedDrivesList, 257);
    QCOMPARE(gApp.SelectedDrive, drive);
    QCOMPARE(page->ValidateSelectionForScan(), result);
    QStringList failed;
    for (const auto &seen : answerer.seen)
        if (seen.texts.contains("Failed to scan encrypted drive."))
            failed << seen.texts;
    const VolumeRecord &volume = *drive->Volume();
    if (result) {
        QVERIFY(failed.isEmpty());
        QCOMPARE(gApp.BitLockerMode, quint8(1));
        QCOMPARE(int(volume.FileSysKind), int(FileSysNtfs));
        QByteArray boot(512, '\0');
        // Reads sector 0 of drive 3 through the program's own sector access. The bytes must equal
        // the start of the script's plain copy, so a wrong key or a read without decryption would
        // show here.
        QVERIFY(ReadWriteSectors(1, 3, 0, boot.data(), 512, nullptr, 0));
        QFile plain(dir.filePath(QStringLiteral("page.plain")));
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QCOMPARE(boot.toHex(), plain.read(512).toHex());
    } else {
        // Exactly one message: the failure is neither swallowed nor reported twice.
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().contains(QLatin1String("the password is invalid")), qPrintable(failed.first()));
        QCOMPARE(gApp.BitLockerMode, quint8(0));
        QVERIFY(ContextZero(volume));
    }
    gApp.BitLockerMode = 0;
    QVERIFY(imageFile.open(QIODevice::ReadOnly));
    QCOMPARE(QCryptographicHash::hash(imageFile.readAll(), QCryptographicHash::Sha256), before);
}

// The size grows by one sector only if the encrypted size is exactly 512 bytes more and the result
// still fits the volume. 1048576 - 1048064 = 512, and 2048 sectors hold 1048576 bytes, so it
// grows; 2000 sectors hold just 1024000, so it stays; 1047552 is 1024 bytes short and stays too.
void TestScanValidation::sizeCorrection_data()
{
    QTest::addColumn<qint64>("volumeSize");
    QTest::addColumn<qint64>("encryptedSize");
    QTest::addColumn<qint64>("sectors"); // of the volume, 512 bytes each
    QTest::addColumn<qint64>("shown");   // the unlocked volume's size afterwards
    QTest::newRow("one sector short: grown") << qint64(1048064) << qint64(1048576) << qint64(2048) << qint64(1048576);
    QTest::newRow("grown past the volume: kept") << qint64(1048064) << qint64(1048576) << qint64(2000)
                                                 << qint64(1048064);
    QTest::newRow("two sectors short: kept") << qint64(1047552) << qint64(1048576) << qint64(2048) << qint64(1047552);
}

// The clear key keeps the credentials dialog out of the way, so no answerer is needed here.
void TestScanValidation::sizeCorrection()
{
    QFETCH(qint64, volumeSize);
    QFETCH(qint64, encryptedSize);
    QFETCH(qint64, sectors);
    QFETCH(qint64, shown);
    FakeUnlockEngine engine;
    engine.clearKey = true;
    engine.volumeSize = volumeSize;
    engine.encryptedSize = encryptedSize;
    SetBitLockerEngine(&engine);
    TestVolume v;
    v.bitLocker = 1;
    v.sectors = sectors;
    Drive *drive = AddVolume(v);
    auto page = Page();
    Click(page->m_pConnectedDrivesList, 257);
    QVERIFY(page->ValidateSelectionForScan());
    BitLockerVolumeContext context;
    // The record holds the context as raw bytes; copying them into a real object gives typed
    // access without relying on the array's alignment.
    std::memcpy(&context, drive->Volume()->BitLockerContext, sizeof context);
    QCOMPARE(context.VolumeSize, shown);
}

// With an engine that is not available the page has to say so before it asks for anything: the one
// dialog seen is the message, and no password is requested in vain.
void TestScanValidation::encryptedVolumeWithoutEngine()
{
    SetBitLockerEngine(&UnavailableBitLockerEngine());
    TestVolume v;
    v.bitLocker = 1;
    AddVolume(v);
    auto page = Page();
    DialogAnswerer answerer;
    Click(page->m_pConnectedDrivesList, 257);
    QVERIFY(!page->ValidateSelectionForScan());
    QCOMPARE(answerer.seen.size(), 1);
    QVERIFY(answerer.seen[0].texts.contains("Unlocking BitLocker volumes is not available yet."));
    QCOMPARE(gApp.BitLockerMode, quint8(0));
}

// Covers the dialog alone, without a page. Both OK and Cancel end it as Accepted, so a caller
// cannot go by the result of exec() and has to look at which button is checked.
void TestScanValidation::credentialsDialog()
{
    {
        BitlockerDlg dialog(0);
        // exec() blocks, so the steps are queued first and run once its event loop has started.
        QTimer::singleShot(0, &dialog, [&dialog]() {
            // Escape must not end the dialog; it is still visible and waits for one of its
            // buttons.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QVERIFY(dialog.isVisible());
            dialog.CancelButton->click();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(dialog.CancelButton->isChecked());
        QVERIFY(!dialog.OkButton->isChecked());
    }
    {
        BitlockerDlg dialog(0);
        QTimer::singleShot(0, &dialog, [&dialog]() { dialog.OkButton->click(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(dialog.OkButton->isChecked());
        // OK is accepted with nothing typed; what an empty password means is up to the caller.
        QVERIFY(dialog.PasswordLineEdit->text().isEmpty());
    }
    {
        BitlockerDlg dialog(0);
        dialog.show();
        QCOMPARE(dialog.PasswordLineEdit->echoMode(), QLineEdit::Password);
        dialog.ShowPasswordButton->click();
        QCOMPARE(dialog.PasswordLineEdit->echoMode(), QLineEdit::Normal);
        dialog.ShowPasswordButton->click();
        QCOMPARE(dialog.PasswordLineEdit->echoMode(), QLineEdit::Password);
        QTest::keyClicks(dialog.PasswordLineEdit, "typed");
        // The first Browse returns a path, the second an empty string, which is what a cancelled
        // file dialog gives.
        QStringList answers{"/keys/first.BEK", ""};
        dialog.m_askKeyFile = [&answers](QWidget *) { return answers.takeFirst(); };
        dialog.StartupKeyRadioButton->click();
        QVERIFY(!dialog.PasswordLineEdit->isVisible() && dialog.StartUpKeyPathLineEdit->isVisible());
        dialog.BrowseStartUpKeyButton->click();
        dialog.BrowseStartUpKeyButton->click(); // cancelled: the first path stays
        QCOMPARE(dialog.StartUpKeyPathLineEdit->text(), QString("/keys/first.BEK"));
        QVERIFY(dialog.StartupKeyRadioButton->isChecked() && !dialog.PasswordRadioButton->isChecked());
        // Switching to the startup key hides the typed password but does not erase it.
        QCOMPARE(dialog.PasswordLineEdit->text(), QString("typed"));
        dialog.PasswordRadioButton->click();
        QVERIFY(dialog.PasswordLineEdit->isVisible() && !dialog.BrowseStartUpKeyButton->isVisible());
    }
}

// At a scale of 1.5 the expected 675 by 330 corresponds to 450 by 220 at scale 1, while the gaps
// of 10 beside the buttons stay the same.
void TestScanValidation::credentialsDialogGeometry()
{
    gApp.UiScale = 1.5f;
    {
        BitlockerDlg dialog(0);
        QCOMPARE(dialog.size(), QSize(675, 330));
        QCOMPARE(dialog.CenterFrame->pos(), QPoint(1, 69));
        dialog.show();
        // Gives the shown dialog a moment to lay out its children before their positions are
        // measured.
        QTest::qWait(10);
        // The gaps beside OK and Cancel are not scaled.
        QCOMPARE(dialog.CancelButton->x() - (dialog.OkButton->x() + dialog.OkButton->width()), 10);
        const QRect inside = dialog.BottomFrame->contentsRect();
        QCOMPARE(inside.x() + inside.width() - (dialog.CancelButton->x() + dialog.CancelButton->width()), 10);
        KeepPicture(dialog.grab().toImage(), QStringLiteral("bitlocker_dialog"));
    }
    // cleanup() does not touch the scale, so it is put back here for the tests that follow.
    gApp.UiScale = 1.0f;
}

// The answers are used up one per question. A wrong password leads to another question; Cancel,
// closing, an empty answer or unreadable keys end the check.
void TestScanValidation::encryptedApfsVolume_data()
{
    QTest::addColumn<QStringList>("answers"); // one per question: typed text, "-cancel" or "-close"
    QTest::addColumn<QString>("hint");        // the keybag's hint
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("told");        // part of the last message; empty: none
    const QString wrong = QStringLiteral("does not unlock the volume");
    const QString given = QStringLiteral("is not scanned");
    QTest::newRow("the password, a hint") << QStringList{"pa55 w\u00f6rd"} << "the usual one" << true << "";
    QTest::newRow("the password, no hint") << QStringList{"secret"} << "" << true << "";
    QTest::newRow("wrong, then the password")
        << QStringList{"guess", "secret"} << "the usual one" << true << wrong;
    QTest::newRow("wrong twice, then Cancel") << QStringList{"guess", "other", "-cancel"} << "" << false << given;
    QTest::newRow("Cancel") << QStringList{"-cancel"} << "the usual one" << false << given;
    QTest::newRow("closed unanswered") << QStringList{"-close"} << "" << false << given;
    QTest::newRow("OK with nothing typed") << QStringList{""} << "the usual one" << false << given;
    QTest::newRow("keys that cannot be read") << QStringList{"broken"} << "" << false
                                              << QStringLiteral("cannot be read");
}

// Validation asks for the password, checks it through the two replaced functions and keeps the
// accepted text until it is taken. The test follows that text from the dialog to the result page's
// start, and makes sure that no copy stays behind.
void TestScanValidation::encryptedApfsVolume()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, hint);
    QFETCH(bool, result);
    QFETCH(QString, told);
    // The text that should be handed over: the last answer if it opened the volume, otherwise
    // nothing.
    const QString text = result ? answers.last() : QString();

    TestVolume v;
    v.label = QStringLiteral("Vault");
    v.fileSysKind = FileSysApfs;
    Drive *drive = AddVolume(v);
    drive->Volume()->EncryptedApfs = 1;
    auto page = Page();
    int lookUps = 0;
    page->m_lookUpPasswordHint = [&](const Drive &of) {
        ++lookUps;
        return &of == drive ? hint : QString();
    };
    QStringList tried;
    // Stands in for the check against the volume's keys and records each attempt. A blank and a
    // letter outside ASCII are among the accepted passwords, so a text changed on its way from the
    // dialog would be refused.
    page->m_checkApfsPassword = [&](const Drive &of, const QString &password) {
        tried << password;
        if (&of != drive || password == QLatin1String("broken"))
            return QAPFS::PasswordCheck::Unreadable;
        return password == QLatin1String("secret") || password == QString("pa55 w\u00f6rd")
                   ? QAPFS::PasswordCheck::Opens
                   : QAPFS::PasswordCheck::Wrong;
    };
    DialogAnswerer answerer;
    bool keyRowHidden = true;
    QString title;
    QString shownHint;
    int asked = 0;
    answerer.beforeAnswer = [&](QWidget *dialog) {
        auto *question = qobject_cast<BitlockerDlg *>(dialog);
        if (!question)
            return;
        keyRowHidden = keyRowHidden && !question->StartupKeyRadioButton->isVisible()
                       && !question->BrowseStartUpKeyButton->isVisible()
                       && !question->StartUpKeyPathLineEdit->isVisible();
        title = question->TitleTextLabel()->text();
        shownHint = question->HintLabel->isVisible() ? question->HintLabel->text() : QString();
        // value() gives an empty string past the end of the list, which counts as giving up. One
        // question too many therefore ends the loop instead of hanging, and shows up in `asked`.
        const QString answer = answers.value(asked++);
        QVERIFY2(question->PasswordLineEdit->text().isEmpty(), "a question starts empty");
        answerer.answers.insert(QStringLiteral("BitlockerDlg"),
                                answer == QLatin1String("-cancel") ? QStringLiteral("CancelButton")
                                : answer == QLatin1String("-close") ? QStringLiteral("-close")
                                                                    : QStringLiteral("OkButton"));
        // Inserted as a whole and not typed key by key, so the letter outside ASCII arrives as it
        // is.
        if (!answer.startsWith(QLatin1Char('-')))
            question->PasswordLineEdit->insert(answer);
    };
    Click(page->m_pConnectedDrivesList, 257);
    QCOMPARE(gApp.SelectedDrive, drive);
    // Starts before validation and lives through the hand-over, so log lines from both are
    // searched for the password.
    MessageCollector log;
    QCOMPARE(page->ValidateSelectionForScan(), result);

    // Asked once per answer, in its password-only form, the hint below the
    // line edit; a password that does not fit is asked for again.
    QCOMPARE(asked, answers.size());
    QStringList messages;
    for (const auto &seen : answerer.seen)
        if (seen.name != QLatin1String("BitlockerDlg"))
            messages << seen.texts;
    // Each answer brings one message except the one that opens the volume: "guess", "other",
    // "-cancel" give three, "guess", "secret" give one.
    QCOMPARE(messages.size(), answers.size() - (result ? 1 : 0));
    if (!told.isEmpty())
        QVERIFY2(messages.last().contains(told), qPrintable(messages.last()));
    QStringList typed;
    for (const QString &a : answers)
        if (!a.startsWith(QLatin1Char('-')) && !a.isEmpty())
            typed << a;
    // Cancel, closing and an empty answer must not reach the password check.
    QCOMPARE(tried, typed);
    // The hint is looked up once, however often the question is repeated.
    QCOMPARE(lookUps, 1);
    QVERIFY(keyRowHidden);
    QVERIFY2(title.contains("Vault"), qPrintable(title));
    QCOMPARE(shownHint, hint.isEmpty() ? QString() : QStringLiteral("Hint: ") + hint);
    QCOMPARE(gApp.BitLockerMode, quint8(0));

    // The scan result page gets the text right before the start, and its
    // copy is gone right after; a refused check hands over nothing.
    std::vector<quint8> ticket(1824, 0);
    // Points into the local vector, so it is set back to null below, after the result page in the
    // inner block has been destroyed and before the vector goes.
    gApp.ScanWorkBlock = ticket.data();
    {
        ScanResultPageWdgt results;
        int starts = 0;
        QString seenAtStart;
        // Replaces the start of the reader and notes what the page holds at that moment, the only
        // time at which the password should be there.
        results.ReaderStartStandIn = [&](quint8 kind, ScanRoad, quint8) {
            ++starts;
            QCOMPARE(int(kind), int(FileSysApfs));
            seenAtStart = results.m_strApfsPassword;
        };
        results.InitScanView();
        // Taking the text also removes it from the page, so a second call gives nothing.
        const QString handed = page->TakeApfsPassword();
        QCOMPARE(handed, result ? text : QString());
        QVERIFY(page->TakeApfsPassword().isEmpty()); // handed over once
        if (result) {
            results.SetScanLocationPath(handed);
            results.StartQuickScan();
            QCOMPARE(starts, 1);
            QCOMPARE(seenAtStart, text);
            QVERIFY(results.m_strApfsPassword.isEmpty());
        }
    }
    gApp.ScanWorkBlock = nullptr;
    // Never in a log line.
    if (!text.isEmpty())
        for (const QString &line : log.messages)
            QVERIFY2(!line.contains(text), qPrintable(line));

    // The next validation forgets a text that was not handed over.
    if (result) {
        // The first validation succeeds and its password is deliberately not taken; the second
        // ends with Cancel. If the older text were kept, it could be handed over for a scan the
        // user refused.
        answers = QStringList{text, QStringLiteral("-cancel")};
        asked = 0;
        QVERIFY(page->ValidateSelectionForScan());
        QVERIFY(!page->ValidateSelectionForScan());
        QVERIFY(page->TakeApfsPassword().isEmpty());
    }
}

void TestScanValidation::refreshAroundApfsQuestion_data()
{
    QTest::addColumn<bool>("duringQuestion");
    // A device change and another page's rebuild while the password
    // question is open: both wait for the question's end, which covers
    // neither the question nor the drive it is about.
    QTest::newRow("while the question is open") << true;
    // The page's refresh has started (its wait not shown yet): the check
    // refuses with a sentence instead of asking about a drive that goes.
    QTest::newRow("while the page refreshes") << false;
}

void TestScanValidation::refreshAroundApfsQuestion()
{
    QFETCH(bool, duringQuestion);
    TestVolume v;
    v.label = QStringLiteral("Vault");
    v.fileSysKind = FileSysApfs;
    Drive *drive = AddVolume(v);
    drive->Volume()->EncryptedApfs = 1;
    // This page is made by hand to count its refreshes, so the edition is set here instead of
    // through Page().
    m_env->UseEdition(ProductDataRecovery, 0, false);
    CountedRefreshPage page;
    page.resize(1050, 553);
    page.show();
    page.RefreshDriveTiles();
    page.HideDeepScanSwitch();
    // Never rebuilds the test's list while the test runs.
    page.m_DriveLoader.SetSettleMs(600000);
    page.m_lookUpPasswordHint = [](const Drive &) { return QString(); };
    page.m_checkApfsPassword = [](const Drive &, const QString &password) {
        return password == QLatin1String("secret") ? QAPFS::PasswordCheck::Opens : QAPFS::PasswordCheck::Wrong;
    };
    Click(page.m_pConnectedDrivesList, 257);
    QCOMPARE(gApp.SelectedDrive, drive);

    DialogAnswerer answerer;
    bool loaderRan = false;
    bool questionOnTop = false;
    bool tileKept = false;
    answerer.beforeAnswer = [&](QWidget *dialog) {
        auto *question = qobject_cast<BitlockerDlg *>(dialog);
        if (!question)
            return;
        question->PasswordLineEdit->insert(QStringLiteral("secret"));
        if (!duringQuestion)
            return;
        // Both notices are sent while the modal question is open, and the three flags below record
        // the state at that moment, since it can no longer be seen once validation has returned.
        page.OnDriveRefresh();
        emit DriveListRebuilds().Rebuilt();
        // The notice is queued: it has had its turn once events ran.
        QTest::qWait(20);
        loaderRan = page.m_DriveLoader.isRunning();
        questionOnTop = QApplication::activeModalWidget() == question;
        tileKept = RecoverFromWdgt::TileWithId(page.m_pConnectedDrivesList, 257)
                   && RecoverFromWdgt::TileWithId(page.m_pConnectedDrivesList, 257)->isChecked();
    };
    if (!duringQuestion) {
        // The page's own refresh, its dialog answered away by the answerer.
        answerer.answers.insert(QStringLiteral("CleanInfoDlg"), QStringLiteral("-close"));
        // The loader's signals are sent by hand, so the page believes in a refresh although no
        // loader thread runs.
        emit page.m_DriveLoader.OnRefreshing();
        QVERIFY(!page.ValidateSelectionForScan());
        // Searches all recorded dialogs, because the refresh's own wait dialog may have been seen
        // as well and the order is not fixed.
        const auto told = [&answerer] {
            for (const auto &seen : answerer.seen)
                if (seen.texts.contains("The list of drives is being refreshed. Choose the source to scan again"))
                    return true;
            return false;
        };
        QTRY_VERIFY(told());
        for (const auto &seen : answerer.seen)
            QVERIFY(seen.name != QLatin1String("BitlockerDlg"));
        QVERIFY(page.TakeApfsPassword().isEmpty());
        // Once the refresh is over the volume, still there, is still
        // chosen, and Scan asks as before.
        emit page.m_DriveLoader.OnLoading();
        QVERIFY(page.m_pRefreshDlg && !page.m_pRefreshDlg->isVisible());
        QCOMPARE(gApp.SelectedDrive, drive);
        // Forgets the refusal, so that the common part below starts like an ordinary check.
        answerer.seen.clear();
    }
    QVERIFY(page.ValidateSelectionForScan());
    QCOMPARE(gApp.SelectedDrive, drive);
    QCOMPARE(page.TakeApfsPassword(), QStringLiteral("secret"));
    if (!duringQuestion) {
        // This row sent loader signals only; OnDriveRefresh was not called at all.
        QCOMPARE(page.refreshes, 0);
        return;
    }
    QVERIFY(!loaderRan);
    QVERIFY(questionOnTop);
    QVERIFY(tileKept);
    QVERIFY(!page.m_pRefreshDlg || !page.m_pRefreshDlg->isVisible());
    // The device change is taken up after the check.
    QTRY_COMPARE(page.refreshes, 2);
    QVERIFY(!page.m_DriveLoader.isRunning());
}

// Each theme gets a fresh dialog and its own log, since the theme is set before the dialog is made
// and a message must be traceable to one theme.
void TestScanValidation::apfsPasswordDialogThemes()
{
    const quint8 theme = gApp.Theme;
    const struct
    {
        quint8 theme;
        const char *name;
    } themes[] = {{ThemeLight, "light"}, {ThemeDark, "dark"}, {ThemeVibrant, "vibrant"}};
    for (const auto &t : themes) {
        gApp.Theme = t.theme;
        MessageCollector log;
        BitlockerDlg dialog(0);
        // The hint and the name come from the disk: shown as text, never as
        // markup, a long hint cut to one short line.
        dialog.ShowPasswordOnly(QStringLiteral("<b>Vault</b>"),
                                QStringLiteral("<i>my cat's name</i>\n") + QString(200, QLatin1Char('x')));
        dialog.show();
        QTest::qWait(10);
        QVERIFY(dialog.PasswordOnly());
        QCOMPARE(dialog.TitleTextLabel()->textFormat(), Qt::PlainText);
        QVERIFY(dialog.TitleTextLabel()->text().contains("<b>Vault</b>"));
        QCOMPARE(dialog.HintLabel->textFormat(), Qt::PlainText);
        QVERIFY(dialog.HintLabel->isVisible());
        // The line break in the hint has become a blank, and the run of 200 letters starts right
        // after it.
        QVERIFY(dialog.HintLabel->text().startsWith("Hint: <i>my cat's name</i> x"));
        QVERIFY(!dialog.HintLabel->text().contains('\n'));
        // The limit covers the whole label, "Hint: " included.
        QVERIFY(dialog.HintLabel->text().size() <= 90);
        QVERIFY(!dialog.StartupKeyRadioButton->isVisible() && !dialog.StartUpKeyPathLineEdit->isVisible());
        QVERIFY(dialog.PasswordLineEdit->isVisible());
        // Below the line edit, inside the frame.
        const QRect hintArea = dialog.HintLabel->geometry();
        QVERIFY(hintArea.top() >= dialog.PasswordLineEdit->geometry().bottom());
        QVERIFY(dialog.PasswordFrame->rect().contains(hintArea));
        QVERIFY(TextFits(dialog.HintLabel));
        KeepPicture(dialog.grab().toImage(), QStringLiteral("apfs_password_dialog_") + t.name);
        // Also catches what Qt itself reports while the dialog is built and painted.
        QVERIFY2(log.messages.isEmpty(), qPrintable(log.messages.join('|')));
    }
    // cleanup() leaves the theme alone, so the one found at the start is restored here.
    gApp.Theme = theme;
}

void TestScanValidation::encryptedApfsOnImagePages_data()
{
    QTest::addColumn<uint>("button");      // the scan bar's action
    QTest::addColumn<QStringList>("answers"); // "1": the fixture's password, "-cancel", or typed text
    QTest::addColumn<bool>("scans");
    const struct
    {
        uint id;
        const char *page;
    } pages[] = {{7, "Recover From Image"}, {10, "disk image"}, {13, "virtual machine"}, {19, "RAID"},
                 {6, "lost partition"}};
    // Each page gets the same three cases. "1" is only a marker, because the real password is read
    // from the script's output when the test runs.
    for (const auto &p : pages) {
        QTest::addRow("%s: the password", p.page) << p.id << QStringList{"1"} << true;
        QTest::addRow("%s: wrong, then the password", p.page) << p.id << QStringList{"not it", "1"} << true;
        QTest::addRow("%s: Cancel", p.page) << p.id << QStringList{"-cancel"} << false;
    }
}

// The software-encrypted copy of the public container as an image volume
// on each page that lists volumes: the password question comes before the
// scan, a wrong password is asked for again, Cancel tells the user and
// starts nothing; the password that opened the volume reaches the scan
// start once, and the volume scans decrypted with it.
void TestScanValidation::encryptedApfsOnImagePages()
{
    QFETCH(uint, button);
    QFETCH(QStringList, answers);
    QFETCH(bool, scans);
    static QTemporaryDir dir;
    static QString error;
    // A static initialiser runs once, so all rows share one image and one outcome; `error` is
    // static too, to be there for the later rows.
    static const bool made = RunFixtureScript(QStringLiteral("make_apfs_encrypted.sh"), {dir.path()}, 120000, &error);
    if (!made && error.contains(QLatin1String("missing")))
        QSKIP(qPrintable(error));
    QVERIFY2(made, qPrintable(error));
    QFile list(dir.filePath(QStringLiteral("passwords.txt")));
    QVERIFY(list.open(QIODevice::ReadOnly));
    // The first non-empty line is the password used; an empty result would make the later checks
    // meaningless, so it is refused below.
    const QString password = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts).value(0);
    QVERIFY(!password.isEmpty());
    const QString image = dir.filePath(QStringLiteral("encrypted.raw"));

    // Holds the drive for the whole test, because the global selection only refers to it; the
    // selection is cleared at the end.
    ApfsDrivePtr drive;
    QAPFS &reader = SelectApfsVolume(image, drive);
    QVERIFY(IsEncryptedApfsVolume(drive.get()));
    gApp.ImageFilePath = image;
    gApp.ImageFileMode = 1;
    RoadRecorder road;
    ScanBarTargets targets;
    targets.menu = &road;
    targets.virtualDrive = &road;
    // The bar asks this function for its targets. It captures a local by reference, so it is taken
    // out again right after the click.
    SetScanBarTargetSource([&targets] { return targets; });
    CustomScanWidget bar;

    DialogAnswerer answerer;
    int asked = 0;
    answerer.beforeAnswer = [&](QWidget *dialog) {
        auto *question = qobject_cast<BitlockerDlg *>(dialog);
        if (!question)
            return;
        const QString answer = answers.value(asked++);
        answerer.answers.insert(QStringLiteral("BitlockerDlg"), answer == QLatin1String("-cancel")
                                                                    ? QStringLiteral("CancelButton")
                                                                    : QStringLiteral("OkButton"));
        question->PasswordLineEdit->insert(answer == QLatin1String("1") ? password : answer);
    };
    MessageCollector log;
    // Runs the page's whole road, modal questions included, before it returns; all checks below
    // look at the finished outcome.
    bar.SetItemClicked(button);
    SetScanBarTargetSource(nullptr);

    QCOMPARE(asked, answers.size());
    QStringList messages;
    for (const auto &seen : answerer.seen)
        if (seen.name != QLatin1String("BitlockerDlg"))
            messages << seen.texts;
    // As on the recover-from page: one message for each answer that did not open the volume.
    QCOMPARE(messages.size(), answers.size() - (scans ? 1 : 0));
    if (answers.size() > 1)
        QVERIFY2(messages.first().contains("does not unlock the volume"), qPrintable(messages.first()));
    if (!scans)
        QVERIFY2(messages.last().contains("is not scanned"), qPrintable(messages.last()));
    // The step to the result page may be logged only after the password was accepted.
    QCOMPARE(road.steps.contains(QStringLiteral("GoScanResult")), scans);
    // Here the password waits in a program-wide place, not in a page. It is taken even when
    // nothing should be there, which proves that Cancel leaves none.
    const QString handed = TakeApfsScanPassword();
    QCOMPARE(handed, scans ? password : QString());
    QVERIFY(TakeApfsScanPassword().isEmpty());
    for (const QString &line : log.messages)
        QVERIFY2(!line.contains(password), qPrintable(line));
    if (scans) {
        // The volume as the scan reads it with the password handed over.
        reader.SetVolumePassword(handed);
        QVERIFY(reader.ConnectRawFileSysSignals(true));
        QCOMPARE(reader.RunQuickScan(), 1);
        bool listed = false;
        // Walks the program's linked list of finds until the file turns up. Entries may have no
        // name, hence the test before the UTF-16 conversion; a size above 0 rules out an entry
        // that is listed empty.
        for (FoundEntry *e = gApp.FoundListHead; e && !listed; e = e->next)
            listed = e->name && QString::fromUtf16(e->name) == QLatin1String("passwords.txt") && e->size > 0;
        QVERIFY(listed);
        reader.ResetScanData();
    }
    // cleanup() does not cover the found list, the selected drive or the image settings, so they
    // are reset here.
    ClearFoundModel();
    gApp.SelectedDrive = nullptr;
    gApp.ImageFileMode = 0;
    gApp.ImageFilePath.clear();
}

// RoadRecorder and TestScanValidation declare Q_OBJECT in this source file, so the moc output has
// to be included at its end, where both classes are known.
QTEST_MAIN(TestScanValidation)
#include "tst_scan_validation.moc"
