// The Load Case page in-process, driven through its widgets and the scan
// bar's round button, on the forensic images of
// tests/fixtures/make_forensic_images.sh (ewfinfo, affinfo -a, mmls and stat
// as oracles) and the AFF4-L containers of make_logical_image.py (its
// listing and source files as oracles, from the page through the result
// page's tree, Recover and the preview in the main window). Files the page
// must judge by their first bytes or name are written here.
#include "tests/support/HashOracle.h"
#include "tests/support/MenuStepLog.h"
#include "tests/support/TestPaths.h"
#include "tests/ui/main/ModalAnswer.h"
#include "tests/ui/results/PreviewTempFiles.h"
#include "tests/ui/setup/SetupTestSupport.h"

#include "core/ScrollBarStyleSheet.h"
#include "disk/DriveRecords.h"
#include "forensic/EvidenceOnSavingDlg.h"
#include "forensic/ForensicLoadImageWdgt.h"
#include "forensic/image/ForensicCloudParser.h"
#include "forensic/image/ForensicImageParser.h"
#include "fs/logical_image/CloudFileSys.h"
#include "model/FoundModel.h"
#include "saving/SaveDestination.h"
#include "ui/kit/CustomBrowseButton.h"
#include "ui/kit/DeepScanSwitch.h"
#include "ui/kit/KitLabels.h"
#include "ui/kit/ProgressDlg.h"
#include "ui/kit/ResultItems.h"
#include "ui/kit/ResultViews.h"
#include "ui/kit/SaveMessageWdgt.h"
#include "ui/main/CustomScanWidget.h"
#include "ui/main/CustomZozozudiOptionWidget.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ScanBarActions.h"
#include "ui/preview/QPreviewWindow.h"
#include "ui/results/SavingMainWindow.h"
#include "ui/results/SavingRunDialogs.h"
#include "ui/results/ScanResultPageWdgt.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

namespace {

QString RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A ZIP local file header whose member name is `name` (its length field
// `declared` when not negative).
QByteArray ZipHead(const QByteArray &name, int declared = -1)
{
    QByteArray head("PK\x03\x04", 4);
    head.append(QByteArray(22, '\0'));
    const int length = declared < 0 ? name.size() : declared;
    head.append(char(length & 0xFF)).append(char(length >> 8));
    head.append(QByteArray(2, '\0'));
    return head + name;
}

// Label -> value of the details table.
QMap<QString, QString> TableRows(const ForensicLoadImageWdgt &page)
{
    QMap<QString, QString> rows;
    const QTableWidget *table = page.DetailsTable();
    for (int row = 0; row < table->rowCount(); ++row)
        rows.insert(table->item(row, 0)->text(), table->item(row, 1)->text());
    return rows;
}

QMap<QString, QString> Pairs(const QList<QPair<QString, QString>> &list)
{
    QMap<QString, QString> map;
    for (const auto &pair : list)
        map.insert(pair.first, pair.second);
    return map;
}

// The texts of the message boxes `action` opens, each closed at once.
// (The analysis's wait dialog is modal too, and left alone.)
QStringList MessagesOf(const std::function<void()> &action)
{
    auto seen = std::make_shared<QStringList>();
    std::function<void()> arm = [seen, &arm] {
        AnswerNextModal([seen, &arm](QWidget *dialog) {
            // The wait dialog is no message: it stays until the page hides it.
            if (!qobject_cast<ProgressDlg *>(dialog)) {
                *seen << DialogTexts(dialog);
                dialog->close();
            }
            arm();
        }, 300);
    };
    arm();
    action();
    QTest::qWait(20);
    CancelPendingAnswers();
    return *seen;
}

bool SwitchShown(ForensicLoadImageWdgt &page)
{
    return page.DeepScanGroove()->isVisibleTo(&page) && page.DeepScanLabel()->isVisibleTo(&page);
}


} // namespace

class TestLoadCasePage : public QObject
{
    Q_OBJECT

    MainWindowEnvironment *m_env = nullptr;
    QTemporaryDir m_dir;
    QString m_fixture;
    MenuStepLog m_menu; // the option menu's steps the page takes
    std::unique_ptr<ForensicLoadImageWdgt> m_page;
    std::unique_ptr<CustomScanWidget> m_bar;

    QString Fixture(const QString &name) const { return m_fixture + QLatin1Char('/') + name; }

    // A folder `name` with the trio set's segments but `left`; empty when
    // a copy failed.
    QString TrioWithout(const QString &name, const QString &left) const
    {
        const QString folder = m_dir.filePath(name);
        QDir().mkpath(folder);
        for (const QString &f : QDir(Fixture("details")).entryList({"trio.E0*"}))
            if (f != left && !QFile::copy(Fixture("details/") + f, folder + '/' + f))
                return {};
        return folder;
    }

    // The AFF4-L containers of make_logical_image.py, made once; empty
    // after a skip or a failure (the calling test function ends then).
    QString LogicalFixture()
    {
        const QString folder = m_dir.filePath(QStringLiteral("logical"));
        if (QFileInfo::exists(folder + QStringLiteral("/tree.listing")))
            return folder;
        QString error;
        const bool made = RunFixtureScript(QStringLiteral("make_logical_image.py"), {folder}, 120000, &error);
        if (error.contains(QLatin1String("No module named 'lz4'")))
            QTest::qSkip("python3-lz4 is needed", __FILE__, __LINE__);
        else if (!made)
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return made ? folder : QString();
    }

    // Adds `path` through Select; the texts of the boxes it opened.
    QStringList Add(const QString &path)
    {
        m_page->AddFileAnswer = [path] { return path; };
        return MessagesOf([this] { m_page->SelectButton()->click(); });
    }

