// The photo repair window's work flow: the photo list (adding, duplicates,
// the select-all box, Remove), the repair run of the checked photos on the
// real engine and repair thread (row states, labels, resolutions against
// djpeg and heif-convert, the work folder's layout, progress texts), the
// listing rules over a recording loop seam, Stop during a run, Back, the
// thumbnail switch, and links planted in the work folder.
#include "FakePlatform.h"
#include "../PhotoFixtures.h"
#include "ProgramOutput.h"
#include "WindowDriving.h"

#include "photo_repair/engine/RepairState.h"
#include "photo_repair/engine/SaveFile.h"
#include "photo_repair/ui/BrowseRepairDlg.h"
#include "photo_repair/ui/MendolithStartup.h"
#include "photo_repair/ui/PhotoAnswers.h"
#include "photo_repair/ui/PhotoDialogs.h"
#include "platform/PrivateTempFolder.h"
#include "platform/SystemIcons.h"
#include "ui/repair_kit/RepairProgram.h"
#include "ui/repair_kit/RepairWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMutex>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The width and height djpeg decodes a JPEG to; invalid when it cannot.
QSize DjpegSize(const QString &path)
{
    // The value -1 stands for a djpeg that crashed or never ran, so the exit check below also
    // turns those two cases into an invalid size.
    int exit = -1;
    QProcess p;
    p.start(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), path});
    p.waitForFinished(-1);
    exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    const QByteArray pnm = p.readAllStandardOutput();
    // djpeg ends with 2 when it only had warnings, which is usual for a damaged JPEG that still
    // decodes. Refusing 2 would leave photos such as the cut one without a size to compare.
    if (exit != 0 && exit != 2)
        return QSize();
    // A PNM header reads like "P6", "800 600", "255" on separate lines; simplified() joins them
    // with single spaces, so fields 1 and 2 are width and height. The first 64 bytes hold these
    // fields, and whatever pixel bytes follow them are ignored.
    const QList<QByteArray> head = pnm.left(64).simplified().split(' ');
    return head.size() >= 3 ? QSize(head[1].toInt(), head[2].toInt()) : QSize();
}

QStringList Labels(const QTreeWidgetItem *source)
{
    QStringList labels;
    for (int c = 0; c < source->childCount(); ++c)
        labels << source->child(c)->text(1);
    return labels;
}

QStringList ChildStates(const QTreeWidgetItem *source)
{
    QStringList states;
    for (int c = 0; c < source->childCount(); ++c)
        states << source->child(c)->text(4);
    return states;
}

// Qt draws a box only when the item holds data under CheckStateRole. checkState() cannot tell the
// cases apart, as it returns Unchecked both for an empty box and for no box at all.
bool HasCheckBox(const QTreeWidgetItem *row)
{
    return row->data(0, Qt::CheckStateRole).isValid();
}

} // namespace

// Each test builds its own window, feeds it through the static dialog seam and reads the outcome
// from the widgets. The state shared between tests is static or global (seams, RepairState,
// gRepairProgram, the work folder), which is why init() and cleanup() both put it back.
class TestMendolithRepairRun : public QObject
{
    Q_OBJECT
private:
    // Declared ahead of m_useSettings on purpose: members are destroyed in reverse order, so the
    // scope that points at this provider ends while the provider still exists.
    fakes::MemorySettingsProvider m_settings;
    std::unique_ptr<platform::ScopedSettings> m_useSettings;
    JpegFixtures m_jpegs;
    // Filled once by initTestCase() and then only read; photos are copied from here into m_inputs
    // before a window gets them.
    QTemporaryDir m_heics;
    // Replaced by init() for each test and each data row, so file names can be reused without
    // meeting files of an earlier row.
    std::unique_ptr<QTemporaryDir> m_inputs;

    QString Input(const QString &name) const { return m_inputs->filePath(name); }
    // A fixture copied into the inputs as `name` ("" keeps its own name).
    QString Fixture(const QString &fixture, const QString &name = QString())
    {
        // The ending is compared case-sensitively against the fixture's own name. A HEIC photo
        // with an upper-case ending is therefore asked for by its lower-case fixture and renamed
        // through the second argument, as with "grid.HEIC".
        const QString from = fixture.endsWith(QLatin1String(".heic")) ? m_heics.filePath(fixture) : m_jpegs.Path(fixture);
        return Copy(from, m_inputs->path(), name.isEmpty() ? QFileInfo(fixture).fileName() : name);
    }
    // Plays one use of the file dialog: the seam answers with `paths`, and an empty list stands
    // for a cancelled dialog. Modal notices raised by the add run inside the click, so whatever
    // answers them must be armed before this call.
    static void Add(BrowseRepairDlg &window, const QStringList &paths)
    {
        // The list is captured by value because the seam is static and stays set after this
        // function has returned.
        BrowseRepairDlg::ChooseFiles = [paths](QWidget *, const QString &, const QString &, const QString &) {
            return paths;
        };
        (window.AddFilesBtnN->isVisible() ? window.AddFilesBtnN : window.AddFilesOverlayBtn())->click();
    }
    // Repair pressed; back when the thread has ended and the page is idle.
    static bool Repair(BrowseRepairDlg &window)
    {
        // The wait must keep the event loop turning, since the repair thread puts questions to the
        // GUI thread during the run. The thread's end alone is not enough: the page changes in the
        // GUI thread, and the visible Save button shows that this has happened too.
        window.StartRepairFilesBtnN->click();
        return QTest::qWaitFor([&] { return !window.RepairThread().isRunning() && window.SaveRepairBtn->isVisible(); },
                               120000);
    }

private slots:
    // Qt Test finds these slots by name: a slot ending in _data fills the rows for the slot of the
    // same name, initTestCase() runs once, and init() and cleanup() run around each row.
    void initTestCase();
    void init();
    void cleanup();
    void formatSizeInKB_data();
    void formatSizeInKB();
    void adding_data();
    void adding();
    void rowContents();
    void boxes_data();
    void boxes();
    void repairRun();
    void progressTexts_data();
    void progressTexts();
    void listingRules_data();
    void listingRules();
    void resolutions_data();
    void resolutions();
    void namesReadable();
    void stopDuringRun_data();
    void stopDuringRun();
    void closeDuringRun();
    void destroyedDuringRun();
    void listSheets_data();
    void listSheets();
    void back_data();
    void back();
    void resultSelectAll_data();
    void resultSelectAll();
    void thumbnailHiding_data();
    void thumbnailHiding();
    void plantedLinks();
};

void TestMendolithRepairRun::initTestCase()
{
    // The memory settings come first, so that everything after this line, windows included, works
    // on them.
    m_useSettings = std::make_unique<platform::ScopedSettings>(&m_settings);
    UsePhotoRepairFonts();
    QString error;
    // The fixtures are generated once for all tests because that is slow. If either set cannot be
    // made, Qt Test runs none of the test slots.
    QVERIFY2(m_jpegs.Make(&error), qPrintable(error));
    QVERIFY2(RunFixtureScript(QStringLiteral("make_heic_grids.py"), {m_heics.path()}, 600000, &error), qPrintable(error));
}

void TestMendolithRepairRun::init()
{
    // The state is static, so a stop request or work folder left by one row would otherwise be
    // seen by the next.
    RepairState::Reset();
    // The completion notice has its own tests.
    BrowseRepairDlg::RunCompletionNotice = [](repairFinishDialog &) {};
    // Assigning the new folder deletes the previous one with its photos.
    m_inputs = std::make_unique<QTemporaryDir>();
    QVERIFY(m_inputs->isValid());
}

void TestMendolithRepairRun::cleanup()
{
    // The seams are cleared before the next test sets its own, so a lambda of one test is not
    // called in another.
    BrowseRepairDlg::ChooseFiles = nullptr;
    BrowseRepairDlg::RunCompletionNotice = nullptr;
    // listSheets() changes the scale in this global; the windows of later tests would otherwise be
    // laid out at that scale.
    gRepairProgram = RepairProgram();
    PhotoAnswers::CloseDialogSender.clear();
    // The emptiness check matters: a QDir made from an empty path means the current directory, and
    // removeRecursively() would then delete the directory the test runs in.
    const QString work = DefaultWorkFolder();
    if (!work.isEmpty())
        QDir(work).removeRecursively();
    RepairState::Reset();
}

