// The recovery-drive window's road: Create, the confirmation, the internet
// check against a local HTTP server (a body starts the run, whose sentence
// stays when it ends without completion, the window Ready again; an empty
// body, a stopped server or a refused connection give the notice, and the
// confirmation has both buttons again afterwards), a close during the
// downloads that stops them and closes, and Cancel starting Salvorix by its
// full path and ending the event loop, also when that start fails.
#include "bootable/InfoDialogClass.h"
#include "bootable/ThreadDriveClone.h"
#include "bootable/QCreateBootable.h"
#include "bootable/WarningClass.h"

#include "BootMediaFixtures.h"
#include "BootableTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>

#include <csignal>

namespace {

// python3's http.server on 127.0.0.1, on a port it picks, serving a folder.
class LocalServer
{
public:
    LocalServer()
    {
        QFile page(m_dir.filePath(QStringLiteral("index.html")));
        page.open(QIODevice::WriteOnly);
        page.write("<html><body>reachable</body></html>\n");
        QFile(m_dir.filePath(QStringLiteral("empty.txt"))).open(QIODevice::WriteOnly);
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                                QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                                m_dir.path(), QStringLiteral("0")});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
    }
    ~LocalServer()
    {
        Continue();
        m_process.kill();
        m_process.waitForFinished(-1);
    }

    // Waits for the line that names the port; 0 when the server ended first.
    int Port()
    {
        if (m_port == 0)
            m_port = bootmedia::WaitForPortLine(m_process, m_output);
        return m_port;
    }
    QString Link(const char *file) { return QStringLiteral("http://127.0.0.1:%1/%2").arg(Port()).arg(QLatin1String(file)); }

    // Stopped, the server still accepts connections (the kernel does) but
    // never answers.
    void Stop() { ::kill(pid_t(m_process.processId()), SIGSTOP); }
    void Continue() { ::kill(pid_t(m_process.processId()), SIGCONT); }
    void End()
    {
        Continue();
        m_process.kill();
        m_process.waitForFinished(-1);
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
    int m_port = 0;
};

// A generous limit for a server that answers: the check ends at the first
// byte, the limit only matters to a server that does not.
constexpr int kAnsweringLimitMs = 120000;

// A program folder whose media folder has a loader (enough for a run to
// start), and the product key's links to boot.wim and bootmgr.efi below
// `base` with digests (no run here gets as far as comparing them).
class RunFolders
{
public:
    RunFolders(fakes::MemorySettingsProvider &settings, const QString &base) : m_scopedPaths(&m_paths)
    {
        QVariantMap &key = settings.stores[bootabletest::ProductKeyKey()];
        key.insert(QStringLiteral("DownloadbootwimFile_Link"), base + QStringLiteral("boot.wim"));
        key.insert(QStringLiteral("Downloadbootmgr_Link"), base + QStringLiteral("bootmgr.efi"));
        key.insert(QStringLiteral("DownloadbootwimFile_Sha256"), QString(64, QLatin1Char('a')));
        key.insert(QStringLiteral("Downloadbootmgr_Sha256"), QString(64, QLatin1Char('b')));
        m_paths.applicationDir = m_program.path();
        const QString loader = ThreadDriveClone::MediaFolder() + QStringLiteral("/EFI/BOOT/BOOTX64.EFI");
        QFile file(loader);
        m_ready = QDir().mkpath(QFileInfo(loader).path()) && file.open(QIODevice::WriteOnly);
    }
    bool Ready() const { return m_ready; }

private:
    QTemporaryDir m_program;
    fakes::FakePlatformPaths m_paths;
    platform::ScopedPaths m_scopedPaths;
    bool m_ready = false;
};

// The stick's node, writable as the run's first check wants.
bool MakeWritableNode(const QString &node)
{
    return QDir().mkpath(QFileInfo(node).path()) && QFile(node).open(QIODevice::WriteOnly);
}

} // namespace

class TestRecoveryDriveWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void bodyStartsTheRun();
    void noConnectionGivesNotice_data();
    void noConnectionGivesNotice();
    void stickGoneBeforeOk();
    void closeDuringDownloadStopsIt();
    void incompleteDownloadOffersRecreate();
    void closingTakesConfirmationAlong();
    void cancelStartsMainProgram_data();
    void cancelStartsMainProgram();

private:
    std::unique_ptr<bootabletest::ScreenAndStores> m_screen;
    std::unique_ptr<bootabletest::DriveTree> m_tree;
};