    // The bar's round button in mode 20; the boxes it opened.
    QStringList Scan() { return MessagesOf([this] { m_bar->SetItemClicked(20); }); }

    // Scan, then the parse thread's end and its completion.
    QStringList ScanToEnd()
    {
        const QStringList told = Scan();
        if (!m_page->ParseThread().wait(120000))
            return {QStringLiteral("the parse thread did not end")};
        QTest::qWait(0);
        return told + MessagesOf([] { QCoreApplication::processEvents(); });
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        tzset();
        m_env = new MainWindowEnvironment;
        ScrollBarStyleSheet composer;
        QVERIFY(m_dir.isValid());
        m_fixture = m_dir.filePath(QStringLiteral("images"));
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_forensic_images.sh"), {m_fixture}, 300000, &error)) {
            if (error.contains(QLatin1String("command not found")) || error.contains(QLatin1String("No such file")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
    }

    void cleanupTestCase()
    {
        FreeGlobalDriveList();
        delete m_env;
    }

    void init()
    {
        gApp.Theme = ThemeDark;
        gApp.LanguageFlags.fill(0);
        gApp.SelectedDrive = nullptr;
        gApp.ImageFilePath.clear();
        m_menu.steps.clear();
        m_page = std::make_unique<ForensicLoadImageWdgt>();
        m_page->resize(1050, 700);
        m_page->show();
        m_bar = std::make_unique<CustomScanWidget>();
        ScanBarTargets targets;
        targets.menu = &m_menu;
        targets.forensicLoad = m_page.get();
        SetScanBarTargetSource([targets] { return targets; });
    }

    void cleanup()
    {
        SetScanBarTargetSource(nullptr);
        m_bar.reset();
        m_page.reset();
        ProgramImageParser().FreeReadTables();
        ProgramImageParser().Reset();
        FreeGlobalDriveList();
        gApp.SelectedDrive = nullptr;
        gApp.ImageFilePath.clear();
        CancelPendingAnswers();
    }

    void detectImageType_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("type");
        const QByteArray zeros(600, '\0');
        QTest::newRow("E01 signature, under 512 bytes") << "a.dat" << QByteArray("EVF\x09\x0d\x0a\xff", 7) << 1;
        QTest::newRow("E01 renamed image.bin") << "image.bin" << QByteArray("EVF\x09\x0d\x0a\xff\x00", 8) << 1;
        QTest::newRow("EVF2") << "x.raw" << QByteArray("EVF2\x0d\x0a\x81\x00", 8) << 7;
        QTest::newRow("AFF") << "x.dd" << QByteArray("AFF10\r\n") << 3;
        QTest::newRow("ZIP, container.description first") << "c.zip" << ZipHead("container.description") << 4;
        QTest::newRow("ZIP, stream segment first") << "c.aff4" << ZipHead("files\\a.txt\\00000000") << 8;
        QTest::newRow("ZIP, other first member") << "c.zip" << ZipHead("information.turtle") << 4;
        QTest::newRow("ZIP, first name longer than the bytes read")
            << "c.zip" << ZipHead(QByteArray(470, 'a') + "\\00000000", 600) + zeros << 4;
        QTest::newRow("image.dd") << "image.dd" << zeros << 4;
        QTest::newRow("image.raw") << "image.raw" << zeros << 4;
        QTest::newRow("image.0001") << "image.0001" << zeros << 2;
        QTest::newRow("image.001, under 512 bytes") << "image.001" << QByteArray(10, '\0') << 2;
        QTest::newRow("disk.IMG") << "disk.IMG" << zeros << 5;
        QTest::newRow("no extension, letters") << "evidence" << zeros << 4;
        QTest::newRow("largest number taken") << "x.99999999998" << zeros << 2;
        QTest::newRow("number too large") << "x.99999999999" << zeros << 4;
    }
    void detectImageType()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, type);
        const QString path = m_dir.filePath(QStringLiteral("detect/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(WriteFile(path, bytes));
        QCOMPARE(ForensicLoadImageWdgt::DetectImageType(path), type);
        QVERIFY(QFile::remove(path));
        QCOMPARE(ForensicLoadImageWdgt::DetectImageType(path), 4);
    }

    // Each image as the page shows it: its table against the tool that
    // wrote or reads it, the two evidence lists, the switch, the size column.
    void detailsOfEachType_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("switchShown");
        QTest::newRow("E01 of a partitioned disk") << "details/sha1.E01" << 1 << false;
        QTest::newRow("E01 of a volume") << "details/volume.E01" << 1 << true;
        QTest::newRow("AFF with case segments") << "details/case.aff" << 3 << false;
        QTest::newRow("split DD of a disk") << "details/raw/case.001" << 2 << false;
        QTest::newRow("BIN of an exFAT volume") << "details/raw/volume.bin" << 6 << true;
    }
    void detailsOfEachType()
    {
        QFETCH(QString, file);
        QFETCH(int, type);
        QFETCH(bool, switchShown);
        const QString path = Fixture(file);
        QCOMPARE(Add(path), QStringList());
        QCOMPARE(m_page->ImageList()->topLevelItemCount(), 1);
        QTreeWidgetItem *row = m_page->ImageList()->topLevelItem(0);
        QVERIFY(row->isSelected());
        QCOMPARE(row->text(ForensicLoadImageWdgt::ColumnName), QFileInfo(path).completeBaseName());
        QCOMPARE(row->text(ForensicLoadImageWdgt::ColumnFolder), QLatin1Char(' ') + QFileInfo(path).absolutePath());
        QVERIFY(QRegularExpression(QStringLiteral("^ [A-Z][a-z]{2} \\d\\d, \\d{4} \\d\\d:\\d\\d [AP]M$"))
                    .match(row->text(ForensicLoadImageWdgt::ColumnDate))
                    .hasMatch());
        QCOMPARE(m_page->CurrentImageType(), type);
        QVERIFY(m_page->ImageValid());
        QVERIFY(m_page->RemoveButton()->isEnabled());
        QVERIFY(m_page->DetailsTable()->isVisibleTo(m_page.get()));
        QCOMPARE(m_page->DetailsTitle()->text(), QString("File Information"));
        QCOMPARE(SwitchShown(*m_page), switchShown);
        QVERIFY(m_page->IsDeepScanOn());
        QCOMPARE(gApp.DeepScanSelected, quint8(1));

        const QMap<QString, QString> table = TableRows(*m_page);
        const QMap<QString, QString> caseList = Pairs(gSavingRunTexts.EvidenceDetails);
        const QMap<QString, QString> source = Pairs(gSavingRunTexts.EvidenceSourceDetails);
        QCOMPARE(source.value("Acquisition Name"), QFileInfo(path).fileName());
        QCOMPARE(source.value("Acquisition Path"), path);
        QVERIFY(!table.contains("Acquisition Path"));
        // Every table row is in one of the lists with its value.
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            QVERIFY2(caseList.value(it.key()) == it.value() || source.value(it.key()) == it.value(), qPrintable(it.key()));

        if (type == 1) {
            QMap<QString, QString> info;
            for (const QString &line : RunTool("ewfinfo", {path}).split('\n')) {
                const int colon = line.indexOf(':');
                if (line.startsWith('\t') && colon > 0)
                    info.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
            }
            QVERIFY2(!info.isEmpty(), "ewfinfo printed nothing");
            QCOMPARE(source.value("Acquisition Format"), QString("Encase (.E01)"));
            QCOMPARE(table.value("Sectors"), info.value("Number of sectors"));
            QCOMPARE(table.value("Bytes Per Sector"), info.value("Bytes per sector"));
            if (!info.value("Case number").isEmpty()) {
                QCOMPARE(caseList.value("Case Number"), info.value("Case number"));
                QCOMPARE(caseList.value("Examiner Name"), info.value("Examiner name"));
                QCOMPARE(caseList.value("Evidence Number"), info.value("Evidence number"));
                QCOMPARE(caseList.value("Notes"), info.value("Notes"));
                QCOMPARE(table.value("SHA1 Hash").toLower(), info.value("SHA1").toLower());
            }
        } else if (type == 3) {
            QMap<QString, QString> segments;
            static const QRegularExpression line(QStringLiteral("^(\\S+)\\s+\\d+\\s+\\d+\\s+(.*)$"));
            for (const QString &text : RunTool("affinfo", {"-a", path}).split('\n')) {
                const QRegularExpressionMatch m = line.match(text);
                if (m.hasMatch())
                    segments.insert(m.captured(1), m.captured(2).trimmed());
            }
            QVERIFY2(!segments.isEmpty(), "affinfo printed nothing");
            QCOMPARE(source.value("Acquisition Format"), QString("Advance Forensic Format (.AFF)"));
            QCOMPARE(caseList.value("Case Number"), segments.value("case_num"));
            QCOMPARE(caseList.value("Evidence Number"), segments.value("ad_evidence_num"));
            QCOMPARE(caseList.value("Examiner Name"), segments.value("acquisition_tecnician"));
            QCOMPARE(caseList.value("Notes"), segments.value("acquisition_notes"));
        } else {
            // Raw images have no case fields; their fragments are stat's.
            QVERIFY(gSavingRunTexts.EvidenceDetails.isEmpty());
            const QStringList fragments =
                type == 2 ? QStringList{path, Fixture("details/raw/case.002"), Fixture("details/raw/case.003")}
                          : QStringList{path};
            qint64 total = 0;
            for (const QString &f : fragments)
                total += RunTool("stat", {"-c", "%s", f}).trimmed().toLongLong();
            // A single file has no fragment rows; its size column is its own.
            QCOMPARE(table.value("Fragments Count"), type == 2 ? QString::number(fragments.size()) : QString());
            QCOMPARE(row->text(ForensicLoadImageWdgt::ColumnSize), GlobalApp::FormatSize(quint64(total)) + ' ');
            QCOMPARE(source.value("Acquisition Format"), type == 2 ? QString("DD (.001)") : QString("BIN (.BIN)"));
        }
    }

