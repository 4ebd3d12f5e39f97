// What the lost-partition pages' tests share: the main-window environment,
// fake disk enumerators (no disk of the machine takes part), hand-built
// drives and images, and the message boxes answered as they open.
#pragma once

#include "tests/ui/setup/SetupDrives.h"
#include "tests/ui/setup/SetupTestSupport.h"

#include "imaging/LostVolumeScanWdgt.h"
#include "ui/kit/KitMessageDialog.h"

#include "FixtureRun.h"
#include "TestPaths.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstring>
#include <memory>

// One message box seen: its title and its text.
struct SeenMessage
{
    QString title;
    QString text;
};

// Answers every message box that shows while it lives: the button named
// next in `answers` ("YesButton", "NoButton", "OkButton"; OK once the
// list is used up) is clicked. Only visible top-level boxes are touched: a
// hidden one is a page's own and not shown to the user.
class MessageAnswerer
{
public:
    explicit MessageAnswerer(QStringList answers = {}) : m_answers(std::move(answers))
    {
        QObject::connect(&m_poller, &QTimer::timeout, [this] { Poll(); });
        m_poller.start(10);
    }

    QList<SeenMessage> seen;
    QStringList Titles() const
    {
        QStringList titles;
        for (const SeenMessage &m : seen)
            titles << m.title;
        return titles;
    }

private:
    void Poll()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<KitMessageDialog *>(top);
            if (!box || !box->isVisible() || m_answered.contains(box))
                continue;
            m_answered << box;
            seen << SeenMessage{box->Title(), box->textEdit ? box->textEdit->toPlainText() : QString()};
            const QString answer = m_answers.value(seen.size() - 1, QStringLiteral("OkButton"));
            if (auto *button = box->findChild<QPushButton *>(answer))
                button->click();
            else
                box->close();
        }
    }

    QStringList m_answers;
    QTimer m_poller;
    QList<QPointer<KitMessageDialog>> m_answered;
};

class LostSearchFixture
{
protected:
    void StartFixture()
    {
        m_env = new MainWindowEnvironment;
        m_disks = std::make_unique<platform::ScopedDisks>(&m_fakeDisks);
    }
    void EndFixture()
    {
        m_disks.reset();
        delete m_env;
        m_env = nullptr;
    }
    void ResetState()
    {
        ClearTestDrives();
        gApp.LanguageFlags.fill(0);
        gApp.UiScale = 1.0f;
        gApp.Theme = ThemeDark;
        gApp.Product = ProductDataRecovery;
        gApp.ScanRunning = 0;
        gApp.ScanPaused = 0;
        gApp.ScanStopRequested = 0;
        gApp.SelectedDrive = nullptr;
        gApp.ImageFileMode = 0;
        gApp.ImageFilePath.clear();
        gApp.VmImageMode = 0;
        gApp.VmImageType = 0;
        gApp.RaidLevel = 0;
        m_fakeDisks.nodes.clear();
    }

    // The main window in `window`, built, placed and shown on first use.
    static MainWindow *ShownWindow(MainWindow *&window)
    {
        if (!window) {
            window = new MainWindow;
            window->move(40, 40);
            window->show();
            (void)QTest::qWaitForWindowExposed(window);
        }
        return window;
    }

    // A sparse file of `sectors` zero sectors.
    static bool ZeroImage(const QString &path, qint64 sectors)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(sectors * 512);
    }

    // A disk image of kind 6 or 9 over `path`, as the Recover From Image
    // page lists one and hands it on.
    static Drive *AddImageDrive(quint8 kind, const QString &path, quint16 id = 300)
    {
        Drive *drive = NewDrive(kind);
        drive->Id = id;
        DiskRecord *disk = drive->Disk();
        disk->DriveNumber = 0x80;
        disk->SectorUnits = 1;
        disk->SectorCount = QFileInfo(path).size() / 512;
        disk->SetSizeText(QStringLiteral("1.00 GB"));
        drive->SetSizeText(QStringLiteral("1.00 GB"));
        drive->SetImagePath(path);
        AppendTestDrive(drive);
        gApp.ImageFileMode = 1;
        gApp.ImageFilePath = path;
        return drive;
    }

    // A found volume appended to the drive list as the search appends one.
    static Drive *AddFoundVolume(quint8 kind, qint64 start, const QString &fs)
    {
        Drive *tail = gApp.DriveList;
        while (tail && tail->Next)
            tail = tail->Next;
        Drive *drive = NewDrive(kind);
        drive->Id = tail ? quint16(tail->Id + 1) : 0;
        drive->Flags = 0xE1;
        VolumeRecord *v = drive->Volume();
        v->StartSector = start;
        v->SetFsName(fs);
        v->SetSizeText(QStringLiteral("200.00 MB"));
        AppendTestDrive(drive);
        return drive;
    }

    MainWindowEnvironment *m_env = nullptr;
    fakes::FakeDiskEnumerator m_fakeDisks;
    std::unique_ptr<platform::ScopedDisks> m_disks;
};

// A flow's page slid in by the main window.
using Slide = void (MainWindow::*)();
Q_DECLARE_METATYPE(Slide)

// The search page inside one main window made on first use, and the
// --wipe disks of make_lost_partition_disk.sh made once in a folder of the
// test's own.
class LostSearchWindowFixture : public LostSearchFixture
{
protected:
    // The window is built before any drive: its start rebuilds the drive state.
    void StartWindowFixture()
    {
        QVERIFY(m_work.isValid());
        StartFixture();
        Window();
        ResetState();
    }
    void EndWindowFixture()
    {
        MainWindowEnvironment::Forget(m_window);
        EndFixture();
    }

    QTemporaryDir m_work;
    MainWindow *m_window = nullptr;
    int m_fixtureCode = -1;
    QString m_fixtureLog;
    // --extensive makes the --wipe disks too.
    QStringList m_fixtureOptions{QStringLiteral("--wipe")};

    MainWindow *Window() { return ShownWindow(m_window); }
    LostVolumeScanWdgt *ScanPage() { return Window()->LostVolumeScanPage; }

    // The fixture's folder; 77 where it cannot be made here (m_fixtureLog
    // then tells why). Any other failure gives 1 or the script's status, and
    // m_fixtureLog the command line, how the script ended and the last 40
    // lines it wrote.
    QString FixtureDir(int *code)
    {
        const QString dir = m_work.filePath(QStringLiteral("fixture"));
        if (m_fixtureCode < 0) {
            const QStringList arguments = QStringList{FixtureScript(QStringLiteral("make_lost_partition_disk.sh"))}
                                          + m_fixtureOptions + QStringList{dir};
            QString why;
            QString output;
            int exitCode = -1;
            // 60 s on an idle machine, so at most 600 s on a busy one.
            const bool made = RunFixtureProgram(QStringLiteral("bash"), arguments, 60000, &why, &output, &exitCode);
            m_fixtureCode = made ? 0 : exitCode == 77 ? 77 : 1;
            m_fixtureLog = made || exitCode == 77 ? output : why;
        }
        *code = m_fixtureCode;
        return dir;
    }

    // Slides the page in by `slide` and waits until its search has ended
    // and its message was answered.
    void RunFlow(Slide slide, int sourcePage, MessageAnswerer &answers, int messages = 1)
    {
        MainWindow *window = Window();
        window->FlowStartPage = sourcePage;
        gApp.PageTransitionBusy = true;
        (window->*slide)();
        QTRY_VERIFY(!gApp.PageTransitionBusy);
        QTRY_VERIFY_WITH_TIMEOUT(answers.seen.size() >= messages && !gApp.ScanRunning, 120000);
    }
};