void TestRecoveryDriveWindow::init()
{
    m_screen = std::make_unique<bootabletest::ScreenAndStores>();
    m_screen->Use(96.0, false);
    m_tree = std::make_unique<bootabletest::DriveTree>();
    m_tree->sys.AddDisk(fakes::FakeDisk(QStringLiteral("sda"), false, false));
    m_tree->sys.AddDisk(fakes::FakeDisk(QStringLiteral("sdb")));
    gBootable.SelectedDiskIndex = -1;
}

void TestRecoveryDriveWindow::cleanup()
{
    gBootable.InternetCheckLink.clear();
    gBootable.StopRequested = false;
    m_tree.reset();
    m_screen.reset();
}

void TestRecoveryDriveWindow::bodyStartsTheRun()
{
    LocalServer server;
    QVERIFY(server.Port() > 0);
    gBootable.InternetCheckLink = server.Link("index.html");
    // A program folder without the media folder: the run ends at once.
    QTemporaryDir program;
    fakes::FakePlatformPaths paths;
    paths.applicationDir = program.path();
    platform::ScopedPaths scopedPaths(&paths);
    const auto window = m_tree->Window();
    window->SetInternetCheckLimit(kAnsweringLimitMs);
    window->show();
    QCOMPARE(window->windowTitle(), QStringLiteral("Bootwright - Create Bootable Media"));
    QCOMPARE(window->CreateBootable->text(), QStringLiteral("Create Recovery Drive"));

    QTest::mouseClick(window->CreateBootable, Qt::LeftButton);
    WarningClass *confirmation = window->ConfirmationDialog();
    QVERIFY(confirmation->isVisible());
    QVERIFY(!confirmation->isModal());
    QCOMPARE(confirmation->HeaderLabel->text(), QStringLiteral("Confirm Operation"));
    QVERIFY(confirmation->InfoLabel->text().startsWith(QStringLiteral("Please ensure that you have taken backup")));
    QVERIFY(confirmation->OkButton->isVisible());

    QTest::mouseClick(confirmation->OkButton, Qt::LeftButton);
    QVERIFY(!confirmation->isVisible());
    QCOMPARE(gBootable.SelectedDiskIndex, 1);
    // The run's sentence stays, and the window is usable again.
    QTRY_VERIFY_WITH_TIMEOUT(window->CreateBootable->isVisible(), kAnsweringLimitMs);
    QVERIFY(window->PreparationThread()->wait());
    QVERIFY(window->label_2->isVisible());
    QCOMPARE(window->label_2->text(),
             QStringLiteral("Creating a recovery drive is not available on this system: the media folder %1/Resources/media "
                            "has no UEFI loader EFI/BOOT/BOOTX64.EFI.")
                 .arg(program.path()));
    QCOMPARE(window->progressBar->value(), 0);
    QVERIFY(!window->ProcessLabel->isVisible());
    QVERIFY(window->CreateBootable->isVisible());
    QVERIFY(window->CreateBootable->isEnabled());
    QVERIFY(window->CancelButton->isEnabled());
    QVERIFY(window->TitleCloseButton()->isEnabled());
    QVERIFY(window->DiskComboBox->isEnabled());
}

void TestRecoveryDriveWindow::noConnectionGivesNotice_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("empty body") << "empty";
    QTest::newRow("server stopped, at the limit") << "stopped";
    QTest::newRow("connection refused") << "refused";
}