    // Another file of a listed image and files of no readable type are
    // refused with their boxes; a cancelled dialog changes nothing.
    void refusedFiles()
    {
        QCOMPARE(Add(Fixture("details/trio.E01")), QStringList());
        const QStringList same = Add(Fixture("details/trio.E02"));
        QCOMPARE(same.size(), 1);
        QVERIFY(same[0].contains("Selected Forensic Image is already added in the list."));
        const QString dd = m_dir.filePath("image.dd");
        QVERIFY(WriteFile(dd, QByteArray(4096, '\0')));
        const QStringList unsupported = Add(dd);
        QCOMPARE(unsupported.size(), 1);
        QVERIFY(unsupported[0].contains("Unsupported or corrupted image format."));
        QCOMPARE(Add(QString()), QStringList());
        // A file of the same name in another folder is another image.
        const QString other = m_dir.filePath("other");
        QDir().mkpath(other);
        QVERIFY(QFile::copy(Fixture("details/sha1.E01"), other + "/trio.E01"));
        QCOMPARE(Add(other + "/trio.E01"), QStringList());
        QCOMPARE(m_page->ImageList()->topLevelItemCount(), 2);

        // A listed file that is gone since: no details, Scan refused.
        QVERIFY(QFile::remove(other + "/trio.E01"));
        QTreeWidgetItem *gone = m_page->ImageList()->topLevelItem(1);
        m_page->ImageList()->clearSelection();
        gone->setSelected(true);
        m_page->OnImageClicked(gone, 0);
        QVERIFY(!m_page->ImageValid());
        QVERIFY(!m_page->DetailsTable()->isVisibleTo(m_page.get()));
        QVERIFY(gSavingRunTexts.EvidenceSourceDetails.isEmpty());
        const QStringList told = Scan();
        QCOMPARE(told.size(), 1);
        QVERIFY(told[0].contains("invalid or corrupted"));
        QVERIFY(!m_page->ParseThread().isRunning());
    }

