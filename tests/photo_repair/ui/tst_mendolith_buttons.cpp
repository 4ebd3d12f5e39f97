// Mendolith's buttons and words as a user reads them, on the window's start,
// list and results pages and in each dialog, at every picture set's scale,
// started under a light and a dark desktop palette: each button shows its
// words or a picture, a picture alone has a tooltip, and the words of every
// enabled button and label stand out from what is behind them by 4.5:1,
// measured from the drawn pixels (tests/support/ButtonLooks.h). Pictures of
// each go to SX_SCREENSHOT_DIR.
#include "RepairProgramLooks.h"
#include "photo_repair/engine/RepairRun.h"
#include "photo_repair/engine/RepairState.h"
#include "photo_repair/ui/BrowseRepairDlg.h"
#include "photo_repair/ui/MendolithStartup.h"
#include "photo_repair/ui/PhotoDialogs.h"
#include "photo_repair/ui/SaveDialogs.h"
#include "ui/repair_kit/RepairProgram.h"

#include <QDir>
#include <QFile>
#include <QPalette>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

class TestMendolithButtons : public QObject
{
    Q_OBJECT
    RepairProgramLooks m_looks;

private slots:
    void initTestCase()
    {
        UsePhotoRepairFonts();
        m_looks.Begin();
    }
    void cleanup()
    {
        m_looks.RestoreDesktop();
        BrowseRepairDlg::ChooseFiles = nullptr;
        BrowseRepairDlg::RunCompletionNotice = nullptr;
        gRepairProgram = RepairProgram();
        RepairState::Reset();
    }
    void readable_data();
    void readable();
};

void TestMendolithButtons::readable_data()
{
    const QStringList shown{"start page", "list page", "results page", "AdvancedRepairDlg", "ReferenceFileDlg",
                            "CloseApplicationDlg", "BackApplicationDlg", "StopDlg", "SavingFinishDlg",
                            "repairFinishDialog", "notice", "FolderExist", "AlreadyExistFileDlg"};
    buttonlooks::AddScaleAndThemeRows(shown);
}

void TestMendolithButtons::readable()
{
    QFETCH(float, scale);
    QFETCH(bool, dark);
    QFETCH(QString, what);
    // The desktop's palette, then the program's start.
    m_looks.StartProgram(dark, scale);
    RepairState::Reset();

    QTemporaryDir files;
    BrowseRepairDlg window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    std::unique_ptr<QWidget> dialog;
    if (what == QLatin1String("list page") || what == QLatin1String("results page")) {
        const QString photo = files.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(WriteStandInFile(photo, "photo"));
        BrowseRepairDlg::ChooseFiles = [photo](QWidget *, const QString &, const QString &, const QString &) {
            return QStringList{photo};
        };
        window.AddFilesOverlayBtn()->click();
        QTRY_VERIFY(window.StartRepairFilesBtnN->isVisible() && window.RemovFileBtnN->isVisible());
        if (what == QLatin1String("results page")) {
            // The photo fails: its row offers Advance Repair.
            window.RepairPhoto = [](const QString &) { return RepairOutcome(); };
            BrowseRepairDlg::RunCompletionNotice = [](repairFinishDialog &) {};
            window.StartRepairFilesBtnN->click();
            QTRY_VERIFY_WITH_TIMEOUT(!window.RepairThread().isRunning() && window.SaveRepairBtn->isVisible(), 60000);
        }
    } else if (what == QLatin1String("AdvancedRepairDlg")) {
        dialog.reset(new AdvancedRepairDlg(&window, QString(), window.SampleDialog()));
    } else if (what == QLatin1String("ReferenceFileDlg")) {
        // Made ready for a JPEG as Advance Repair opens it, a sample chosen.
        auto *sample = new ReferenceFileDlg(&window, QString());
        sample->PrepareFor(QStringLiteral("JPG"));
        sample->RefRepairBtn->setEnabled(true);
        dialog.reset(sample);
    } else if (what == QLatin1String("CloseApplicationDlg")) {
        dialog.reset(new CloseApplicationDlg(&window));
    } else if (what == QLatin1String("BackApplicationDlg")) {
        dialog.reset(new BackApplicationDlg(&window));
    } else if (what == QLatin1String("StopDlg")) {
        dialog.reset(new StopDlg(&window));
    } else if (what == QLatin1String("SavingFinishDlg")) {
        dialog.reset(new SavingFinishDlg(&window, files.path()));
    } else if (what == QLatin1String("repairFinishDialog")) {
        dialog.reset(new repairFinishDialog(&window));
    } else if (what == QLatin1String("notice")) {
        auto *notice = new repairFinishDialog(&window);
        notice->ShowAsNotice(QStringLiteral("Mendolith"), QStringLiteral("A notice."));
        dialog.reset(notice);
    } else if (what == QLatin1String("FolderExist")) {
        dialog.reset(new FolderExist(files.path(), QStringLiteral("RepairedFiles")));
    } else if (what == QLatin1String("AlreadyExistFileDlg")) {
        dialog.reset(new AlreadyExistFileDlg(&window));
    }
    QWidget *top = dialog ? dialog.get() : &window;
    const QString faults = buttonlooks::ShownFaults(top);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

QTEST_MAIN(TestMendolithButtons)
#include "tst_mendolith_buttons.moc"