// ---------------------------------------------------------------------------------------------
// The photo list

void TestMendolithRepairRun::formatSizeInKB_data()
{
    // The text is the byte count divided by 1024 with the remainder dropped, so 1023 bytes read
    // "0" and 1536 bytes, which is one and a half kilobytes, read "1".
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0";
    QTest::newRow("1023") << qint64(1023) << "0";
    QTest::newRow("1536") << qint64(1536) << "1";
    QTest::newRow("1,048,575") << qint64(1048575) << "1023";
    QTest::newRow("1,048,576") << qint64(1048576) << "1024";
    // Not whole MiB or GiB: the kilobytes themselves.
    QTest::newRow("5,500,000") << qint64(5500000) << "5371";
    QTest::newRow("1.5 GiB") << qint64(1610612736) << "1572864";
    // This count does not fit in 32 bits: cut down to them it would be 1 and the text "0". The row
    // fails if the size passes through an int on its way.
    QTest::newRow("4 GiB + 1") << qint64(4294967297) << "4194304";
}

void TestMendolithRepairRun::formatSizeInKB()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(BrowseRepairDlg::FormatSizeInKB(bytes), text);
}

void TestMendolithRepairRun::adding_data()
{
    // Each add is one choice of the dialog, paths relative to the inputs;
    // "dir/" names a folder, "link>target" a link made to target.
    QTest::addColumn<QList<QStringList>>("adds");
    QTest::addColumn<QStringList>("rows");    // column 1 of the list, relative
    QTest::addColumn<QStringList>("notices"); // the duplicate notices' file names
    // The list refuses a path it already holds even within a single choice: the first "a.jpg"
    // makes the row, the second makes only the notice.
    QTest::newRow("same path twice in one choice")
        << QList<QStringList>{{"a.jpg", "a.jpg"}} << QStringList{"a.jpg"} << QStringList{"a.jpg"};
    // A duplicate does not end the add: "a.jpg" is reported and "b.jpg", chosen along with it,
    // still gets its row.
    QTest::newRow("same path in two adds")
        << QList<QStringList>{{"a.jpg"}, {"a.jpg", "b.jpg"}} << QStringList{"a.jpg", "b.jpg"} << QStringList{"a.jpg"};
    QTest::newRow("same name in two folders")
        << QList<QStringList>{{"x/a.jpg", "y/a.jpg"}} << QStringList{"x/a.jpg", "y/a.jpg"} << QStringList{};
    // Names are compared with their case, and the row needs a case-sensitive file system to have
    // two files to add.
    QTest::newRow("a case variant is a second file")
        << QList<QStringList>{{"A.jpg", "a.jpg"}} << QStringList{"A.jpg", "a.jpg"} << QStringList{};
    // The two paths differ, so comparing path texts would list the photo twice. The notice names
    // the link that was chosen and not the file behind it.
    QTest::newRow("the same file through a link")
        << QList<QStringList>{{"a.jpg"}, {"l.jpg>a.jpg"}} << QStringList{"a.jpg"} << QStringList{"l.jpg"};
    QTest::newRow("upper-cased suffixes; others, none and folders skipped silently")
        << QList<QStringList>{{"b.JpEg", "c.png", "d", "e.heif", "f.jpg/", "g.Cr2"}}
        << QStringList{"b.JpEg", "e.heif", "g.Cr2"} << QStringList{};
    // Removal must also forget the path, or the second add would raise a duplicate notice.
    QTest::newRow("a removed photo can be added again")
        << QList<QStringList>{{"a.jpg"}, {"-remove"}, {"a.jpg"}} << QStringList{"a.jpg"} << QStringList{};
}

// Builds the files each add names, adds them in order and compares the rows left and the notices
// shown. The files hold only the word "photo", as the list does not decode what it takes in.
void TestMendolithRepairRun::adding()
{
    QFETCH(QList<QStringList>, adds);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, notices);
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Each notice is modal inside the add; it is answered as it shows.
    QStringList seen;
    // Armed before the first add, because the click inside Add() does not return while a notice is
    // open.
    AnswerWhenShown<repairFinishDialog>(&window, QStringLiteral("OkBtn"), &seen, -1);
    for (const QStringList &add : adds) {
        // Newly added photos are checked, so a click on Remove File takes them all away without
        // touching a box first.
        if (add == QStringList{"-remove"}) {
            window.RemovFileBtnN->click();
            continue;
        }
        QStringList paths;
        for (QString name : add) {
            // For "l.jpg>a.jpg" the part after the sign is the target and the part before it
            // becomes the new link's name. The target was created by an earlier add of the same
            // row.
            if (name.contains(QLatin1Char('>'))) {
                const QString target = Input(name.section(QLatin1Char('>'), 1));
                name = name.section(QLatin1Char('>'), 0, 0);
                QVERIFY(QFile::link(target, Input(name)));
            } else if (name.endsWith(QLatin1Char('/'))) {
                // Dropping the slash leaves "f.jpg", a folder whose name looks like a photo, so
                // the row shows that the suffix alone does not get a path into the list.
                name.chop(1);
                QVERIFY(QDir().mkpath(Input(name)));
            } else if (!QFileInfo::exists(Input(name))) {
                // The file is written only when it does not exist yet, so a path used twice stays
                // the same file. The folder comes first because names such as "x/a.jpg" lie in
                // one.
                QDir().mkpath(QFileInfo(Input(name)).path());
                QVERIFY(WriteAll(Input(name), "photo"));
            }
            paths << Input(name);
        }
        Add(window, paths);
    }
    QStringList listed;
    // Compared relative to the inputs folder, whose own name is different in every run.
    for (int i = 0; i < window.PhotoList()->topLevelItemCount(); ++i)
        listed << QDir(m_inputs->path()).relativeFilePath(window.PhotoList()->topLevelItem(i)->text(1));
    QCOMPARE(listed, rows);
    QStringList expectedSeen;
    // Each notice adds two strings to `seen`, its title and its message, so a test with one
    // duplicate expects two entries.
    for (const QString &name : notices)
        expectedSeen << QStringLiteral("Already added files") << name + QStringLiteral("\nFile name already added to list.");
    QCOMPARE(seen, expectedSeen);
    QVERIFY(window.StartRepairFilesBtnN->isVisible() && window.StartRepairFilesBtnN->isEnabled());
    QVERIFY(window.checkBox1->isVisible() && window.checkBox1->isEnabled());
}