    // A set without segment 1: invalid, no table, Scan refused with its box
    // and nothing started.
    void setWithoutFirstSegment()
    {
        const QString folder = TrioWithout("nofirst", "trio.E01");
        QVERIFY(!folder.isEmpty());
        QCOMPARE(Add(folder + "/trio.E02"), QStringList());
        QCOMPARE(m_page->DetailsTitle()->text(), QString("Invalid or corrupted image."));
        QVERIFY(m_page->DetailsTitle()->isVisibleTo(m_page.get()));
        QVERIFY(!m_page->DetailsTable()->isVisibleTo(m_page.get()));
        QVERIFY(!m_page->ImageValid());
        const QStringList told = Scan();
        QCOMPARE(told.size(), 1);
        QVERIFY(told[0].contains("Scanning will not be processed due to the selected file being invalid or corrupted."));
        QVERIFY(!m_page->ParseThread().isRunning());
        QVERIFY(!m_page->AnalysisDialog());
        QCOMPARE(m_menu.steps, QStringList());
    }

    // A set without a middle segment: the details name it first, the case
    // report's list of the image's details takes it too, and the image
    // still scans (what the segment held reads as missing).
    void setWithoutMiddleSegment()
    {
        const QString folder = TrioWithout("nomiddle", "trio.E02");
        QVERIFY(!folder.isEmpty());
        QCOMPARE(Add(folder + "/trio.E04"), QStringList());
        QVERIFY(m_page->ImageValid());
        const QString sentence = QStringLiteral("Member 2 of the image (trio.E02) is missing: the data it holds cannot be read.");
        const QTableWidget *table = m_page->DetailsTable();
        QVERIFY(table->rowCount() > 1);
        QCOMPARE(table->item(0, 0)->text(), QString("Warning"));
        QCOMPARE(table->item(0, 1)->text(), sentence);
        QVERIFY(gSavingRunTexts.EvidenceSourceDetails.contains({QStringLiteral("Warning"), sentence}));
        m_bar->SetItemClicked(20);
        QVERIFY(m_page->ParseThread().wait(120000));
        QTRY_COMPARE(m_menu.steps, QStringList{"GoForensicDiskImagePage"});
        QCOMPARE(ProgramImageParser().OpenNotices(), QStringList{sentence});
    }

    // A disk image: the wait dialog, the parse, then the volume page with
    // the disk and its volume in the drive list as mmls lists them.
    void scanDiskImage()
    {
        const QString path = Fixture("details/sha1.E01");
        QCOMPARE(Add(path), QStringList());
        m_bar->SetItemClicked(20);
        QVERIFY(m_page->AnalysisDialog());
        QVERIFY(m_page->AnalysisDialog()->isVisible());
        QCOMPARE(m_page->AnalysisDialog()->InfoLabel->text(), QString("Analyzing forensic image. Please wait..."));
        QVERIFY(!m_page->ImageList()->isEnabled());
        QVERIFY(!m_page->HasImages());
        QVERIFY(m_page->ParseThread().wait(120000));
        QTRY_COMPARE(m_menu.steps, QStringList{"GoForensicDiskImagePage"});
        QVERIFY(!m_page->AnalysisDialog()->isVisible());
        QVERIFY(m_page->ImageList()->isEnabled());

        // mmls's allocated slots ("002:  000:000   0000002048 ...").
        QStringList starts;
        static const QRegularExpression slot(QStringLiteral("^\\d+:\\s+\\d+:\\d+\\s+(\\d+)\\s"));
        for (const QString &line : RunTool("mmls", {"-i", "ewf", path}).split('\n')) {
            const QRegularExpressionMatch m = slot.match(line);
            if (m.hasMatch())
                starts << QString::number(m.captured(1).toLongLong());
        }
        QVERIFY2(!starts.isEmpty(), "mmls listed no partition");
        QStringList disks, volumes;
        for (const Drive *d = gApp.DriveList; d; d = d->Next) {
            if (d->Kind == DriveKindDiskImage)
                disks << d->GetImagePath();
            else if (d->Kind == DriveKindImageVolume && d->Volume())
                volumes << QString::number(d->Volume()->StartSector);
        }
        QCOMPARE(disks, QStringList{path});
        QCOMPARE(volumes, starts);
    }