void TestRecoveryDriveWindow::noConnectionGivesNotice()
{
    QFETCH(QString, how);
    LocalServer server;
    QVERIFY(server.Port() > 0);
    gBootable.InternetCheckLink = server.Link(how == QLatin1String("empty") ? "empty.txt" : "index.html");
    const auto window = m_tree->Window();
    window->SetInternetCheckLimit(kAnsweringLimitMs);
    if (how == QLatin1String("stopped")) {
        server.Stop();
        window->SetInternetCheckLimit(300);
    } else if (how == QLatin1String("refused")) {
        server.End();
    }
    window->show();

    // What the window lets the user do while the check waits.
    struct DuringCheck
    {
        bool sampled = false, createShown = true, cancelEnabled = true, closeEnabled = true, listEnabled = true,
             closes = true;
    } during;
    QTimer::singleShot(0, window.get(), [&] {
        during.sampled = true;
        during.createShown = window->CreateBootable->isVisible();
        during.cancelEnabled = window->CancelButton->isEnabled();
        during.closeEnabled = window->TitleCloseButton()->isEnabled();
        during.listEnabled = window->DiskComboBox->isEnabled();
        during.closes = window->close();
    });
    window->CreateBootableStart();
    window->ConfirmationDialog()->OkButton->click();

    if (how == QLatin1String("stopped")) {
        QVERIFY(during.sampled);
        QVERIFY(!during.createShown);
        QVERIFY(!during.cancelEnabled);
        QVERIFY(!during.closeEnabled);
        QVERIFY(!during.listEnabled);
        QVERIFY(!during.closes);
    }
    WarningClass *notice = window->ConfirmationDialog();
    QVERIFY(notice->isVisible());
    QVERIFY(!notice->OkButton->isVisible());
    QCOMPARE(notice->CancelButton->text(), QStringLiteral("OK"));
    QCOMPARE(notice->HeaderLabel->text(), QStringLiteral("No Internet connection"));
    QCOMPARE(notice->InfoLabel->text(), QStringLiteral("Internet connection is required for creating recovery drive."));
    QCOMPARE(gBootable.SelectedDiskIndex, -1);
    QVERIFY(window->label_2->isHidden());
    QVERIFY(window->isVisible());
    QVERIFY(window->CreateBootable->isVisible());
    QVERIFY(window->CreateBootable->isEnabled());
    QVERIFY(window->CancelButton->isEnabled());
    QVERIFY(window->TitleCloseButton()->isEnabled());
    QVERIFY(window->DiskComboBox->isEnabled());

    notice->CancelButton->click();
    QVERIFY(!notice->isVisible());
    // Asked again, the confirmation has both its buttons.
    window->CreateBootable->click();
    QVERIFY(notice->isVisible());
    QVERIFY(notice->OkButton->isVisible());
    QCOMPARE(notice->CancelButton->text(), QStringLiteral("Cancel"));
    QCOMPARE(notice->HeaderLabel->text(), QStringLiteral("Confirm Operation"));
    notice->CancelButton->click();
    QVERIFY(!notice->isVisible());
}

// OK after the only stick went: no check, no disk chosen, the window Ready.
void TestRecoveryDriveWindow::stickGoneBeforeOk()
{
    // Nothing listens on port 9: a check would end at once with the notice.
    gBootable.InternetCheckLink = QStringLiteral("http://127.0.0.1:9/");
    const auto window = m_tree->Window();
    window->show();
    window->CreateBootable->click();
    QVERIFY(QFile::remove(m_tree->sys.Root() + QStringLiteral("/block/sdb")));
    window->ListUSBDrives();
    QCOMPARE(window->DiskComboBox->itemText(0), QStringLiteral("No USB drive found"));

    window->ConfirmationDialog()->OkButton->click();
    QVERIFY(!window->ConfirmationDialog()->isVisible());
    QCOMPARE(gBootable.SelectedDiskIndex, -1);
    // The status line says why Create is off now.
    QVERIFY(window->label_2->text().startsWith(QLatin1String("Connect a USB drive")));
    QVERIFY(window->CreateBootable->isVisible());
    QVERIFY(!window->CreateBootable->isEnabled());
    QVERIFY(window->CancelButton->isEnabled());
}

// Closed while the run waits for a server that never answers: the download
// stops, nothing is written, and the window closes once the run has ended.
void TestRecoveryDriveWindow::closeDuringDownloadStopsIt()
{
    LocalServer check;
    QVERIFY(check.Port() > 0);
    gBootable.InternetCheckLink = check.Link("index.html");
    // A listener that never answers: the download waits for ever.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString link = QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort());
    RunFolders folders(m_screen->provider, link);
    QVERIFY(folders.Ready());
    const auto window = m_tree->Window();
    window->SetInternetCheckLimit(kAnsweringLimitMs);
    const QString node = window->SelectedDrive().node;
    QVERIFY(MakeWritableNode(node));
    window->show();
    window->CreateBootableStart();
    window->ConfirmationDialog()->OkButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(window->progressBar->value(), 5, kAnsweringLimitMs);

    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kAnsweringLimitMs);
    QVERIFY(window->PreparationThread()->wait());
    QVERIFY(!window->PreparationThread()->WroteDisk());
    QCOMPARE(window->label_2->text(), QStringLiteral("Stopped. The USB drive was not changed."));
    QVERIFY(!QFileInfo::exists(ThreadDriveClone::MediaFolder() + QStringLiteral("/sources/boot.wim")));
    QCOMPARE(QFileInfo(node).size(), qint64(0));
}