// One row's columns, the list's hidden columns, a vanished file, and the
// cancelled dialog before anything was added.
void TestMendolithRepairRun::rowContents()
{
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A cancelled dialog on an empty list must leave the opening page as it was: overlay button
    // and hint shown, no Repair button.
    Add(window, {});
    QVERIFY(window.AddFilesOverlayBtn()->isVisible() && window.Add_FilesmainString->isVisible());
    QVERIFY(!window.StartRepairFilesBtnN->isVisible());

    const QString photo = Fixture(QStringLiteral("exif2.jpg"));
    // This path is never written, so it plays a file that vanished between the choice and the add.
    // The upper-case ending also has to pass the type check.
    const QString vanished = Input(QStringLiteral("gone.JPG"));
    Add(window, {photo, vanished});
    QVERIFY(!window.AddFilesOverlayBtn()->isVisible());
    MyTreeWidget *list = window.PhotoList();
    QCOMPARE(list->columnCount(), 9);
    // These four columns carry data about the row and are not for the user. Other code reads them
    // by number, so moving a column changes more than the look of the list.
    for (int column : {3, 4, 5, 6})
        QVERIFY(list->isColumnHidden(column));
    QCOMPARE(list->headerItem()->text(2), QStringLiteral(" Size (KB)"));
    QCOMPARE(list->topLevelItemCount(), 2);
    const QTreeWidgetItem *row = list->topLevelItem(0);
    const QFileInfo info(photo);
    QCOMPARE(row->text(0), QStringLiteral("exif2.jpg"));
    QCOMPARE(row->text(1), photo);
    // Column 2 shows whole kilobytes, while the hidden column 5 below keeps the exact byte count.
    QCOMPARE(row->text(2), QString::number(info.size() / 1024));
    QCOMPARE(row->text(3), QStringLiteral("0"));
    QCOMPARE(row->text(4), QStringLiteral("1"));
    QCOMPARE(row->text(5), QString::number(info.size()));
    QCOMPARE(row->text(6), photo);
    QCOMPARE(row->text(7), info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    // Empty where the file system keeps no creation time.
    QCOMPARE(row->text(8), info.birthTime().isValid()
                               ? info.birthTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"))
                               : QString());
    QCOMPARE(row->checkState(0), Qt::Checked);
    // The desktop's icon for the name (none where the theme has none).
    QCOMPARE(row->icon(0).isNull(), platform::SystemIconForName(QStringLiteral("exif2.jpg"), false).isNull());
    const QTreeWidgetItem *gone = list->topLevelItem(1);
    // A vanished file still gets a row, with size 0, no dates and "1" in column 3, where a file
    // that exists has "0".
    QCOMPARE(gone->text(2), QStringLiteral("0"));
    QCOMPARE(gone->text(3), QStringLiteral("1"));
    QVERIFY(gone->text(7).isEmpty() && gone->text(8).isEmpty());
    QCOMPARE(window.checkBox1->checkState(), Qt::Checked);
    // Cancelled once rows were added: nothing changes.
    Add(window, {});
    QCOMPARE(list->topLevelItemCount(), 2);
    QVERIFY(!window.AddFilesOverlayBtn()->isVisible());
}

void TestMendolithRepairRun::boxes_data()
{
    // Steps over a list of three photos: "uN" unchecks row N by a click,
    // "box" clicks the select-all box, "remove" clicks Remove File, "add3"
    // adds three more photos.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("box"); // Qt::CheckState
    QTest::addColumn<bool>("boxEnabled");
    QTest::addColumn<bool>("repair");
    QTest::addColumn<bool>("remove");
    // One unchecked row out of three puts the select-all box in its partial state; Repair and
    // Remove stay enabled as long as something is checked.
    QTest::newRow("one unchecked by a click") << QStringList{"u1"} << 3 << int(Qt::PartiallyChecked) << true << true
                                              << true;
    QTest::newRow("all unchecked by clicks") << QStringList{"u0", "u1", "u2"} << 3 << int(Qt::Unchecked) << true
                                             << false << false;
    // From the partial state a click goes to all checked, not to all unchecked, so a second click
    // is needed to clear the list.
    QTest::newRow("box after a partial state checks all") << QStringList{"u1", "box"} << 3 << int(Qt::Checked)
                                                          << true << true << true;
    QTest::newRow("box off") << QStringList{"box"} << 3 << int(Qt::Unchecked) << true << false << false;
    QTest::newRow("remove all checked") << QStringList{"remove"} << 0 << int(Qt::Unchecked) << false << false
                                        << false;
    // Photo 0 is unchecked and survives, photos 1 and 2 go. Remove stays enabled after a removal
    // that leaves a row, while Repair needs a checked one.
    QTest::newRow("remove keeps the unchecked") << QStringList{"u0", "remove"} << 1 << int(Qt::Unchecked) << true
                                                << false << true;
    // The box clears the three old rows and the three new ones arrive checked, so three of six are
    // checked and the box must turn partial by itself.
    QTest::newRow("three added to unchecked rows") << QStringList{"box", "add3"} << 6 << int(Qt::PartiallyChecked)
                                                   << true << true << true;
}

void TestMendolithRepairRun::boxes()
{
    QFETCH(QStringList, steps);
    QFETCH(int, rows);
    QFETCH(int, box);
    QFETCH(bool, boxEnabled);
    QFETCH(bool, repair);
    QFETCH(bool, remove);
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList photos;
    // All six files are written at the start, but only the first three are added here; the others
    // wait for an "add3" step.
    for (const char *name : {"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg", "p5.jpg"}) {
        photos << Input(QLatin1String(name));
        QVERIFY(WriteAll(photos.last(), "photo"));
    }
    Add(window, photos.mid(0, 3));
    MyTreeWidget *list = window.PhotoList();
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1Char('u'))) {
            QTreeWidgetItem *row = list->topLevelItem(step.mid(1).toInt());
            // Changing the state in code does not emit itemClicked, the signal a real click would
            // bring. It is therefore emitted by hand after the change, in the order a user's click
            // produces.
            row->setCheckState(0, Qt::Unchecked);
            emit list->itemClicked(row, 0);
        } else if (step == QLatin1String("box")) {
            window.checkBox1->click();
        } else if (step == QLatin1String("remove")) {
            window.RemovFileBtnN->click();
        } else if (step == QLatin1String("add3")) {
            Add(window, photos.mid(3));
        }
    }
    QCOMPARE(list->topLevelItemCount(), rows);
    QCOMPARE(int(window.checkBox1->checkState()), box);
    QCOMPARE(window.checkBox1->isEnabled(), boxEnabled);
    QCOMPARE(window.StartRepairFilesBtnN->isEnabled(), repair);
    QCOMPARE(window.RemovFileBtnN->isEnabled(), remove);
    // With three states left on, Qt would cycle the box through the partial state on later clicks.
    // After a click that checks everything the box must be back to two states, with every row in
    // step.
    if (steps.contains(QStringLiteral("box")) && box == int(Qt::Checked)) {
        QVERIFY(!window.checkBox1->isTristate());
        for (int i = 0; i < rows; ++i)
            QCOMPARE(list->topLevelItem(i)->checkState(0), Qt::Checked);
    }
    if (rows == 0)
        QVERIFY(!window.label_2->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// The repair run, real engine and thread

void TestMendolithRepairRun::repairRun()
{
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A ".png" renamed ".cr2": the RAW road writes nothing.
    const QString fake = Input(QStringLiteral("fake.cr2"));
    // The "png:" prefix makes convert write PNG data in spite of the file's ending. The program's
    // output is expected to be empty, so any message from it fails the test here and not later in
    // the repair.
    QVERIFY(RunProgram(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("20x20"),
                                                   QStringLiteral("xc:red"), QStringLiteral("png:") + fake})
                .isEmpty());
    QVERIFY(WriteAll(Input(QStringLiteral("bad.heic")), "not a HEIC file at all"));
    // The order is part of the test: entry r is compared with expected[r], gets row r in the
    // result list and the id 10000 + r.
    const QStringList photos{Fixture(QStringLiteral("exif2.jpg")),
                             Fixture(QStringLiteral("cut60.jpg")),
                             Fixture(QStringLiteral("zeros.jpg")),
                             Fixture(QStringLiteral("meta3x2-iloc-zeroed.heic"), QStringLiteral("grid.HEIC")),
                             Input(QStringLiteral("bad.heic")),
                             fake};
    Add(window, photos);
    QVERIFY(Repair(window));

    MyTreeWidget *list = window.ResultList();
    QCOMPARE(list->topLevelItemCount(), 6);
    QCOMPARE(window.QueuedFileCount(), 6);
    const QString work = RepairState::WorkFolder;
    QCOMPARE(work, DefaultWorkFolder());
    QVERIFY(work.startsWith(platform::PrivateTempFolder() + QLatin1Char('/')));
    // The mask 0x0077 covers read, write and execute for the group and for others. None may be
    // set, so only the owner can look into the folder that holds the work folder.
    QVERIFY(!(QFileInfo(platform::PrivateTempFolder()).permissions() & QFileDevice::Permissions(0x0077)));

    // What one photo should leave behind: the source row's state and one label and name for each
    // output row. `labels` and `children` run in parallel, and both are empty where nothing was
    // written.
    struct Expected
    {
        int state;
        QStringList labels;
        QStringList children;
        QString folder; // below the work folder
    };
    // As these rows show, 5 goes with a repaired photo and 2 with a failed JPEG or HEIC that
    // offers Advance Repair. The fake RAW file gets 3, which offers no button. The HEIC output
    // takes a lower-case ending although the input was "grid.HEIC".
    const Expected expected[] = {
        {5, {"Repaired", "Thumbnail", "Thumbnail"}, {"exif2.jpg", "exif2_[T1].jpg", "exif2_[T2].jpg"}, ""},
        {5, {"Repaired with visible damage"}, {"cut60.jpg"}, ""},
        {2, {}, {}, ""},
        {5, {"Repaired"}, {"grid.heic"}, "HEIC_Repaired/"},
        {2, {}, {}, ""},
        {3, {}, {}, ""},
    };
    for (int r = 0; r < 6; ++r) {
        const QTreeWidgetItem *source = list->topLevelItem(r);
        const Expected &want = expected[r];
        QCOMPARE(source->text(2), photos[r]);
        QCOMPARE(source->text(5), QString::number(10000 + r));
        QCOMPARE(source->text(6), QStringLiteral("1"));
        QCOMPARE(int(BrowseRepairDlg::RowState(source)), want.state);
        QCOMPARE(Labels(source), want.labels);
        // The button list and the result rows are tied by this id as well as by position, so both
        // have to agree for a press to reach the right photo.
        QCOMPARE(window.RowButtons().at(r)->id, quint32(10000 + r));
        CustomButton *button = window.RowButtons().at(r)->button;
        if (want.state == 2) {
            QVERIFY(button->isVisible());
            QCOMPARE(button->text(), QStringLiteral("Advance Repair"));
        } else {
            QVERIFY(button->text().isEmpty());
            // The list shows its row widgets again on every layout: a
            // hidden button is one without text that takes no press.
            QVERIFY(!button->isEnabled());
        }
        // Finished rows lose their boxes; the others are checked.
        QCOMPARE(HasCheckBox(source), want.state != 5 && want.state != 2);
        QVERIFY(source->text(3).isEmpty());
        for (int c = 0; c < source->childCount(); ++c) {
            const QTreeWidgetItem *child = source->child(c);
            QCOMPARE(child->text(0), want.children[c]);
            QCOMPARE(child->text(4), QStringLiteral("4"));
            // Output rows start checked, although the repaired photo above them has lost its own
            // box.
            QCOMPARE(child->checkState(0), Qt::Checked);
            // Thumbnails are kept in a folder of their own: "exif2_[T1].jpg" lies in "Thumbnail
            // Repaired/", while "exif2.jpg" lies directly in the work folder.
            const QString subfolder = child->text(0).contains(QLatin1String("_[T")) ? QStringLiteral("Thumbnail Repaired/")
                                                                                     : want.folder;
            const QString file = work + QLatin1Char('/') + subfolder + child->text(0);
            QVERIFY2(QFileInfo(file).isFile(), qPrintable(file));
            if (want.folder.isEmpty()) {
                // The expected resolution comes from djpeg reading the written file, so the column
                // is checked against a decoder other than the window's own code.
                const QSize size = DjpegSize(file);
                QVERIFY2(size.isValid(), qPrintable(file));
                QCOMPARE(child->text(3), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
            } else {
                QVERIFY(child->text(3).isEmpty()); // no resolution for HEIC
                const QString png = m_inputs->filePath(QStringLiteral("grid.png"));
                int exit = -1;
                // The written HEIC is converted by an outside program, which proves that others
                // can open it. Its size must match the reference picture of the grid the fixture
                // was made from.
                RunProgram(QStringLiteral("heif-convert"), {file, png}, &exit);
                QCOMPARE(exit, 0);
                QCOMPARE(QImage(png).size(), QImage(m_heics.filePath(QStringLiteral("meta3x2.png"))).size());
            }
        }
    }
    // Only the RAW row carries this text in the label column; its tooltip must hold something, so
    // that the user can find a reason.
    QCOMPARE(list->topLevelItem(5)->text(1), QStringLiteral("Not repaired"));
    QVERIFY(!list->topLevelItem(5)->toolTip(0).isEmpty());
    QVERIFY(list->topLevelItem(1)->child(0)->toolTip(1).startsWith(QLatin1String("repaired with visible damage: ")));
    // The page after the run.
    QVERIFY(window.HasFinishedRows());
    QVERIFY(window.checkBox1_2->isChecked() && window.checkBox1_2->isEnabled());
    QVERIFY(list->isEnabled() && window.ThumbChkbx->isEnabled() && window.ShowLabl->isEnabled());
    QVERIFY(window.BackBtn->isEnabled() && !window.StopRepairProcessBtn->isVisible());
    QVERIFY(!window.progressBar->isVisible());
    QVERIFY(window.frame2->isVisible() && !window.frame->isVisible());
    // The results page grabbed; the row buttons' and the page's captions fit.
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>()) {
        if (button->isVisible() && !button->text().isEmpty())
            QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) <= button->width(),
                     qPrintable(button->objectName() + QLatin1Char(' ') + button->text()));
    }
    // The picture of the page is saved only when this variable names a folder, so an ordinary run
    // writes no screenshot.
    const QString folder = qEnvironmentVariable("SX_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        QVERIFY(window.grab().save(folder + QStringLiteral("/mendolith_results_1.png")));
    }
}