    // A volume image straight to the result page, its drive selected.
    void scanVolumeImage()
    {
        // The FAT32 volume's first MiB as a split DD image "vol.001".
        QFile disk(Fixture("disk.raw"));
        QVERIFY(disk.open(QIODevice::ReadOnly) && disk.seek(2048 * 512));
        const QString path = m_dir.filePath("vol.001");
        QVERIFY(WriteFile(path, disk.read(1 << 20)));
        QCOMPARE(Add(path), QStringList());
        QVERIFY(SwitchShown(*m_page));
        QCOMPARE(ScanToEnd(), QStringList());
        QTRY_COMPARE(m_menu.steps, QStringList{"GoScanResultForForensicImage"});
        QVERIFY(gApp.SelectedDrive);
        QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindVolumeImage));
        QCOMPARE(gApp.ImageFilePath, gApp.SelectedDrive->GetImagePath());
        QCOMPARE(QFileInfo(gApp.ImageFilePath).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
        // Scan again at once: the same thread takes the new run.
        QCOMPARE(ScanToEnd(), QStringList());
        QTRY_COMPARE(m_menu.steps.size(), 2);
    }

    // An AFF4-L container: the cloud rows, the token masked everywhere.
    void cloudContainer()
    {
        const QString folder = LogicalFixture();
        if (folder.isEmpty())
            return;
        QMap<QString, QString> expected;
        QFile detailsFile(folder + "/image.details");
        QVERIFY(detailsFile.open(QIODevice::ReadOnly));
        for (const QByteArray &line : detailsFile.readAll().split('\n')) {
            const int tab = line.indexOf('\t');
            if (tab > 0)
                expected.insert(QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
        }
        const QString token = expected.value("TokenOrPassword");
        QVERIFY(!token.isEmpty());
        QStringList logged;
        static QStringList *sink = nullptr;
        sink = &logged;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { sink->append(message); });
        const QStringList told = Add(folder + "/image.zip");
        qInstallMessageHandler(previous);
        QCOMPARE(told, QStringList());
        QCOMPARE(m_page->CurrentImageType(), 8);
        QVERIFY(!SwitchShown(*m_page));
        const QMap<QString, QString> table = TableRows(*m_page);
        const QMap<QString, QString> source = Pairs(gSavingRunTexts.EvidenceSourceDetails);
        QCOMPARE(table.value("Acquisition Format"), QString("Cloud Image (.AFF4-L)"));
        QCOMPARE(table.value("Data Source"), expected.value("Platform") + ' ' + expected.value("DataSource"));
        QCOMPARE(table.value("User Name"), expected.value("Username"));
        QCOMPARE(table.value("Token Or Password"), QString(token.size(), '*'));
        QCOMPARE(source.value("Token Or Password"), QString(token.size(), '*'));
        QVERIFY(gSavingRunTexts.EvidenceDetails.isEmpty());
        for (const auto &pair : gSavingRunTexts.EvidenceSourceDetails)
            QVERIFY(!pair.second.contains(token));
        for (const QString &value : table)
            QVERIFY(!value.contains(token));
        for (const QString &line : logged)
            QVERIFY(!line.contains(token));

        // Its analysis gives the container's one drive as the scan source.
        const QStringList scanned = ScanToEnd();
        QVERIFY2(scanned.isEmpty(), qPrintable(scanned.join('|')));
        QTRY_COMPARE(m_menu.steps, QStringList{"GoScanResultForForensicImage"});
        QVERIFY(gApp.SelectedDrive);
        QCOMPARE(gApp.SelectedDrive->Kind, quint8(DriveKindVolumeImage));
        QCOMPARE(QFileInfo(gApp.ImageFilePath).canonicalFilePath(), QFileInfo(folder + "/image.zip").canonicalFilePath());
        ProgramCloudParser().FreeStreams();
    }