// A boot image below its minimum: the self-test's information dialog, whose
// "Recreate Boot Media" runs the check and the whole run again.
void TestRecoveryDriveWindow::incompleteDownloadOffersRecreate()
{
    LocalServer check;
    QVERIFY(check.Port() > 0);
    gBootable.InternetCheckLink = check.Link("index.html");
    bootmedia::HttpsServer server;
    QVERIFY(server.Port() > 0);
    QVERIFY(server.Serve(QStringLiteral("boot.wim"), ThreadDriveClone::kBootImageMinimum - 1));
    RunFolders folders(m_screen->provider, server.Link(QString()));
    QVERIFY(folders.Ready());
    const auto window = m_tree->Window();
    window->SetInternetCheckLimit(kAnsweringLimitMs);
    platform::DownloadOptions options;
    options.extraCaCertificatesFile = server.CaFile();
    window->PreparationThread()->SetDownloadOptions(options);
    QVERIFY(MakeWritableNode(window->SelectedDrive().node));
    QSignalSpy incomplete(window->PreparationThread(), &ThreadDriveClone::IncompleteFile);
    window->show();
    window->CreateBootableStart();
    window->ConfirmationDialog()->OkButton->click();

    InfoDialogClass *info = window->InformationDialog();
    QTRY_VERIFY_WITH_TIMEOUT(info->isVisible(), kAnsweringLimitMs);
    QCOMPARE(incomplete.count(), 1);
    QVERIFY(window->CancelButton->isEnabled());
    // At once, while the first run may still be ending.
    info->RecreateButton->click();
    QVERIFY(!info->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(incomplete.count(), 2, kAnsweringLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(info->isVisible(), kAnsweringLimitMs);
    QVERIFY(window->PreparationThread()->wait());
    QVERIFY(!QFileInfo::exists(ThreadDriveClone::MediaFolder() + QStringLiteral("/sources/boot.wim")));
}

// Closed by the window manager while Ready, the window leaves no dialog
// behind that would keep the program running.
void TestRecoveryDriveWindow::closingTakesConfirmationAlong()
{
    const auto window = m_tree->Window();
    window->show();
    window->CreateBootable->click();
    QVERIFY(window->ConfirmationDialog()->isVisible());
    QVERIFY(window->close());
    QVERIFY(!window->ConfirmationDialog()->isVisible());
    QVERIFY(!window->InformationDialog()->isVisible());
}

void TestRecoveryDriveWindow::cancelStartsMainProgram_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("startSucceeds");
    QTest::addColumn<QString>("returnTo"); // the main program that started it; empty: none
    QTest::newRow("Cancel") << "cancel" << true << "Salvorix";
    QTest::newRow("Cancel, start fails") << "cancel" << false << "Salvorix";
    QTest::newRow("Cancel, started by Lumarine") << "cancel" << true << "Lumarine";
    QTest::newRow("Cancel, started on its own") << "cancel" << true << "";
    QTest::newRow("title close button") << "close" << true << "Salvorix";
    QTest::newRow("title close button, started on its own") << "close" << true << "";
    QTest::newRow("information dialog's Cancel") << "information" << true << "Salvorix";
}

void TestRecoveryDriveWindow::cancelStartsMainProgram()
{
    QFETCH(QString, button);
    QFETCH(bool, startSucceeds);
    QFETCH(QString, returnTo);
    gBootable.ReturnProgram = returnTo;
    fakes::FakeCompanionLauncher launcher;
    launcher.startSucceeds = startSucceeds;
    platform::ScopedCompanions companions(&launcher);
    fakes::FakePlatformPaths paths;
    paths.applicationDir = QStringLiteral("/opt/vorlith/suite");
    platform::ScopedPaths scopedPaths(&paths);
    const QString currentBefore = QDir::currentPath();
    const auto window = m_tree->Window();
    window->show();
    QPushButton *target = button == QLatin1String("cancel")  ? window->CancelButton
                          : button == QLatin1String("close") ? window->TitleCloseButton()
                                                             : window->InformationDialog()->CancelButton;
    if (button == QLatin1String("information"))
        window->IncompleteFileDownload();

    QTimer::singleShot(0, target, &QPushButton::click);
    // Only a program that never quits reaches this.
    QTimer::singleShot(300000, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    gBootable.ReturnProgram.clear();
    QCOMPARE(QDir::currentPath(), currentBefore);
    // Started on its own it ends without starting anything.
    QCOMPARE(int(launcher.launches.size()), returnTo.isEmpty() ? 0 : 1);
    if (returnTo.isEmpty())
        return;
    QCOMPARE(launcher.launches[0].program, QStringLiteral("/opt/vorlith/suite/") + returnTo);
    QCOMPARE(launcher.launches[0].workingDir, QStringLiteral("/opt/vorlith/suite"));
}

QTEST_MAIN(TestRecoveryDriveWindow)
#include "tst_recovery_drive_window.moc"