void TestMendolithRepairRun::progressTexts_data()
{
    QTest::addColumn<QStringList>("fixtures");
    QTest::addColumn<QStringList>("percents");
    QTest::newRow("one photo") << QStringList{"exif.jpg"} << QStringList{"100 %"};
    // The percentage is 100 * k / 3 with the fraction dropped, which gives 33, 66 and 100. A photo
    // that cannot be repaired, such as zeros.jpg, counts as a step like any other.
    QTest::newRow("three photos") << QStringList{"exif.jpg", "baseline.jpg", "zeros.jpg"}
                                  << QStringList{"33 %", "66 %", "100 %"};
}

void TestMendolithRepairRun::progressTexts()
{
    QFETCH(QStringList, fixtures);
    QFETCH(QStringList, percents);
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList paths;
    for (const QString &fixture : fixtures)
        paths << Fixture(fixture);
    Add(window, paths);
    QStringList progress, percent;
    QList<int> values;
    // Connected before the run so that the first text is not missed. With the window as context
    // the lambda runs in the GUI thread, so the plain lists need no lock.
    connect(&window, &BrowseRepairDlg::ShowProgressLabel, &window,
            [&](const QString &text, const QString &value) {
                progress << text;
                percent << value;
            });
    // Zero is left out because setting the bar back to its start is not a photo's step.
    connect(window.progressBar, &QProgressBar::valueChanged, &window, [&](int value) {
        if (value > 0)
            values << value;
    });
    QVERIFY(Repair(window));
    QStringList texts;
    QList<int> steps;
    for (int k = 1; k <= fixtures.size(); ++k) {
        texts << QStringLiteral("Repairing file %1 of %2").arg(k).arg(fixtures.size());
        steps << k;
    }
    QCOMPARE(progress, texts);
    QCOMPARE(percent, percents);
    // The bar stands at k from the moment photo k begins.
    QCOMPARE(values, steps);
    QCOMPARE(window.progressBar->maximum(), fixtures.size());
}