    // An AFF4-L container from the Load Case page to recovered files inside
    // the main window: Scan leads it to the result page, whose folder tree
    // and right-pane rows are the generator's listing; Recover saves every
    // file as its source (sha256), the "." and ".." folders under names of
    // their own inside the destination; the preview shows the photo as its
    // decoder reads the source; Save Scan and the saved scan opened again
    // give the same tree and picture, and with the container moved the
    // resume page's hint names it and nothing loads. Every dialog on the
    // way is answered here.
    void cloudContainerToRecovery()
    {
        const QString folder = LogicalFixture();
        if (folder.isEmpty())
            return;
        QStringList listing;
        QMap<QString, QString> sources; // path -> source file
        QFile listed(folder + "/tree.listing");
        QVERIFY(listed.open(QIODevice::ReadOnly));
        for (const QString &line : QString::fromUtf8(listed.readAll()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList c = line.split('\t');
            if (c.value(0) == "f" && c.size() == 4) {
                listing << "f\t" + c[1] + '\t' + c[3];
                sources.insert(c[3], folder + "/tree_src/" + c[2]);
            } else {
                listing << line;
            }
        }
        listing.sort();
        QVERIFY(sources.size() >= 10);

        SetScanBarTargetSource(nullptr);
        m_env->UseEdition(ProductDataRecovery, 6, false);
        DeleteCloudReader();
        auto *window = new MainWindow;
        const auto cleanUp = qScopeGuard([&] {
            CancelPendingAnswers();
            QSavingMainWindow::FolderPickerStandIn = nullptr;
            gApp.HashHtmlHeaderStartPath.clear();
            gApp.HashHtmlHeaderEndPath.clear();
            if (gApp.ScanResultPage)
                gApp.ScanResultPage->PreviewWindow()->hide();
            MainWindowEnvironment::Forget(window);
            ClearFoundModel();
            ProgramCloudParser().FreeStreams();
            m_env->UseEdition(ProductDataRecovery, 0, false);
        });
        // The forensic edition writes the hash list of what it saved.
        gApp.HashHtmlHeaderStartPath = SourceDir() + QStringLiteral("/data/html/HashHeaderStartHTM");
        gApp.HashHtmlHeaderEndPath = SourceDir() + QStringLiteral("/data/html/HashHeaderEndHTM");
        // The window makes the engine with the others.
        QVERIFY(gApp.CloudReader);
        window->show();
        window->OptionMenu->OnForensicLoadImageClicked();
        ForensicLoadImageWdgt *page = window->ForensicLoadImagePage;
        QTRY_VERIFY(page->isVisible() && !gApp.PageTransitionBusy);
        page->AddFileAnswer = [folder] { return folder + "/tree.zip"; };
        QCOMPARE(MessagesOf([page] { page->SelectButton()->click(); }), QStringList());
        QCOMPARE(page->CurrentImageType(), 8);

        // Every dialog that opens from here on, answered: the destination
        // (the folder picked, then Save), the evidence question (Skip), and
        // the messages (their texts kept, closed).
        const QString destination = m_dir.filePath("recovered");
        QVERIFY(QDir().mkpath(destination));
        QStringList told;
        int destinations = 0;
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (!top->isVisible() || top->property("sxAnswered").toBool() || qobject_cast<ProgressDlg *>(top)
                    || qobject_cast<QSavingProgress *>(top) || qobject_cast<QPreviewWindow *>(top))
                    continue;
                if (auto *dest = qobject_cast<QSavingMainWindow *>(top)) {
                    top->setProperty("sxAnswered", true);
                    ++destinations;
                    QSavingMainWindow::FolderPickerStandIn = [destination] { return destination; };
                    QTest::mouseClick(dest->BrowseButton, Qt::LeftButton);
                    QTest::mouseClick(dest->StartZozozudiButton, Qt::LeftButton);
                } else if (auto *evidence = qobject_cast<EvidenceOnSavingDlg *>(top)) {
                    top->setProperty("sxAnswered", true);
                    QTest::mouseClick(evidence->SkipContinueButton, Qt::LeftButton);
                } else if (qobject_cast<QDialog *>(top) || qobject_cast<SaveMessageWdgt *>(top)) {
                    top->setProperty("sxAnswered", true);
                    told << DialogTexts(top);
                    top->close();
                }
            }
        });
        answerer.start(10);

        window->ScanBar->SetItemClicked(20);
        QVERIFY(page->ParseThread().wait(120000));
        QTRY_VERIFY_WITH_TIMEOUT(gApp.ScanResultPage && gApp.ScanResultPage->isVisible(), 20000);
        ScanResultPageWdgt *result = gApp.ScanResultPage;
        QTRY_VERIFY_WITH_TIMEOUT(result->Readers().m_CloudThread.isFinished(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(told.join('|').contains("Scanning Completed Successfully!"), 20000);
        QCOMPARE(window->TargetPage, int(PageScanResult));

        // The folder tree under the container's root, each folder's rows in
        // the right pane by a click on it, as listing lines.
        const auto shownTree = [](ScanResultPageWdgt *on) {
            QStringList shown;
            QTreeWidget *tree = on->m_pNormalListTree;
            if (!tree->isVisible() || tree->topLevelItemCount() != 1)
                return QStringList{"no single root"};
            QTreeWidgetItem *root = tree->topLevelItem(0);
            if (root->text(0) != "tree.zip")
                return QStringList{"root " + root->text(0)};
            for (QTreeWidgetItemIterator it(tree); *it; ++it) {
                QStringList parts;
                for (QTreeWidgetItem *up = *it; up && up != root; up = up->parent())
                    parts.prepend(up->text(0));
                const QString path = parts.join('/');
                if (*it != root)
                    shown << "d\t" + path;
                emit tree->itemClicked(*it, 0);
                QTreeWidget *rows = on->m_pRightTree;
                for (int i = 0; i < rows->topLevelItemCount(); ++i) {
                    const QTreeWidgetItem *row = rows->topLevelItem(i);
                    if (row->text(DetailsTypeColumn).trimmed() == "File")
                        shown << "f\t" + row->text(DetailsByteCountColumn) + '\t'
                                     + (path.isEmpty() ? QString() : path + '/') + row->text(0);
                }
            }
            shown.sort();
            return shown;
        };
        QCOMPARE(shownTree(result), listing);

        // Recover (everything is marked at the end of a scan).
        window->ScanBar->SetItemClicked(4);
        QTRY_VERIFY_WITH_TIMEOUT(destinations == 1 && !result->SavingThread().isRunning(), 60000);
        QTRY_VERIFY2_WITH_TIMEOUT(told.join('|').contains("Data saved successfully at the selected destination."),
                                  qPrintable(told.join('|')), 20000);
        QMap<QByteArray, QString> saved; // sha256 -> path inside the destination
        QString hashList, changedNames;
        const QString inside = QFileInfo(destination).canonicalFilePath() + '/';
        for (QDirIterator it(destination, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString file = it.next();
            QVERIFY2(QFileInfo(file).canonicalFilePath().startsWith(inside), qPrintable(file));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            if (file.endsWith(".htm"))
                hashList = QString::fromUtf8(f.readAll());
            else if (QFileInfo(file).fileName() == "Changed names.txt")
                changedNames = QString::fromUtf8(f.readAll());
            else if (!saved.contains(FileSha256(file)))
                saved.insert(FileSha256(file), QDir(destination).relativeFilePath(file));
            else
                QFAIL(qPrintable("saved twice: " + file));
        }
        QCOMPARE(saved.size(), sources.size());
        for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
            const QByteArray sum = FileSha256(it.value());
            // Each file under its own path below the root's folder, a "."
            // or ".." folder under a name of its own.
            const QStringList want = it.key().split('/');
            const QStringList got = saved.value(sum).split('/');
            QVERIFY2(got.size() == want.size() + 1 && got[0] == "#Root", qPrintable(it.key() + " as " + saved.value(sum)));
            for (int k = 0; k < want.size(); ++k) {
                if (want[k] == "." || want[k] == "..")
                    QVERIFY2(got[k + 1] != "." && got[k + 1] != ".." && changedNames.contains('\t' + want[k] + '\n'),
                             qPrintable(saved.value(sum)));
                else
                    QCOMPARE(got[k + 1], want[k]);
            }
            // The forensic edition's hash list holds the file's value.
            QVERIFY2(hashList.contains(QString::fromLatin1(sum).toUpper()), qPrintable(it.key()));
        }

        // The photo's row double-clicked: the preview shows it as Qt's
        // decoder reads the source.
        const QImage expected = QImage(sources.value("pics/photo.JPG")).convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!expected.isNull());
        const auto previewPhoto = [](ScanResultPageWdgt *on) {
            QTreeWidgetItem *photoRow = nullptr;
            QTreeWidget *tree = on->m_pNormalListTree;
            for (QTreeWidgetItemIterator it(tree); *it && !photoRow; ++it) {
                if ((*it)->text(0) != "pics")
                    continue;
                emit tree->itemClicked(*it, 0);
                for (int i = 0; i < on->m_pRightTree->topLevelItemCount(); ++i)
                    if (on->m_pRightTree->topLevelItem(i)->text(0) == "photo.JPG")
                        photoRow = on->m_pRightTree->topLevelItem(i);
            }
            if (!photoRow)
                return QImage();
            emit on->m_pRightTree->itemDoubleClicked(photoRow, 0);
            QPreviewWindow *preview = on->PreviewWindow();
            const QPixmap picture = preview->m_pPreviewLabel->pixmap(Qt::ReturnByValue);
            const bool shown = preview->isVisible();
            preview->hide();
            if (!shown || picture.isNull())
                qWarning().noquote() << "no picture:" << preview->m_pPreviewLabel->m_pHeadlineLabel->text();
            return shown ? picture.toImage().convertToFormat(QImage::Format_ARGB32) : QImage();
        };
        QCOMPARE(previewPhoto(result), expected);
        QTRY_COMPARE(int(gApp.PreviewExtractBusy), 0);
        QCOMPARE(LeftPreviewFiles(), QStringList());

        // Save Scan, then the saved scan opened in the window: the same tree
        // and rows, and the photo read from the container again.
        const QString info = m_dir.filePath("tree scan.DAT");
        result->ScanInfoFileAnswer = [info](const QString &) { return info; };
        result->OnSaveScanWindow();
        QTRY_VERIFY2_WITH_TIMEOUT(told.join('|').contains("Scan information is saved successfully."),
                                  qPrintable(told.join('|')), 20000);
        const int completions = told.join('|').count("Scanning Completed Successfully!");
        // Back to the menu (a kept scan leaves without a question), then
        // the saved scan opened as the resume page opens it.
        result->OnBack();
        QVERIFY(!gApp.FoundListHead);
        window->OptionMenu->OpenSavedScan(info);
        QVERIFY(gApp.ScanResultPage != result);
        result = gApp.ScanResultPage;
        QTRY_VERIFY_WITH_TIMEOUT(result->m_ScanInfoThread.isFinished(), 60000);
        QTRY_VERIFY2_WITH_TIMEOUT(told.join('|').count("Scanning Completed Successfully!") > completions,
                                  qPrintable(told.join('|')), 20000);
        // The same counts in the end notice.
        const auto counts = [&told](int nth) {
            const QStringList lines = told.filter("files found in").value(nth).split('\n');
            return lines.filter("files found in").value(0);
        };
        QVERIFY(!counts(0).isEmpty());
        QCOMPARE(counts(1), counts(0));
        QCOMPARE(shownTree(result), listing);
        QCOMPARE(previewPhoto(result), expected);
        QTRY_COMPARE(int(gApp.PreviewExtractBusy), 0);

        // The container moved: the saved scan loads nothing and names the
        // place the container was at.
        result->OnBack();
        const QString container = folder + "/tree.zip";
        QVERIFY(QFile::rename(container, container + ".moved"));
        const auto putBack = qScopeGuard([container] { QFile::rename(container + ".moved", container); });
        told.clear();
        window->OptionMenu->OpenSavedScan(info);
        result = gApp.ScanResultPage;
        QTRY_VERIFY_WITH_TIMEOUT(result->m_ScanInfoThread.isFinished(), 60000);
        QTRY_VERIFY2_WITH_TIMEOUT(!told.isEmpty(), "no message", 20000);
        // The resume page's hint with the container's path, then the page's
        // own end.
        QTRY_VERIFY2_WITH_TIMEOUT(told.join('|').contains("The saved scan could not be loaded."),
                                  qPrintable(told.join('|')), 20000);
        const QStringList hints = told.filter("Source Not Found");
        QVERIFY2(hints.size() == 1 && hints[0].contains(container), qPrintable(told.join('|')));
        QCOMPARE(quint32(gApp.FoundFileCount), 0u);
        QVERIFY(!gApp.FoundListHead || !gApp.FoundListHead->next);
        QVERIFY2(!told.join('|').contains("Zozozudi"), qPrintable(told.join('|')));
    }

    // 50 and more is on (100), less is off (0); every display of an image
    // puts it back on; the value is stored nowhere else.
    void deepScanSwitch_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("snapped");
        QTest::newRow("50 on") << 50 << 100;
        QTest::newRow("49 off") << 49 << 0;
        QTest::newRow("100 on") << 100 << 100;
        QTest::newRow("0 off") << 0 << 0;
    }
    void deepScanSwitch()
    {
        QFETCH(int, value);
        QFETCH(int, snapped);
        QCOMPARE(Add(Fixture("details/volume.E01")), QStringList());
        m_page->DeepScanSlider()->setValue(value);
        emit m_page->DeepScanSlider()->toggled();
        QCOMPARE(m_page->DeepScanSlider()->value(), snapped);
        QCOMPARE(int(gApp.DeepScanSelected), snapped ? 1 : 0);
        QCOMPARE(m_page->DeepScanSliderState, snapped ? 1 : 0);
        m_page->OnImageClicked(m_page->ImageList()->topLevelItem(0), 0);
        QCOMPARE(m_page->DeepScanSlider()->value(), 100);
        QCOMPARE(gApp.DeepScanSelected, quint8(1));
    }

    // Removing a row shows the next selected one; removing the last empties
    // the page and both evidence lists. A language change empties it too.
    void removeAndLanguageChange()
    {
        QCOMPARE(Add(Fixture("details/case.aff")), QStringList());
        QCOMPARE(Add(Fixture("details/volume.E01")), QStringList());
        QVERIFY(!gSavingRunTexts.EvidenceSourceDetails.isEmpty());
        QVERIFY(SwitchShown(*m_page));
        m_page->RemoveButton()->click();
        // The row left is selected and shown.
        QCOMPARE(m_page->ImageList()->topLevelItemCount(), 1);
        QVERIFY(m_page->ImageList()->topLevelItem(0)->isSelected());
        QCOMPARE(m_page->CurrentImageType(), 3);
        QVERIFY(m_page->RemoveButton()->isEnabled());
        QVERIFY(m_page->DetailsTable()->isVisibleTo(m_page.get()));
        QCOMPARE(Pairs(gSavingRunTexts.EvidenceSourceDetails).value("Acquisition Name"), QString("case.aff"));
        QVERIFY(!SwitchShown(*m_page));
        // No row chosen: Scan says so and starts nothing.
        m_page->ImageList()->clearSelection();
        const QStringList told = Scan();
        QCOMPARE(told.size(), 1);
        QVERIFY(told[0].contains("Select a forensic image to scan."));
        QVERIFY(!m_page->ParseThread().isRunning());

        QTreeWidgetItem *left = m_page->ImageList()->topLevelItem(0);
        left->setSelected(true);
        m_page->OnImageClicked(left, 0);
        QVERIFY(m_page->RemoveButton()->isEnabled());
        m_page->RemoveButton()->click();
        QCOMPARE(m_page->ImageList()->topLevelItemCount(), 0);
        QVERIFY(!m_page->RemoveButton()->isEnabled());
        QVERIFY(!m_page->DetailsTitle()->isVisibleTo(m_page.get()));
        QVERIFY(!SwitchShown(*m_page));
        QVERIFY(gSavingRunTexts.EvidenceDetails.isEmpty() && gSavingRunTexts.EvidenceSourceDetails.isEmpty());
        QVERIFY(!m_page->HasImages());

        QCOMPARE(Add(Fixture("details/case.aff")), QStringList());
        QVERIFY(!gSavingRunTexts.EvidenceDetails.isEmpty());
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(m_page.get(), &change);
        QCOMPARE(m_page->ImageList()->topLevelItemCount(), 0);
        QVERIFY(!m_page->RemoveButton()->isEnabled());
        QVERIFY(!m_page->DetailsTable()->isVisibleTo(m_page.get()));
        QVERIFY(gSavingRunTexts.EvidenceDetails.isEmpty() && gSavingRunTexts.EvidenceSourceDetails.isEmpty());
        QCOMPARE(m_page->ImageList()->headerItem()->text(ForensicLoadImageWdgt::ColumnName), QString("       Name"));
    }

    // The page inside the main window with an image selected, in each
    // theme, for a person to look at; Back from the volume page lets the
    // loaded image go.
    void inTheMainWindow_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("Light") << int(ThemeLight);
        QTest::newRow("Dark") << int(ThemeDark);
        QTest::newRow("Vibrant") << int(ThemeVibrant);
    }
    void inTheMainWindow()
    {
        QFETCH(int, theme);
        SetScanBarTargetSource(nullptr);
        m_env->UseEdition(ProductDataRecovery, 6, false);
        gApp.Theme = quint8(theme);
        auto *window = new MainWindow;
        window->show();
        window->OptionMenu->OnForensicLoadImageClicked();
        ForensicLoadImageWdgt *page = window->ForensicLoadImagePage;
        // The slide has ended.
        QTRY_VERIFY(page->isVisible() && page->pos() == QPoint(0, 0) && !gApp.PageTransitionBusy);
        page->AddFileAnswer = [this] { return Fixture("details/volume.E01"); };
        QCOMPARE(MessagesOf([page] { page->SelectButton()->click(); }), QStringList());
        QVERIFY(page->DetailsTable()->isVisible());
        QVERIFY(TextFits(page->DetailsTitle()));
        KeepPicture(window->grab().toImage(), QStringLiteral("load_case_") + QTest::currentDataTag());
        QVERIFY(OpenProgramImage(Fixture("details/volume.E01")));
        window->BackToForensicLoadImagePage();
        QCOMPARE(ProgramImageParser().ImageType, 0);
        QCOMPARE(page->ImageList()->topLevelItemCount(), 1);
        QTRY_VERIFY(!gApp.PageTransitionBusy);
        MainWindowEnvironment::Forget(window);
        m_env->UseEdition(ProductDataRecovery, 0, false);
    }
};

QTEST_MAIN(TestLoadCasePage)
#include "tst_load_case_page.moc"