// The listing of a photo's outputs, over a loop seam that hands back what
// an engine would have listed: real JPEG files of chosen widths.
void TestMendolithRepairRun::listingRules_data()
{
    // outputs: "name=width" (a JPEG that wide), "name=bad" (a file no reader
    // takes, counted repaired), "name=failed" (the decoder's verdict failed)
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QStringList>("outputs");
    QTest::addColumn<QStringList>("rows");   // name:label:state of each output row
    QTest::addColumn<int>("state");          // the source row's
    // The first output is the photo itself and keeps the label Repaired; names that end in "_[T1]"
    // or "_[T2]" become thumbnails. Each output starts in state 4.
    QTest::newRow("JPEG: repaired and two thumbnails")
        << "a.jpg" << QStringList{"/a.jpg=64", "/a_[T1].jpg=16", "/a_[T2].jpg=8"}
        << QStringList{"a.jpg:Repaired:4", "a_[T1].jpg:Thumbnail:4", "a_[T2].jpg:Thumbnail:4"} << 5;
    QTest::newRow("JPEG: no row for _[T4]") << "a.JPEG" << QStringList{"/a.JPEG=64", "/a_[T4].jpeg=8"}
                                            << QStringList{"a.JPEG:Repaired:4"} << 5;
    // When a thumbnail comes first the whole list is turned round, not just the photo moved up:
    // T1, T2, photo becomes photo, T2, T1.
    QTest::newRow("JPEG: first name _[T1], reversed")
        << "a.jpg" << QStringList{"/a_[T1].jpg=16", "/a_[T2].jpg=8", "/a.jpg=64"}
        << QStringList{"a.jpg:Repaired:4", "a_[T2].jpg:Thumbnail:4", "a_[T1].jpg:Thumbnail:4"} << 5;
    // Only a thumbnail: the photo itself is not repaired and offers Advance Repair.
    QTest::newRow("JPEG: thumbnails only fail") << "a.jpg" << QStringList{"/a_[T1].jpg=16"}
                                                << QStringList{"a_[T1].jpg:Thumbnail:4"} << 2;
    // RAW outputs are told apart by width and not by name: of 1616 and 160 the narrower one is the
    // thumbnail, whichever comes first.
    QTest::newRow("RAW: 1616 then 160") << "b.Cr2" << QStringList{"/b1.jpg=1616", "/b2.jpg=160"}
                                        << QStringList{"b1.jpg:Extracted:4", "b2.jpg:Thumbnail:4"} << 5;
    QTest::newRow("RAW: 160 then 1616") << "b.NEF" << QStringList{"/b1.jpg=160", "/b2.jpg=1616"}
                                        << QStringList{"b1.jpg:Thumbnail:4", "b2.jpg:Extracted:4"} << 5;
    // With equal widths neither picture is the smaller one, so both are labelled Extracted.
    QTest::newRow("RAW: equal widths") << "b.dng" << QStringList{"/b1.jpg=160", "/b2.jpg=160"}
                                       << QStringList{"b1.jpg:Extracted:4", "b2.jpg:Extracted:4"} << 5;
    // The order of the widths matters from the third output on. Here the 120 wide picture follows
    // the wider one and is listed with neither label nor state; in the next row the same three
    // widths in falling order make it a thumbnail.
    QTest::newRow("RAW: 160, 1616, 120") << "b.cr2" << QStringList{"/b1.jpg=160", "/b2.jpg=1616", "/b3.jpg=120"}
                                         << QStringList{"b1.jpg:Thumbnail:4", "b2.jpg:Extracted:4", "b3.jpg::"} << 5;
    QTest::newRow("RAW: 1616, 160, 120") << "b.cr2" << QStringList{"/b1.jpg=1616", "/b2.jpg=160", "/b3.jpg=120"}
                                         << QStringList{"b1.jpg:Extracted:4", "b2.jpg:Thumbnail:4",
                                                        "b3.jpg:Thumbnail:4"}
                                         << 5;
    QTest::newRow("an unreadable output is 0x0") << "c.tif" << QStringList{"/c.jpg=bad"}
                                                 << QStringList{"c.jpg:Extracted:4"} << 5;
    // The same verdict ends differently by type: a RAW photo goes to state 3, and the JPEG in the
    // next row goes to 2 and offers Advance Repair.
    QTest::newRow("an output that does not decode is no result") << "c.orf" << QStringList{"/c.jpg=failed"}
                                                                 << QStringList{} << 3;
    QTest::newRow("JPEG whose only output does not decode fails") << "d.jpg" << QStringList{"/d.jpg=failed"}
                                                                  << QStringList{} << 2;
}

// Builds the outcome an engine would report and lets the real loop list it through the RepairPhoto
// seam. The photo added to the window is a dummy, as the seam never opens it.
void TestMendolithRepairRun::listingRules()
{
    QFETCH(QString, photo);
    QFETCH(QStringList, outputs);
    QFETCH(QStringList, rows);
    QFETCH(int, state);
    QTemporaryDir made;
    RepairOutcome outcome;
    outcome.status = RepairOutcome::Status::Ran;
    QHash<QString, QSize> sizes;
    for (const QString &output : outputs) {
        // For "/a.jpg=64" the name is "/a.jpg", the rest is "64", and the file is made as "a.jpg".
        // The leading slash stays in outputNames and is dropped wherever a file or a row is named.
        const QString name = output.section(QLatin1Char('='), 0, 0);
        const QString what = output.section(QLatin1Char('='), 1);
        const QString path = made.filePath(name.mid(1));
        if (what == QLatin1String("bad")) {
            QVERIFY(WriteAll(path, "no picture"));
        } else {
            // An output marked failed is still a sound JPEG, 8 wide. Only its verdict can keep it
            // out of the list, so the row tests the verdict and not the reader.
            const int width = what == QLatin1String("failed") ? 8 : what.toInt();
            QCOMPARE(RunProgram(QStringLiteral("convert"),
                                {QStringLiteral("-size"), QStringLiteral("%1x6").arg(width), QStringLiteral("xc:gray"),
                                 QStringLiteral("jpg:") + path}),
                     QString());
            // Filled only for real JPEGs. A "bad" output has no entry, so the lookup below returns
            // an invalid size and "0x0" is expected.
            sizes[name.mid(1)] = DjpegSize(path);
        }
        PhotoCheck check;
        check.verdict = what == QLatin1String("failed") ? PhotoVerdict::Failed : PhotoVerdict::Repaired;
        // The three lists run in parallel: entry i of each describes the same output, so all three
        // must grow together.
        outcome.outputNames << name;
        outcome.outputPaths << path;
        outcome.outputChecks << check;
    }
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(WriteAll(Input(photo), "photo"));
    Add(window, {Input(photo)});
    // The outcome is copied into the lambda, since the repair thread calls it and not the thread
    // that built it.
    window.RepairPhoto = [outcome](const QString &) { return outcome; };
    QVERIFY(Repair(window));
    const QTreeWidgetItem *source = window.ResultList()->topLevelItem(0);
    QStringList got;
    for (int c = 0; c < source->childCount(); ++c) {
        const QTreeWidgetItem *child = source->child(c);
        got << child->text(0) + QLatin1Char(':') + child->text(1) + QLatin1Char(':') + child->text(4);
        const QSize size = sizes.value(child->text(0));
        QCOMPARE(child->text(3), size.isValid() ? QStringLiteral("%1x%2").arg(size.width()).arg(size.height())
                                                : QStringLiteral("0x0"));
    }
    QCOMPARE(got, rows);
    QCOMPARE(int(BrowseRepairDlg::RowState(source)), state);
    const CustomButton *button = window.RowButtons().first()->button;
    QCOMPARE(button->text() == QLatin1String("Advance Repair"), state == 2);
    // Every button shown does something: none is left blank.
    QVERIFY(!button->isVisible() || !button->text().isEmpty());
    // A photo that offers Advance Repair must also say why in its tooltip.
    if (state == 2)
        QVERIFY(!source->toolTip(1).isEmpty());
}

// The resolution column reads width x height, as jpeginfo prints the size
// of the output ("800 x  600"), for landscape, portrait and odd sizes.
void TestMendolithRepairRun::resolutions_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("landscape 800x600") << QSize(800, 600);
    QTest::newRow("portrait 600x800") << QSize(600, 800);
    // The single pixel and the two strips catch a resolution that is swapped, rounded or taken
    // from a scaled picture, which a common size might hide.
    QTest::newRow("one pixel") << QSize(1, 1);
    QTest::newRow("wide strip 2999x7") << QSize(2999, 7);
    QTest::newRow("tall strip 9x1001") << QSize(9, 1001);
}

void TestMendolithRepairRun::resolutions()
{
    QFETCH(QSize, size);
    QTemporaryDir made;
    const QString path = made.filePath(QStringLiteral("p.jpg"));
    QCOMPARE(RunProgram(QStringLiteral("convert"), {QStringLiteral("-size"),
                                                    QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                                                    QStringLiteral("xc:gray"), QStringLiteral("jpg:") + path}),
             QString());
    // jpeginfo prints the path, the width, an "x" and the height, with padding that simplified()
    // takes out. Field 2 is checked to be the "x" so that a changed layout fails here and not as a
    // wrong size.
    const QStringList info = RunProgram(QStringLiteral("jpeginfo"), {path}).simplified().split(QLatin1Char(' '));
    QVERIFY2(info.size() > 3 && info[2] == QLatin1String("x"), qPrintable(info.join(QLatin1Char(' '))));
    const QString oracle = info[1] + QLatin1Char('x') + info[3];

    RepairOutcome outcome;
    outcome.status = RepairOutcome::Status::Ran;
    outcome.outputNames << QStringLiteral("/p.jpg");
    outcome.outputPaths << path;
    PhotoCheck check;
    check.verdict = PhotoVerdict::Repaired;
    outcome.outputChecks << check;
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(WriteAll(Input(QStringLiteral("p.jpg")), "photo"));
    Add(window, {Input(QStringLiteral("p.jpg"))});
    window.RepairPhoto = [outcome](const QString &) { return outcome; };
    QVERIFY(Repair(window));
    const QTreeWidgetItem *source = window.ResultList()->topLevelItem(0);
    QCOMPARE(source->childCount(), 1);
    QCOMPARE(source->child(0)->text(3), oracle);
    // The oracle itself is checked against the size that was ordered, so the comparison above
    // cannot pass with both sides wrong in the same way.
    QCOMPARE(oracle, QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
}

// Two camera names that differ only in the middle stay apart in both lists
// at the default size, each whole in its cell, with its whole text as tip.
void TestMendolithRepairRun::namesReadable()
{
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The names differ in a single digit in the middle. A cell that shortens them there would show
    // two equal rows.
    const QStringList names{"IMG_1001_tables_zeroed.JPG", "IMG_1002_tables_zeroed.JPG"};
    QStringList paths;
    for (const QString &name : names) {
        paths << Input(name);
        QVERIFY(WriteAll(paths.last(), "photo"));
    }
    Add(window, paths);
    // Add and Remove stand clear of the list, where they can be pressed.
    for (QPushButton *button : {window.AddFilesBtnN, window.RemovFileBtnN}) {
        QVERIFY(button->isVisible() && button->isEnabled());
        // Overlapping geometry would let one widget cover the other and take its presses, although
        // both still count as visible and enabled.
        QVERIFY2(!button->geometry().intersects(window.PhotoList()->geometry()), qPrintable(button->objectName()));
    }
    QVERIFY(!window.AddFilesBtnN->geometry().intersects(window.RemovFileBtnN->geometry()));
    // Room for the text once the check box, the icon and the margins are
    // drawn (a child row is one indentation further in).
    const auto fits = [](const QTreeWidget *list, const QTreeWidgetItem *row) {
        int depth = 0;
        for (const QTreeWidgetItem *up = row->parent(); up; up = up->parent())
            ++depth;
        const int room = list->header()->sectionSize(0) - depth * list->indentation() - list->iconSize().width()
                         - list->style()->pixelMetric(QStyle::PM_IndicatorWidth) - 16;
        const int need = QFontMetrics(row->font(0)).horizontalAdvance(row->text(0));
        return need <= room;
    };
    for (int r = 0; r < names.size(); ++r) {
        const QTreeWidgetItem *row = window.PhotoList()->topLevelItem(r);
        QCOMPARE(row->text(0), names[r]);
        QVERIFY2(fits(window.PhotoList(), row), qPrintable(names[r]));
        QCOMPARE(row->toolTip(0), paths[r]);
        QCOMPARE(row->toolTip(1), paths[r]);
    }
    RepairOutcome outcome;
    outcome.status = RepairOutcome::Status::Ran;
    // An outcome that ran, found one invalid file and wrote nothing. The rows then get a message
    // in their tooltip, which is what the last check needs.
    outcome.invalidFiles = 1;
    window.RepairPhoto = [outcome](const QString &) { return outcome; };
    QVERIFY(Repair(window));
    for (int r = 0; r < names.size(); ++r) {
        const QTreeWidgetItem *row = window.ResultList()->topLevelItem(r);
        QVERIFY2(fits(window.ResultList(), row), qPrintable(names[r]));
        // After the run the tip holds more than the path: the full path stays on the first line
        // and the result's text follows below it.
        QVERIFY2(row->toolTip(0).startsWith(paths[r] + QLatin1Char('\n')), qPrintable(row->toolTip(0)));
    }
}

// ---------------------------------------------------------------------------------------------
// Stop, close, Back

void TestMendolithRepairRun::stopDuringRun_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("opened");
    QTest::addColumn<QStringList>("states");
    // OkBtn_2 is the Yes of this question and OkBtn the No. After Yes, photo 2 keeps state 1
    // although the engine had finished it: a result that arrives after the stop is not listed.
    QTest::newRow("Yes") << "OkBtn_2" << 2 << QStringList{"5", "1", "1", "1"};
    QTest::newRow("No") << "OkBtn" << 4 << QStringList{"5", "5", "5", "5"};
}

// The stop confirmed while photo 2 of 4 is being repaired: photos 3 and 4
// are never handed to the engine.
void TestMendolithRepairRun::stopDuringRun()
{
    QFETCH(QString, answer);
    QFETCH(int, opened);
    QFETCH(QStringList, states);
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QStringList paths;
    // One sound fixture under four names, so a row that does not reach state 5 can only owe that
    // to the stop.
    for (int i = 1; i <= 4; ++i)
        paths << Fixture(QStringLiteral("baseline.jpg"), QStringLiteral("photo%1.jpg").arg(i));
    Add(window, paths);
    // `recorded` is written by the repair thread while the GUI thread polls it, so both take this
    // lock until the thread has ended.
    QMutex mutex;
    QStringList recorded;
    // Holds photo 2 open inside the seam until the question is answered. Without it the run might
    // be over before Stop is pressed.
    QSemaphore secondMayEnd;
    window.RepairPhoto = [&](const QString &path) {
        {
            QMutexLocker lock(&mutex);
            recorded << path;
        }
        const RepairOutcome outcome = RepairOneFile(path);
        if (path == paths[1])
            secondMayEnd.acquire();
        return outcome;
    };
    bool aborted = false;
    connect(&window.RepairThread(), &QRepairThread::AbortProcess, &window, [&] { aborted = true; });
    window.StartRepairFilesBtnN->click();
    // Two recorded paths mean that photo 1 is done and photo 2 is in the engine or waiting on the
    // semaphore, which is the moment the test needs.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            QMutexLocker lock(&mutex);
            return recorded.size() == 2;
        }(),
        60000);
    QVERIFY(window.StopRepairProcessBtn->isVisible());
    // Armed before the click, as the click does not return until the dialog is closed.
    AnswerWhenShown<StopDlg>(&window, answer);
    window.StopRepairProcessBtn->click(); // the question runs modally until answered
    // Released only after the answer has been dealt with, so the loop meets a decided stop when it
    // goes on. Released earlier, it could start photo 3 first.
    secondMayEnd.release();
    QVERIFY(QTest::qWaitFor([&] { return !window.RepairThread().isRunning() && window.SaveRepairBtn->isVisible(); },
                            120000));
    QCOMPARE(recorded, paths.mid(0, opened));
    QStringList got;
    for (int r = 0; r < 4; ++r)
        got << window.ResultList()->topLevelItem(r)->text(4);
    QCOMPARE(got, states);
    // The abort signal belongs to the stopped run alone; after No the run must end in the normal
    // way.
    QCOMPARE(aborted, opened == 2);
    QVERIFY(window.BackBtn->isEnabled() && !window.StopRepairProcessBtn->isVisible());
}

// Closing (Yes) while the loop is busy stops it and does not hang.
void TestMendolithRepairRun::closeDuringRun()
{
    auto window = std::make_unique<BrowseRepairDlg>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Add(*window, {Fixture(QStringLiteral("baseline.jpg")), Fixture(QStringLiteral("exif.jpg"))});
    // Counted in the repair thread and read in the GUI thread, hence atomic.
    std::atomic<int> calls{0};
    window->RepairPhoto = [&](const QString &path) {
        ++calls;
        // Busy until the close asks the run to stop.
        while (!RepairState::AbortRequested)
            QThread::yieldCurrentThread();
        return RepairOneFile(path);
    };
    window->StartRepairFilesBtnN->click();
    // The count reaches 1 when the first photo is inside the seam, so the close below is sure to
    // meet a busy loop.
    QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 1, 60000);
    AnswerWhenShown<CloseApplicationDlg>(window.get(), QStringLiteral("YesBtn"));
    // There is no wait after this click. The checks that follow hold only if closing has itself
    // stopped the thread, waited for its end and removed the work folder.
    window->CloseBtn_2->click();
    QVERIFY(!window->isVisible());
    QVERIFY(!window->RepairThread().isRunning());
    QCOMPARE(calls.load(), 1);
    QVERIFY(!QFileInfo::exists(DefaultWorkFolder()));
    // The window goes first here. Left to the end of the scope, it would outlive `calls`, which
    // its seam refers to and which is declared later.
    window.reset();
}

// The window goes while its loop works: the loop waits for nothing of the
// GUI thread from then on, and the window's end waits for the loop.
void TestMendolithRepairRun::destroyedDuringRun()
{
    auto window = std::make_unique<BrowseRepairDlg>();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    Add(*window, {Fixture(QStringLiteral("baseline.jpg")), Fixture(QStringLiteral("exif.jpg")),
                  Fixture(QStringLiteral("exif2.jpg"))});
    std::atomic<int> calls{0};
    window->RepairPhoto = [&](const QString &path) {
        // The deletion is posted to the application object because widgets may be destroyed only
        // in the GUI thread, and because the window's end waits for this very thread. Done
        // directly here, the thread would wait for itself.
        if (++calls == 1) // the next row's question to the GUI thread meets the window's end
            QMetaObject::invokeMethod(qApp, [&] { window.reset(); }, Qt::QueuedConnection);
        return RepairOneFile(path);
    };
    window->StartRepairFilesBtnN->click();
    QTRY_VERIFY_WITH_TIMEOUT(!window, 60000);
    // The loop may or may not have taken the second photo when the window goes, so one call and
    // two are both right. The third photo must not be reached.
    QVERIFY(calls.load() <= 2);
}

void TestMendolithRepairRun::listSheets_data()
{
    QTest::addColumn<float>("scale");
    QTest::addColumn<QString>("folder"); // empty: no sheet
    QTest::addColumn<int>("section");
    QTest::newRow("1.0") << 1.0f << ":/images/96-DPI/" << 20;
    QTest::newRow("1.25") << 1.25f << ":/images/120-DPI/" << 20;
    QTest::newRow("1.5") << 1.5f << ":/images/144-DPI/" << 24;
    // The picture folder and the row height are chosen separately: 1.75 uses the 144-DPI pictures
    // as 1.5 does, but with sections of 40 pixels and not 24.
    QTest::newRow("1.75") << 1.75f << ":/images/144-DPI/" << 40;
    // Not every scale has a sheet; for this one both lists must end up with an empty one, and the
    // test stops there.
    QTest::newRow("2.25 has none") << 2.25f << "" << 0;
    QTest::newRow("2.5") << 2.5f << ":/images/144-DPI/" << 40;
}

// Both lists take the scale's sheet; every picture it names decodes.
void TestMendolithRepairRun::listSheets()
{
    QFETCH(float, scale);
    QFETCH(QString, folder);
    QFETCH(int, section);
    // Set before the window is made, so that the constructor already sees this scale; cleanup()
    // puts the default back.
    gRepairProgram.Scale = scale;
    BrowseRepairDlg window;
    QVERIFY(WriteAll(Input(QStringLiteral("a.jpg")), "photo"));
    // The window is never shown here, so no button counts as visible and Add() takes the overlay
    // button, whose click works on a hidden widget too.
    Add(window, {Input(QStringLiteral("a.jpg"))});
    const QString sheet = BrowseRepairDlg::ListStyleSheet(scale);
    QCOMPARE(window.PhotoList()->styleSheet(), sheet);
    QCOMPARE(window.ResultList()->styleSheet(), sheet);
    if (folder.isEmpty()) {
        QVERIFY(sheet.isEmpty());
        return;
    }
    QVERIFY(sheet.contains(QStringLiteral("height: %1px").arg(section)));
    // Captures what stands between the brackets of each url(...), which is a resource path that
    // QImage can open directly.
    static const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
    int pictures = 0;
    for (auto it = url.globalMatch(sheet); it.hasNext(); ++pictures) {
        const QString picture = it.next().captured(1);
        QVERIFY2(picture.startsWith(folder) && !QImage(picture).isNull(), qPrintable(picture));
    }
    // The count guards the loop above: if the pattern stopped matching, the loop would check
    // nothing and still pass.
    QCOMPARE(pictures, 25);
    // Each value is cut, not rounded: at 1.25 the list stands at 27, 312 (from 27.5 and 312.5) and
    // measures 1006 by 315.
    QCOMPARE(window.PhotoList()->geometry(), QRect(int(22 * scale), int(250 * scale), int(805 * scale), int(252 * scale)));
}

void TestMendolithRepairRun::back_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("resets");
    QTest::newRow("Yes") << "YesBtn" << true;
    QTest::newRow("No") << "NoBtn" << false;
    // Closing the question with Escape must count as No, so that no result is lost without a clear
    // Yes.
    QTest::newRow("Escape") << "Escape" << false;
}

void TestMendolithRepairRun::back()
{
    QFETCH(QString, answer);
    QFETCH(bool, resets);
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // This photo is unchecked before the run. It gets no result row, which is why one row is
    // expected for two photos, and its empty box shows later whether Back kept the boxes.
    QVERIFY(WriteAll(Input(QStringLiteral("left.jpg")), "photo"));
    Add(window, {Fixture(QStringLiteral("exif2.jpg")), Input(QStringLiteral("left.jpg"))});
    QTreeWidgetItem *left = window.PhotoList()->topLevelItem(1);
    left->setCheckState(0, Qt::Unchecked);
    emit window.PhotoList()->itemClicked(left, 0);
    QVERIFY(Repair(window));
    const QString work = RepairState::WorkFolder;
    // The output has to exist beforehand, or its absence after a Yes would prove nothing.
    QVERIFY(QFileInfo::exists(work + QStringLiteral("/exif2.jpg")));
    // A Yes given to an earlier question does not count here.
    PhotoAnswers::CloseDialogSender = QStringLiteral("YesBtn");
    AnswerWhenShown<BackApplicationDlg>(&window, answer);
    window.BackBtn->click();
    // `frame` is the page with the photo list and `frame2` the one with the results; exactly one
    // of them shows.
    QCOMPARE(window.frame->isVisible(), resets);
    QCOMPARE(window.frame2->isVisible(), !resets);
    QCOMPARE(window.ResultList()->topLevelItemCount(), resets ? 0 : 1);
    QCOMPARE(window.RowButtons().size(), resets ? 0 : 1);
    QCOMPARE(window.HasFinishedRows(), !resets);
    QCOMPARE(QFileInfo::exists(work + QStringLiteral("/exif2.jpg")), !resets);
    QCOMPARE(QFileInfo::exists(work + QStringLiteral("/Thumbnail Repaired/exif2_[T1].jpg")), !resets);
    // Back empties the folder of thumbnails but leaves the folder itself in place, whichever
    // answer was given.
    QVERIFY(QFileInfo(work + QStringLiteral("/Thumbnail Repaired")).isDir());
    // The photo list keeps its rows and their boxes.
    QCOMPARE(window.PhotoList()->topLevelItemCount(), 2);
    QCOMPARE(window.PhotoList()->topLevelItem(0)->checkState(0), Qt::Checked);
    QCOMPARE(window.PhotoList()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    if (resets) {
        for (QPushButton *button : {window.AddFilesBtnN, window.RemovFileBtnN, window.StartRepairFilesBtnN})
            QVERIFY2(button->isVisible() && button->isEnabled(), qPrintable(button->objectName()));
        // A new run starts from an empty result list with ids from 10000.
        QVERIFY(Repair(window));
        QCOMPARE(window.ResultList()->topLevelItemCount(), 1);
        QCOMPARE(window.ResultList()->topLevelItem(0)->text(5), QStringLiteral("10000"));
    }
}

void TestMendolithRepairRun::resultSelectAll_data()
{
    // The rows' states, top-level rows then "-" and the children of the
    // first; the box clicked on (and then off).
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QList<bool>>("boxes"); // which rows keep a box
    QTest::addColumn<bool>("save");         // Save Repaired Files after the click on
    // States 5 and 2 lose their boxes and 1 keeps it. The two output rows in state 4 keep theirs
    // and give Save something to work on.
    QTest::newRow("repaired and failed rows lose their boxes")
        << QStringList{"5", "2", "1", "-", "4", "4"} << QList<bool>{false, false, true, true, true} << true;
    // Stopped rows can be checked but have no output, so the box comes on while Save stays
    // disabled.
    QTest::newRow("only stopped rows: checked, nothing to save")
        << QStringList{"1", "1"} << QList<bool>{true, true} << false;
    QTest::newRow("a row queued for a sample repair") << QStringList{"6", "3"} << QList<bool>{false, true} << true;
}

// The rows are set up by hand without a run, so any mix of states can be tried. `rows` skips the
// dash and therefore lines up with `boxes`.
void TestMendolithRepairRun::resultSelectAll()
{
    QFETCH(QStringList, states);
    QFETCH(QList<bool>, boxes);
    QFETCH(bool, save);
    BrowseRepairDlg window;
    QList<QTreeWidgetItem *> rows;
    const int dash = states.indexOf(QStringLiteral("-"));
    for (int i = 0; i < states.size(); ++i) {
        if (i == dash)
            continue;
        // Without a dash the index is -1 and every entry becomes a top-level row; entries after a
        // dash become children of the first row.
        auto *row = dash >= 0 && i > dash ? new QTreeWidgetItem(rows.first(), {QStringLiteral("out.jpg")})
                                          : new QTreeWidgetItem(window.ResultList(), {QStringLiteral("a.jpg")});
        row->setText(4, states[i]);
        row->setCheckState(0, Qt::Unchecked);
        rows << row;
    }
    window.checkBox1_2->setEnabled(true);
    // Starts from an unchecked box with three states, where Qt's own next step would be the
    // partial state. The click must still end in Checked with the third state switched off.
    window.checkBox1_2->setTristate(true);
    window.checkBox1_2->setCheckState(Qt::Unchecked);
    window.checkBox1_2->click();
    QVERIFY(!window.checkBox1_2->isTristate());
    QCOMPARE(window.checkBox1_2->checkState(), Qt::Checked);
    QList<bool> kept;
    for (const QTreeWidgetItem *row : rows) {
        kept << HasCheckBox(row);
        if (HasCheckBox(row))
            QCOMPARE(row->checkState(0), Qt::Checked);
    }
    QCOMPARE(kept, boxes);
    QCOMPARE(window.SaveRepairBtn->isEnabled(), save);
    window.checkBox1_2->click();
    // Rows that lost their box are passed over, since clicking off does not have to bring it back.
    for (const QTreeWidgetItem *row : rows)
        QVERIFY(!HasCheckBox(row) || row->checkState(0) == Qt::Unchecked);
    QVERIFY(!window.SaveRepairBtn->isEnabled());
}

void TestMendolithRepairRun::thumbnailHiding_data()
{
    QTest::addColumn<int>("parentState");
    QTest::addColumn<QStringList>("childStates");
    QTest::addColumn<QList<bool>>("visible"); // with the switch off
    // Under a repaired row the first child is the photo itself and stays; the others count as
    // thumbnails and are hidden.
    QTest::newRow("repaired keeps its photo, hides two thumbnails")
        << 5 << QStringList{"4", "4", "4"} << QList<bool>{true, false, false};
    // A single output is never hidden, even under a row without a state, so the row does not look
    // as if it had no result.
    QTest::newRow("a lone thumbnail stays") << 0 << QStringList{"4"} << QList<bool>{true};
    QTest::newRow("thumbnails of an unrepaired row hide") << 0 << QStringList{"4", "4"} << QList<bool>{false, false};
    // Only children with a state are hidden: the second one has none and stays in view between its
    // neighbours.
    QTest::newRow("a child without state under a repaired row shows")
        << 5 << QStringList{"4", "", "4"} << QList<bool>{true, true, false};
    // The switch reaches five children at most, so the sixth stays visible even in state 4.
    QTest::newRow("children after the fifth are left") << 5 << QStringList{"4", "4", "4", "4", "4", "4"}
                                                        << QList<bool>{true, false, false, false, false, true};
}

void TestMendolithRepairRun::thumbnailHiding()
{
    QFETCH(int, parentState);
    QFETCH(QStringList, childStates);
    QFETCH(QList<bool>, visible);
    BrowseRepairDlg window;
    auto *parent = new QTreeWidgetItem(window.ResultList(), {QStringLiteral("a.jpg")});
    // A parent state of 0 in the data means that column 4 is left empty, not that it reads "0".
    parent->setText(4, parentState ? QString::number(parentState) : QString());
    for (const QString &state : childStates) {
        auto *child = new QTreeWidgetItem(parent, {QStringLiteral("out.jpg")});
        child->setText(3, QStringLiteral("6x8"));
        child->setText(4, state);
    }
    window.OnThumbnailHideChkBox(false);
    QList<bool> shown;
    for (int c = 0; c < parent->childCount(); ++c)
        shown << !parent->child(c)->isHidden();
    QCOMPARE(shown, visible);
    QVERIFY(window.ShowLabl->isEnabled());
    // Switching thumbnails on shows every child again, whatever rule had hidden it.
    window.OnThumbnailHideChkBox(true);
    for (int c = 0; c < parent->childCount(); ++c)
        QVERIFY(!parent->child(c)->isHidden());
}

// Links planted in the work folder, to a folder of files and to a file:
// neither the start of a run nor Back truncates or removes what they point at.
void TestMendolithRepairRun::plantedLinks()
{
    // The link targets lie in a folder of their own outside the work folder, so cleaning the work
    // folder has no right to touch them.
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QVERIFY(QDir().mkpath(outside.filePath(QStringLiteral("photos"))));
    const QString kept = outside.filePath(QStringLiteral("photos/kept.jpg"));
    const QString single = outside.filePath(QStringLiteral("single.jpg"));
    QVERIFY(WriteAll(kept, "precious"));
    QVERIFY(WriteAll(single, "precious too"));
    // The links are put in place before the window exists, so the start of the run finds a work
    // folder it did not create.
    const QString work = DefaultWorkFolder();
    QVERIFY(QDir().mkpath(work + QStringLiteral("/Thumbnail Repaired")));
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("photos")), work + QStringLiteral("/Thumbnail Repaired/dir")));
    QVERIFY(QFile::link(single, work + QStringLiteral("/planted.jpg")));
    // This link stands where the run expects a folder of its own. Emptying that folder by its path
    // would delete the photos the link leads to.
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("photos")), work + QStringLiteral("/HEIC_Repaired")));

    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Add(window, {Fixture(QStringLiteral("exif.jpg"))});
    QVERIFY(Repair(window));
    // The link itself must be gone after the start of the run. Its target is read next, as writing
    // through the link would have changed the content and not the name.
    QVERIFY(!QFileInfo(work + QStringLiteral("/planted.jpg")).isSymLink());
    QCOMPARE(ReadAll(kept), QByteArray("precious"));
    QCOMPARE(ReadAll(single), QByteArray("precious too"));
    // The first links were dealt with by the run, so Back needs a fresh one to meet.
    QVERIFY(QFile::link(outside.filePath(QStringLiteral("photos")), work + QStringLiteral("/again")));
    AnswerWhenShown<BackApplicationDlg>(&window, QStringLiteral("YesBtn"));
    window.BackBtn->click();
    QVERIFY(window.frame->isVisible());
    QCOMPARE(ReadAll(kept), QByteArray("precious"));
    QCOMPARE(ReadAll(single), QByteArray("precious too"));
    // Besides the unchanged content, the folder must hold no other file: nothing was written into
    // it through a link.
    QCOMPARE(QDir(outside.filePath(QStringLiteral("photos"))).entryList(QDir::Files), QStringList{"kept.jpg"});
}

// The macro makes a QApplication for the widgets. The moc file is included below because the
// Q_OBJECT class is defined in this source file and its generated code needs the definition above
// it.
QTEST_MAIN(TestMendolithRepairRun)
#include "tst_mendolith_repair_run.moc"
